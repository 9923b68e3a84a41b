#include "line_rewrite.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "block_memory.h"
#include "display_text.h"
#include "int_convert.h"
#include "line_parser.h"
#include "line_scan.h"
#include "run_texts.h"

namespace tervane {

namespace {

constexpr std::string_view kBreak = "\r\n";
// The mark with which some editors begin a UTF-8 text.
constexpr std::string_view kUtf8Mark = "\xEF\xBB\xBF";

// Appends [p, end) to out without its CRs: one before a LF belongs to the break, any other is
// dropped.
void AppendWithoutCr(const char* p, const char* end, std::string& out) {
  while (p != end) {
    const auto* cr =
        static_cast<const char*>(std::memchr(p, '\r', static_cast<std::size_t>(end - p)));
    const char* stop = cr ? cr : end;
    out.append(p, stop);
    p = cr ? cr + 1 : end;
  }
}

// The LF that ends the line in which p stands, or null when end comes first; first_cr is set to
// the first CR from p on before it, or null.
const char* FindLf(const char* p, const char* end, const char*& first_cr) {
  const auto* lf =
      static_cast<const char*>(std::memchr(p, '\n', static_cast<std::size_t>(end - p)));
  const char* stop = lf ? lf : end;
  first_cr = static_cast<const char*>(std::memchr(p, '\r', static_cast<std::size_t>(stop - p)));
  return lf;
}

// Reads a line that begins with "[" as its bytes come, for the name of the section head it is: a
// head is "[NAME]" with nothing after the "]" but blanks (spaces, tabs) and a comment (";" or
// "//" and what follows), the right-most "]" that is so. Names longer than limit are not reported:
// no section asked for is that long.
class HeadReader {
 public:
  void Start(std::size_t limit) {
    limit_ = limit;
    prefix_.clear();
    size_ = 0;
    decided_ = pending_ = kNone;
    slash_ = false;
  }

  // Takes the line's next bytes; a CR is dropped wherever it stands.
  void Add(const char* p, const char* end) {
    while (p != end) {
      if (pending_ == kNone && size_ > limit_ + 1) {
        // Past the longest name, with no "]" waiting for what follows it, only a "]" can change
        // what is known; the bytes before it need counting only as past that name.
        const auto* bracket =
            static_cast<const char*>(std::memchr(p, kHeadClose, static_cast<std::size_t>(end - p)));
        const char* stop = bracket ? bracket : end;
        size_ += static_cast<std::size_t>(stop - p);
        p = stop;
        if (p == end) return;
      }
      Add(*p++);
    }
  }
  void Add(std::string_view bytes) { Add(bytes.data(), bytes.data() + bytes.size()); }

  // The head's name, at the line's end; none for a line that is no head (of a name up to limit).
  std::optional<std::string_view> Name() const {
    const std::size_t end = pending_ != kNone && !slash_ ? pending_ : decided_;
    if (end == kNone || end > limit_ + 1) return std::nullopt;
    return std::string_view(prefix_).substr(1, end - 1);
  }

 private:
  static constexpr std::size_t kNone = 0;  // no "]" (the "[" stands at 0)

  void Add(char c) {
    if (c == '\r') return;
    const std::size_t at = size_++;
    if (at <= limit_ + 1) prefix_ += c;
    if (pending_ != kNone) {
      // The "]" at pending_ has only blanks after it so far, or blanks and one "/".
      if (c == ' ' || c == '\t') {
        if (slash_) pending_ = kNone;
      } else if ((c == kCommentMark && !slash_) || (c == kSlashCommentMark[1] && slash_)) {
        decided_ = std::exchange(pending_, kNone);  // a comment begins
      } else if (c == kSlashCommentMark[0]) {
        slash_ = true;
      } else {
        pending_ = kNone;
      }
    }
    if (c == kHeadClose && at >= 1) {
      pending_ = at;
      slash_ = false;
    }
  }

