/*
 * Settles the user's language once and puts messages into it by two separate routes. The program's
 * English texts go through Translated to the platform's catalogue, and their numbered places are
 * filled only afterwards. The engine's Russian texts are scanned from left to right against a
 * fixed table of pairs, indexed by first byte; each hit is swapped for its English words, and
 * other bytes pass through as they are. That index is built at the first call that needs English
 * and is then kept.
 */
#include "language.h"

#include <algorithm>
#include <array>
#include <utility>
#include <vector>

#include "run_texts.h"

namespace tervane::cli {

namespace {

// The engine's texts and their English words, the same outcome in the same words.
constexpr std::pair<std::string_view, std::string_view> kEngineEnglish[] = {
    {kTotalCaption, "Total changed:"},
    {kFoundKey, "Found "},
    {kFoundInLine, " in line "},
    {kFoundWithValue, " with value "},
    {kReplacedWith, "Changed to "},
    {kCutValueOpen, "… ["},
    {kCutValueClose, " bytes]"},
    {kOpenedFile, "Opened file: "},
    {kSearchAndReplace, "Search and replace..."},
    {kRestoring, "Restoring from the backup: "},
    {kRestored, "The file and its backup have swapped places."},
    {kWaitingForRun, "The file is busy with another run of the program, waiting..."},
    {kWaitingForProgram, "The file is busy with another program, waiting: "},
    {kNotFound, "File not found"},
    {kBackupIsFile,
     "The backup would get the name of the file itself. The file is left unchanged."},
    {kCannotResolveLink, "Cannot find the file the link leads to"},
    {kCannotCheck, "Cannot check what stands in the file's place"},
    {kCannotOpen, "Cannot open the file for reading"},
    {kCannotCreate, "Cannot create the temporary file"},
    {kCannotRead, "Cannot read the file"},
    {kCannotWrite, "Cannot write the new file"},
    {kBackupIsFolder, "A folder stands in the backup's place"},
    {kBackupIsNoFile, "Something that is no file stands in the backup's place"},
    {kNoBackup, "No backup found"},
    {kChangedMeanwhile, "The file was changed by another program during the run"},
    {kCannotLock, "Cannot take the file for the run"},
    {kBusy, "The file is busy with another run of the program"},
    {kCannotClear, "Cannot clear what a cut-off run left"},
    {kCannotMoveOldBackup, "Cannot replace the old backup"},
    {kCannotSwap, "Cannot make the backup and replace the file"},
    {kRefusedUtf16,
     "The file is written in UTF-16, and the program rewrites single-byte text only"},
    {kRefusedUtf32,
     "The file is written in UTF-32, and the program rewrites single-byte text only"},
    {kRefusedLoneCrBreaks,
     "The file's lines are separated by lone CR characters, and the program does not keep such "
     "line breaks"},
    {kCannotKeepOwner, "The new file cannot be given this file's owner and group"},
    {kGotShorter, "the file got shorter while it was read"},
    {kNotAFile, "what stands at this place is no regular file"},
    {kHeldByRun, "the file is busy with another run of the program"},
    {kOwnedByAccount, "the file belongs to the account "},
    {kOwnedByAnotherAccount, "the file belongs to another account"},
    {kRunAsAnother, ", and the program runs as another"},
    {kNewFileOwnedBy, ", and the new file got the owner "},
    {kNewFileOwnedByAnother, ", and the new file got another owner"},
    {kFolderProtected,
     "; the folder is there, so Windows' protection (controlled folder access) likely kept the "
     "file from being made in it: allow the program access to the folder"},
    {kLeftUnchanged, ". The file is left unchanged."},
    {kLeftAsChanged, ". The file is left as that program left it."},
    {kLeftAtBackupName, ". The file is whole, but stands under the backup's name: "},
    {kWrittenLeftAtBackupName,
     ". The file, as that program left it, stands under the backup's name: "},
    {kNextRunPutsBack, ". The next run of the program puts it back."},
    {kOldBackupStays, " The old backup stayed under the name "},
    {kAccessListNotKept,
     "The file's access rights were not passed on to the new file: it has the rights its folder "
     "gives"},
    {kLeftover, "Cannot remove the temporary file: "},
    {kFoundTemp, "Found the temporary file of a cut-off run, removed: "},
    {kFoundAside, "Found a backup set aside by a cut-off run, put back: "},
    {kFoundReplaced, "Found an old backup that a cut-off run had replaced already, removed: "},
    {kFoundSecondName, "Found a spare name of the backup left by a cut-off run, removed: "},
    {kFoundFileAsBackup,
     "The file stood under the backup's name after a cut-off run, put back in its place: "},
    {kFoundBackupAsFile,
     "The backup turned out to be a second name of the file itself after a cut-off run; that name "
     "is removed: "},
    {kSharedBackupStart, "Warning: the backup "},
    {kSharedBackupOthers, " is kept by another file beside it too: "},
    {kSharedBackupEnd, ". A run on one of them replaces the other's backup."},
};

// The engine's texts that begin with a byte, longest first, so that a text that begins with
// another (kWaitingForRun with kBusy) is matched whole.
class EngineTexts {
 public:
  EngineTexts() {
    // Taken by reference, since the lists keep the addresses of the table's own pairs; the address
    // of a copy would dangle after each turn of the loop.
    for (const auto& text : kEngineEnglish) {
      // The cast keeps the index within 0..255: the bytes of Cyrillic letters in UTF-8 are 0x80 or
      // above, so they are negative where char is signed. front() also means that no Russian text
      // in the table may be empty.
      by_first_byte_[static_cast<unsigned char>(text.first.front())].push_back(&text);
    }
    for (auto& texts : by_first_byte_) {
      std::sort(texts.begin(), texts.end(),
                [](const auto* a, const auto* b) { return a->first.size() > b->first.size(); });
    }
  }

