// Every text the window shows a person, in one place for a translator and a reviewer: its title,
// the captions of its controls, its boxes. The run's own log lines and messages are the engine's
// (engine/text/run_texts.h). Tests pin these texts, spelling included.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace tervane {

// The program's title: the main window's caption and the caption of the error display.
inline constexpr wchar_t kApplicationTitle[] = L"Tervane line changer";

// The message the error display shows for an exception that is no std::exception.
inline constexpr char kUnknownErrorMessage[] = "Unexpected error";

// The controls, top to bottom; the caption of the count beside them is the engine's kTotalCaption.
inline constexpr wchar_t kStartCaption[] = L"Начать";
inline constexpr wchar_t kQuitCaption[] = L"Выход";
inline constexpr wchar_t kFilePathLabel[] = L"Файл tervaneworld.scp:";
inline constexpr wchar_t kKeyNameLabel[] = L"Ищем:";
inline constexpr wchar_t kReplacementLabel[] = L"Заменяем на:";
inline constexpr wchar_t kThresholdLabel[] = L"Если значение больше:";
inline constexpr wchar_t kCopyright[] = L"\u00A9 Tervane team";

// The question before a run.
inline constexpr wchar_t kConfirmText[] = L"Вы уверенны что хотите начать процесс?";
inline constexpr wchar_t kConfirmCaption[] = L"Предупреждение";

// Why the program keeps Windows from logging off or shutting down: the list of programs that do
// shows it, while a run finishes or puts back its swap, for moments.
inline constexpr wchar_t kShutdownBlockReason[] =
    L"Программа заменяет файл сохранения и закончит через несколько секунд.";

// The log line before a run on a save with other names (hard links): "Внимание: у файла есть
// другие имена (жёсткие ссылки): N. Они сохранят прежнее содержимое, новое получит только это
// имя." UTF-8, as the log's lines are.
inline std::string OtherNamesWarning(std::uint64_t others) {
  return "Внимание: у файла есть другие имена (жёсткие ссылки): " + std::to_string(others) +
         ". Они сохранят прежнее содержимое, новое получит только это имя.";
}

// The caption of the box that shows why a run failed.
inline constexpr wchar_t kErrorCaption[] = L"Ошибка";

// "В поле «FIELD» стоит символ «C», которого нет в кодировке файла. Файл оставлен без изменений.",
// where FIELD is the field's label without its colon.
inline std::wstring UnmappableCharacterText(std::wstring_view label, std::wstring_view character) {
  const std::wstring_view field = label.substr(0, label.find_last_of(L':'));
  return std::wstring(L"В поле «")
      .append(field)
      .append(L"» стоит символ «")
      .append(character)
      .append(L"», которого нет в кодировке файла. Файл оставлен без изменений.");
}

}  // namespace tervane
