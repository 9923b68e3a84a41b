// The keyboard focus of the main window, which behaves like a dialog: the focus comes back to the
// control that had it when the window is activated again, Tab moves it (the log box asks for that
// with WM_NEXTDLGCTL, since it keeps Enter for itself), and the focused button is the one Enter
// presses and is drawn so.
#pragma once

#include <windows.h>

namespace tervane {

class DialogFocus {
 public:
  void Attach(HWND window) { window_ = window; }

  // The control to focus when the window is next activated; null for the window itself.
  void Remember(HWND control) { remembered_ = control; }
  // WM_ACTIVATE: remembers the focus when the window is left, gives it back when it is activated.
  void OnActivate(WORD state, bool minimized);
  // WM_NEXTDLGCTL: focuses the control it names, or the next or previous one in tab order.
  void MoveToNext(WPARAM wparam, LPARAM lparam);
  // Controls have just been disabled: the focus that left with them is not given back, and keys go
  // to the window itself, so that Tab brings the focus to the first control again.
  void LeaveDisabledControls();

 private:
  HWND window_ = nullptr;
  HWND remembered_ = nullptr;
};

// Draws button as the one Enter presses while it has the focus (BN_SETFOCUS), and as a plain button
// when it loses it (BN_KILLFOCUS).
void ShowAsDefaultButton(HWND button, bool focused);

}  // namespace tervane
