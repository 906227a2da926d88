/*
 * Binds the ruleset store interface to the cache's free functions by fixing the kind to RoomRules,
 * which settles the entry's extension and size limit.
 */
#include "map/source/cache_room_rules.h"

#include "map/source/cache.h"

namespace map::source::cache {

std::optional<std::vector<std::uint8_t>> RoomRulesCacheStore::read_bytes(const std::filesystem::path& folder,
                                                                         std::string_view sha256,
                                                                         std::uint64_t expected_length) const {
  // The cache:: is needed: unqualified, the name would find this three-argument member, which
  // hides the free function.
  return cache::read_bytes(folder, sha256, expected_length, TransferResource::RoomRules);
}

util::Result<void> RoomRulesCacheStore::store_verified_bytes(const std::filesystem::path& folder,
                                                             std::string_view sha256,
                                                             std::span<const std::uint8_t> bytes) const {
  return cache::store_verified_bytes(folder, sha256, bytes, TransferResource::RoomRules);
}

}  // namespace map::source::cache