  std::size_t limit_ = 0;
  std::string prefix_;  // the line's first bytes, up to the longest name's "]"
  std::size_t size_ = 0;
  std::size_t decided_ = kNone;  // a "]" with a comment after it
  std::size_t pending_ = kNone;  // the last "]", while what follows it may still be a comment
  bool slash_ = false;
};

// The pass over the lines, a block at a time. Most lines need nothing but a copy: the scan finds
// the few bytes that need more (a line that may match, a LF without its CR, a lone CR), and
// everything between them goes to the output as it stands, in one piece. A line longer than the
// block goes through in pieces, and is kept whole only while it may match.
class LinePass {
 public:
  LinePass(InputFile& input, OutputFile& output, const RunSettings& settings,
           ProgressSink& progress, std::size_t block_size);

  FsStatus Run(LinePassInfo& info);

 private:
  // What is known of a line that began in an earlier block and is not finished yet.
  // kKept: kept whole so far; kStreamed: copied as it comes; kValue: a matching line whose value
  // is read as it comes; kDropped: a replaced line, whose rest is skipped.
  enum class LongLine { kNone, kKept, kStreamed, kValue, kDropped };

  FsStatus TakeUtf8Mark();
  FsStatus Fill(std::size_t& size, bool& at_end, bool& input_empty);
  std::size_t Process(std::size_t size, bool at_end, bool input_empty);
  const char* ContinueLongLine(const char* p, const char* end, bool at_end);
  void TakeLine(const char*& run, const char* start, const char* stop, bool has_break,
                const char* first_cr);
  bool Replaces(std::string_view line);
  template <typename AppendShown, typename Value>
  bool LogAndDecide(AppendShown append_shown, Value value);
  void EnterSection(std::string_view line);
  void StartLongHead();
  void EnterHead(std::optional<std::string_view> name);
  const KeyFilter& Filter() const { return in_section_ ? filter_ : heads_filter_; }
  bool KeepsLongLine() const;
  std::optional<std::size_t> ValueStart() const;
  void KeepOrStream();
  void TakeLongLineBytes(const char* p, const char* stop);
  void DecideValue();
  void EmitRepeated(char byte, std::uint64_t count);
  void Emit(const char* bytes, std::size_t size);
  void Emit(std::string_view bytes) { Emit(bytes.data(), bytes.size()); }
  void EmitWithoutCr(const char* p, const char* end);
  void FlushOutput();

  InputFile& input_;
  OutputFile& output_;
  ProgressSink& progress_;
  const std::size_t block_size_;
  // The input block and the output block, in one piece: together they fill a large page.
  BlockMemory blocks_;
  char* const data_;  // the input block; the byte before it is the byte before its first
  char* const out_;   // the output block, after the input block's slack

  // The input's first bytes, read to look for the UTF-8 mark; those that are none go to the block.
  char head_[kUtf8Mark.size()] = {};
  std::size_t head_size_ = 0;
  std::size_t head_taken_ = 0;
  std::size_t out_used_ = 0;
  FsStatus write_status_;

  std::string log_line_;  // a match's log line; its start stays from one match to the next
  const std::string key_name_;
  const std::string threshold_text_;
  const std::string replacement_;
  const std::size_t found_prefix_size_;  // of the start of a match's log line, kept in log_line_
  const std::string replaced_line_;
  const std::string replaced_;               // a replaced line as it is written
  const std::vector<std::string> sections_;  // empty: the whole file
  const std::size_t longest_held_line_;
  std::size_t longest_section_ = 0;
  const KeyFilter filter_;
  KeyFilter heads_filter_;                 // outside the sections: the scan stops at heads only
  std::optional<std::int32_t> threshold_;  // converted at the first match, as its error shows there

