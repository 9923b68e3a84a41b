// Shows the program as it looks after a run, for the README's screenshot: puts a small save file
// at the default path, starts the program, runs it, and leaves it open for the screen grab.
#include <windows.h>

#include <cstdio>
#include <exception>

#include "app_driver.h"

int main() {
  using namespace tervane::window_test;
  try {
    ::SetProcessDpiAwarenessContext(DPI_AWARENESS_CONTEXT_PER_MONITOR_AWARE_V2);
    ::CreateDirectoryW(L"C:\\tervane", nullptr);
    ::CreateDirectoryW(L"C:\\tervane\\save", nullptr);
    WriteBytes(L"C:\\tervane\\save\\tervaneworld.scp",
               "[WORLD]\r\nNAME=North\r\nTIMER=500\r\nTIMER=80\r\n\r\n[CAMP]\r\n"
               "; resting place\r\nTIMER=250\r\nTIMER=100\r\nTIMER=3600\r\nEND\r\n");
    AppProcess app;
    if (app.Run()) {
      std::fprintf(stderr, "the run showed a message box\n");
      return 1;
    }
    app.LeaveRunning();
    return 0;
  } catch (const std::exception& error) {
    std::fprintf(stderr, "%s\n", error.what());
    return 1;
  }
}
