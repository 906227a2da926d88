#pragma once

// Discovery by houses in network games: every human house in house order
// owns one bit of an object's network discovery mask.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

#include "util/error.h"

namespace sim::world::lifecycle {

// The most human houses the mask holds.
inline constexpr std::size_t kNetworkHumanDiscoveryBits = 32;

// The bit of the house at `house` in a network game: 1 << k, with k the
// number of human houses before it in house order; none outside a network
// game, for a house index past the list or for a house that is not human.
// A 33rd human house is an error of the match's set-up, not of the program.
util::Result<std::optional<std::uint32_t>> network_discovery_view_bit(bool network_game,
                                                                      std::span<const bool> human_houses,
                                                                      std::size_t house);

}  // namespace sim::world::lifecycle
