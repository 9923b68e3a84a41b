// The program's main window TMain: the four settings of a run, Start and Quit, the progress log and
// the count of replaced lines.
//
// Error policy: ui/ is the one layer that shows errors. The run reports its expected failures
// through ShowMessage; any exception that leaves a message handler, of whatever type (the run's
// EConvertError among them), is caught by the window procedure and shown by the default error
// display, after which the program goes on. Creating the window throws std::system_error when the
// system refuses.
#pragma once

#include <windows.h>

#include <cstdint>
#include <exception>
#include <optional>
#include <string>
#include <string_view>

#include "handles_win.h"
#include "progress_log.h"
#include "run_window.h"

namespace tervane {

class TMain final : public RunWindow {
 public:
  // Creates the window, still hidden, with its controls holding the default settings; throws
  // std::system_error when the window class or a window cannot be created.
  explicit TMain(HINSTANCE instance);
  ~TMain() override;
  TMain(const TMain&) = delete;
  TMain& operator=(const TMain&) = delete;

  HWND Handle() const { return window_.get(); }

  // Centres the window on the desktop and shows it as show_command asks, with StartB focused.
  void Show(int show_command);

  // Asks for confirmation, then disables the run controls and rewrites the file named in FilePath.
  // An EConvertError of the run leaves it, after the run has enabled the controls again.
  void StartBClick();
  // Closes the window, which ends the program.
  void QuitBClick();

  // The window's side of a run.
  std::string KeyNameText() override;
  std::string ThresholdText() override;
  std::string ReplacementText() override;
  void AddLogLine(std::string_view utf8_line) override;
  void SetTotal(std::string_view text) override;
  void RestoreTotal() override;
  void EnableRunControls() override;
  void ShowMessage(std::string_view utf8_text, std::string_view utf8_caption) override;

 private:
  static LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
  LRESULT HandleMessage(HWND window, UINT message, WPARAM wparam, LPARAM lparam);

  LRESULT OnCreate();
  LRESULT OnCommand(WORD id, WORD code, HWND control);
  LRESULT OnActivate(WORD state, bool minimized);
  LRESULT OnNextDialogControl(WPARAM wparam, LPARAM lparam);
  LRESULT OnDpiChanged(UINT dpi, const RECT& suggested);
  LRESULT OnDestroy();
  LRESULT OnNcDestroy(HWND window, WPARAM wparam, LPARAM lparam);

  HWND CreateChild(const wchar_t* window_class, const wchar_t* text, DWORD style,
                   DWORD ex_style = 0, int id = 0);
  void ApplyDpi(UINT dpi);
  void Layout();
  void SetRunControlsEnabled(bool enabled);
  void FlushIfDue();
  void Flush();

  HINSTANCE instance_;
  std::exception_ptr create_error_;  // what stopped the controls from being created
  UniqueWindow window_;
  UniqueFont font_;
  UINT dpi_ = 96;                // the window is laid out for
  int text_height_ = 13;         // of the font at the window's dpi
  int design_text_height_ = 13;  // of the font the layout's sizes are given for

  // The ten controls, in the order the window's description lists them. Children of the window,
  // which destroys them.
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

  HWND focus_ = nullptr;  // the control to focus when the window is activated again
  ProgressLog log_;
  std::optional<std::wstring> pending_total_;
  std::wstring total_before_run_;  // what TotalCh showed when the run started
  std::uint64_t last_flush_ms_ = 0;
};

}  // namespace tervane
