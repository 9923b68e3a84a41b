// Times runs of the real program in its window, under Wine or on Windows: a 200,000-line save in
// which 20,000 lines are replaced (each logged twice and counted), and the same save with nothing
// to replace, with and without matching lines. Each time runs from the confirmation's Yes to the
// end of the run, with the log shown; the median of three runs, each in a fresh program, counts.
// With --size-mb N it times instead a save of N MB (the same lines, repeated), run once with a key
// that no line has (nothing changes, nothing is written) and once with the key of its last line
// (one line replaced, the whole save written), beside the floor of any safe rewrite on the same
// system: reading the save, writing a copy and flushing the copy to the disk.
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

// Waits for the run's end more closely than the tests' driver, which looks every 10 ms: the run
// is over once StartB is enabled again and the program takes messages.
void WaitForRunEnd(const AppProcess& app) {
  const auto deadline = ::GetTickCount64() + 600000;
  for (;;) {
    DWORD_PTR result = 0;
    if (!::SendMessageTimeoutW(app.main(), WM_NULL, 0, 0, SMTO_BLOCK, 600000, &result)) {
      throw std::runtime_error("the program did not take messages in time");
    }
    if (::IsWindowEnabled(app.controls().StartB)) return;
    // The run took messages on its way: it is still on. A failed run keeps StartB disabled
    // while its box is open.
    for (int looks = 1; !::IsWindowEnabled(app.controls().StartB); ++looks) {
      if (looks % 100 == 0 && !app.OpenBoxes().empty()) {
        throw std::runtime_error("the run showed a message box");
      }
      if (::GetTickCount64() > deadline) throw std::runtime_error("the run did not end in time");
      ::Sleep(1);
    }
  }
}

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
  WaitForRunEnd(app);
  ::QueryPerformanceCounter(&end);
  if (!app.OpenBoxes().empty()) throw std::runtime_error("the run showed a message box");
  if (TextOf(app.controls().TotalCh) != test.expected_total) {
    throw std::runtime_error(std::string("wrong count after ") + test.name);
  }
  return static_cast<double>(end.QuadPart - start.QuadPart) /
         static_cast<double>(frequency.QuadPart);
}

// Writes the save as a player has it when the program runs: flushed (so that what a timed program
// writes is all that the disk has to take while it runs), and last written an hour before, as the
// game wrote it a while before. A save written in the last two seconds would cost the run more:
// its time may not show a write made within the same tick, so its content is read once more
// before the swap.
void WriteAsPlayersHaveIt(const std::wstring& path, const std::string& save) {
  WriteBytes(path, save);
  const tervane::UniqueFile file(::CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ,
                                               nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL,
                                               nullptr));
  FILETIME now{};
  ::GetSystemTimeAsFileTime(&now);
  ULARGE_INTEGER time{};
  time.LowPart = now.dwLowDateTime;
  time.HighPart = now.dwHighDateTime;
  time.QuadPart -= 3600ull * 10000000;  // in units of 100 ns
  const FILETIME hour_ago{time.LowPart, time.HighPart};
  if (!file || !::FlushFileBuffers(file.get()) ||
      !::SetFileTime(file.get(), nullptr, nullptr, &hour_ago)) {
    throw std::runtime_error("cannot flush or date the save");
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

struct Times {
  std::vector<double> runs;

  double median() const { return Median(runs); }
  double fastest() const { return *std::min_element(runs.begin(), runs.end()); }
  double slowest() const { return *std::max_element(runs.begin(), runs.end()); }
};

void PrintTimes(const char* name, const Times& times) {
  std::printf("%-44s %8.3f s (%.3f..%.3f)\n", name, times.median(), times.fastest(),
              times.slowest());
}

// The median against the floor's, with its goal, and the fastest against the fastest: the floor's
// one flush at the end varies most (the runs flush as they go), and a busy machine slows the
// window's run, which waits on other processes, more than the floor; the fastest of each tells
// what the system allows.
void PrintRatio(const char* name, const Times& times, const Times& floor, double goal) {
  const double ratio = times.median() / floor.median();
  std::printf(
      "%s against the floor: %.2fx (goal: at most %.1fx: %s); fastest against fastest: %.2fx\n",
      name, ratio, goal, ratio <= goal ? "met" : "MISSED", times.fastest() / floor.fastest());
}

// A large save beside the floor: no line matching, and its last line replaced; the three are
// timed in turn.
int RunLargeSave(std::size_t size_mb) {
  const std::string save = MakeSave(size_mb * 1000000) + "LAST=500\r\n";
  TempFolder folder;
  const std::wstring path = folder.File(L"world.scp");
  const std::wstring backup = folder.File(L"world.bak");
  const Case none = {"none matched", L"NONE", L"100", L"0"};
  const Case last = {"the last line replaced", L"LAST", L"100", L"1"};
  std::printf(
      "%zu bytes; last written an hour before each run, as a player's save is; "
      "median of %d runs\n",
      save.size(), kLargeRepeats);
  Times floor, unchanged, replaced;
  for (int i = 0; i < kLargeRepeats; ++i) {
    WriteAsPlayersHaveIt(path, save);
    floor.runs.push_back(TimeFloor(path));
    // Each run begins without a backup, as the floor has no former backup to remove.
    ::DeleteFileW(backup.c_str());
    WriteAsPlayersHaveIt(path, save);
    unchanged.runs.push_back(TimeOneRun(none, path, save, false));
    ::DeleteFileW(backup.c_str());
    WriteAsPlayersHaveIt(path, save);
    replaced.runs.push_back(TimeOneRun(last, path, save, false));
    std::printf("  floor %.3f  no change %.3f  last line replaced %.3f\n", floor.runs.back(),
                unchanged.runs.back(), replaced.runs.back());
    std::fflush(stdout);
  }
  ::DeleteFileW(backup.c_str());
  PrintTimes("floor (read, write a copy, flush it)", floor);
  PrintTimes("the window's run, no line matching", unchanged);
  PrintTimes("the window's run, the last line replaced", replaced);
  PrintRatio("no change", unchanged, floor, 0.8);
  PrintRatio("last line replaced", replaced, floor, 1.3);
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
