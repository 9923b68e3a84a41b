#include "mainwin.h"

#include <utility>

#include "dpi.h"
#include "error_display.h"
#include "given_path.h"
#include "resource_ids.h"
#include "run_settings.h"
#include "run_texts.h"
#include "run_warnings.h"
#include "scope_exit.h"
#include "shell_handles_win.h"
#include "wide_text.h"
#include "window_placement.h"
#include "window_texts.h"

namespace tervane {

namespace {

constexpr wchar_t kWindowClass[] = L"TMain";
constexpr DWORD kWindowStyle = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_CLIPCHILDREN;
constexpr DWORD kButtonStyle = WS_TABSTOP | BS_PUSHBUTTON | BS_NOTIFY;
constexpr DWORD kFieldStyle = WS_TABSTOP | ES_AUTOHSCROLL;
constexpr DWORD kLabelStyle = SS_LEFTNOWORDWRAP | SS_NOPREFIX;
constexpr DWORD kLogStyle = WS_TABSTOP | WS_VSCROLL | ES_MULTILINE | ES_AUTOVSCROLL | ES_WANTRETURN;

enum ControlId : int {
  kStartBId = 101,
  kFilePathId,
  kChLineOnId,
  kChLineToId,
  kQuitBId,
  kChLineFromId,
  kProgressInfoId,
};

void RegisterWindowClass(HINSTANCE instance, WNDPROC window_proc) {
  WNDCLASSEXW window_class{};
  window_class.cbSize = sizeof window_class;
  window_class.lpfnWndProc = window_proc;
  window_class.hInstance = instance;
  window_class.hIcon = static_cast<HICON>(::LoadImageW(
      instance, MAKEINTRESOURCEW(IDI_APP_ICON), IMAGE_ICON, 0, 0, LR_DEFAULTSIZE | LR_SHARED));
  window_class.hIconSm = static_cast<HICON>(
      ::LoadImageW(instance, MAKEINTRESOURCEW(IDI_APP_ICON), IMAGE_ICON,
                   ::GetSystemMetrics(SM_CXSMICON), ::GetSystemMetrics(SM_CYSMICON), LR_SHARED));
  window_class.hCursor = ::LoadCursorW(nullptr, IDC_ARROW);
  window_class.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
  window_class.lpszClassName = kWindowClass;
  if (!::RegisterClassExW(&window_class)) {
    const DWORD error = ::GetLastError();
    if (error != ERROR_CLASS_ALREADY_EXISTS) ThrowSystemError(error, "RegisterClassExW");
  }
}

}  // namespace

TMain::TMain(HINSTANCE instance) : instance_(instance) {
  RegisterWindowClass(instance, &TMain::WindowProc);
  HWND window = ::CreateWindowExW(0, kWindowClass, kApplicationTitle, kWindowStyle, CW_USEDEFAULT,
                                  CW_USEDEFAULT, 0, 0, nullptr, nullptr, instance, this);
  const DWORD error = ::GetLastError();
  if (create_error_) std::rethrow_exception(create_error_);
  if (!window) ThrowSystemError(error, "CreateWindowExW");
}

TMain::~TMain() {
  // The window goes first, while everything its last messages use is still there.
  window_.reset();
}

void TMain::Show(int show_command) {
  HWND window = Handle();
  RECT desktop{};
  ::SystemParametersInfoW(SPI_GETWORKAREA, 0, &desktop, 0);
  RECT frame{};
  ::GetWindowRect(window, &frame);
  const int width = frame.right - frame.left;
  const int height = frame.bottom - frame.top;
  ::SetWindowPos(window, nullptr, desktop.left + (desktop.right - desktop.left - width) / 2,
                 desktop.top + (desktop.bottom - desktop.top - height) / 2, 0, 0,
                 SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  focus_.Remember(StartB);
  ::ShowWindow(window, show_command);
  ::UpdateWindow(window);
}

LRESULT CALLBACK TMain::WindowProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == WM_NCCREATE) {
    auto* self = static_cast<TMain*>(reinterpret_cast<CREATESTRUCTW*>(lparam)->lpCreateParams);
    self->window_.reset(window);
    ::SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
  }
  auto* self = reinterpret_cast<TMain*>(::GetWindowLongPtrW(window, GWLP_USERDATA));
  if (!self) return ::DefWindowProcW(window, message, wparam, lparam);
  // The one place where an error that leaves a handler is caught, whatever was thrown: it is
  // shown, and the program goes on. Nothing may unwind into the system's code that called us.
  try {
    return self->HandleMessage(window, message, wparam, lparam);
  } catch (...) {
    ShowCurrentError();
    return 0;
  }
}