  // The engine's text at the start of rest, or null.
  const std::pair<std::string_view, std::string_view>* At(std::string_view rest) const {
    // Needs a rest that is not empty, as its first byte picks the list. The lists are sorted by
    // length, so the first hit is the longest one.
    for (const auto* text : by_first_byte_[static_cast<unsigned char>(rest.front())]) {
      if (rest.starts_with(text->first)) return text;
    }
    return nullptr;
  }

 private:
  std::array<std::vector<const std::pair<std::string_view, std::string_view>*>, 256> by_first_byte_;
};

// "{1}".."{9}" in text replaced by values.
std::string Filled(std::string_view text, std::initializer_list<std::string_view> values) {
  std::string result;
  result.reserve(text.size());
  // A single pass over text: a value goes straight to result and is not scanned again, so a path
  // that holds "{1}" comes out unchanged.
  for (std::size_t i = 0; i < text.size(); ++i) {
    // values.size() stands for "no place to fill here". With two values, "{2}" gives index 1 and
    // is replaced, while "{3}" gives 2, which is not below 2, so it is copied as it stands.
    const std::size_t index = i + 2 < text.size() && text[i] == '{' && text[i + 2] == '}' &&
                                      text[i + 1] >= '1' && text[i + 1] <= '9'
                                  ? static_cast<std::size_t>(text[i + 1] - '1')
                                  : values.size();
    if (index < values.size()) {
      result += values.begin()[index];
      // Skips two of the place's three characters; the loop's ++i takes the third.
      i += 2;
    } else {
      result += text[i];
    }
  }
  return result;
}

}  // namespace

Language UserLanguage() {
  // CatalogueIsRussian must not reach this function again, for instance through Translated,
  // because re-entering the initialization of a local static is undefined behaviour.
  static const Language language = CatalogueIsRussian() ? Language::kRussian : Language::kEnglish;
  return language;
}

std::string Tr(const char* english) { return Translated(english); }

std::string Tr(const char* english, std::initializer_list<std::string_view> values) {
  // Filled after the translation, so a translated text may put its places in another order, and
  // the values never become part of the catalogue's lookup key.
  return Filled(Translated(english), values);
}

// Adds to what out already holds. utf8 must not be a view into out, since growing out may move the
// bytes still to be read.
void AppendFromEngine(Language language, std::string_view utf8, std::string& out) {
  if (language == Language::kRussian) {
    out += utf8;
    return;
  }
  static const EngineTexts texts;
  for (std::size_t at = 0; at < utf8.size();) {
    if (const auto* text = texts.At(utf8.substr(at))) {
      out += text->second;
      at += text->first.size();
    } else {
      // Moving on by one byte is enough: in well-formed UTF-8 no character starts inside another,
      // so a match cannot begin in the middle of one.
      out += utf8[at++];
    }
  }
}

}  // namespace tervane::cli
