/*
 * Checks how four locale variables become an ordered list of preferred languages. Each case sets
 * all four, so nothing leaks from the case before, and a LocaleEnvironment object puts the
 * process's own values back when the test ends.
 */
#include "i18n/system_languages.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <optional>
#include <string>

namespace {

// Sets the locale variables for one case and restores them afterwards.
class LocaleEnvironment {
 public:
  LocaleEnvironment() {
    for (const char* name : kNames) {
      const char* value = ::getenv(name);
      // The value is copied because a later setenv may invalidate the pointer from getenv. An
      // unset variable is kept as nullopt, apart from an empty one, so that it is unset again at
      // the end.
      saved_.push_back(value ? std::optional<std::string>(value) : std::nullopt);
    }
  }
  ~LocaleEnvironment() {
    for (std::size_t i = 0; i < std::size(kNames); ++i) set(kNames[i], saved_[i]);
  }

  static void set(const char* name, const std::optional<std::string>& value) {
    if (value) {
      ::setenv(name, value->c_str(), 1);
    } else {
      ::unsetenv(name);
    }
  }

  static constexpr const char* kNames[] = {"LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG"};

 private:
  std::vector<std::optional<std::string>> saved_;
};

TEST(SystemLanguages, FromTheEnvironmentAsGettextReadsIt) {
  struct Case {
    std::optional<std::string> language, lc_all, lc_messages, lang;
    std::vector<std::string> wanted;
  };
  // The first non-empty one of LC_ALL, LC_MESSAGES and LANG gives the locale, so an empty LC_ALL
  // lets de_DE through. LANGUAGE entries go before it, split at colons with empty ones dropped.
  const Case cases[] = {
      {"de:fr::pt_BR", std::nullopt, std::nullopt, "en_US.UTF-8", {"de", "fr", "pt_BR", "en_US.UTF-8"}},
      {std::nullopt, "sv_SE", "de_DE", "en_US", {"sv_SE"}},
      {std::nullopt, "", "de_DE", "en_US", {"de_DE"}},
      {"de", std::nullopt, std::nullopt, "C.UTF-8", {}},  // the C locale: LANGUAGE is not read
      {"de", std::nullopt, std::nullopt, std::nullopt, {}},
      {std::nullopt, std::nullopt, std::nullopt, "POSIX", {}},
  };
  LocaleEnvironment restore;
  for (const Case& c : cases) {
    LocaleEnvironment::set("LANGUAGE", c.language);
    LocaleEnvironment::set("LC_ALL", c.lc_all);
    LocaleEnvironment::set("LC_MESSAGES", c.lc_messages);
    LocaleEnvironment::set("LANG", c.lang);
    EXPECT_EQ(i18n::preferred_system_languages(), c.wanted) << c.lang.value_or("-");
  }
}

}  // namespace
