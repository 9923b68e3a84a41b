// Times runs of the real program in its window, under Wine or on Windows: a 200,000-line save in
// which 20,000 lines are replaced (each logged twice and counted), and the same save with nothing
// to replace, with and without matching lines. Each time runs from the confirmation's Yes to the
// end of the run, with the log shown; the median of three runs, each in a fresh program, counts.
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <exception>
#include <stdexcept>
#include <string>
#include <vector>

#include "app_driver.h"

namespace {

using namespace tervane::window_test;

constexpr int kLines = 200000;
constexpr int kMatchEvery = 10;  // 20,000 TIMER lines
constexpr int kRepeats = 3;

std::string MakeSave() {
  std::string save;
  save.reserve(kLines * 16);
  for (int i = 1; i <= kLines; ++i) {
    if (i % kMatchEvery == 0) {
      save += "TIMER=500\r\n";
    } else if (i % 50 == 1) {
      save += "[AREA " + std::to_string(i) + "]\r\n";
    } else {
      save += "KEY" + std::to_string(i % 97) + "=" + std::to_string(i) + "\r\n";
    }
  }
  return save;
}

struct Case {
  const char* name;
  const wchar_t* key_name;
  const wchar_t* threshold;
  const wchar_t* expected_total;
};

double TimeOneRun(const Case& test, const std::wstring& path, const std::string& save) {
  WriteBytes(path, save);
  AppProcess app;
  SetText(app.controls().FilePath, path);
  SetText(app.controls().ChLineOn, test.key_name);
  SetText(app.controls().ChLineFrom, test.threshold);
  PostClick(app.controls().StartB);
  const MessageBoxView confirmation = app.WaitForBox();
  LARGE_INTEGER frequency, start, end;
  ::QueryPerformanceFrequency(&frequency);
  ::QueryPerformanceCounter(&start);
  app.Answer(confirmation, IDYES);
  app.WaitUntilIdle(600000);
  ::QueryPerformanceCounter(&end);
  if (!app.OpenBoxes().empty()) throw std::runtime_error("the run showed a message box");
  if (TextOf(app.controls().TotalCh) != test.expected_total) {
    throw std::runtime_error(std::string("wrong count after ") + test.name);
  }
  return static_cast<double>(end.QuadPart - start.QuadPart) /
         static_cast<double>(frequency.QuadPart);
}

}  // namespace

int main() {
  try {
    ::SetProcessDpiAwarenessContext(DPI_AWARENESS_CONTEXT_PER_MONITOR_AWARE_V2);
    const Case cases[] = {
        {"20,000 replaced", L"TIMER", L"100", L"20000"},
        {"none replaced, 20,000 matched", L"TIMER", L"1000", L"0"},
        {"none replaced, none matched", L"NONE", L"100", L"0"},
    };
    const std::string save = MakeSave();
    TempFolder folder;
    const std::wstring path = folder.File(L"world.scp");
    std::printf("%d lines, %zu bytes; median of %d runs\n", kLines, save.size(), kRepeats);
    std::vector<double> medians;
    for (const Case& test : cases) {
      std::vector<double> times;
      for (int i = 0; i < kRepeats; ++i) times.push_back(TimeOneRun(test, path, save));
      std::sort(times.begin(), times.end());
      medians.push_back(times[kRepeats / 2]);
      std::printf("%-32s %8.3f s\n", test.name, medians.back());
      std::fflush(stdout);
    }
    std::printf("20,000 replaced against none replaced: %.2fx (target: within 5x)\n",
                medians[0] / medians[1]);
    std::printf("20,000 replaced against none matched:  %.2fx\n", medians[0] / medians[2]);
    return 0;
  } catch (const std::exception& error) {
    std::fprintf(stderr, "%s\n", error.what());
    return 1;
  }
}
