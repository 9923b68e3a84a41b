// The window tests measure the program's window in the same pixels it lays itself out in, so they
// are aware of the screen's dots per inch as the program is. Started with the flag of
// MeasureWindowFontInNewProcess, the program measures text instead of running the tests.
#include <gtest/gtest.h>
#include <windows.h>

#include "gdi_support.h"

int main(int argc, char** argv) {
  ::SetProcessDpiAwarenessContext(DPI_AWARENESS_CONTEXT_PER_MONITOR_AWARE_V2);
  if (tervane::window_test::ServeWindowFontMeasurement()) return 0;
  testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
