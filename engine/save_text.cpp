#include "save_text.h"

#include <algorithm>
#include <cstring>

namespace tervane {

FsStatus ReadHead(InputFile& file, std::size_t block_size, std::string& head) {
  head.clear();
  for (;;) {
    const std::size_t start = head.size();
    head.resize(start + block_size);
    std::size_t got = 0;
    FsStatus status = file.Read(head.data() + start, block_size, got);
    head.resize(start + got);
    if (!status.ok()) return status;
    if (got == 0 || std::memchr(head.data() + start, '\n', got)) return FsStatus::Ok();
  }
}

SaveText KindOfText(std::string_view head) {
  // UTF-32 LE begins with the UTF-16 LE mark, so it is told first.
  if (head.starts_with(std::string_view("\xFF\xFE\0\0", 4)) ||
      head.starts_with(std::string_view("\0\0\xFE\xFF", 4))) {
    return SaveText::kUtf32;
  }
  if (head.starts_with("\xFF\xFE") || head.starts_with("\xFE\xFF")) return SaveText::kUtf16;
  // ReadHead stops at the first LF, so a head without one is the whole file.
  if (head.find('\n') == std::string_view::npos && head.find('\r') != std::string_view::npos) {
    return SaveText::kLoneCrBreaks;
  }
  return SaveText::kRewritable;
}

FsStatus HeadFirstInput::Read(char* buffer, std::size_t capacity, std::size_t& got) {
  const std::size_t from_head = std::min(capacity, head_.size() - taken_);
  if (from_head > 0) std::memcpy(buffer, head_.data() + taken_, from_head);
  taken_ += from_head;
  got = from_head;
  // Filling the rest of the buffer keeps the reader's blocks as large as they would be.
  if (from_head == capacity) return FsStatus::Ok();
  std::size_t from_rest = 0;
  FsStatus status = rest_->Read(buffer + from_head, capacity - from_head, from_rest);
  if (!status.ok()) return status;
  got += from_rest;
  return FsStatus::Ok();
}

}  // namespace tervane
