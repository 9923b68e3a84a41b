// The program's start: the main window with its default settings, and the message loop until the
// window closes.
#include <windows.h>
// commctrl.h needs the types of windows.h.
#include <commctrl.h>

#include "error_display.h"
#include "given_path.h"
#include "mainwin.h"

namespace {

int RunMessageLoop(HWND main_window) {
  MSG message{};
  while (::GetMessageW(&message, nullptr, 0, 0) > 0) {
    // Tab, Shift+Tab and Enter move between and press the window's controls as in a dialog.
    if (::IsDialogMessageW(main_window, &message)) continue;
    ::TranslateMessage(&message);
    ::DispatchMessageW(&message);
  }
  return static_cast<int>(message.wParam);
}

}  // namespace

// The parameters carry the names the system's header gives them.
int WINAPI wWinMain(HINSTANCE hInstance, HINSTANCE, PWSTR, int nShowCmd) {
  const INITCOMMONCONTROLSEX controls{sizeof controls, ICC_STANDARD_CLASSES};
  ::InitCommonControlsEx(&controls);
  try {
    tervane::TMain main_window(hInstance);
    if (const auto path = tervane::PathFromCommandLine(::GetCommandLineW())) {
      main_window.FillFilePath(*path);
    }
    main_window.Show(nShowCmd);
    return RunMessageLoop(main_window.Handle());
  } catch (...) {
    tervane::ShowCurrentError();
    return 1;
  }
}