  std::int64_t line_number_ = 1;  // of the line the pass is in
  std::int64_t changes_ = 0;
  bool in_section_;  // the lines here may be changed
  LongLine long_line_ = LongLine::kNone;
  bool long_head_ = false;  // the streamed long line begins with "[": head_reader_ reads it
  HeadReader head_reader_;
  std::string kept_;  // a kept long line so far, without CRs
  // A long line whose key matches: its bytes up to its value, and its value as it comes.
  std::string value_prefix_;
  StreamedIntText value_;
  std::string line_;  // a line without its CRs
};

LinePass::LinePass(InputFile& input, OutputFile& output, const RunSettings& settings,
                   ProgressSink& progress, std::size_t block_size)
    : input_(input),
      output_(output),
      progress_(progress),
      block_size_(block_size),
      blocks_(1 + block_size + kScanSlack + block_size),
      data_(blocks_.data() + 1),
      out_(data_ + block_size + kScanSlack),
      key_name_(settings.key_name),
      threshold_text_(settings.threshold),
      replacement_(settings.replacement),
      found_prefix_size_(
          log_line_
              .assign(std::string(kFoundKey) + DisplayText(key_name_) + std::string(kFoundInLine))
              .size()),
      replaced_line_(std::string(kReplacedWith) + DisplayText(replacement_)),
      replaced_(key_name_ + "=" + replacement_ + std::string(kBreak)),
      sections_(settings.sections),
      longest_held_line_(settings.longest_held_line),
      filter_([&settings] {
        KeyFilter filter = KeyFilter::For(settings.key_name);
        filter.heads = !settings.sections.empty();
        return filter;
      }()),
      in_section_(sections_.empty()) {
  data_[-1] = '\n';  // the input begins a line
  heads_filter_.heads = true;
  for (const std::string& name : sections_) {
    longest_section_ = std::max(longest_section_, name.size());
  }
}

FsStatus LinePass::Run(LinePassInfo& info) {
  info = LinePassInfo{};
  std::size_t size = 0;     // bytes in the block: an unfinished line carried over, then new ones
  bool input_empty = true;  // after the mark, if there is one
  if (FsStatus status = TakeUtf8Mark(); !status.ok()) return status;
  for (;;) {
    progress_.StillWorking();
    bool at_end = false;
    if (FsStatus status = Fill(size, at_end, input_empty); !status.ok()) return status;
    const std::size_t done = Process(size, at_end, input_empty);
    if (!write_status_.ok()) break;
    if (at_end) break;
    // What is left is the start of a line.
    std::memmove(data_, data_ + done, size - done);
    size -= done;
    data_[-1] = '\n';
  }
  FlushOutput();
  if (write_status_.ok()) write_status_ = output_.Commit();
  info.write_failed = !write_status_.ok();
  info.replacements = changes_;
  return write_status_;
}

// A text that begins with the UTF-8 mark keeps it as it stands, and its first line begins after
// it, so that the line's key is read without it.
FsStatus LinePass::TakeUtf8Mark() {
  while (head_size_ < kUtf8Mark.size()) {
    std::size_t got = 0;
    FsStatus status = input_.Read(head_ + head_size_, kUtf8Mark.size() - head_size_, got);
    if (!status.ok()) return status;
    if (got == 0) break;
    head_size_ += got;
  }
  if (std::string_view(head_, head_size_) == kUtf8Mark) {
    Emit(kUtf8Mark);
    head_size_ = 0;
  }
  return FsStatus::Ok();
}

// Fills the block [data_, data_ + block_size_) from size on, with the first bytes kept by
// TakeUtf8Mark first; at_end tells that the input has no more.
FsStatus LinePass::Fill(std::size_t& size, bool& at_end, bool& input_empty) {
  while (size < block_size_) {
    std::size_t got = 0;
    if (head_taken_ < head_size_) {
      got = std::min(head_size_ - head_taken_, block_size_ - size);
      std::memcpy(data_ + size, head_ + head_taken_, got);
      head_taken_ += got;
    } else {
      FsStatus status = input_.Read(data_ + size, block_size_ - size, got);
      if (!status.ok()) return status;
      if (got == 0) {
        at_end = true;
        break;
      }
    }
    size += got;
    input_empty = false;
  }
  return FsStatus::Ok();
}

// Takes the lines in the block [data_, data_ + size) and returns how many bytes it took; the rest
// is an unfinished line, to be taken with the next block.
std::size_t LinePass::Process(std::size_t size, bool at_end, bool input_empty) {
  const char* p = data_;
  const char* const end = data_ + size;
  if (long_line_ != LongLine::kNone) {
    p = ContinueLongLine(p, end, at_end);
    if (long_line_ != LongLine::kNone) return size;
  }
  const char* run = p;     // the bytes from run to p go out as they stand
  const char* tail = end;  // the start of an unfinished line, when the scan found it
  for (;;) {
    std::int64_t lfs = 0;
    const char* event = FindLineEvent(p, end, Filter(), lfs);
    line_number_ += lfs;
    if (event == end || !write_status_.ok()) break;
    if (*event == '\n') {  // a LF without its CR
      Emit(run, static_cast<std::size_t>(event - run));
      Emit(kBreak);
      ++line_number_;
      run = p = event + 1;
      continue;
    }
    const char* start = event;
    if (*event == '\r') {
      // Without the CR the line's key may match: the whole line needs a look. Its bytes before
      // the CR hold no CR, or the scan would have stopped there.
      while (start != run && start[-1] != '\n') --start;
    }
    const char* first_cr = nullptr;
    const char* lf = FindLf(event, end, first_cr);
    if (!lf) {
      tail = start;
      break;
    }
    TakeLine(run, start, lf, true, first_cr);
    ++line_number_;
    p = lf + 1;
  }
  if (!write_status_.ok()) return size;
  if (tail == end) {
    while (tail != run && tail[-1] != '\n') --tail;
  }
  Emit(run, static_cast<std::size_t>(tail - run));
  if (at_end) {
    // The last line has no LF; an empty input is one empty line.
    if (tail != end || input_empty) {
      const char* first_cr = nullptr;
      FindLf(tail, end, first_cr);
      TakeLine(tail, tail, end, false, first_cr);
    }
    return size;
  }
  if (tail == data_ && size == block_size_) {
    // A line longer than the block.
    kept_.clear();
    AppendWithoutCr(tail, end, kept_);
    long_line_ = LongLine::kKept;
    KeepOrStream();
    return size;
  }
  return static_cast<std::size_t>(tail - data_);
}

// Goes on with a line longer than the block, from p; returns where its next line begins, or end.
const char* LinePass::ContinueLongLine(const char* p, const char* end, bool at_end) {
  const auto* lf =
      static_cast<const char*>(std::memchr(p, '\n', static_cast<std::size_t>(end - p)));
  const char* stop = lf ? lf : end;
  TakeLongLineBytes(p, stop);
  if (!lf && !at_end) {
    if (long_line_ == LongLine::kKept) KeepOrStream();
    return end;
  }
  // The line ends.
  if (long_line_ == LongLine::kValue) DecideValue();
  switch (long_line_) {
    case LongLine::kStreamed:
      if (long_head_) EnterHead(head_reader_.Name());
      Emit(kBreak);
      break;
    case LongLine::kKept:
      if (!sections_.empty() && kept_.starts_with(kHeadOpen)) EnterSection(kept_);
      if (in_section_ && Replaces(kept_)) {
        Emit(replaced_);
      } else {
        Emit(kept_);
        Emit(kBreak);
      }
      break;
    case LongLine::kNone:
    case LongLine::kValue:
    case LongLine::kDropped:  // its replacement went out with its break
      break;
  }
  long_line_ = LongLine::kNone;
  long_head_ = false;
  kept_.clear();
  kept_.shrink_to_fit();
  value_prefix_.clear();
  value_ = StreamedIntText();
  if (!lf) return end;
  ++line_number_;
  return lf + 1;
}

// Takes the line [start, stop), stop being its LF when it has one, and cr its first CR or null. A
// line that stays and stands as it is written (no CR but the one of its CR LF) is left in the run
// from run on; otherwise the run up to the line goes out, then the line as it is written, and run
// moves past it.
void LinePass::TakeLine(const char*& run, const char* start, const char* stop, bool has_break,
                        const char* cr) {
  std::string_view line(start, static_cast<std::size_t>(stop - start));
  bool as_it_stands = false;
  if (cr) {
    if (has_break && cr == stop - 1) {
      as_it_stands = true;
      line.remove_suffix(1);
    } else {
      line_.clear();
      AppendWithoutCr(start, stop, line_);
      line = line_;
    }
  }
  if (!sections_.empty() && line.starts_with(kHeadOpen)) EnterSection(line);
  const bool replace = in_section_ && Replaces(line);
  if (!replace && as_it_stands) return;
  Emit(run, static_cast<std::size_t>(start - run));
  if (replace) {
    Emit(replaced_);
  } else {
    Emit(line);
    Emit(kBreak);
  }
  run = has_break ? stop + 1 : stop;
}

// Whether the line (without CRs) is to be replaced; logs a match and counts a change.
bool LinePass::Replaces(std::string_view line) {
  std::string_view key, value;
  if (!ExtractLine(line, key, value) || key.empty() || !UpCaseEquals(key, key_name_)) {
    return false;
  }
  return LogAndDecide([value](std::string& out) { AppendShownText(value, out); },
                      [value] { return StrToInt(value); });
}

// Logs a matching line with its value, as append_shown shows it, and decides it: true where the
// value (as value() converts it) is above the threshold, which is logged and counted. Throws
// EConvertError where the threshold or the value is no integer.
template <typename AppendShown, typename Value>
bool LinePass::LogAndDecide(AppendShown append_shown, Value value) {
  char number[kDecimalTextSize];
  log_line_.resize(found_prefix_size_);
  log_line_ += IntToStr(line_number_, number);
  log_line_ += kFoundWithValue;
  append_shown(log_line_);
  progress_.AddLogLine(log_line_);
  if (!threshold_) threshold_ = StrToInt(threshold_text_);
  if (value() <= *threshold_) return false;
  progress_.AddLogLine(replaced_line_);
  progress_.SetTotal(IntToStr(++changes_, number));
  return true;
}

// At a line that begins with "[" (without CRs): the section before it ends, and a head of one of
// the sections asked for begins one whose lines may change.
void LinePass::EnterSection(std::string_view line) {
  head_reader_.Start(longest_section_);
  head_reader_.Add(line);
  EnterHead(head_reader_.Name());
}

// A line too long for the block is streamed: its bytes go to head_reader_ as they come, those kept
// so far first, when it may be a head.
void LinePass::StartLongHead() {
  long_head_ = !sections_.empty() && kept_.starts_with(kHeadOpen);
  if (!long_head_) return;
  head_reader_.Start(longest_section_);
  head_reader_.Add(kept_);
}

// At the end of a line that begins with "[": the section before it ends, and a head named as one
// of the sections asked for (upper-cased) begins one whose lines may change.
void LinePass::EnterHead(std::optional<std::string_view> name) {
  in_section_ = false;
  if (!name) return;
  for (std::size_t i = 0; i < sections_.size(); ++i) {
    if (UpCaseEquals(*name, sections_[i])) {
      in_section_ = true;
      progress_.SectionFound(i);
    }
  }
}

// Takes the bytes [p, stop) of a line longer than the block, none of them its LF, as its state
// says; a value that ends at a 0x00 byte is decided there, and the bytes after it go as the
// decision says.
void LinePass::TakeLongLineBytes(const char* p, const char* stop) {
  while (p != stop) {
    switch (long_line_) {
      case LongLine::kStreamed:
        EmitWithoutCr(p, stop);
        if (long_head_) head_reader_.Add(p, stop);
        return;
      case LongLine::kKept:
        AppendWithoutCr(p, stop, kept_);
        return;
      case LongLine::kNone:
      case LongLine::kDropped:
        return;
      case LongLine::kValue: {
        const auto* cr =
            static_cast<const char*>(std::memchr(p, '\r', static_cast<std::size_t>(stop - p)));
        const char* piece_end = cr ? cr : stop;
        p += value_.Add(std::string_view(p, static_cast<std::size_t>(piece_end - p)));
        if (value_.ended()) {
          DecideValue();
        } else {
          p = cr ? cr + 1 : stop;
        }
        break;
      }
    }
  }
}

// A kept long line that cannot match any more is streamed; one whose key matches has its value
// read as it comes, so that no line is ever kept whole for its value; one kept past the longest
// held line ends the pass.
void LinePass::KeepOrStream() {
  if (!KeepsLongLine()) {
    StartLongHead();
    Emit(kept_);
    kept_.clear();
    long_line_ = LongLine::kStreamed;
    return;
  }
  if (kept_.size() > longest_held_line_) throw LineTooLong{line_number_, longest_held_line_};
  if (!in_section_) return;
  const std::optional<std::size_t> start = ValueStart();
  if (!start) return;
  value_prefix_ = kept_.substr(0, *start);
  const std::string line = std::move(kept_);
  kept_.clear();
  long_line_ = LongLine::kValue;
  TakeLongLineBytes(line.data() + *start, line.data() + line.size());
}

// Where the value of kept_ begins, once its first bytes show that its key is the key name; none
// while they cannot decide, or where they rule a match out. A key name that begins with "[" is
// decided by the line's last byte too (a head or not): such lines are kept whole.
std::optional<std::size_t> LinePass::ValueStart() const {
  if (key_name_.empty() || key_name_[0] == kHeadOpen) return std::nullopt;
  if (key_name_ == kCommentKey) {
    const std::size_t mark = CommentMarkSize(kept_);
    if (mark == 0) return std::nullopt;
    return mark;
  }
  const std::size_t size = key_name_.size();
  if (kept_.size() <= size || kept_[size] != kKeyEnd || kept_.find(kKeyEnd, 1) != size ||
      !UpCaseEquals(std::string_view(kept_).substr(0, size), key_name_)) {
    return std::nullopt;
  }
  return size + 1;
}

// At the end of a matching line's value (its 0x00 byte or the line's end): logs it and converts
// it, as Replaces does; a line it replaces goes out as the replacement and the rest of it is
// skipped, any other as it stands, and the rest of it streamed.
void LinePass::DecideValue() {
  if (!LogAndDecide([this](std::string& out) { value_.AppendShown(out); },
                    [this] { return value_.Value(); })) {
    Emit(value_prefix_);
    value_.ForEachRun([this](char byte, std::uint64_t count) { EmitRepeated(byte, count); });
    long_head_ = false;
    long_line_ = LongLine::kStreamed;
    return;
  }
  Emit(replaced_);
  long_line_ = LongLine::kDropped;
}

void LinePass::EmitRepeated(char byte, std::uint64_t count) {
  char bytes[4096];
  std::memset(bytes, byte, sizeof bytes);
  for (; count != 0;) {
    const auto n = static_cast<std::size_t>(std::min<std::uint64_t>(count, sizeof bytes));
    Emit(bytes, n);
    count -= n;
  }
}

// Whether a line longer than the block, kept_ so far, must still be kept whole: while it may
// match in a section that may change, or may be a head of a section asked for.
bool LinePass::KeepsLongLine() const {
  // A key name that begins with "[" is decided by the line's last byte too; any other by the line's
  // first bytes, up to the "=" after the key or the comment's mark.
  const std::size_t decided_by = key_name_.starts_with(kHeadOpen) ? SIZE_MAX
                                 : key_name_ == kCommentKey       ? kLongestCommentMark
                                                                  : key_name_.size() + 1;
  if (in_section_ && filter_.MayMatch(kept_) && (kept_.size() < decided_by || ValueStart())) {
    return true;
  }
  return !sections_.empty() &&
         (kept_.empty() || (kept_[0] == kHeadOpen && kept_.size() <= longest_section_ + 2));
}

void LinePass::EmitWithoutCr(const char* p, const char* end) {
  while (p != end) {
    const auto* cr =
        static_cast<const char*>(std::memchr(p, '\r', static_cast<std::size_t>(end - p)));
    const char* stop = cr ? cr : end;
    Emit(p, static_cast<std::size_t>(stop - p));
    p = cr ? cr + 1 : end;
  }
}

// Adds bytes to the output block; a piece of half a block or more goes to the file straight from
// where it stands. After a failure nothing more is written.
void LinePass::Emit(const char* bytes, std::size_t size) {
  if (size == 0 || !write_status_.ok()) return;
  if (size > block_size_ - out_used_) FlushOutput();
  if (out_used_ == 0 && size >= block_size_ / 2) {
    if (write_status_.ok()) write_status_ = output_.Write(bytes, size);
    return;
  }
  std::memcpy(out_ + out_used_, bytes, size);
  out_used_ += size;
}

void LinePass::FlushOutput() {
  if (out_used_ != 0 && write_status_.ok()) write_status_ = output_.Write(out_, out_used_);
  out_used_ = 0;
}

}  // namespace

FsStatus RewriteLines(InputFile& input, OutputFile& output, const RunSettings& settings,
                      ProgressSink& progress, LinePassInfo& info, std::size_t block_size) {
  return LinePass(input, output, settings, progress, block_size).Run(info);
}

}  // namespace tervane
