// Integer conversions of the run: text to signed 32-bit integer and back.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace tervane {

// The most of a value that a log line or a conversion error shows: a longer one is shown as its
// first bytes and a mark that says it was cut and how long it is.
constexpr std::size_t kShownTextSize = 256;

// Appends the text (data-file bytes) for display, up to its first 0x00 byte, cut as above.
void AppendShownText(std::string_view text, std::string& out);

// The same for a text of which first_bytes are the first (all of it, or kShownTextSize at least)
// and size its length.
void AppendShownText(std::string_view first_bytes, std::uint64_t size, std::string& out);

// The conversion error. what() is the UTF-8 message "'%s' is not a valid integer value", the text
// shown as AppendShownText shows it.
class EConvertError : public std::runtime_error {
 public:
  explicit EConvertError(std::string_view text);
  // For a text known by its first bytes and its length.
  EConvertError(std::string_view first_bytes, std::uint64_t size);
  // The text that failed to convert, as data-file bytes (up to its first 0x00 byte), or its first
  // kShownTextSize bytes when it is longer.
  const std::string& text() const { return text_; }

 private:
  std::string text_;
};

// Converts decimal or hexadecimal ("$", "x", "X", "0x", "0X") text after leading spaces and an
// optional sign of a decimal number; a 0x00 byte ends the text. Throws EConvertError when invalid.
std::int32_t StrToInt(std::string_view text);

// A text to convert as StrToInt converts it, given in pieces, of any length, in bounded memory: it
// keeps the text's runs of equal bytes while they may still make an integer (leading blanks and
// zeros may run for any length, the digits that count are few), and its first bytes to show.
class StreamedIntText {
 public:
  // Takes the text's next bytes and returns how many it took: from a 0x00 byte on, none is part of
  // the text (ended() then).
  std::size_t Add(std::string_view piece);
  bool ended() const { return ended_; }
  // Appends the text as a log line shows it (AppendShownText).
  void AppendShown(std::string& out) const { AppendShownText(first_, size_, out); }
  // The value StrToInt gives for the whole text; throws EConvertError as StrToInt would, the text
  // shown by its first bytes and length.
  std::int32_t Value() const;
  // Calls emit(byte, count) for each run of equal bytes of a text that converts, in order: the
  // text as it stands.
  template <typename Emit>
  void ForEachRun(Emit emit) const {
    for (const Run& run : runs_) emit(run.byte, run.count);
  }

 private:
  struct Run {
    char byte;
    std::uint64_t count;
  };
  // No text that converts has more runs: blanks, a sign, a prefix of two, zeros, ten digits.
  static constexpr std::size_t kMaxRuns = 32;

  std::vector<Run> runs_;
  bool too_many_runs_ = false;  // then it is no integer, and runs_ is not kept
  std::string first_;           // up to kShownTextSize bytes
  std::uint64_t size_ = 0;
  bool ended_ = false;
};

// Room for the decimal text of any 64-bit integer.
constexpr std::size_t kDecimalTextSize = 20;

// Writes the decimal text of value ("-" before a negative one) into buffer and returns a view of
// it. Never fails. Takes 64 bits, so that line numbers and counts of huge files never wrap.
std::string_view IntToStr(std::int64_t value, char (&buffer)[kDecimalTextSize]);

// The decimal text of value.
std::string IntToStr(std::int64_t value);

}  // namespace tervane
