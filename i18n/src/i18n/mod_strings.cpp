#include "i18n/mod_strings.h"

#include "i18n/text.h"

namespace i18n {

const std::string* ModStrings::text(std::string_view tag, std::string_view key) const {
  for (const auto& [set_tag, strings] : by_language) {
    if (!equals_ascii_ignoring_case(set_tag, tag)) continue;
    if (const std::string* found = find_text(strings, key)) return found;
    break;  // only the first set of the tag is consulted
  }
  return find_text(common, key);
}

}  // namespace i18n
