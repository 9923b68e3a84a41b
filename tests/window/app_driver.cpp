#include "app_driver.h"

#include <shlobj.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <stdexcept>
#include <thread>

#include "process_start_win.h"
#include "utf16_win.h"

namespace tervane::window_test {

namespace {

constexpr wchar_t kMainCaption[] = L"Tervane line changer";
constexpr DWORD kPollMs = 10;
constexpr DWORD kSendTimeoutMs = 60000;

[[noreturn]] void Fail(const std::string& what) { throw std::runtime_error(what); }

// Calls done every few milliseconds until it returns true or timeout_ms passes.
template <typename Done>
bool PollUntil(DWORD timeout_ms, Done done) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
  for (;;) {
    if (done()) return true;
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(kPollMs));
  }
}

std::wstring ClassOf(HWND window) {
  wchar_t name[64] = {};
  ::GetClassNameW(window, name, 64);
  return name;
}

std::vector<HWND> Children(HWND parent) {
  std::vector<HWND> children;
  for (HWND child = ::GetWindow(parent, GW_CHILD); child; child = ::GetWindow(child, GW_HWNDNEXT)) {
    children.push_back(child);
  }
  return children;
}

struct TopLevelSearch {
  DWORD process_id;
  std::vector<HWND> found;
};

BOOL CALLBACK CollectTopLevel(HWND window, LPARAM lparam) {
  auto& search = *reinterpret_cast<TopLevelSearch*>(lparam);
  DWORD process_id = 0;
  ::GetWindowThreadProcessId(window, &process_id);
  if (process_id == search.process_id && ::IsWindowVisible(window)) search.found.push_back(window);
  return TRUE;
}

std::vector<HWND> TopLevelWindows(DWORD process_id) {
  TopLevelSearch search{process_id, {}};
  ::EnumWindows(&CollectTopLevel, reinterpret_cast<LPARAM>(&search));
  return search.found;
}

// The controls in front of which a person reads a label: the control after the label in tab order.
Controls FindControls(HWND main) {
  const std::vector<HWND> children = Children(main);
  Controls found;
  const auto after = [&](std::size_t i) {
    return i + 1 < children.size() ? children[i + 1] : nullptr;
  };
  for (std::size_t i = 0; i < children.size(); ++i) {
    HWND child = children[i];
    const std::wstring kind = ClassOf(child);
    const std::wstring text = TextOf(child);
    const LONG style = ::GetWindowLongW(child, GWL_STYLE);
    if (::lstrcmpiW(kind.c_str(), L"Button") == 0) {
      if (text == L"Начать") found.StartB = child;
      if (text == L"Выход") found.QuitB = child;
    } else if (::lstrcmpiW(kind.c_str(), L"Edit") == 0) {
      if (style & ES_MULTILINE) found.ProgressInfo = child;
    } else if (::lstrcmpiW(kind.c_str(), L"Static") == 0) {
      if (text == L"Файл tervaneworld.scp:") {
        found.file_path_label = child;
        found.FilePath = after(i);
      } else if (text == L"Ищем:") {
        found.key_name_label = child;
        found.ChLineOn = after(i);
      } else if (text == L"Заменяем на:") {
        found.replacement_label = child;
        found.ChLineTo = after(i);
      } else if (text == L"Если значение больше:") {
        found.threshold_label = child;
        found.ChLineFrom = after(i);
      } else if (text == L"Всего изменено:") {
        found.info2 = child;
        found.TotalCh = after(i);
        found.title = i + 2 < children.size() ? children[i + 2] : nullptr;
      }
    }
  }
  return found;
}

}  // namespace

bool WaitUntil(const std::function<bool()>& done, DWORD timeout_ms) {
  return PollUntil(timeout_ms, done);
}

std::vector<NamedControl> RunControlsWithLabels(const Controls& controls) {
  return {{"FilePath", controls.FilePath},     {"FilePath label", controls.file_path_label},
          {"StartB", controls.StartB},         {"QuitB", controls.QuitB},
          {"ChLineOn", controls.ChLineOn},     {"ChLineOn label", controls.key_name_label},
          {"ChLineFrom", controls.ChLineFrom}, {"ChLineFrom label", controls.threshold_label},
          {"ChLineTo", controls.ChLineTo},     {"ChLineTo label", controls.replacement_label}};
}