LRESULT TMain::HandleMessage(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  switch (message) {
    case WM_CREATE:
      return OnCreate();
    case WM_COMMAND:
      return OnCommand(LOWORD(wparam), HIWORD(wparam), reinterpret_cast<HWND>(lparam));
    case WM_ACTIVATE:
      return OnActivate(LOWORD(wparam), HIWORD(wparam) != 0);
    case WM_NEXTDLGCTL:
      return OnNextDialogControl(wparam, lparam);
    case WM_DPICHANGED:
      return OnDpiChanged(HIWORD(wparam), *reinterpret_cast<const RECT*>(lparam));
    case WM_DROPFILES:
      return OnDropFiles(reinterpret_cast<HDROP>(wparam));
    case WM_CLOSE:
      return OnClose();
    case WM_QUERYENDSESSION:
      return OnQueryEndSession();
    case WM_ENDSESSION:
      return OnEndSession(wparam != FALSE);
    case WM_DESTROY:
      return OnDestroy();
    case WM_NCDESTROY:
      return OnNcDestroy(window, wparam, lparam);
  }
  return ::DefWindowProcW(window, message, wparam, lparam);
}

LRESULT TMain::OnCreate() {
  try {
    StartB = CreateChild(L"BUTTON", kStartCaption, kButtonStyle, 0, kStartBId);
    file_path_label_ = CreateChild(L"STATIC", kFilePathLabel, kLabelStyle);
    FilePath = CreateChild(L"EDIT", Utf8ToWide(kDefaultSavePath).c_str(), kFieldStyle,
                           WS_EX_CLIENTEDGE, kFilePathId);
    key_name_label_ = CreateChild(L"STATIC", kKeyNameLabel, kLabelStyle);
    ChLineOn = CreateChild(L"EDIT", Utf8ToWide(kDefaultKeyName).c_str(), kFieldStyle,
                           WS_EX_CLIENTEDGE, kChLineOnId);
    replacement_label_ = CreateChild(L"STATIC", kReplacementLabel, kLabelStyle);
    ChLineTo = CreateChild(L"EDIT", Utf8ToWide(kDefaultReplacement).c_str(), kFieldStyle,
                           WS_EX_CLIENTEDGE, kChLineToId);
    QuitB = CreateChild(L"BUTTON", kQuitCaption, kButtonStyle, 0, kQuitBId);
    threshold_label_ = CreateChild(L"STATIC", kThresholdLabel, kLabelStyle);
    ChLineFrom = CreateChild(L"EDIT", Utf8ToWide(kDefaultThreshold).c_str(), kFieldStyle,
                             WS_EX_CLIENTEDGE, kChLineFromId);
    ProgressInfo = CreateChild(L"EDIT", L"", kLogStyle, WS_EX_CLIENTEDGE, kProgressInfoId);
    info2 = CreateChild(L"STATIC", Utf8ToWide(kTotalCaption).c_str(), kLabelStyle);
    TotalCh = CreateChild(L"STATIC", L"0", kLabelStyle);
    title = CreateChild(L"STATIC", kCopyright, kLabelStyle);
    focus_.Attach(Handle());
    progress_.Attach(Handle(), ProgressInfo, TotalCh);
    ApplyDpi(DpiOfWindow(Handle()));
    // A save dropped anywhere on the window fills FilePath.
    ::DragAcceptFiles(Handle(), TRUE);
    return 0;
  } catch (...) {
    create_error_ = std::current_exception();
    return -1;
  }
}

HWND TMain::CreateChild(const wchar_t* window_class, const wchar_t* text, DWORD style,
                        DWORD ex_style, int id) {
  HWND child = ::CreateWindowExW(ex_style, window_class, text, WS_CHILD | WS_VISIBLE | style, 0, 0,
                                 0, 0, Handle(), reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)),
                                 instance_, nullptr);
  if (!child) ThrowSystemError(::GetLastError(), "CreateWindowExW");
  return child;
}

