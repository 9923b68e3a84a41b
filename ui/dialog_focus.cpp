/*
 * Moves the keyboard focus within one window, keeping in remembered_ the control that OnActivate
 * saves on leaving and focuses on return, unless it has been disabled meanwhile.
 */
#include "dialog_focus.h"

namespace tervane {

void DialogFocus::OnActivate(WORD state, bool minimized) {
  if (state == WA_INACTIVE) {
    HWND focus = ::GetFocus();
    remembered_ = (focus && ::IsChild(window_, focus)) ? focus : nullptr;
  } else if (!minimized) {
    ::SetFocus(remembered_ && ::IsWindowEnabled(remembered_) ? remembered_ : window_);
  }
}

void DialogFocus::MoveToNext(WPARAM wparam, LPARAM lparam) {
  HWND next = lparam ? reinterpret_cast<HWND>(wparam)
                     : ::GetNextDlgTabItem(window_, ::GetFocus(), wparam != 0);
  if (!next) return;
  // An edit field answers with DLGC_HASSETSEL; its whole text is then selected, as in a dialog, so
  // that typing replaces it.
  if (::SendMessageW(next, WM_GETDLGCODE, 0, 0) & DLGC_HASSETSEL) {
    ::SendMessageW(next, EM_SETSEL, 0, -1);
  }
  ::SetFocus(next);
}

void DialogFocus::LeaveDisabledControls() {
  remembered_ = nullptr;
  HWND focus = ::GetFocus();
  if (::GetActiveWindow() == window_ && (!focus || !::IsWindowEnabled(focus))) {
    ::SetFocus(window_);
  }
}

void ShowAsDefaultButton(HWND button, bool focused) {
  ::SendMessageW(button, BM_SETSTYLE, focused ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON, TRUE);
}

}  // namespace tervane
