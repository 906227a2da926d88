#pragma once

// The network map cache as the official rulesets' store of verified
// room-rules downloads: entries of the RoomRules kind.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "rules/room_inis/official_ruleset.h"
#include "util/error.h"

namespace map::source::cache {

class RoomRulesCacheStore final : public rules::room_inis::OfficialRulesetCacheStore {
 public:
  // read_bytes of the RoomRules kind: nothing on any failure.
  std::optional<std::vector<std::uint8_t>> read_bytes(const std::filesystem::path& folder, std::string_view sha256,
                                                      std::uint64_t expected_length) const override;
  // store_verified_bytes of the RoomRules kind; gives up when the cache is
  // busy.
  util::Result<void> store_verified_bytes(const std::filesystem::path& folder, std::string_view sha256,
                                          std::span<const std::uint8_t> bytes) const override;
};

}  // namespace map::source::cache
