/*
 * Parses language tags strictly and ranks available languages against a list of wanted locales.
 * parse_language_identifier splits and normalises the text; Subtags::of first rewrites a POSIX
 * locale name into that syntax, then keeps only language, script and region. best_match converts
 * both lists through Subtags::of and compares the pairs with closeness, so letter case plays no
 * part in the choice.
 */
#include "i18n/language_tag.h"

#include <algorithm>

#include "i18n/text.h"

namespace i18n {
namespace {

bool all_of(std::string_view text, bool (*test)(char)) { return std::all_of(text.begin(), text.end(), test); }
bool is_alpha(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool is_digit(char c) { return c >= '0' && c <= '9'; }
bool is_alnum(char c) { return is_alpha(c) || is_digit(c); }

// Four characters are enough only when the first is a digit: "1996" is a variant, "abcd" is not.
bool is_variant(std::string_view s) {
  if (s.size() >= 5 && s.size() <= 8) return all_of(s, is_alnum);
  return s.size() == 4 && is_digit(s[0]) && all_of(s.substr(1), is_alnum);
}

std::string title_case(std::string_view s) {
  std::string out = to_ascii_lower(s);
  if (!out.empty()) out[0] = to_ascii_upper(out.substr(0, 1))[0];
  return out;
}

}  // namespace

std::string LanguageIdentifier::tag() const {
  std::string out = language;
  for (const auto* part : {&script, &region}) {
    if (*part) out += "-" + **part;
  }
  for (const std::string& variant : variants) out += "-" + variant;
  return out;
}

std::optional<LanguageIdentifier> parse_language_identifier(std::string_view text) {
  // At least one piece is always stored, even for empty text, so parts[0] exists below. Doubled
  // dashes give an empty piece, which no subtag test accepts: "de--AT" is refused.
  std::vector<std::string_view> parts;
  std::size_t start = 0;
  while (true) {
    std::size_t dash = text.find('-', start);
    parts.push_back(text.substr(start, dash == std::string_view::npos ? std::string_view::npos : dash - start));
    if (dash == std::string_view::npos) break;
    start = dash + 1;
  }

  // The index moves forward only when a piece has the shape expected at its place, and whatever is
  // left must be variants. "zh-hant-tw" becomes zh, Hant, TW; in "de-AT-Latn" the script comes too
  // late, is tested as a variant and fails.
  std::size_t i = 0;
  LanguageIdentifier id;
  if (parts[i].size() < 2 || parts[i].size() > 3 || !all_of(parts[i], is_alpha)) return std::nullopt;
  id.language = to_ascii_lower(parts[i++]);
  if (i < parts.size() && parts[i].size() == 4 && all_of(parts[i], is_alpha)) id.script = title_case(parts[i++]);
  if (i < parts.size() &&
      ((parts[i].size() == 2 && all_of(parts[i], is_alpha)) || (parts[i].size() == 3 && all_of(parts[i], is_digit)))) {
    id.region = to_ascii_upper(parts[i++]);
  }
  for (; i < parts.size(); ++i) {
    if (!is_variant(parts[i])) return std::nullopt;
    id.variants.push_back(to_ascii_lower(parts[i]));
  }
  return id;
}

std::optional<Subtags> Subtags::of(std::string_view text) {
  text = text.substr(0, text.find_first_of(".@"));
  std::string tag(text);
  std::replace(tag.begin(), tag.end(), '_', '-');
  std::optional<LanguageIdentifier> id = parse_language_identifier(tag);
  // The POSIX locale "C" also ends here, since a language needs two letters.
  if (!id || id->language == "und") return std::nullopt;

  // Variants are dropped, so tags that differ only in them compare as equal.
  Subtags subtags{std::move(id->language), std::move(id->script), std::move(id->region)};
  // closeness treats a missing script as compatible with either one, so plain "zh-TW" would fit
  // Simplified text as well as Traditional. It becomes Hant here, while "zh" and "zh-SG" become
  // Hans; a script that was given is kept.
  if (!subtags.script && subtags.language == "zh") {
    const auto& region = subtags.region;
    bool traditional = region && (*region == "TW" || *region == "HK" || *region == "MO");
    subtags.script = traditional ? "Hant" : "Hans";
  }
  return subtags;
}

std::optional<std::uint8_t> Subtags::closeness(const Subtags& available, const Subtags& wanted) {
  if (available.language != wanted.language) return std::nullopt;
  bool scripts = !available.script || !wanted.script || *available.script == *wanted.script;
  bool regions = available.region && wanted.region && *available.region == *wanted.region;
  // Script outweighs region: for a wanted "zh-TW", "zh-Hant" scores 2 and "zh-Hans-TW" only 1. A
  // score of 0 is still a match of language.
  return static_cast<std::uint8_t>((scripts ? 2 : 0) + (regions ? 1 : 0));
}

std::optional<std::size_t> best_match(std::span<const std::string> available, std::span<const std::string> wanted) {
  std::vector<std::optional<Subtags>> parsed;
  parsed.reserve(available.size());
  // Unparsable tags keep an empty slot, so that positions in parsed stay valid as indexes into
  // available.
  for (const std::string& tag : available) parsed.push_back(Subtags::of(tag));

  for (const std::string& name : wanted) {
    std::optional<Subtags> want = Subtags::of(name);
    if (!want) continue;
    std::optional<std::size_t> best;
    std::uint8_t best_closeness = 0;
    for (std::size_t i = 0; i < parsed.size(); ++i) {
      if (!parsed[i]) continue;
      std::optional<std::uint8_t> c = Subtags::closeness(*parsed[i], *want);
      // The strict comparison keeps the earliest of equals: for "pt", both "pt-BR" and "pt-PT"
      // score 2 and the first listed wins. The test of best lets a score of 0 be taken.
      if (c && (!best || *c > best_closeness)) {
        best = i;
        best_closeness = *c;
      }
    }
    // Preference order beats closeness: a first wish met with 0 ends the search before the second
    // wish is looked at.
    if (best) return best;
  }
  return std::nullopt;
}

}  // namespace i18n
