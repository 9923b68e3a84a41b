// Drives the real program from outside, as a person or an assistive tool would: starts it, finds
// its window and controls by their captions, types into fields, clicks, answers its message boxes,
// and reads back texts, enabled states and the keyboard focus. Every wait has a time-out; a
// time-out or a missing window throws std::runtime_error, which fails the test that waited.
#pragma once

#include <windows.h>

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "file_bytes.h"
#include "handles_win.h"
#include "temp_folder.h"

namespace tervane::window_test {

// The file helpers the engine's tests use too.
using test::InFolder;
using test::ReadBytes;
using test::TempFolder;
using test::TestPath;
using test::Typed;
using test::WriteBytes;

// The full path of the program under test: the one this build made, or the one the environment
// variable TERVANE_PROGRAM names.
std::wstring ProgramPath();

// Calls done every few milliseconds until it returns true; false when timeout_ms passes first.
// The waits for what must come are long, so that a busy machine fails no test: they end as soon as
// it comes.
bool WaitUntil(const std::function<bool()>& done, DWORD timeout_ms = 30000);

// A control's text, read with WM_GETTEXT.
std::wstring TextOf(HWND window);
// Replaces a control's text, as typing would.
void SetText(HWND window, std::wstring_view text);
// Clicks a button the way the keyboard's Space or a mouse click does, without waiting for what the
// click starts (it may open a modal box).
void PostClick(HWND button);
// Presses and releases a key on the keyboard: it goes to the foreground window's focus, or to
// the foreground window itself as a system key when nothing has the focus.
void TypeKey(WORD virtual_key);

// A message box of the program, as it is while open.
struct MessageBoxView {
  HWND window = nullptr;
  std::wstring caption;
  std::wstring text;
  HWND owner = nullptr;
  bool has_icon = false;
  std::vector<int> buttons;  // the ids of its visible buttons (IDOK, IDYES, IDNO, ...)
  int default_button = 0;
};

// The main window's controls, found by their captions and the labels in front of them.
struct Controls {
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
  HWND file_path_label = nullptr;
  HWND key_name_label = nullptr;
  HWND replacement_label = nullptr;
  HWND threshold_label = nullptr;
};

// A control with its name in the program (StartB, ChLineOn, ...), for failure messages.
struct NamedControl {
  const char* name;
  HWND window;
};

// The six controls a run disables, each field followed by its label.
std::vector<NamedControl> RunControlsWithLabels(const Controls& controls);

// One running copy of the program.
class AppProcess {
 public:
  // Starts the program in current_folder (the test's own when empty), with arguments after its
  // name on the command line as they stand (quotes and all), and waits for its window.
  explicit AppProcess(const std::wstring& current_folder = L"",
                      const std::wstring& arguments = L"");
  // Closes the program, or ends it when it does not close.
  ~AppProcess();
  AppProcess(const AppProcess&) = delete;
  AppProcess& operator=(const AppProcess&) = delete;

  HWND main() const { return main_; }
  const Controls& controls() const { return controls_; }

  // The program's open message boxes.
  std::vector<HWND> OpenBoxes() const;
  // Waits for a message box of the program and describes it.
  MessageBoxView WaitForBox(DWORD timeout_ms = 60000) const;
  // Presses a box's button and waits until the box is gone.
  void Answer(const MessageBoxView& box, int button) const;
  // Waits until the program takes messages again and no run is on, or it shows a box.
  void WaitUntilIdle(DWORD timeout_ms = 120000) const;
  // The window that has the keyboard focus in the program, or null.
  HWND Focus() const;
  // Waits until the focus is on window; false when it does not come.
  bool WaitForFocus(HWND window, DWORD timeout_ms = 30000) const;
  // Brings the program's window to the foreground, where typed keys go; false when it will not
  // come.
  bool BringToForeground() const;
  // Leaves the program running when this object goes.
  void LeaveRunning() { process_.reset(); }
  // Waits for the program to end; its exit code, or nothing on time-out.
  std::optional<DWORD> WaitForExit(DWORD timeout_ms = 60000);

  // Drops files on the main window as the shell does: posts WM_DROPFILES with a drop handle that
  // lives in the program's own memory.
  void PostDroppedFiles(const std::vector<std::wstring>& paths) const;

  // Clicks StartB and answers the confirmation with Yes; returns when the run has ended, or shows
  // a message box, which is then returned.
  std::optional<MessageBoxView> Run() const;
  // The lines of ProgressInfo; the text after the last line break is the last element.
  std::vector<std::wstring> LogLines() const;

 private:
  UniqueHandle process_;
  DWORD process_id_ = 0;
  DWORD thread_id_ = 0;
  HWND main_ = nullptr;
  Controls controls_;
};

// Describes an open message box.
MessageBoxView DescribeBox(HWND box);

}  // namespace tervane::window_test
