// The user's language on Windows: the user's interface language, and the Russian catalogue built
// into the program (a single .exe carries no files beside it).
#include <windows.h>

#include <string_view>
#include <unordered_map>

#include "language.h"

namespace tervane::cli {

namespace {

struct CatalogueEntry {
  const char* english;
  const char* russian;
};

// Written from po/ru.po at build time (po/catalogue_table.cmake).
constexpr CatalogueEntry kRussianCatalogue[] = {
#include "ru_catalogue.inc"
};

const char* Russian(const char* english) {
  static const std::unordered_map<std::string_view, const char*> catalogue = [] {
    std::unordered_map<std::string_view, const char*> entries;
    for (const CatalogueEntry& entry : kRussianCatalogue)
      entries.emplace(entry.english, entry.russian);
    return entries;
  }();
  const auto found = catalogue.find(english);
  return found == catalogue.end() ? english : found->second;
}

}  // namespace

const char* Translated(const char* english) {
  return UserLanguage() == Language::kRussian ? Russian(english) : english;
}

bool CatalogueIsRussian() { return PRIMARYLANGID(::GetUserDefaultUILanguage()) == LANG_RUSSIAN; }

}  // namespace tervane::cli
