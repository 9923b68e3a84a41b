#include "save_text.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <vector>

namespace tervane {

namespace {

// The first CR or LF in [p, end), or end.
const char* FindBreakByte(const char* p, const char* end) {
  const auto size = static_cast<std::size_t>(end - p);
  const auto* lf = static_cast<const char*>(std::memchr(p, '\n', size));
  const auto* cr =
      static_cast<const char*>(std::memchr(p, '\r', lf ? static_cast<std::size_t>(lf - p) : size));
  return cr ? cr : lf ? lf : end;
}

}  // namespace

// Follows a text from its first byte to its first line break, and tells what the text is once it
// has seen enough of it.
class FirstBreak {
 public:
  // Takes the text's next bytes.
  void Take(const char* p, const char* end);
  // Whether the bytes taken tell what the text is, whatever follows them.
  bool Known() const { return state_ == State::kKnown && start_size_ == sizeof start_; }
  // What the text is, when Known() or when the bytes taken are the whole text.
  SaveText Kind() const;

 private:
  enum class State { kFirstLine, kAfterLf, kAfterCr, kInCrs, kKnown };

  void Know(SaveText kind) {
    kind_ = kind;
    state_ = State::kKnown;
  }

  State state_ = State::kFirstLine;
  SaveText kind_ = SaveText::kRewritable;  // once known
  std::uint64_t offset_ = 0;               // of the next byte
  char before_ = '\n';                     // the byte before the next; no NUL at the start
  char start_[4] = {};                     // the first bytes, for a byte-order mark
  std::size_t start_size_ = 0;
  std::uint64_t line_size_ = 0;  // of the first line, once its break is found
  bool break_at_even_ = false;   // the first break's byte stands at an even offset
  // Every byte of the first line at an even (odd) offset so far is a NUL.
  bool nuls_at_even_ = true;
  bool nuls_at_odd_ = true;
};

void FirstBreak::Take(const char* p, const char* end) {
  while (p != end && !Known()) {
    if (state_ == State::kFirstLine && !nuls_at_even_ && !nuls_at_odd_ &&
        start_size_ == sizeof start_) {
      // Nothing but the break is looked for any more: the bytes up to it need no look one by one.
      const char* stop = FindBreakByte(p, end);
      if (stop != p) {
        offset_ += static_cast<std::uint64_t>(stop - p);
        before_ = stop[-1];
        p = stop;
        continue;
      }
    }
    const char c = *p;
    if (start_size_ < sizeof start_) start_[start_size_++] = c;
    switch (state_) {
      case State::kFirstLine:
        if (c == '\n' || c == '\r') {
          line_size_ = offset_;
          break_at_even_ = offset_ % 2 == 0;
          // UTF-16 puts the 00 of a break's unit before it (big-endian, the break byte at an odd
          // offset) or after it (little-endian, at an even one).
          if (!break_at_even_ && before_ == '\0') {
            Know(SaveText::kUtf16);
          } else {
            state_ = c == '\n' ? State::kAfterLf : State::kAfterCr;
          }
        } else if (c != '\0') {
          (offset_ % 2 == 0 ? nuls_at_even_ : nuls_at_odd_) = false;
        }
        break;
      case State::kAfterLf:
        Know(break_at_even_ && c == '\0' ? SaveText::kUtf16 : SaveText::kRewritable);
        break;
      case State::kAfterCr:
        if (break_at_even_ && c == '\0') {
          Know(SaveText::kUtf16);
          break;
        }
        [[fallthrough]];
      case State::kInCrs:
        if (c == '\r') {
          state_ = State::kInCrs;
        } else {
          Know(c == '\n' ? SaveText::kRewritable : SaveText::kLoneCrBreaks);
        }
        break;
      case State::kKnown:
        break;
    }
    before_ = c;
    ++offset_;
    ++p;
  }
}

SaveText FirstBreak::Kind() const {
  const std::string_view start(start_, start_size_);
  // UTF-32 LE begins with the UTF-16 LE mark, so it is checked first.
  if (start.starts_with(std::string_view("\xFF\xFE\0\0", 4)) ||
      start.starts_with(std::string_view("\0\0\xFE\xFF", 4))) {
    return SaveText::kUtf32;
  }
  if (start.starts_with("\xFF\xFE") || start.starts_with("\xFE\xFF")) return SaveText::kUtf16;
  const std::uint64_t line_size = state_ == State::kFirstLine ? offset_ : line_size_;
  if (line_size >= 2 && (nuls_at_even_ || nuls_at_odd_)) return SaveText::kUtf16;
  switch (state_) {
    case State::kKnown:
      return kind_;
    case State::kAfterCr:
    case State::kInCrs:
      return SaveText::kLoneCrBreaks;  // the text ends in them
    case State::kFirstLine:
    case State::kAfterLf:
      break;
  }
  return SaveText::kRewritable;
}

namespace {

// Reads the file opened again up to the first break, without keeping it, past the skip bytes that
// first took already.
FsStatus LookOnToTheBreak(const OpenAgain& open_again, std::uint64_t skip, std::size_t block_size,
                          FirstBreak& first) {
  std::unique_ptr<InputFile> again;
  FsStatus status = open_again(again);
  if (!status.ok()) return status;
  std::vector<char> block(block_size);
  for (std::uint64_t offset = 0; !first.Known();) {
    std::size_t got = 0;
    status = again->Read(block.data(), block.size(), got);
    if (!status.ok()) return status;
    if (got == 0) break;
    const std::size_t taken = offset < skip ? std::min<std::uint64_t>(skip - offset, got) : 0;
    first.Take(block.data() + taken, block.data() + got);
    offset += got;
  }
  return FsStatus::Ok();
}

}  // namespace

FsStatus ReadHead(InputFile& file, std::size_t block_size, std::size_t head_limit,
                  const OpenAgain& open_again, std::string& head, SaveText& kind) {
  head.clear();
  FirstBreak first;
  bool at_end = false;
  while (!first.Known() && head.size() < head_limit) {
    const std::size_t start = head.size();
    head.resize(start + block_size);
    std::size_t got = 0;
    FsStatus status = file.Read(head.data() + start, block_size, got);
    head.resize(start + got);
    if (!status.ok()) return status;
    if (got == 0) {
      at_end = true;
      break;
    }
    first.Take(head.data() + start, head.data() + head.size());
  }
  if (!first.Known() && !at_end) {
    // A first line longer than the head: a save never has one, but any file must be read in
    // bounded memory.
    FsStatus status = LookOnToTheBreak(open_again, head.size(), block_size, first);
    if (!status.ok()) return status;
  }
  kind = first.Kind();
  return FsStatus::Ok();
}

CheckedTextInput::CheckedTextInput(std::unique_ptr<InputFile> input)
    : input_(std::move(input)), first_(std::make_unique<FirstBreak>()) {}

CheckedTextInput::~CheckedTextInput() = default;

FsStatus CheckedTextInput::ReadAhead(std::size_t limit) {
  while (!kind() && ahead_.size() < limit) {
    const std::size_t start = ahead_.size();
    ahead_.resize(limit);
    std::size_t got = 0;
    FsStatus status = input_->Read(ahead_.data() + start, limit - start, got);
    ahead_.resize(start + got);
    if (!status.ok()) return status;
    if (got == 0) {
      at_end_ = true;
    } else {
      first_->Take(ahead_.data() + start, ahead_.data() + ahead_.size());
    }
  }
  return FsStatus::Ok();
}

std::optional<SaveText> CheckedTextInput::kind() const {
  if (first_->Known() || at_end_) return first_->Kind();
  return std::nullopt;
}

FsStatus CheckedTextInput::Read(char* buffer, std::size_t capacity, std::size_t& got) {
  got = 0;
  if (taken_ < ahead_.size()) {
    got = std::min(capacity, ahead_.size() - taken_);
    std::memcpy(buffer, ahead_.data() + taken_, got);
    taken_ += got;
    if (taken_ == ahead_.size()) {
      std::string().swap(ahead_);
      taken_ = 0;
    }
    return FsStatus::Ok();
  }
  if (kind()) return input_->Read(buffer, capacity, got);
  FsStatus status = input_->Read(buffer, capacity, got);
  if (!status.ok()) return status;
  if (got == 0) {
    at_end_ = true;
  } else {
    first_->Take(buffer, buffer + got);
  }
  if (kind() && *kind() != SaveText::kRewritable) {
    got = 0;
    return FsStatus::Fail(FsErrc::kOther, "the text would be mangled");
  }
  return FsStatus::Ok();
}

FsStatus HeadFirstInput::Read(char* buffer, std::size_t capacity, std::size_t& got) {
  const std::size_t from_head = std::min(capacity, head_.size() - taken_);
  if (from_head > 0) std::memcpy(buffer, head_.data() + taken_, from_head);
  taken_ += from_head;
  got = from_head;
  if (taken_ == head_.size() && taken_ != 0) {
    // Handed out whole: its memory is not needed any more.
    std::string().swap(head_);
    taken_ = 0;
  }
  // Filling the rest of the buffer keeps the reader's blocks as large as they would be.
  if (from_head == capacity) return FsStatus::Ok();
  std::size_t from_rest = 0;
  FsStatus status = rest_->Read(buffer + from_head, capacity - from_head, from_rest);
  if (!status.ok()) return status;
  got += from_rest;
  return FsStatus::Ok();
}

}  // namespace tervane