std::wstring ProgramPath() {
  // TERVANE_PROGRAM names another copy of the program to drive, such as the one in a release zip.
  wchar_t given[MAX_PATH] = {};
  const DWORD given_length = ::GetEnvironmentVariableW(L"TERVANE_PROGRAM", given, MAX_PATH);
  std::wstring path = given_length > 0 && given_length < MAX_PATH ? given : TERVANE_PROGRAM_PATH;
  std::replace(path.begin(), path.end(), L'/', L'\\');
  // The build names the program by its path on the building machine; under Wine that is drive Z:.
  if (!path.empty() && path[0] == L'\\') path = L"Z:" + path;
  return path;
}

std::wstring TextOf(HWND window) {
  DWORD_PTR length = 0;
  if (!::SendMessageTimeoutW(window, WM_GETTEXTLENGTH, 0, 0, SMTO_BLOCK, kSendTimeoutMs, &length)) {
    Fail("WM_GETTEXTLENGTH timed out");
  }
  std::wstring text(length + 1, L'\0');
  DWORD_PTR copied = 0;
  ::SendMessageTimeoutW(window, WM_GETTEXT, text.size(), reinterpret_cast<LPARAM>(text.data()),
                        SMTO_BLOCK, kSendTimeoutMs, &copied);
  text.resize(copied);
  return text;
}

void SetText(HWND window, std::wstring_view text) {
  const std::wstring copy(text);
  DWORD_PTR result = 0;
  if (!::SendMessageTimeoutW(window, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(copy.c_str()),
                             SMTO_BLOCK, kSendTimeoutMs, &result)) {
    Fail("WM_SETTEXT timed out");
  }
}

void PostClick(HWND button) { ::PostMessageW(button, BM_CLICK, 0, 0); }

void TypeKey(WORD virtual_key) {
  INPUT keys[2] = {};
  for (INPUT& key : keys) {
    key.type = INPUT_KEYBOARD;
    key.ki.wVk = virtual_key;
    key.ki.wScan = static_cast<WORD>(::MapVirtualKeyW(virtual_key, MAPVK_VK_TO_VSC));
  }
  keys[1].ki.dwFlags = KEYEVENTF_KEYUP;
  if (::SendInput(2, keys, sizeof(INPUT)) != 2) Fail("SendInput refused the key");
}

MessageBoxView DescribeBox(HWND box) {
  MessageBoxView view;
  view.window = box;
  view.caption = TextOf(box);
  if (HWND text = ::GetDlgItem(box, 0xFFFF)) view.text = TextOf(text);
  view.owner = ::GetWindow(box, GW_OWNER);
  for (HWND child : Children(box)) {
    if (!::IsWindowVisible(child)) continue;
    const std::wstring kind = ClassOf(child);
    const LONG style = ::GetWindowLongW(child, GWL_STYLE);
    if (::lstrcmpiW(kind.c_str(), L"Static") == 0 && (style & SS_TYPEMASK) == SS_ICON) {
      DWORD_PTR icon = 0;
      ::SendMessageTimeoutW(child, STM_GETICON, 0, 0, SMTO_BLOCK, kSendTimeoutMs, &icon);
      view.has_icon = view.has_icon || icon != 0;
    } else if (::lstrcmpiW(kind.c_str(), L"Button") == 0) {
      view.buttons.push_back(::GetDlgCtrlID(child));
      // The button Enter presses is drawn as the default one.
      if ((style & BS_TYPEMASK) == BS_DEFPUSHBUTTON) view.default_button = ::GetDlgCtrlID(child);
    }
  }
  std::sort(view.buttons.begin(), view.buttons.end());
  return view;
}

