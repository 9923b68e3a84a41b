#include "mainwin.h"

#include <system_error>
#include <vector>

#include "dpi.h"
#include "error_display.h"
#include "resource_ids.h"
#include "rewrite_run.h"
#include "wide_text.h"
#include "window_font.h"

namespace tervane {

namespace {

constexpr wchar_t kWindowClass[] = L"TMain";
constexpr DWORD kWindowStyle = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_CLIPCHILDREN;
constexpr DWORD kButtonStyle = WS_TABSTOP | BS_PUSHBUTTON | BS_NOTIFY;
constexpr DWORD kFieldStyle = WS_TABSTOP | ES_AUTOHSCROLL;
constexpr DWORD kLabelStyle = SS_LEFTNOWORDWRAP | SS_NOPREFIX;
constexpr DWORD kLogStyle = WS_TABSTOP | WS_VSCROLL | ES_MULTILINE | ES_AUTOVSCROLL | ES_WANTRETURN;

// The layout is given at 96 dpi, where the window's font is 13 pixels high; at any other setting
// it grows with the font (window_font.h), so that text never outgrows the control that holds it.
constexpr int kClientWidth = 375;
constexpr int kClientHeight = 335;
constexpr int kLabelHeight = 13;
constexpr int kLabelGap = 3;

// Often enough that the log and the count visibly grow, seldom enough that drawing costs little.
constexpr std::uint64_t kFlushIntervalMs = 50;

enum ControlId : int {
  kStartBId = 101,
  kFilePathId,
  kChLineOnId,
  kChLineToId,
  kQuitBId,
  kChLineFromId,
  kProgressInfoId,
};

constexpr wchar_t kConfirmText[] = L"Вы уверенны что хотите начать процесс?";
constexpr wchar_t kConfirmCaption[] = L"Предупреждение";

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
  const HWND window =
      ::CreateWindowExW(0, kWindowClass, kApplicationTitle, kWindowStyle, CW_USEDEFAULT,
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
  const HWND window = Handle();
  RECT desktop{};
  ::SystemParametersInfoW(SPI_GETWORKAREA, 0, &desktop, 0);
  RECT frame{};
  ::GetWindowRect(window, &frame);
  const int width = frame.right - frame.left;
  const int height = frame.bottom - frame.top;
  ::SetWindowPos(window, nullptr, desktop.left + (desktop.right - desktop.left - width) / 2,
                 desktop.top + (desktop.bottom - desktop.top - height) / 2, 0, 0,
                 SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  focus_ = StartB;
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
    case WM_DESTROY:
      return OnDestroy();
    case WM_NCDESTROY:
      return OnNcDestroy(window, wparam, lparam);
  }
  return ::DefWindowProcW(window, message, wparam, lparam);
}

LRESULT TMain::OnCreate() {
  try {
    StartB = CreateChild(L"BUTTON", L"Начать", kButtonStyle, 0, kStartBId);
    file_path_label_ = CreateChild(L"STATIC", L"Файл tervaneworld.scp:", kLabelStyle);
    FilePath = CreateChild(L"EDIT", L"C:\\tervane\\save\\tervaneworld.scp", kFieldStyle,
                           WS_EX_CLIENTEDGE, kFilePathId);
    key_name_label_ = CreateChild(L"STATIC", L"Ищем:", kLabelStyle);
    ChLineOn = CreateChild(L"EDIT", L"TIMER", kFieldStyle, WS_EX_CLIENTEDGE, kChLineOnId);
    replacement_label_ = CreateChild(L"STATIC", L"Заменяем на:", kLabelStyle);
    ChLineTo = CreateChild(L"EDIT", L"1", kFieldStyle, WS_EX_CLIENTEDGE, kChLineToId);
    QuitB = CreateChild(L"BUTTON", L"Выход", kButtonStyle, 0, kQuitBId);
    threshold_label_ = CreateChild(L"STATIC", L"Если значение больше:", kLabelStyle);
    ChLineFrom = CreateChild(L"EDIT", L"100", kFieldStyle, WS_EX_CLIENTEDGE, kChLineFromId);
    ProgressInfo = CreateChild(L"EDIT", L"", kLogStyle, WS_EX_CLIENTEDGE, kProgressInfoId);
    info2 = CreateChild(L"STATIC", L"Всего изменено:", kLabelStyle);
    TotalCh = CreateChild(L"STATIC", L"0", kLabelStyle);
    title = CreateChild(L"STATIC", L"\u00A9 Tervane team", kLabelStyle);
    log_.Attach(ProgressInfo);
    ApplyDpi(DpiOfWindow(Handle()));
    return 0;
  } catch (...) {
    create_error_ = std::current_exception();
    return -1;
  }
}

HWND TMain::CreateChild(const wchar_t* window_class, const wchar_t* text, DWORD style,
                        DWORD ex_style, int id) {
  const HWND child = ::CreateWindowExW(
      ex_style, window_class, text, WS_CHILD | WS_VISIBLE | style, 0, 0, 0, 0, Handle(),
      reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), instance_, nullptr);
  if (!child) ThrowSystemError(::GetLastError(), "CreateWindowExW");
  return child;
}

void TMain::ApplyDpi(UINT dpi) {
  // The font must show the window's own captions; what is typed into the fields may be anything.
  std::vector<std::wstring> captions;
  for (HWND child = ::GetWindow(Handle(), GW_CHILD); child;
       child = ::GetWindow(child, GW_HWNDNEXT)) {
    wchar_t window_class[8];
    ::GetClassNameW(child, window_class, 8);
    if (::lstrcmpiW(window_class, L"Edit") != 0) captions.push_back(WindowText(child));
  }
  WindowFont font = CreateWindowFont(dpi, captions);
  for (HWND child = ::GetWindow(Handle(), GW_CHILD); child;
       child = ::GetWindow(child, GW_HWNDNEXT)) {
    ::SendMessageW(child, WM_SETFONT, reinterpret_cast<WPARAM>(font.font.get()), FALSE);
  }
  font_ = std::move(font.font);  // the children no longer use the old font, which goes now
  dpi_ = dpi;
  text_height_ = font.text_height;
  design_text_height_ = font.design_text_height;
  Layout();
}

void TMain::Layout() {
  struct Place {
    HWND TMain::*control;
    int left, top, width, height;
    int text_margin;  // room a caption leaves at the sides; -1: the control has no fixed caption
  };
  static constexpr Place kControls[] = {
      {&TMain::StartB, 284, 38, 83, 25, 8},         {&TMain::FilePath, 6, 20, 267, 21, -1},
      {&TMain::ChLineOn, 6, 58, 267, 21, -1},       {&TMain::ChLineTo, 154, 100, 119, 21, -1},
      {&TMain::QuitB, 284, 96, 83, 25, 8},          {&TMain::ChLineFrom, 8, 100, 119, 21, -1},
      {&TMain::ProgressInfo, 8, 132, 359, 179, -1}, {&TMain::info2, 8, 318, 86, 13, 0},
      {&TMain::TotalCh, 96, 318, 145, 13, 0},       {&TMain::title, 274, 316, 94, 13, 0},
  };
  struct LabelPlace {
    HWND TMain::*label;
    HWND TMain::*field;
  };
  static constexpr LabelPlace kLabels[] = {
      {&TMain::file_path_label_, &TMain::FilePath},
      {&TMain::key_name_label_, &TMain::ChLineOn},
      {&TMain::replacement_label_, &TMain::ChLineTo},
      {&TMain::threshold_label_, &TMain::ChLineFrom},
  };
  const auto place_of = [](HWND TMain::*control) {
    for (const Place& place : kControls) {
      if (place.control == control) return place;
    }
    return Place{};
  };
  UniqueMemoryDc dc(::CreateCompatibleDC(nullptr));
  const HGDIOBJ old_font = ::SelectObject(dc.get(), font_.get());
  const auto text_width = [&](HWND control) {
    const std::wstring text = WindowText(control);
    SIZE extent{};
    ::GetTextExtentPoint32W(dc.get(), text.c_str(), static_cast<int>(text.size()), &extent);
    return static_cast<int>(extent.cx);
  };

  // The layout grows as the font's text height does. A bitmap face comes in a few sizes only, and
  // one may grow more in width than in height: then the layout grows as much as the caption that
  // needs most, so that no caption is cut off.
  int numerator = text_height_;
  int denominator = design_text_height_;
  for (const Place& place : kControls) {
    if (place.text_margin < 0) continue;
    const int needed = text_width(this->*place.control) + place.text_margin;
    if (needed * denominator > numerator * place.width) {
      numerator = needed;
      denominator = place.width;
    }
  }
  const auto scaled = [&](int pixels) { return ::MulDiv(pixels, numerator, denominator); };

  HDWP positions =
      ::BeginDeferWindowPos(static_cast<int>(std::size(kControls) + std::size(kLabels)));
  const auto put = [&](HWND control, int left, int top, int width, int height) {
    if (positions) {
      positions = ::DeferWindowPos(positions, control, nullptr, left, top, width, height,
                                   SWP_NOZORDER | SWP_NOACTIVATE);
    }
  };
  // Edges are scaled rather than sizes, so neighbours that touch at 96 dpi still touch.
  for (const Place& place : kControls) {
    put(this->*place.control, scaled(place.left), scaled(place.top),
        scaled(place.left + place.width) - scaled(place.left),
        scaled(place.top + place.height) - scaled(place.top));
  }
  for (const LabelPlace& label : kLabels) {
    const Place field = place_of(label.field);
    const int top = field.top - kLabelGap - kLabelHeight;
    // A label is as wide as its text, like an auto-sized label.
    put(this->*label.label, scaled(field.left), scaled(top), text_width(this->*label.label),
        scaled(top + kLabelHeight) - scaled(top));
  }
  ::SelectObject(dc.get(), old_font);
  if (positions) ::EndDeferWindowPos(positions);

  RECT frame{0, 0, scaled(kClientWidth), scaled(kClientHeight)};
  ClientToWindowRect(frame, kWindowStyle, 0, dpi_);
  ::SetWindowPos(Handle(), nullptr, 0, 0, frame.right - frame.left, frame.bottom - frame.top,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  ::InvalidateRect(Handle(), nullptr, TRUE);
}

LRESULT TMain::OnCommand(WORD id, WORD code, HWND control) {
  if (code == BN_CLICKED && id == kStartBId) {
    StartBClick();
  } else if (code == BN_CLICKED && id == kQuitBId) {
    QuitBClick();
  } else if ((code == BN_SETFOCUS || code == BN_KILLFOCUS) && (id == kStartBId || id == kQuitBId)) {
    // The focused button is the one Enter presses, and looks it.
    ::SendMessageW(control, BM_SETSTYLE, code == BN_SETFOCUS ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON,
                   TRUE);
  }
  return 0;
}

LRESULT TMain::OnActivate(WORD state, bool minimized) {
  const HWND window = Handle();
  if (state == WA_INACTIVE) {
    const HWND focus = ::GetFocus();
    focus_ = (focus && ::IsChild(window, focus)) ? focus : nullptr;
  } else if (!minimized) {
    ::SetFocus(focus_ && ::IsWindowEnabled(focus_) ? focus_ : window);
  }
  return 0;
}

LRESULT TMain::OnNextDialogControl(WPARAM wparam, LPARAM lparam) {
  // The log box asks for this on Tab, since it keeps Enter for itself.
  const HWND next = lparam ? reinterpret_cast<HWND>(wparam)
                           : ::GetNextDlgTabItem(Handle(), ::GetFocus(), wparam != 0);
  if (!next) return 0;
  if (::SendMessageW(next, WM_GETDLGCODE, 0, 0) & DLGC_HASSETSEL) {
    ::SendMessageW(next, EM_SETSEL, 0, -1);
  }
  ::SetFocus(next);
  return 0;
}

LRESULT TMain::OnDpiChanged(UINT dpi, const RECT& suggested) {
  ApplyDpi(dpi);
  ::SetWindowPos(Handle(), nullptr, suggested.left, suggested.top, 0, 0,
                 SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  return 0;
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
  const int answer =
      ::MessageBoxW(nullptr, kConfirmText, kConfirmCaption, MB_YESNO | MB_DEFBUTTON1);
  if (answer != IDYES || !Handle()) return;
  SetRunControlsEnabled(false);
  last_flush_ms_ = ::GetTickCount64();
  total_before_run_ = WindowText(TotalCh);
  FileExecute(WideToUtf8(WindowText(FilePath)), *this);
}

void TMain::QuitBClick() { ::SendMessageW(Handle(), WM_CLOSE, 0, 0); }

void TMain::SetRunControlsEnabled(bool enabled) {
  const HWND controls[] = {FilePath, file_path_label_,  StartB,     QuitB,
                           ChLineOn, key_name_label_,   ChLineFrom, threshold_label_,
                           ChLineTo, replacement_label_};
  for (const HWND control : controls) ::EnableWindow(control, enabled);
  if (enabled) return;
  // The focus left with the disabled control and is not given back: keys go to the window itself,
  // so that Tab brings it to StartB again.
  focus_ = nullptr;
  const HWND focus = ::GetFocus();
  if (::GetActiveWindow() == Handle() && (!focus || !::IsWindowEnabled(focus))) {
    ::SetFocus(Handle());
  }
}

std::string TMain::KeyNameText() { return WideToAnsi(WindowText(ChLineOn)); }

std::string TMain::ThresholdText() { return WideToAnsi(WindowText(ChLineFrom)); }

std::string TMain::ReplacementText() { return WideToAnsi(WindowText(ChLineTo)); }

void TMain::AddLogLine(std::string_view utf8_line) {
  log_.Add(utf8_line);
  FlushIfDue();
}

void TMain::SetTotal(std::string_view text) {
  pending_total_ = Utf8ToWide(text);
  FlushIfDue();
}

void TMain::RestoreTotal() {
  pending_total_ = total_before_run_;
  Flush();
}

void TMain::EnableRunControls() {
  Flush();
  SetRunControlsEnabled(true);
}

void TMain::ShowMessage(std::string_view utf8_text, std::string_view utf8_caption) {
  Flush();
  ::MessageBoxW(nullptr, Utf8ToWide(utf8_text).c_str(), Utf8ToWide(utf8_caption).c_str(), MB_OK);
}

void TMain::FlushIfDue() {
  if (::GetTickCount64() - last_flush_ms_ >= kFlushIntervalMs) Flush();
}

void TMain::Flush() {
  log_.Flush();
  if (pending_total_) {
    ::SetWindowTextW(TotalCh, pending_total_->c_str());
    pending_total_.reset();
  }
  // The run holds the thread, so nothing paints unless asked to.
  ::UpdateWindow(Handle());
  last_flush_ms_ = ::GetTickCount64();
}

}  // namespace tervane