std::array<HWND, kLayoutItemCount> TMain::LayoutItems() const {
  std::array<HWND, kLayoutItemCount> items{};
  items[kStartBItem] = StartB;
  items[kFilePathItem] = FilePath;
  items[kChLineOnItem] = ChLineOn;
  items[kChLineToItem] = ChLineTo;
  items[kQuitBItem] = QuitB;
  items[kChLineFromItem] = ChLineFrom;
  items[kProgressInfoItem] = ProgressInfo;
  items[kInfo2Item] = info2;
  items[kTotalChItem] = TotalCh;
  items[kTitleItem] = title;
  items[kFilePathLabelItem] = file_path_label_;
  items[kChLineOnLabelItem] = key_name_label_;
  items[kChLineToLabelItem] = replacement_label_;
  items[kChLineFromLabelItem] = threshold_label_;
  return items;
}

void TMain::ApplyDpi(UINT dpi) {
  // The children no longer use the old font once they have the new one, so it goes only then.
  font_ = FitWindowToDpi(Handle(), kWindowStyle, LayoutItems(), dpi);
}

LRESULT TMain::OnCommand(WORD id, WORD code, HWND control) {
  if (code == BN_CLICKED && id == kStartBId) {
    StartBClick();
  } else if (code == BN_CLICKED && id == kQuitBId) {
    QuitBClick();
  } else if ((code == BN_SETFOCUS || code == BN_KILLFOCUS) && (id == kStartBId || id == kQuitBId)) {
    ShowAsDefaultButton(control, code == BN_SETFOCUS);
  }
  return 0;
}

LRESULT TMain::OnActivate(WORD state, bool minimized) {
  focus_.OnActivate(state, minimized);
  return 0;
}

LRESULT TMain::OnNextDialogControl(WPARAM wparam, LPARAM lparam) {
  focus_.MoveToNext(wparam, lparam);
  return 0;
}

