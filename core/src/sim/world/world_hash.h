#pragma once

// The folds of the world's state hash that are shared by the whole-world
// fold and the owner digest list.

#include <string_view>

#include "sim/rng/sim_rng.h"
#include "util/state_hasher.h"

namespace sim::world::world_hash {

// Its length in bytes as u64, taken from the tag itself, then its bytes in
// one write.
void write_tag(util::state_hasher::StateHasher& hasher, std::string_view tag);

// The off flag as u8, the two table indices as i32, the 250 words as one
// sequence, then the turn stream's state only when present.
void fold_rng(util::state_hasher::StateHasher& hasher, const rng::SimRng& generator);

}  // namespace sim::world::world_hash
