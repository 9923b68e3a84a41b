// The texts the engine shows a person, in one place for a translator and a reviewer: the run's log
// lines and messages, the line pass's log lines, the reasons the file systems give for a refusal,
// the warning about a shared backup, and the caption of the count of replaced lines. The one text
// elsewhere is the conversion error's, which int_convert.cpp words as the error display expects.
// UTF-8. Tests pin these bytes, spelling included.
#pragma once

#include <string_view>

namespace tervane {

// What the count of replaced lines is called: the window's label beside it, and the start of the
// command line's closing line.
inline constexpr std::string_view kTotalCaption = "Всего изменено:";

// The line pass: "Найден KEY в строке N c параметром VALUE", then, for a line it replaces,
// "Изменён на REPLACEMENT".
inline constexpr std::string_view kFoundKey = "Найден ";
inline constexpr std::string_view kFoundInLine = " в строке ";
inline constexpr std::string_view kFoundWithValue = " c параметром ";
inline constexpr std::string_view kReplacedWith = "Изменён на ";
// A value too long to show whole (in a log line or a conversion error) is shown as its first bytes
// and "… [N байт]", N its length.
inline constexpr std::string_view kCutValueOpen = "… [";
inline constexpr std::string_view kCutValueClose = " байт]";

// The run's steps, as its log tells them.
inline constexpr std::string_view kOpenedFile = "Октрыли файл: ";
inline constexpr std::string_view kSearchAndReplace = "Поиск м замена...";
inline constexpr std::string_view kRestoring = "Восстановление из резервной копии: ";
inline constexpr std::string_view kRestored = "Файл и резервная копия поменялись местами.";

// The waits: for another run of this program, and for another program that holds the file a moment.
inline constexpr std::string_view kWaitingForRun = "Файл занят другим запуском программы, ждём...";
inline constexpr std::string_view kWaitingForProgram = "Файл занят другой программой, ждём: ";

// What failed: the start of a failed run's message.
inline constexpr std::string_view kNotFound = "Файл не найден";
inline constexpr std::string_view kBackupIsFile =
    "Резервная копия получила бы имя самого файла. Файл оставлен без изменений.";
inline constexpr std::string_view kCannotResolveLink =
    "Не удалось найти файл, на который ведёт ссылка";
inline constexpr std::string_view kCannotCheck = "Не удалось проверить, что стоит на месте файла";
inline constexpr std::string_view kCannotOpen = "Не удалось открыть файл для чтения";
inline constexpr std::string_view kCannotCreate = "Не удалось создать временный файл";
inline constexpr std::string_view kCannotRead = "Не удалось прочитать файл";
inline constexpr std::string_view kCannotWrite = "Не удалось записать новый файл";
inline constexpr std::string_view kBackupIsFolder = "На месте резервной копии стоит папка";
inline constexpr std::string_view kBackupIsNoFile = "На месте резервной копии стоит не файл";
inline constexpr std::string_view kNoBackup = "Резервная копия не найдена";
inline constexpr std::string_view kChangedMeanwhile =
    "Файл изменён другой программой во время работы";
inline constexpr std::string_view kCannotLock = "Не удалось занять файл для работы";
inline constexpr std::string_view kBusy = "Файл занят другим запуском программы";
inline constexpr std::string_view kCannotClear =
    "Не удалось убрать то, что оставил прерванный запуск";
inline constexpr std::string_view kCannotMoveOldBackup =
    "Не удалось заменить старую резервную копию";
inline constexpr std::string_view kCannotSwap =
    "Не удалось создать резервную копию и заменить файл";
inline constexpr std::string_view kRefusedUtf16 =
    "Файл записан в кодировке UTF-16, а программа переписывает только однобайтовый текст";
inline constexpr std::string_view kRefusedUtf32 =
    "Файл записан в кодировке UTF-32, а программа переписывает только однобайтовый текст";
inline constexpr std::string_view kRefusedLoneCrBreaks =
    "Строки файла разделены одиночными символами CR, а такие переводы строк программа не "
    "сохраняет";
inline constexpr std::string_view kCannotKeepOwner =
    "Новому файлу нельзя дать владельца и группу этого файла";
// Why a step failed, where the system gives no words of its own: the file shrank under the run's
// read, the name holds something else than a file (a folder, a device), another run holds the file.
inline constexpr std::string_view kGotShorter = "файл стал короче, пока его читали";
inline constexpr std::string_view kNotAFile = "на этом месте стоит не обычный файл";
inline constexpr std::string_view kHeldByRun = "файл занят другим запуском программы";
// Another account's file: "файл принадлежит учётной записи PC\\Name, а программа запущена от
// имени другой".
inline constexpr std::string_view kOwnedByAccount = "файл принадлежит учётной записи ";
inline constexpr std::string_view kOwnedByAnotherAccount = "файл принадлежит другой учётной записи";
inline constexpr std::string_view kRunAsAnother = ", а программа запущена от имени другой";
// The new file got another owner and cannot be given the file's: "файл принадлежит учётной записи
// PC\Name, а новый файл получил владельца NAS\other".
inline constexpr std::string_view kNewFileOwnedBy = ", а новый файл получил владельца ";
inline constexpr std::string_view kNewFileOwnedByAnother =
    ", а новый файл получил другого владельца";
// A create refused as "not found" in a folder that is there: Windows' protection of folders
// against unknown programs answers so.
inline constexpr std::string_view kFolderProtected =
    "; папка есть, так что создать файл в ней, вероятно, не дала защита Windows (контролируемый "
    "доступ к папкам): разрешите программе доступ к папке";

// A swap that went through, but whose new file did not get the access rights of the file it
// replaced (Windows, where the run may not write the new file's access list).
inline constexpr std::string_view kAccessListNotKept =
    "Права доступа к файлу не перенесены на новый файл: у него права доступа, данные папкой";

// What was kept: the end of a failed run's message.
inline constexpr std::string_view kLeftUnchanged = ". Файл оставлен без изменений.";
inline constexpr std::string_view kLeftAsChanged =
    ". Файл оставлен таким, каким его оставила та программа.";
inline constexpr std::string_view kLeftAtBackupName =
    ". Файл цел, но стоит под именем резервной копии: ";
inline constexpr std::string_view kWrittenLeftAtBackupName =
    ". Файл, каким его оставила та программа, стоит под именем резервной копии: ";
inline constexpr std::string_view kNextRunPutsBack =
    ". Следующий запуск программы вернёт его на место.";
inline constexpr std::string_view kOldBackupStays = " Старая резервная копия осталась под именем ";
inline constexpr std::string_view kLeftover = "Не удалось удалить временный файл: ";

// What a run found left by a run cut off before it, and put right.
inline constexpr std::string_view kFoundTemp =
    "Найден временный файл прерванного запуска, удалён: ";
inline constexpr std::string_view kFoundAside =
    "Найдена резервная копия, отложенная прерванным запуском, возвращена на место: ";
inline constexpr std::string_view kFoundReplaced =
    "Найдена старая резервная копия, которую прерванный запуск уже заменил, удалена: ";
inline constexpr std::string_view kFoundSecondName =
    "Найдено лишнее имя резервной копии, оставленное прерванным запуском, удалено: ";
inline constexpr std::string_view kFoundFileAsBackup =
    "Файл стоял под именем резервной копии после прерванного запуска, возвращён на место: ";
inline constexpr std::string_view kFoundBackupAsFile =
    "Резервная копия оказалась вторым именем самого файла после прерванного запуска; это имя "
    "удалено: ";

// The warning before a run whose backup another file beside it shares: "Внимание: резервную копию
// NAME.bak ведёт и другой файл рядом: A, B. Запуск ...".
inline constexpr std::string_view kSharedBackupStart = "Внимание: резервную копию ";
inline constexpr std::string_view kSharedBackupOthers = " ведёт и другой файл рядом: ";
inline constexpr std::string_view kSharedBackupEnd =
    ". Запуск на одном из них заменяет резервную копию другого.";

}  // namespace tervane
