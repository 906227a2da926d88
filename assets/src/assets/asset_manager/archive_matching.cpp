/*
 * Decides by text alone whether an identifier or file name stands for a given archive. The
 * comparisons ignore ASCII case and open no file. Identifiers may carry the path of a nested
 * archive, so the name is sought in the whole text first and then in its tail.
 */
#include "assets/asset_manager/archive_matching.h"

#include "assets/asset_manager/text_rules.h"
#include "util/ascii.h"
#include "util/utf8.h"

namespace assets::asset_manager {

bool archive_name_matches(std::string_view identifier, std::string_view name) {
  if (util::ascii::equals_ignore_case(identifier, name)) return true;
  constexpr std::string_view kNested = "nested:";
  // "nested: A.MIX" leaves " A.MIX", which is trimmed before it is compared.
  if (identifier.starts_with(kNested) &&
      util::ascii::equals_ignore_case(util::utf8::trim(identifier.substr(kNested.size())), name)) {
    return true;
  }
  // Searching from the right picks the innermost archive: "ra2.mix -> local.mix" has its arrow at
  // 8, so the text from 10 on, trimmed, is "local.mix".
  const std::size_t arrow = identifier.rfind("->");
  return arrow != std::string_view::npos &&
         util::ascii::equals_ignore_case(util::utf8::trim(identifier.substr(arrow + 2)), name);
}

bool is_md_startup_archive(std::string_view file_name) {
  const std::size_t dot = file_name.rfind('.');
  std::string_view stem = dot == std::string_view::npos ? file_name : file_name.substr(0, dot);
  while (!stem.empty() && stem.back() >= '0' && stem.back() <= '9') stem.remove_suffix(1);
  // "expandmd01.mix" is cut to "expandmd" and passes, while "md.mix" leaves only two bytes and
  // fails.
  if (stem.size() <= 2) return false;
  return util::ascii::equals_ignore_case(stem.substr(stem.size() - 2), "md");
}

bool mix_wildcard_family_matches(const std::filesystem::path& path, std::string_view prefix) {
  const std::string file_name = path.filename().string();
  const auto extension = text_rules::extension_of(file_name);
  if (!extension || !util::utf8::is_valid(*extension) || !util::ascii::equals_ignore_case(*extension, "mix")) {
    return false;
  }
  const std::string_view stem = text_rules::stem_of(file_name);
  // The length check also keeps the index and the substr below within the stem.
  if (!util::utf8::is_valid(stem) || stem.size() < prefix.size()) return false;
  // The prefix must end on a character boundary of the stem.
  if (stem.size() > prefix.size() && util::utf8::is_continuation(stem[prefix.size()])) return false;
  return util::ascii::equals_ignore_case(stem.substr(0, prefix.size()), prefix);
}

}  // namespace assets::asset_manager
