// The language the program speaks to its user, and its texts in that language.
//
// The program's own texts (cli_texts.h) are written in English and marked with N_; the Russian
// catalogue (po/ru.po) translates them. The engine's texts (run_texts.h) are Russian, the window's
// own, and stay so; their English words are here (language.cpp), one for each. So each message
// has one source for each language.
//
// Russian is spoken where the catalogue found for the user says it is Russian: on Linux, gettext
// picks the catalogue from LANGUAGE, LC_ALL, LC_MESSAGES and LANG, as every GNU program does, and
// finds it installed beside the program (../share/locale); on Windows, the user's interface
// language is Russian, and the catalogue is built into the program. Everywhere else, the C locale
// included, English is spoken. The program's messages, its help and the parser's usage errors
// follow the language; the system's own reasons (strerror) keep theirs.
#pragma once

#include <initializer_list>
#include <string>
#include <string_view>

// Marks an English text for the catalogue (xgettext --keyword=N_), as gettext's manual does.
#define N_(text) text

namespace tervane::cli {

enum class Language { kEnglish, kRussian };

// The user's language, decided at the first call. Never fails: English where no catalogue is found.
Language UserLanguage();

// An English text of the program's own (marked with N_) in the user's language.
std::string Tr(const char* english);

// The same, with "{1}", "{2}"... replaced by values, in that order.
std::string Tr(const char* english, std::initializer_list<std::string_view> values);

// Appends to out a text made of the engine's Russian texts and of other words (paths, values, the
// system's reasons), in language: in English, each of the engine's texts is replaced by its
// English words. A path or a value that holds one of the engine's texts whole is translated too.
void AppendFromEngine(Language language, std::string_view utf8, std::string& out);

// The same as a text of its own, in the user's language.
inline std::string FromEngine(std::string_view utf8) {
  std::string text;
  AppendFromEngine(UserLanguage(), utf8, text);
  return text;
}

// The system's part (language_posix.cpp, language_win.cpp): the Russian of an English text of
// the program's own, or the English text itself where the catalogue has none or is not Russian.
const char* Translated(const char* english);
// Whether the catalogue found for the user is Russian.
bool CatalogueIsRussian();

}  // namespace tervane::cli
