// The user's language through gettext: the catalogue installed beside the program, in the locale
// of the user's messages. The locale is taken for this program's catalogue only, so that the
// system's reasons (strerror) and the program's other conversions stay as they were.
#include <libintl.h>
#include <locale.h>  // NOLINT(modernize-deprecated-headers): POSIX declares newlocale here
#include <unistd.h>

#include <cstring>
#include <string>

#include "language.h"

namespace tervane::cli {

namespace {

constexpr char kDomain[] = "tervane-line-changer-cli";

// The folder of catalogues beside the program: bin/../share/locale where it is installed, and the
// build folder's share/locale for the program in build/.../cli.
std::string CatalogueFolder() {
  std::string program(4096, '\0');
  const ssize_t length = ::readlink("/proc/self/exe", program.data(), program.size());
  if (length <= 0 || static_cast<std::size_t>(length) >= program.size()) return {};
  program.resize(static_cast<std::size_t>(length));
  const std::size_t slash = program.rfind('/');
  if (slash == std::string::npos) return {};
  return program.substr(0, slash) + "/../share/locale";
}

// The locale of the user's messages, with the catalogue bound; null where the locale is not
// installed, which gettext then takes as the C locale.
locale_t MessagesLocale() {
  static const locale_t locale = [] {
    const std::string folder = CatalogueFolder();
    if (!folder.empty()) ::bindtextdomain(kDomain, folder.c_str());
    ::bind_textdomain_codeset(kDomain, "UTF-8");
    return ::newlocale(LC_MESSAGES_MASK, "", static_cast<locale_t>(nullptr));
  }();
  return locale;
}

const char* Lookup(const char* english) {
  const locale_t locale = MessagesLocale();
  if (locale == static_cast<locale_t>(nullptr)) return english;
  const locale_t before = ::uselocale(locale);
  const char* const text = ::dgettext(kDomain, english);
  ::uselocale(before);
  return text;
}

}  // namespace

const char* Translated(const char* english) {
  return UserLanguage() == Language::kRussian ? Lookup(english) : english;
}

bool CatalogueIsRussian() {
  // The catalogue's header, which gettext gives for the empty text, names its language.
  return std::strstr(Lookup(""), "Language: ru") != nullptr;
}

}  // namespace tervane::cli