LRESULT TMain::OnDpiChanged(UINT dpi, const RECT& suggested) {
  ApplyDpi(dpi);
  ::SetWindowPos(Handle(), nullptr, suggested.left, suggested.top, 0, 0,
                 SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  return 0;
}

LRESULT TMain::OnDropFiles(HDROP drop) {
  const UniqueDrop dropped(drop);
  if (running_) return 0;  // the run controls take no input until the run ends
  if (const std::optional<std::wstring> path = FirstDroppedPath(drop)) FillFilePath(*path);
  return 0;
}

LRESULT TMain::OnClose() {
  // A run looks at the queue now and then, where a close request sent by another program arrives;
  // the window closes only once the run has ended.
  if (running_) {
    close_after_run_ = true;
  } else {
    ::DestroyWindow(Handle());
  }
  return 0;
}

// A log-off or shut-down, asked while the run looks at the queue: the run stops at its next safe
// point, or finishes or puts back the swap it is in, and the window then closes. Before its swap
// a run ended anywhere leaves the file as it was, so the program agrees at once; inside it, the
// program does not agree until the run has returned, and tells the system why, which shows it.
// With only a box left open, the file is safe: the program agrees.
LRESULT TMain::OnQueryEndSession() {
  if (!in_file_execute_) return TRUE;
  session_ending_ = true;
  progress_.RequestStop();
  if (!progress_.swap_begun()) return TRUE;
  blocking_shutdown_ = ::ShutdownBlockReasonCreate(Handle(), kShutdownBlockReason) != FALSE;
  return FALSE;
}

// The log-off or shut-down was called off (by this window or another program) while the run goes
// on: the run goes on as if it had not been asked. When it goes on instead, there is nothing to
// wait for: the run takes messages only where the file is safe, or after its swap.
LRESULT TMain::OnEndSession(bool ending) {
  if (!ending && running_ && session_ending_) {
    session_ending_ = false;
    progress_.WithdrawStop();
    StopBlockingShutdown();
  }
  return 0;
}

void TMain::StopBlockingShutdown() {
  if (std::exchange(blocking_shutdown_, false)) ::ShutdownBlockReasonDestroy(Handle());
}

LRESULT TMain::OnDestroy() {
  ::PostQuitMessage(0);
  return 0;
}

LRESULT TMain::OnNcDestroy(HWND window, WPARAM wparam, LPARAM lparam) {
  window_.release();  // the system destroys it; nothing is left to close
  ::SetWindowLongPtrW(window, GWLP_USERDATA, 0);
  return ::DefWindowProcW(window, WM_NCDESTROY, wparam, lparam);
}

void TMain::StartBClick() {
  // A run looks at the queue now and then, where a click sent by another program may arrive.
  if (running_) return;
  const int answer =
      ::MessageBoxW(nullptr, kConfirmText, kConfirmCaption, MB_YESNO | MB_DEFBUTTON1);
  if (answer != IDYES || !Handle()) return;
  const std::optional<RunSettings> settings = SettingsFromFields();
  if (!settings) return;
  RunOutcome outcome;
  try {
    outcome = RunFromFields(*settings);
  } catch (const RunStopped&) {
    return;  // the file is as it was, and the window closes
  }
  // Shown as any error that leaves a click is, once the run is over.
  if (outcome.kind == RunOutcome::Kind::kConversionError) ShowError(outcome.text);
}

// The three settings as bytes of the save's code page, the system's; none, after an error box that
// names the field and the character, when a character has no byte of its own there: a look-alike
// in its place would change the save without a word. Nothing is touched then.
std::optional<RunSettings> TMain::SettingsFromFields() {
  RunSettings settings;
  struct {
    HWND field;
    const wchar_t* label;
    std::string& bytes;
  } fields[] = {{ChLineOn, kKeyNameLabel, settings.key_name},
                {ChLineFrom, kThresholdLabel, settings.threshold},
                {ChLineTo, kReplacementLabel, settings.replacement}};
  for (auto& [field, label, bytes] : fields) {
    const std::wstring text = WindowText(field);
    bytes.clear();
    if (AppendWideAsCodePage(text, CP_ACP, Unmappable::kRefuse, bytes)) continue;
    const std::wstring message = UnmappableCharacterText(label, FirstUnmappable(text, CP_ACP));
    ::MessageBoxW(nullptr, message.c_str(), kErrorCaption, MB_OK);
    return std::nullopt;
  }
  return settings;
}

// Disables the run controls, runs on the file in FilePath with settings, and ends the run in the
// window: its count, its message box, its controls. An exception that leaves the run goes on, with
// the count put back and the controls enabled.
RunOutcome TMain::RunFromFields(const RunSettings& settings) {
  running_ = true;
  const ScopeExit run_ended([this] {
    running_ = false;
    if (std::exchange(close_after_run_, false) || session_ending_) {
      ::PostMessageW(Handle(), WM_CLOSE, 0, 0);
    }
  });
  SetRunControlsEnabled(false);
  progress_.Begin();
  ScopeExit on_exception([this] {
    // A destructor may not throw; the exception that is unwinding is the one to show.
    try {
      progress_.RestoreTotal();
      EnableRunControls();
    } catch (...) {
    }
  });
  const std::string path = WideToUtf8(WindowText(FilePath));
  const RunWarnings warnings = WarningsBeforeRun(path);
  if (!warnings.shared_backup.empty()) progress_.AddLogLine(warnings.shared_backup);
  if (warnings.other_names != 0) progress_.AddLogLine(OtherNamesWarning(warnings.other_names));
  in_file_execute_ = true;
  RunOutcome outcome = [&] {
    const ScopeExit file_safe([this] {
      in_file_execute_ = false;
      StopBlockingShutdown();
    });
    return FileExecute(path, settings, progress_);
  }();
  on_exception.Release();
  EndRun(outcome);
  return outcome;
}

void TMain::EndRun(const RunOutcome& outcome) {
  switch (outcome.kind) {
    case RunOutcome::Kind::kDone:
      break;
    case RunOutcome::Kind::kFailed:
      // The count shown counted lines that were never written; a run that failed before it
      // began shows the count of the run before it again too.
      progress_.RestoreTotal();
      // The session is ending: the window closes, and a box would only hold the system up.
      if (session_ending_) break;
      // The run is still on while the box is open: its controls stay disabled.
      progress_.Flush();
      ::MessageBoxW(nullptr, Utf8ToWide(outcome.text).c_str(), kErrorCaption, MB_OK);
      break;
    case RunOutcome::Kind::kConversionError:
      progress_.RestoreTotal();
      break;
  }
  EnableRunControls();
}

void TMain::FillFilePath(const std::wstring& path) { ::SetWindowTextW(FilePath, path.c_str()); }

void TMain::QuitBClick() const { ::SendMessageW(Handle(), WM_CLOSE, 0, 0); }

void TMain::SetRunControlsEnabled(bool enabled) {
  const HWND controls[] = {FilePath, file_path_label_,  StartB,     QuitB,
                           ChLineOn, key_name_label_,   ChLineFrom, threshold_label_,
                           ChLineTo, replacement_label_};
  for (HWND control : controls) ::EnableWindow(control, enabled);
  if (!enabled) focus_.LeaveDisabledControls();
}

void TMain::EnableRunControls() {
  progress_.Flush();
  SetRunControlsEnabled(true);
}

}  // namespace tervane
