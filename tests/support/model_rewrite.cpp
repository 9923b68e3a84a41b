#include "model_rewrite.h"

#include <optional>

#include "display_text.h"
#include "int_convert.h"

namespace tervane::test {

namespace {

struct KeyValue {
  std::string key;
  std::string value;
};

// The line's key and value, or nothing for a line that yields no key (an empty line among them).
std::optional<KeyValue> ModelKeyValue(const std::string& line) {
  if (line.empty()) return std::nullopt;
  if (line[0] == ';') return KeyValue{";", line.substr(1)};
  if (line.rfind("//", 0) == 0) return KeyValue{";", line.substr(2)};
  if (line.size() >= 2 && line.front() == '[' && line.back() == ']') {
    return KeyValue{"[]", line.substr(1, line.size() - 2)};
  }
  for (std::size_t i = 1; i < line.size(); ++i) {
    if (line[i] == '=') return KeyValue{line.substr(0, i), line.substr(i + 1)};
  }
  return std::nullopt;
}

// The name of the section head that the line (which begins with "[") is: the text up to the
// right-most "]" after which stand only blanks (spaces, tabs) and then a comment (";" or "//"
// and anything) or nothing; none when no "]" is so.
std::optional<std::string> ModelHeadName(const std::string& line) {
  for (std::size_t i = line.size(); i-- > 1;) {
    if (line[i] != ']') continue;
    std::size_t rest = i + 1;
    while (rest < line.size() && (line[rest] == ' ' || line[rest] == '\t')) ++rest;
    if (rest == line.size() || line[rest] == ';' || line.compare(rest, 2, "//") == 0) {
      return line.substr(1, i - 1);
    }
  }
  return std::nullopt;
}

std::string ModelUpCase(std::string text) {
  for (char& c : text) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return text;
}

}  // namespace

std::vector<std::string> ModelLines(std::string_view input) {
  std::vector<std::string> lines;
  std::string line;
  for (const char c : input) {
    if (c == '\n') {
      lines.push_back(line);
      line.clear();
    } else if (c != '\r') {
      line += c;
    }
  }
  // The last line needs no break; after a final LF there is none left, unless nothing came at all.
  if (input.empty() || input.back() != '\n') lines.push_back(line);
  return lines;
}

ModelResult ModelRewrite(std::string_view input, const RunSettings& settings) {
  ModelResult result;
  const std::string_view mark = "\xEF\xBB\xBF";
  if (input.starts_with(mark)) {
    result.output = mark;
    input.remove_prefix(mark.size());
  }
  int changes = 0;
  int line_number = 0;
  bool in_section = settings.sections.empty();
  for (const std::string& line : ModelLines(input)) {
    ++line_number;
    if (!settings.sections.empty() && !line.empty() && line[0] == '[') {
      in_section = false;
      if (const std::optional<std::string> head = ModelHeadName(line)) {
        const std::string name = ModelUpCase(*head);
        for (std::size_t i = 0; i < settings.sections.size(); ++i) {
          if (name == settings.sections[i]) {
            in_section = true;
            result.sections.push_back(i);
          }
        }
      }
    }
    std::string written = line;
    const std::optional<KeyValue> parsed = ModelKeyValue(line);
    if (in_section && parsed && ModelUpCase(parsed->key) == settings.key_name) {
      const std::string shown_value = parsed->value.substr(0, parsed->value.find('\0'));
      // A value longer than 256 bytes is shown as its first 256 and its length.
      std::string shown = DisplayText(shown_value.substr(0, 256));
      if (shown_value.size() > 256) shown += "… [" + std::to_string(shown_value.size()) + " байт]";
      result.log.push_back("Найден " + DisplayText(settings.key_name) + " в строке " +
                           std::to_string(line_number) + " c параметром " + shown);
      try {
        const std::int32_t threshold = StrToInt(settings.threshold);
        if (StrToInt(parsed->value) > threshold) {
          result.log.push_back("Изменён на " + DisplayText(settings.replacement));
          result.totals.push_back(std::to_string(++changes));
          written = settings.key_name + "=" + settings.replacement;
        }
      } catch (const EConvertError& e) {
        result.error = e.what();
        return result;
      }
    }
    result.output += written + "\r\n";
  }
  return result;
}

}  // namespace tervane::test
