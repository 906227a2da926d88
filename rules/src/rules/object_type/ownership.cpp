/*
 * Maps the text of a build category to its enumerator through a small table of spellings.
 */
#include "rules/object_type/ownership.h"

#include <array>
#include <utility>

#include "rules/ini_value.h"
#include "util/ascii.h"

namespace rules::object_type {

BuildCategory build_category_from_ini(std::string_view value) {
  static constexpr std::array<std::pair<std::string_view, BuildCategory>, 6> kSpellings = {{
      {"tech", BuildCategory::Tech},
      {"resource", BuildCategory::Resource},
      {"resoure", BuildCategory::Resource},
      {"power", BuildCategory::Power},
      {"infrastructure", BuildCategory::Infrastructure},
      {"combat", BuildCategory::Combat},
  }};
  const std::string_view text = ini_value::strtrim_ascii(value);
  // The spellings are distinct even with case ignored, so their order does not affect the result.
  // Empty text equals none of them and falls through to Unset.
  for (const auto& [spelling, category] : kSpellings) {
    if (util::ascii::equals_ignore_case(text, spelling)) return category;
  }
  return BuildCategory::Unset;
}

}  // namespace rules::object_type
