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
      if (line.size() >= 2 && line.back() == ']') {
        const std::string name = ModelUpCase(line.substr(1, line.size() - 2));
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
      result.log.push_back("Найден " + DisplayText(settings.key_name) + " в строке " +
                           std::to_string(line_number) + " c параметром " +
                           DisplayText(shown_value));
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
