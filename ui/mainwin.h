// The program's main window TMain: the four settings of a run, Start and Quit, the progress log and
// the count of replaced lines, and in its system menu the command that puts the backup back. TMain
// creates the window, dispatches its messages and handles the two clicks and that command; the
// layout (layout.h, window_placement.h), the keyboard focus (dialog_focus.h) and the run's progress
// (run_progress.h) live beside it.
//
// Error policy: ui/ is the one layer that shows errors. A run returns how it ended: the window
// shows a failure in a message box of its own and a conversion error in the default error
// display; any exception that leaves a message handler, of whatever type, is caught by the window
// procedure and shown by the default error display, after which the program goes on. Creating the
// window throws std::system_error when the system refuses.
#pragma once

#include <windows.h>
// shellapi.h (HDROP) needs the types of windows.h.
#include <shellapi.h>

#include <array>
#include <exception>
#include <optional>
#include <string>

#include "dialog_focus.h"
#include "handles_win.h"
#include "layout.h"
#include "rewrite_run.h"
#include "run_progress.h"

namespace tervane {

class TMain final {
 public:
  // Creates the window, still hidden, with its controls holding the default settings; throws
  // std::system_error when the window class or a window cannot be created.
  explicit TMain(HINSTANCE instance);
  ~TMain();
  TMain(const TMain&) = delete;
  TMain& operator=(const TMain&) = delete;

  HWND Handle() const { return window_.get(); }

  // Centres the window on the desktop and shows it as show_command asks, with StartB focused.
  void Show(int show_command);

  // Puts path into FilePath, as typing it would; starts nothing.
  void FillFilePath(const std::wstring& path);

  // Asks for confirmation, then disables the run controls and rewrites the file named in FilePath
  // with the settings in the fields. A conversion error is shown once the run has ended and the
  // controls are enabled again.
  void StartBClick();
  // Closes the window, which ends the program.
  void QuitBClick() const;

  // The system menu's restore: asks for confirmation, then swaps the file named in FilePath and
  // its backup (RestoreBackup), with a run's log lines, counter and message box; refused, with a
  // box, where another file shares the backup.
  void RestoreClick();

 private:
  static LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
  LRESULT HandleMessage(HWND window, UINT message, WPARAM wparam, LPARAM lparam);

  LRESULT OnCreate();
  LRESULT OnCommand(WORD id, WORD code, HWND control);
  LRESULT OnSysCommand(HWND window, WPARAM command, LPARAM lparam);
  LRESULT OnActivate(WORD state, bool minimized);
  LRESULT OnNextDialogControl(WPARAM wparam, LPARAM lparam);
  LRESULT OnDpiChanged(UINT dpi, const RECT& suggested);
  LRESULT OnDropFiles(HDROP drop);
  LRESULT OnClose();
  LRESULT OnQueryEndSession();
  LRESULT OnEndSession(bool ending);
  LRESULT OnDestroy();
  LRESULT OnNcDestroy(HWND window, WPARAM wparam, LPARAM lparam);

  HWND CreateChild(const wchar_t* window_class, const wchar_t* text, DWORD style,
                   DWORD ex_style = 0, int id = 0);
  std::array<HWND, kLayoutItemCount> LayoutItems() const;
  void ApplyDpi(UINT dpi);
  std::optional<RunSettings> SettingsFromFields();
  RunOutcome RunFromFields(const RunSettings& settings);
  // Runs body on the file in FilePath as a run of the window: the run controls disabled, the log
  // and the counter its sink's, the end shown by EndRun.
  template <typename Body>
  RunOutcome RunOnFile(Body body);
  void EndRun(const RunOutcome& outcome);
  void EnableRunControls();
  // Lets Windows end the program again, where a run kept it from doing so.
  void StopBlockingShutdown();
  // Enables or disables the ten run controls, in this order: FilePath and its label, StartB, QuitB,
  // then ChLineOn, ChLineFrom and ChLineTo, each with its label.
  void SetRunControlsEnabled(bool enabled);

  HINSTANCE instance_;
  std::exception_ptr create_error_;  // what stopped the controls from being created
  UniqueWindow window_;
  UniqueFont font_;

  // The ten controls: the two buttons, the four fields, the log, the counter with its caption and
  // the title line. Children of the window, which destroys them.
  HWND StartB = nullptr;
  HWND FilePath = nullptr;
  HWND ChLineOn = nullptr;
  HWND ChLineTo = nullptr;
  HWND title = nullptr;
  HWND QuitB = nullptr;
  HWND ChLineFrom = nullptr;
  HWND ProgressInfo = nullptr;
  HWND info2 = nullptr;
  HWND TotalCh = nullptr;
  // The labels above the four fields.
  HWND file_path_label_ = nullptr;
  HWND key_name_label_ = nullptr;
  HWND replacement_label_ = nullptr;
  HWND threshold_label_ = nullptr;

  DialogFocus focus_;
  RunProgress progress_;
  bool running_ = false;            // from the confirmation's Yes until the run returns
  bool in_file_execute_ = false;    // the run is at work on the file (its box is not yet open)
  bool close_after_run_ = false;    // a close request came during the run
  bool session_ending_ = false;     // a log-off or shut-down waits for the run's end
  bool blocking_shutdown_ = false;  // a reason to keep Windows from ending is shown
};

}  // namespace tervane
