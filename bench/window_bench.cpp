// Times runs of the real program in its window, under Wine or on Windows: a 200,000-line save in
// which 20,000 lines are replaced (each logged twice and counted), and the same save with nothing
// to replace, with and without matching lines. Each time runs from the confirmation's Yes to the
// end of the run, with the log shown; the median of three runs, each in a fresh program, counts.
// With --size-mb N it times instead a save of N MB (the same lines, repeated) in which no line
// matches, beside the floor of any safe rewrite on the same system: reading the save, writing a
// copy and flushing the copy to the disk.
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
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
// The large save's times vary more from run to run (the disk's flush): more runs of it count.
constexpr int kLargeRepeats = 9;

std::string MakeSave(std::size_t at_least_bytes = 0) {
  std::string save;
  save.reserve(std::max(static_cast<std::size_t>(kLines) * 16, at_least_bytes + 64));
  for (int i = 1; i <= kLines || save.size() < at_least_bytes; ++i) {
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

double TimeOneRun(const Case& test, const std::wstring& path, const std::string& save,
                  bool write_save = true) {
  if (write_save) WriteBytes(path, save);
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

// Writes the save and flushes it, so that what a timed program writes is all that the disk has to
// take while it runs.
void WriteSettled(const std::wstring& path, const std::string& save) {
  WriteBytes(path, save);
  const tervane::UniqueFile file(::CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ,
                                               nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL,
                                               nullptr));
  if (!file || !::FlushFileBuffers(file.get())) {
    throw std::runtime_error("cannot flush the save");
  }
}

// The floor of a safe rewrite: the save read whole, a copy written and flushed, in 1 MiB blocks.
double TimeFloor(const std::wstring& path) {
  const std::wstring copy = path + L".copy";
  LARGE_INTEGER frequency, start, end;
  ::QueryPerformanceFrequency(&frequency);
  ::QueryPerformanceCounter(&start);
  {
    const tervane::UniqueFile in(::CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                               OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    const tervane::UniqueFile out(::CreateFileW(copy.c_str(), GENERIC_WRITE, 0, nullptr,
                                                CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!in || !out) throw std::runtime_error("cannot open the save or its copy");
    std::vector<char> block(1 << 20);
    for (;;) {
      DWORD got = 0;
      if (!::ReadFile(in.get(), block.data(), static_cast<DWORD>(block.size()), &got, nullptr)) {
        throw std::runtime_error("cannot read the save");
      }
      if (got == 0) break;
      DWORD written = 0;
      if (!::WriteFile(out.get(), block.data(), got, &written, nullptr) || written != got) {
        throw std::runtime_error("cannot write the copy");
      }
    }
    if (!::FlushFileBuffers(out.get())) throw std::runtime_error("cannot flush the copy");
  }
  ::QueryPerformanceCounter(&end);
  ::DeleteFileW(copy.c_str());
  return static_cast<double>(end.QuadPart - start.QuadPart) /
         static_cast<double>(frequency.QuadPart);
}

double Median(std::vector<double> times) {
  std::sort(times.begin(), times.end());
  return times[times.size() / 2];
}

// A large save with no matching line, beside the floor; the two are timed in turn.
int RunLargeSave(std::size_t size_mb) {
  const std::string save = MakeSave(size_mb * 1000000);
  TempFolder folder;
  const std::wstring path = folder.File(L"world.scp");
  const Case none = {"none matched", L"NONE", L"100", L"0"};
  std::printf("%zu bytes, no line matching; median of %d runs\n", save.size(), kLargeRepeats);
  std::vector<double> floors, runs;
  const std::wstring backup = folder.File(L"world.bak");
  for (int i = 0; i < kLargeRepeats; ++i) {
    WriteSettled(path, save);
    floors.push_back(TimeFloor(path));
    // Each run begins without a backup, as the rewrite benchmark's runs do: the floor has no
    // former backup to remove, so the run has none either.
    ::DeleteFileW(backup.c_str());
    WriteSettled(path, save);
    runs.push_back(TimeOneRun(none, path, save, false));
    std::printf("  floor %.3f  run %.3f\n", floors.back(), runs.back());
  }
  const double floor = Median(floors);
  const double run = Median(runs);
  const auto [floor_min, floor_max] = std::minmax_element(floors.begin(), floors.end());
  const auto [run_min, run_max] = std::minmax_element(runs.begin(), runs.end());
  std::printf("%-44s %8.3f s (%.3f..%.3f)\n", "floor (read, write a copy, flush it)", floor,
              *floor_min, *floor_max);
  std::printf("%-44s %8.3f s (%.3f..%.3f)\n", "the window's run, no line matching", run, *run_min,
              *run_max);
  std::printf("run against the floor: %.2fx (goal: at most 1.3x: %s)\n", run / floor,
              run / floor <= 1.3 ? "met" : "MISSED");
  // The floor's one flush at the end varies most (the run flushes as it goes): the fastest of
  // each tells what the system allows.
  std::printf("fastest run against the fastest floor: %.2fx\n", *run_min / *floor_min);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  try {
    ::SetProcessDpiAwarenessContext(DPI_AWARENESS_CONTEXT_PER_MONITOR_AWARE_V2);
    if (argc == 3 && std::strcmp(argv[1], "--size-mb") == 0) {
      return RunLargeSave(std::strtoull(argv[2], nullptr, 10));
    }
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
      times.reserve(kRepeats);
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
