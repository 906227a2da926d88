#pragma once

// Language tags: the strict BCP 47 language-identifier syntax, the subtags a
// tag or locale name gives, and the choice of the best available language
// for a list of wanted locales.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace i18n {

// A language identifier, case-normalised: language lower case, script title
// case, region upper case, variants lower case.
struct LanguageIdentifier {
  std::string language;               // two or three letters
  std::optional<std::string> script;  // four letters
  std::optional<std::string> region;  // two letters or three digits
  std::vector<std::string> variants;  // five to eight letters or digits, or a digit and three

  // The normalised tag, subtags joined by "-".
  std::string tag() const;
};

// Reads language[-script][-region](-variant)* with "-" between subtags and
// nothing else: extensions, private use, grandfathered tags, empty subtags
// and non-ASCII text are refused. Letter case is ignored.
std::optional<LanguageIdentifier> parse_language_identifier(std::string_view text);

struct Subtags {
  std::string language;
  std::optional<std::string> script;  // given, or inferred for Chinese
  std::optional<std::string> region;

  // The subtags of a tag or POSIX locale name (de_DE.UTF-8, sr@latin: the
  // part before "." or "@", "_" read as "-"); nothing for a text that is not
  // a language identifier or names the undetermined language "und".
  static std::optional<Subtags> of(std::string_view text);

  // Bit 1: the scripts are compatible (equal, or one side has none); bit 0:
  // both regions are given and equal. Nothing for different languages.
  static std::optional<std::uint8_t> closeness(const Subtags& available, const Subtags& wanted);

  friend bool operator==(const Subtags&, const Subtags&) = default;
};

// The index of the available tag that best serves the most preferred wanted
// locale whose language is available at all: the greatest closeness, the
// earliest among equals. Nothing when no wanted locale matches.
std::optional<std::size_t> best_match(std::span<const std::string> available, std::span<const std::string> wanted);

}  // namespace i18n
