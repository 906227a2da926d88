#pragma once

// Discovery by houses: an object is discovered by a house the first time
// that house sees it. In network games every human house in house order
// owns one bit of an object's network discovery mask, and every peer
// computes the same mask; a house without a bit marks the object's
// other-discovery flag.
//
// The object's record holds the network mask and flag only, and the world
// has no local view yet: outside a network game nothing is recorded and
// discovery answers that nothing happened.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <variant>

#include "sim/intern/intern.h"
#include "util/error.h"

namespace rules::ruleset {
class RuleSet;
}
namespace sim::world {
class Simulation;
}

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

// The same over the world's houses in house order; none for a house that is
// not registered.
util::Result<std::optional<std::uint32_t>> network_discovery_view_bit(const Simulation& world,
                                                                      intern::InternedId house);

namespace discovery {

// The discovered event must reach the object's tag or the extension modules
// first: the rest of the discovery runs in the follow-up.
struct DeferredDiscovery {
  intern::InternedId house;
  std::uint64_t id = 0;
  friend bool operator==(const DeferredDiscovery&, const DeferredDiscovery&) = default;
};
// A building's grand opening.
struct GrandOpening {
  bool during_set_up = false;
  std::uint64_t id = 0;
  friend bool operator==(const GrandOpening&, const GrandOpening&) = default;
};
// The object is missing, already discovered by the house, or the house is
// unknown.
struct NothingHappened {
  friend bool operator==(const NothingHappened&, const NothingHappened&) = default;
};
struct Discovered {
  friend bool operator==(const Discovered&, const Discovered&) = default;
};
using DiscoveryTail = std::variant<DeferredDiscovery, GrandOpening, NothingHappened, Discovered>;

// Mission numbers discovery reads.
inline constexpr std::int32_t kAmbush = 14;
inline constexpr std::int32_t kHunt = 15;
inline constexpr std::int32_t kConstruction = 18;
inline constexpr std::int32_t kSelling = 19;

// Whether the house has discovered the stored object: in a network game its
// bit of the mask, or the other-discovery flag for a house without a bit;
// false outside a network game and for a missing object.
util::Result<bool> techno_discovered_by_viewer(const Simulation& world, std::uint64_t id, intern::InternedId house);

// Who discovers the stored object when it comes into view, with the human
// houses' mask: in a network game the human houses in house order that have
// not discovered it yet; the viewer is the first of them that does not own
// it (the first when all do). None when no such house is left, outside a
// network game (no local view is held) and for a missing object.
struct Viewer {
  intern::InternedId house;
  std::uint32_t mask = 0;
  friend bool operator==(const Viewer&, const Viewer&) = default;
};
util::Result<std::optional<Viewer>> player_discovery_viewer(const Simulation& world, std::uint64_t id);

// House `house` discovers the object, adding `mask` (human houses' bits) to
// the record when it is not 0. A computer house wakes an object on Ambush
// (Hunt is queued). With the house's own bit, the owner's discovery is
// finished here unless the discovered event must be heard first (a
// non-owner outside set-up whose object `listens`); a building then has its
// discovery tail.
util::Result<DiscoveryTail> discover_techno_with_tail(Simulation& world, std::uint64_t id, intern::InternedId house,
                                                      std::uint32_t mask, bool listens,
                                                      const rules::ruleset::RuleSet& rules);

// The owner learns of the house: with `mark`, the owner's
// discovered-by-current-house flag is set.
void finish_techno_discovery_body(Simulation& world, std::uint64_t id, bool mark);

// A discovered building: outside set-up its type is the owner's last built
// building; the owner's tech tree is rechecked; a quiet building (no radio
// contact) opens when it is not constructing (for a computer owner, only
// when the discovering house is the owner).
std::optional<GrandOpening> building_discovery_tail(Simulation& world, std::uint64_t id, intern::InternedId house,
                                                    bool during_set_up, const rules::ruleset::RuleSet& rules);

}  // namespace discovery

}  // namespace sim::world::lifecycle