AppProcess::AppProcess(const std::wstring& current_folder, const std::wstring& arguments) {
  std::wstring command_line = L"\"" + ProgramPath() + L"\"";
  if (!arguments.empty()) command_line += L" " + arguments;
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION started{};
  if (!test::StartProcess([&] {
        return ::CreateProcessW(nullptr, command_line.data(), nullptr, nullptr, FALSE, 0, nullptr,
                                current_folder.empty() ? nullptr : current_folder.c_str(), &startup,
                                &started);
      })) {
    const DWORD error = ::GetLastError();
    Fail("cannot start " + WideToUtf8(ProgramPath()) + ": error " + std::to_string(error));
  }
  process_.reset(started.hProcess);
  ::CloseHandle(started.hThread);
  process_id_ = started.dwProcessId;
  thread_id_ = started.dwThreadId;
  const bool shown = PollUntil(60000, [&] {
    for (HWND window : TopLevelWindows(process_id_)) {
      if (TextOf(window) == kMainCaption && ClassOf(window) != L"#32770") main_ = window;
    }
    return main_ != nullptr;
  });
  if (!shown) Fail("the program's window did not appear");
  WaitUntilIdle();
  controls_ = FindControls(main_);
}

AppProcess::~AppProcess() {
  if (!process_) return;
  for (HWND box : OpenBoxes()) ::PostMessageW(box, WM_CLOSE, 0, 0);
  ::PostMessageW(main_, WM_CLOSE, 0, 0);
  if (::WaitForSingleObject(process_.get(), 10000) != WAIT_OBJECT_0) {
    ::TerminateProcess(process_.get(), 1);
    ::WaitForSingleObject(process_.get(), 10000);
  }
}

std::vector<HWND> AppProcess::OpenBoxes() const {
  std::vector<HWND> boxes;
  for (HWND window : TopLevelWindows(process_id_)) {
    if (ClassOf(window) == L"#32770") boxes.push_back(window);
  }
  return boxes;
}

MessageBoxView AppProcess::WaitForBox(DWORD timeout_ms) const {
  HWND box = nullptr;
  const bool open = PollUntil(timeout_ms, [&] {
    const std::vector<HWND> boxes = OpenBoxes();
    if (!boxes.empty()) box = boxes.front();
    return box != nullptr;
  });
  if (!open) Fail("no message box appeared");
  // The box is shown before its text and buttons are final; wait until it takes messages.
  DWORD_PTR result = 0;
  ::SendMessageTimeoutW(box, WM_NULL, 0, 0, SMTO_BLOCK, kSendTimeoutMs, &result);
  return DescribeBox(box);
}

void AppProcess::Answer(const MessageBoxView& box, int button) const {
  ::PostMessageW(box.window, WM_COMMAND, MAKEWPARAM(button, BN_CLICKED),
                 reinterpret_cast<LPARAM>(::GetDlgItem(box.window, button)));
  if (!PollUntil(60000, [&] { return !::IsWindow(box.window); })) Fail("the box did not close");
}

void AppProcess::WaitUntilIdle(DWORD timeout_ms) const {
  // A sent message returns once the program's thread takes messages. A long run also takes them
  // now and then, to stay responsive; it is over once its controls are enabled again, or it waits
  // for a box to be answered.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
  const auto remaining_ms = [&] {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    return static_cast<DWORD>(std::max<long long>(left.count(), 1));
  };
  const auto settled = [&] {
    return !::IsWindow(main_) || !controls_.StartB || ::IsWindowEnabled(controls_.StartB) ||
           !OpenBoxes().empty();
  };
  const auto take_messages = [&] {
    DWORD_PTR result = 0;
    if (!::SendMessageTimeoutW(main_, WM_NULL, 0, 0, SMTO_BLOCK, remaining_ms(), &result) &&
        ::IsWindow(main_)) {
      Fail("the program did not take messages in time");
    }
  };
  for (;;) {
    take_messages();
    if (settled()) {
      // A run shows its error box only after it has enabled its controls again: once more the
      // program must take a message, in the loop it waits in next, the box's or the window's.
      take_messages();
      return;
    }
    if (!PollUntil(remaining_ms(), settled)) Fail("the run did not end in time");
  }
}

