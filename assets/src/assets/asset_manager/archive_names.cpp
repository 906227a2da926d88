/*
 * Matches archive identifiers and file names against archive names, leaving trimming, case folding
 * and UTF-8 checks to text_rules. Each function works on views of its input and returns a plain
 * yes or no. Only the wildcard test makes a string of its own, from the path.
 */
#include "assets/asset_manager/archive_names.h"

#include "assets/asset_manager/text_rules.h"

namespace assets::asset_manager {

using text_rules::equals_ignore_ascii_case;
using text_rules::trim_unicode_whitespace;

bool archive_name_matches(std::string_view identifier, std::string_view name) {
  if (equals_ignore_ascii_case(identifier, name)) return true;
  constexpr std::string_view kNested = "nested:";
  // The prefix is dropped before trimming, so a blank after the colon does not matter.
  if (identifier.starts_with(kNested) &&
      equals_ignore_ascii_case(trim_unicode_whitespace(identifier.substr(kNested.size())), name)) {
    return true;
  }
  // With several arrows, as in "a.mix -> b.mix -> c.mix", only the text after the last one,
  // "c.mix", is compared.
  const std::size_t arrow = identifier.rfind("->");
  return arrow != std::string_view::npos &&
         equals_ignore_ascii_case(trim_unicode_whitespace(identifier.substr(arrow + 2)), name);
}

bool is_md_startup_archive(std::string_view file_name) {
  // Only the last dot ends the stem; a name without a dot is taken whole.
  const std::size_t dot = file_name.rfind('.');
  std::string_view stem = dot == std::string_view::npos ? file_name : file_name.substr(0, dot);
  while (!stem.empty() && stem.back() >= '0' && stem.back() <= '9') stem.remove_suffix(1);
  // A stem of exactly "md" is refused: something must stand before the suffix.
  if (stem.size() <= 2) return false;
  return equals_ignore_ascii_case(stem.substr(stem.size() - 2), "md");
}

bool mix_wildcard_family_matches(const std::filesystem::path& path, std::string_view prefix) {
  // The views taken below point into this string, so it must live until the return.
  const std::string file_name = path.filename().string();
  const auto extension = text_rules::extension_of(file_name);
  if (!extension || !text_rules::valid_utf8(*extension) || !equals_ignore_ascii_case(*extension, "mix")) {
    return false;
  }
  const std::string_view stem = text_rules::stem_of(file_name);
  // A stem shorter than the prefix cannot match, and stopping here keeps the later byte access in
  // range.
  if (!text_rules::valid_utf8(stem) || stem.size() < prefix.size()) return false;
  // The prefix must end on a character boundary of the stem.
  if (stem.size() > prefix.size() && (static_cast<unsigned char>(stem[prefix.size()]) & 0xC0) == 0x80) return false;
  return equals_ignore_ascii_case(stem.substr(0, prefix.size()), prefix);
}

}  // namespace assets::asset_manager
