/*
 * Narrows a 64-bit table index to a 32-bit ArmorId; 4294967295 still fits, anything larger fails
 * the invariant.
 */
#include "rules/armor.h"

#include <limits>

#include "util/panic.h"

namespace rules::armor {

ArmorId ArmorId::from_index(std::uint64_t index) {
  if (index > std::numeric_limits<std::uint32_t>::max()) {
    util::invariant_failed("armor registry exceeds the native index domain");
  }
  return ArmorId{static_cast<std::uint32_t>(index)};
}

}  // namespace rules::armor