HWND AppProcess::Focus() const {
  GUITHREADINFO info{};
  info.cbSize = sizeof info;
  if (!::GetGUIThreadInfo(thread_id_, &info)) return nullptr;
  return info.hwndFocus;
}

bool AppProcess::WaitForFocus(HWND window, DWORD timeout_ms) const {
  return PollUntil(timeout_ms, [&] { return Focus() == window; });
}

bool AppProcess::BringToForeground() const {
  return PollUntil(30000, [&] {
    if (::GetForegroundWindow() == main_) return true;
    ::SetForegroundWindow(main_);
    return false;
  });
}

std::optional<DWORD> AppProcess::WaitForExit(DWORD timeout_ms) {
  if (::WaitForSingleObject(process_.get(), timeout_ms) != WAIT_OBJECT_0) return std::nullopt;
  DWORD code = 0;
  ::GetExitCodeProcess(process_.get(), &code);
  process_.reset();
  return code;
}

void AppProcess::PostDroppedFiles(const std::vector<std::wstring>& paths) const {
  // Wine posts WM_DROPFILES between processes as it stands, and a drop handle of this process
  // means nothing in the program's (it fails reading it). So the drop is written into the
  // program's memory, as a fixed block, whose handle is its address (GlobalAlloc(GMEM_FIXED)).
  // The program's DragFinish cannot free it; the few bytes stay until the program ends.
  std::wstring names;
  for (const std::wstring& path : paths) names += path + L'\0';
  names += L'\0';  // the list ends with an empty name
  std::string block(sizeof(DROPFILES) + names.size() * sizeof(wchar_t), '\0');
  DROPFILES header{};
  header.pFiles = sizeof(DROPFILES);
  header.fWide = TRUE;
  std::memcpy(block.data(), &header, sizeof header);
  std::memcpy(block.data() + sizeof header, names.data(), names.size() * sizeof(wchar_t));

  void* remote = ::VirtualAllocEx(process_.get(), nullptr, block.size(), MEM_COMMIT | MEM_RESERVE,
                                  PAGE_READWRITE);
  if (!remote) Fail("VirtualAllocEx failed: error " + std::to_string(::GetLastError()));
  SIZE_T written = 0;
  if (!::WriteProcessMemory(process_.get(), remote, block.data(), block.size(), &written) ||
      written != block.size()) {
    Fail("WriteProcessMemory failed: error " + std::to_string(::GetLastError()));
  }
  if (!::PostMessageW(main_, WM_DROPFILES, reinterpret_cast<WPARAM>(remote), 0)) {
    Fail("WM_DROPFILES could not be posted");
  }
}

std::optional<MessageBoxView> AppProcess::Run() const {
  const std::wstring log_before = TextOf(controls_.ProgressInfo);
  PostClick(controls_.StartB);
  const MessageBoxView confirmation = WaitForBox();
  if (confirmation.caption != L"Предупреждение") Fail("the confirmation did not come first");
  Answer(confirmation, IDYES);
  // The box is gone before the click's handler goes on, and the program may take a message in
  // between: wait until the run shows that it began (its controls disabled, a line in its log) or
  // shows a box, so that the wait for its end does not end before it.
  if (!PollUntil(60000, [&] {
        return !OpenBoxes().empty() || !::IsWindowEnabled(controls_.StartB) ||
               TextOf(controls_.ProgressInfo) != log_before;
      })) {
    Fail("the run did not begin");
  }
  WaitUntilIdle();
  const std::vector<HWND> boxes = OpenBoxes();
  if (boxes.empty()) return std::nullopt;
  return WaitForBox();
}

std::vector<std::wstring> AppProcess::LogLines() const {
  const std::wstring text = TextOf(controls_.ProgressInfo);
  std::vector<std::wstring> lines;
  std::size_t start = 0;
  for (std::size_t end; (end = text.find(L"\r\n", start)) != std::wstring::npos; start = end + 2) {
    lines.push_back(text.substr(start, end - start));
  }
  lines.push_back(text.substr(start));
  return lines;
}

}  // namespace tervane::window_test
