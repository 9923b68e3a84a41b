/*
 * Measures the window's font by starting this same executable again: the parent passes the texts
 * in hex behind a flag, and the copy prints the text height and then a width per text into a pipe.
 * The copy has to call ServeWindowFontMeasurement before anything else prints to standard output,
 * since the parent reads bare numbers from the start. Separately, a window's rectangle is copied
 * off the screen into a 32-bit bitmap, again and again until two copies match.
 */
#include "gdi_support.h"

#include <shellapi.h>

#include <chrono>
#include <cstdio>
#include <stdexcept>
#include <thread>

#include "app_driver.h"
#include "handles_win.h"
#include "scope_exit.h"
#include "window_font.h"

namespace tervane::window_test {

namespace {

constexpr wchar_t kMeasureFlag[] = L"--measure-window-font";

// Hex keeps spaces, quotes and Russian letters clear of command-line splitting: four digits per
// UTF-16 unit, so "Аб" becomes 04100431. Empty text becomes "-", which keeps its argument and so
// the order of the widths.
std::wstring ToHex(std::wstring_view text) {
  std::wstring hex;
  for (const wchar_t c : text) {
    wchar_t digits[5];
    std::swprintf(digits, 5, L"%04x", static_cast<unsigned>(c));
    hex += digits;
  }
  return hex.empty() ? L"-" : hex;
}

// A rest shorter than four digits is dropped, which turns ToHex's "-" back into empty text.
std::wstring FromHex(std::wstring_view hex) {
  std::wstring text;
  for (std::size_t i = 0; i + 4 <= hex.size(); i += 4) {
    text += static_cast<wchar_t>(std::wcstoul(std::wstring(hex.substr(i, 4)).c_str(), nullptr, 16));
  }
  return text;
}

}  // namespace

WindowFontMetrics MeasureWindowFontInNewProcess(const std::vector<std::wstring>& texts) {
  wchar_t self[MAX_PATH] = {};
  ::GetModuleFileNameW(nullptr, self, MAX_PATH);
  std::wstring command = L"\"" + std::wstring(self) + L"\" " + kMeasureFlag;
  for (const std::wstring& text : texts) command += L" " + ToHex(text);

  SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
  HANDLE read_end = nullptr;
  HANDLE write_end = nullptr;
  if (!::CreatePipe(&read_end, &write_end, &inherit, 0)) throw std::runtime_error("CreatePipe");
  const UniqueHandle reader(read_end);
  UniqueHandle writer(write_end);
  ::SetHandleInformation(read_end, HANDLE_FLAG_INHERIT, 0);
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdOutput = write_end;
  startup.hStdError = ::GetStdHandle(STD_ERROR_HANDLE);
  PROCESS_INFORMATION started{};
  // CreateProcessW may write into its command line, hence the mutable buffer; TRUE lets the copy
  // inherit the pipe's write end.
  if (!::CreateProcessW(nullptr, command.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr,
                        &startup, &started)) {
    throw std::runtime_error("cannot start the measuring copy of the tests");
  }
  const UniqueHandle process(started.hProcess);
  const UniqueHandle thread(started.hThread);
  writer.reset();  // the pipe ends when the copy's end closes
  std::string output;
  char buffer[4096];
  DWORD got = 0;
  // Reading comes before the wait: a copy blocked on a full pipe would never exit.
  while (::ReadFile(reader.get(), buffer, sizeof buffer, &got, nullptr) && got > 0) {
    output.append(buffer, got);
  }
  ::WaitForSingleObject(process.get(), 10000);

  WindowFontMetrics metrics;
  std::vector<int> numbers;
  // strtol skips the line breaks between numbers; after the last number it converts nothing, and
  // end == at stops the loop.
  for (const char* at = output.c_str(); *at;) {
    char* end = nullptr;
    const long number = std::strtol(at, &end, 10);
    if (end == at) break;
    numbers.push_back(static_cast<int>(number));
    at = end;
  }
  // Two texts need three numbers, the height first. A copy that failed early is noticed here, as
  // its exit code is not looked at.
  if (numbers.size() != texts.size() + 1) throw std::runtime_error("the measurement is incomplete");
  metrics.text_height = numbers[0];
  metrics.widths.assign(numbers.begin() + 1, numbers.end());
  return metrics;
}

bool ServeWindowFontMeasurement() {
  int count = 0;
  const UniqueLocal<LPWSTR*> arguments(::CommandLineToArgvW(::GetCommandLineW(), &count));
  if (!arguments || count < 2 || std::wstring(arguments.get()[1]) != kMeasureFlag) return false;
  const UniqueFont font = CreateFaceFont(kDesignFace, ::GetDpiForSystem());
  const FontDc dc(font.get());
  std::printf("%d\n", dc.TextHeight());
  for (int i = 2; i < count; ++i) std::printf("%d\n", dc.TextWidth(FromHex(arguments.get()[i])));
  std::fflush(stdout);
  return true;
}

std::vector<std::uint32_t> ScreenPixels(HWND window) {
  RECT rect{};
  ::GetWindowRect(window, &rect);
  const int width = rect.right - rect.left;
  const int height = rect.bottom - rect.top;
  const UniqueScreenDc screen(::GetDC(nullptr));
  const UniqueMemoryDc dc(::CreateCompatibleDC(screen.get()));
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof info.bmiHeader;
  info.bmiHeader.biWidth = width;
  info.bmiHeader.biHeight = -height;  // top-down
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  void* bits = nullptr;
  const UniqueBitmap bitmap(::CreateDIBSection(dc.get(), &info, DIB_RGB_COLORS, &bits, nullptr, 0));
  HGDIOBJ old = ::SelectObject(dc.get(), bitmap.get());
  // Declared after the bitmap and its DC, so it runs before them and the bitmap is no longer
  // selected when it is deleted.
  const ScopeExit restore([&] { ::SelectObject(dc.get(), old); });
  ::BitBlt(dc.get(), 0, 0, width, height, screen.get(), rect.left, rect.top, SRCCOPY);
  ::GdiFlush();
  // GdiFlush has finished the batched BitBlt by now. Rows of 32-bit pixels carry no padding, so
  // width * height values lie in one run; they are copied out because the bitmap owns them.
  const auto* pixels = static_cast<const std::uint32_t*>(bits);
  return std::vector<std::uint32_t>(
      pixels, pixels + static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
}

// Gives up after 40 pauses of 50 ms, about two seconds, and then returns the last read even though
// it still differed.
std::vector<std::uint32_t> SettledScreenPixels(HWND window) {
  std::vector<std::uint32_t> last = ScreenPixels(window);
  for (int i = 0; i < 40; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    std::vector<std::uint32_t> now = ScreenPixels(window);
    if (now == last) return now;
    last = std::move(now);
  }
  return last;
}

}  // namespace tervane::window_test
