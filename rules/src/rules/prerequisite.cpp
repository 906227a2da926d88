/*
 * Finds a prerequisite group by its token; the name's position becomes the enum value, so both
 * orders must agree.
 */
#include "rules/prerequisite.h"

#include "util/ascii.h"

namespace rules::prerequisite {

std::optional<PrerequisiteGroup> from_token(std::string_view token) {
  for (std::size_t g = 0; g < kGroupNames.size(); ++g) {
    if (util::ascii::equals_ignore_case(kGroupNames[g], token)) return static_cast<PrerequisiteGroup>(g);
  }
  return std::nullopt;
}

}  // namespace rules::prerequisite
