/*
 * Lists the languages named by the locale variables of the environment. The locale is settled
 * first, because it decides whether the LANGUAGE list counts at all, but it is added last, as the
 * least preferred.
 */
#include "i18n/system_languages.h"

#include <cstdlib>
#include <string_view>

namespace i18n {
namespace {

// Codeset and modifier are cut off before the comparison, so "C.UTF-8" counts as C.
bool names_a_language(std::string_view locale) {
  if (locale.empty()) return false;
  std::string_view base = locale.substr(0, locale.find_first_of(".@"));
  return base != "C" && base != "POSIX";
}

}  // namespace

std::vector<std::string> preferred_system_languages() {
  std::vector<std::string> wanted;
  auto add = [&wanted](std::string_view locale) {
    if (names_a_language(locale)) wanted.emplace_back(locale);
  };
  // GNU gettext reads LANGUAGE only when the locale is not C.
  const char* locale = nullptr;
  for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
    const char* value = std::getenv(name);
    // A variable that is set but empty counts as unset, and the next one is tried.
    if (value != nullptr && *value != '\0') {
      locale = value;
      break;
    }
  }
  if (const char* list = std::getenv("LANGUAGE"); list != nullptr && locale != nullptr && names_a_language(locale)) {
    std::string_view rest(list);
    while (!rest.empty()) {
      std::size_t colon = rest.find(':');
      // Without a colon the substring runs to the end. Duplicates stay: LANGUAGE "de:en" with LANG
      // "de" gives de, en, de.
      add(rest.substr(0, colon));
      rest = colon == std::string_view::npos ? std::string_view() : rest.substr(colon + 1);
    }
  }
  if (locale != nullptr) add(locale);
  return wanted;
}

}  // namespace i18n
