#include <windows.h>

#include <algorithm>

#include "handles_win.h"
#include "standard_streams.h"
#include "stop_request.h"

namespace tervane::cli {

namespace {

// One call moves at most this much, well inside a DWORD.
constexpr std::size_t kMaxTransfer = std::size_t{1} << 30;

class StdinFile final : public InputFile {
 public:
  FsStatus Read(char* buffer, std::size_t capacity, std::size_t& got) override {
    got = 0;
    DWORD read = 0;
    if (!::ReadFile(::GetStdHandle(STD_INPUT_HANDLE), buffer,
                    static_cast<DWORD>(std::min(capacity, kMaxTransfer)), &read, nullptr)) {
      const DWORD error = ::GetLastError();
      // The writer of a pipe closed its end: that is the end of the input.
      if (error == ERROR_BROKEN_PIPE) return FsStatus::Ok();
      return FsStatus::Fail(FsErrc::kOther, SystemErrorText(error));
    }
    got = read;
    return FsStatus::Ok();
  }
  FsStatus Describe(FileInfo&) override { return FsStatus::Ok(); }
};

class StdoutFile final : public OutputFile {
 public:
  FsStatus Write(const char* data, std::size_t size) override {
    while (size > 0) {
      DWORD written = 0;
      if (!::WriteFile(::GetStdHandle(STD_OUTPUT_HANDLE), data,
                       static_cast<DWORD>(std::min(size, kMaxTransfer)), &written, nullptr)) {
        const DWORD error = ::GetLastError();
        // A reader that went away (`| more` closed) ends the call, as it does for the log.
        if (error == ERROR_NO_DATA || error == ERROR_BROKEN_PIPE) RequestStop();
        return FsStatus::Fail(FsErrc::kOther, SystemErrorText(error));
      }
      if (written == 0) return FsStatus::Fail(FsErrc::kOther, "nothing was written");
      data += written;
      size -= written;
    }
    return FsStatus::Ok();
  }
  FsStatus Commit() override { return FsStatus::Ok(); }
};

}  // namespace

std::unique_ptr<InputFile> StandardInput() { return std::make_unique<StdinFile>(); }

std::unique_ptr<OutputFile> StandardOutput() { return std::make_unique<StdoutFile>(); }

}  // namespace tervane::cli
