#include "line_rewrite.h"

#include <cstdint>
#include <optional>
#include <string>

#include "display_text.h"
#include "int_convert.h"
#include "line_io.h"
#include "line_parser.h"

namespace tervane {

FsStatus RewriteLines(InputFile& input, OutputFile& output, RunWindow& window, bool& write_failed,
                      std::size_t block_size) {
  LineReader reader(input, block_size);
  LineWriter writer(output, block_size);
  // The fields stay disabled for the whole run, so their texts are read once.
  const std::string key_name = window.KeyNameText();
  const std::string threshold_text = window.ThresholdText();
  const std::string replacement = window.ReplacementText();
  const std::string key_name_shown = DisplayText(key_name);
  const std::string replaced_line = "Изменён на " + DisplayText(replacement);
  std::optional<std::int32_t> threshold;  // converted at the first match, as its error shows there
  std::string log_line;
  char number[kDecimalTextSize];
  std::int64_t line_number = 1;
  std::int64_t changes = 0;
  // Unchanged lines are copied straight from the read block; the writer must take them before
  // the block is read over, and a failure there is a write error.
  write_failed = false;
  reader.SetBeforeRefill([&window, &writer, &write_failed] {
    window.StillWorking();
    FsStatus status = writer.FlushPending();
    write_failed = !status.ok();
    return status;
  });
  bool at_end = false;
  do {
    std::string_view line, key, value;
    bool ends_in_crlf = false;
    if (FsStatus status = reader.ReadLine(line, ends_in_crlf); !status.ok()) return status;
    bool replace = false;
    if (MayYieldKey(line, key_name) && ExtractLine(line, key, value) && !key.empty() &&
        UpCaseEquals(key, key_name)) {
      log_line.assign("Найден ");
      log_line += key_name_shown;
      log_line += " в строке ";
      log_line += IntToStr(line_number, number);
      log_line += " c параметром ";
      AppendDisplayText(value.substr(0, value.find('\0')), log_line);
      window.AddLogLine(log_line);
      if (!threshold) threshold = StrToInt(threshold_text);
      replace = StrToInt(value) > *threshold;
    }
    FsStatus written;
    if (replace) {
      window.AddLogLine(replaced_line);
      window.SetTotal(IntToStr(++changes, number));
      written = writer.WriteLine(key_name, "=", replacement);
    } else if (ends_in_crlf) {
      written = writer.WriteKept(line.data(), line.size() + 2);
    } else {
      written = writer.WriteLine(line);
    }
    if (!written.ok()) {
      write_failed = true;
      return written;
    }
    ++line_number;
    if (FsStatus status = reader.AtEnd(at_end); !status.ok()) return status;
  } while (!at_end);
  FsStatus committed = writer.Commit();
  write_failed = !committed.ok();
  return committed;
}

}  // namespace tervane
