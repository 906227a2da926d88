/*
 * Folds a section's name into the hasher, length first, so that a tag and what follows cannot blur
 * together.
 */
#include "sim/state_tag.h"

#include <cstdint>
#include <span>

#include "util/state_hasher.h"

namespace sim::state_tag {

void write_tag(util::state_hasher::StateHasher& hasher, std::string_view tag) {
  hasher.write_u64(tag.size());
  hasher.write(std::span(reinterpret_cast<const std::uint8_t*>(tag.data()), tag.size()));
}

}  // namespace sim::state_tag
