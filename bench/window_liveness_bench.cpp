// Watches the real program's window during a long run, under Wine or on Windows: a save of
// 100,000 matching lines (or as many as the first argument says), each logged twice and counted,
// keeps the run busy for several seconds.
// Meanwhile this process asks the system every 100 ms whether the window counts as not responding
// (IsHungAppWindow, which the system answers after 5 s without a look at the window's queue) and
// reads TotalCh (GetWindowTextW, which for another process's window asks the window nothing).
// Prints how long the run took, how often the window counted as hung, and how the counter grew.
#include <windows.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <stdexcept>
#include <string>
#include <thread>

#include "app_driver.h"

namespace {

using namespace tervane::window_test;
using Clock = std::chrono::steady_clock;

constexpr int kDefaultLines = 100000;
constexpr auto kPollInterval = std::chrono::milliseconds(100);

std::string MakeSave(int lines) {
  std::string save;
  for (int i = 1; i <= lines; ++i) save += "TIMER=" + std::to_string(500 + i % 1000) + "\r\n";
  return save;
}

// The caption of a window of another process, as the system keeps it.
std::wstring CaptionOf(HWND window) {
  wchar_t text[64] = {};
  ::GetWindowTextW(window, text, 64);
  return text;
}

double Seconds(Clock::duration duration) { return std::chrono::duration<double>(duration).count(); }

}  // namespace

int main(int argc, char** argv) {
  try {
    const int lines = argc > 1 ? std::atoi(argv[1]) : kDefaultLines;
    if (lines <= 0) throw std::runtime_error("usage: window_liveness_bench [matching lines]");
    ::SetProcessDpiAwarenessContext(DPI_AWARENESS_CONTEXT_PER_MONITOR_AWARE_V2);
    TempFolder folder;
    const std::wstring path = folder.File(L"world.scp");
    WriteBytes(path, MakeSave(lines));
    AppProcess app;
    const Controls& c = app.controls();
    SetText(c.FilePath, path);
    PostClick(c.StartB);
    const MessageBoxView confirmation = app.WaitForBox();
    app.Answer(confirmation, IDYES);
    const Clock::time_point start = Clock::now();
    // The run disables its controls first; IsWindowEnabled asks the window nothing.
    if (!WaitUntil([&] { return !::IsWindowEnabled(c.StartB); })) {
      throw std::runtime_error("the run did not start");
    }

    int samples = 0;
    int hung_samples = 0;
    int counter_changes = 0;
    std::wstring last_total = CaptionOf(c.TotalCh);
    Clock::time_point last_change = start;
    Clock::duration longest_still = Clock::duration::zero();
    // The run has ended when its controls are enabled again.
    while (!::IsWindowEnabled(c.StartB)) {
      ++samples;
      if (::IsHungAppWindow(app.main())) ++hung_samples;
      const std::wstring total = CaptionOf(c.TotalCh);
      const Clock::time_point now = Clock::now();
      if (total != last_total) {
        ++counter_changes;
        longest_still = std::max(longest_still, now - last_change);
        last_total = total;
        last_change = now;
      }
      if (now - start > std::chrono::minutes(10)) throw std::runtime_error("the run never ended");
      std::this_thread::sleep_for(kPollInterval);
    }
    const Clock::time_point end = Clock::now();
    longest_still = std::max(longest_still, end - last_change);
    app.WaitUntilIdle();
    if (!app.OpenBoxes().empty()) throw std::runtime_error("the run showed a message box");

    std::printf("%d matching lines; run of %.2f s\n", lines, Seconds(end - start));
    std::printf("IsHungAppWindow true in %d of %d samples (every %lld ms)\n", hung_samples, samples,
                static_cast<long long>(kPollInterval.count()));
    std::printf("TotalCh changed %d times during the run; longest time without a change %.2f s\n",
                counter_changes, Seconds(longest_still));
    std::printf("TotalCh at the end: %ls\n", TextOf(c.TotalCh).c_str());
    return 0;
  } catch (const std::exception& error) {
    std::fprintf(stderr, "%s\n", error.what());
    return 1;
  }
}
