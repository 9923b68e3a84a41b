#include "line_io.h"

#include <algorithm>
#include <cstring>

namespace tervane {

namespace {

// Appends bytes to out without any CR: a CR before LF is part of the break, and a lone CR is
// dropped, so every CR inside a line goes.
void AppendWithoutCr(const char* data, std::size_t size, std::string& out) {
  const char* end = data + size;
  while (data < end) {
    const char* cr =
        static_cast<const char*>(std::memchr(data, '\r', static_cast<std::size_t>(end - data)));
    const char* stop = cr ? cr : end;
    out.append(data, stop);
    data = cr ? cr + 1 : end;
  }
}

}  // namespace

LineReader::LineReader(InputFile& file, std::size_t block_size) : file_(file), block_(block_size) {}

FsStatus LineReader::Fill() {
  if (before_refill_) {
    FsStatus status = before_refill_();
    if (!status.ok()) return status;
  }
  begin_ = 0;
  end_ = 0;
  if (eof_) return FsStatus::Ok();
  std::size_t got = 0;
  FsStatus status = file_.Read(block_.data(), block_.size(), got);
  if (!status.ok()) return status;
  end_ = got;
  if (got == 0) eof_ = true;
  return FsStatus::Ok();
}

FsStatus LineReader::AtEndSlow(bool& at_end) {
  if (begin_ == end_) {
    FsStatus status = Fill();
    if (!status.ok()) return status;
  }
  at_end = begin_ == end_;
  return FsStatus::Ok();
}

FsStatus LineReader::ReadLineSlow(std::string_view& line) {
  line_.clear();
  bool spanning = false;  // whether the line so far is in line_ rather than in the block
  for (;;) {
    if (begin_ == end_) {
      FsStatus status = Fill();
      if (!status.ok()) return status;
      if (begin_ == end_) {  // end of input ends the last line
        line = line_;
        return FsStatus::Ok();
      }
    }
    const char* data = block_.data() + begin_;
    const std::size_t available = end_ - begin_;
    const char* lf = static_cast<const char*>(std::memchr(data, '\n', available));
    if (!lf) {
      AppendWithoutCr(data, available, line_);
      spanning = true;
      begin_ = end_;
      continue;
    }
    const auto length = static_cast<std::size_t>(lf - data);
    begin_ += length + 1;
    // The common line lies whole in the block with at most a CR before its LF: hand out a view.
    std::size_t body = length;
    if (body > 0 && data[body - 1] == '\r') --body;
    if (!spanning && !std::memchr(data, '\r', body)) {
      line = std::string_view(data, body);
      return FsStatus::Ok();
    }
    AppendWithoutCr(data, length, line_);
    line = line_;
    return FsStatus::Ok();
  }
}

LineWriter::LineWriter(OutputFile& file, std::size_t block_size)
    : file_(file), block_(block_size) {}

FsStatus LineWriter::FlushBlock() {
  if (used_ == 0) return FsStatus::Ok();
  FsStatus status = file_.Write(block_.data(), used_);
  used_ = 0;
  return status;
}

FsStatus LineWriter::Append(std::string_view bytes) {
  while (!bytes.empty()) {
    if (used_ == block_.size()) {
      FsStatus status = FlushBlock();
      if (!status.ok()) return status;
    }
    // A piece larger than the block goes straight to the file rather than through the buffer.
    if (used_ == 0 && bytes.size() >= block_.size()) {
      return file_.Write(bytes.data(), bytes.size());
    }
    const std::size_t take = std::min(bytes.size(), block_.size() - used_);
    std::memcpy(block_.data() + used_, bytes.data(), take);
    used_ += take;
    bytes.remove_prefix(take);
  }
  return FsStatus::Ok();
}

FsStatus LineWriter::WriteLine(std::string_view a, std::string_view b, std::string_view c) {
  if (FsStatus status = FlushPending(); !status.ok()) return status;
  // Nearly every line fits in what is left of the block: copy it there in one go.
  const std::size_t size = a.size() + b.size() + c.size() + 2;
  if (size <= block_.size() - used_) {
    char* out = block_.data() + used_;
    if (!a.empty()) std::memcpy(out, a.data(), a.size());
    out += a.size();
    if (!b.empty()) std::memcpy(out, b.data(), b.size());
    out += b.size();
    if (!c.empty()) std::memcpy(out, c.data(), c.size());
    out += c.size();
    out[0] = '\r';
    out[1] = '\n';
    used_ += size;
    return FsStatus::Ok();
  }
  for (const std::string_view piece : {a, b, c, std::string_view("\r\n")}) {
    FsStatus status = Append(piece);
    if (!status.ok()) return status;
  }
  return FsStatus::Ok();
}

FsStatus LineWriter::Commit() {
  if (FsStatus status = FlushPending(); !status.ok()) return status;
  FsStatus status = FlushBlock();
  if (!status.ok()) return status;
  return file_.Commit();
}

}  // namespace tervane
