/*
 * Folds a run of indices as its count and then its memory as one byte string, avoiding a fold per
 * index.
 */
#include "util/state_hasher.h"

namespace util::state_hasher {

static_assert(sizeof(std::size_t) == 8, "indices fold as 8 bytes each");

void hash_indices(StateHasher& h, std::span<const std::size_t> indices) {
  h.write_u64(static_cast<std::uint64_t>(indices.size()));
  h.write(std::span(reinterpret_cast<const std::uint8_t*>(indices.data()), indices.size_bytes()));
}

}  // namespace util::state_hasher
