#include "sim/movement/foot_path.h"

#include <utility>

#include "sim/components.h"
#include "util/panic.h"

namespace sim::movement::foot_path {

namespace {

using movement::locomotor::MovementLayer;
using Offsets = components::FootPathQueue;

constexpr std::uint32_t kCellBridgeFlag = 0x100;
constexpr std::uint64_t kOneBits = 0x3FF0000000000000;
constexpr std::uint64_t kSignBit = 0x8000000000000000;
constexpr std::uint64_t kExponentBits = 0x7FF0000000000000;

// Positive: not zero of either sign, not negative, not NaN.
bool is_positive(NativeF64Bits value) {
  const std::uint64_t bits = value.bits();
  if ((bits & kSignBit) != 0 || bits == 0) return false;
  return (bits & kExponentBits) != kExponentBits || (bits & ~kExponentBits) == 0;
}

bool is_zero(NativeF64Bits value) { return (value.bits() & ~kSignBit) == 0; }

PathSearchFailure failure(std::string text) { return PathSearchFailure::with_message(std::move(text)); }

// The first occupant of a layer, the skipped requester passed over; a pass
// over it makes the answer depend on who asked.
const occupancy::CellOccupant* first_occupant(const Code2ChainQuery& query, std::uint16_t x, std::uint16_t y,
                                              MovementLayer layer, Code2Chain& chain) {
  if (query.occupancy == nullptr) return nullptr;
  const auto* cell = query.occupancy->get(x, y);
  if (cell == nullptr) return nullptr;
  for (const auto* occupant : cell->iter_layer(layer)) {
    if (query.skip && occupant->entity_id == *query.skip) {
      chain.memoizable = false;
      continue;
    }
    return occupant;
  }
  return nullptr;
}

}  // namespace

std::expected<Code2Chain, std::string> astar_code2_chain(const Code2ChainQuery& query, std::uint16_t x, std::uint16_t y,
                                                         std::uint8_t layer) {
  if (query.terrain == nullptr) return std::unexpected(std::string("the code-2 chain requires map cells"));
  const ResolvedTerrainGrid& terrain = *query.terrain;
  Code2Chain chain;
  for (std::size_t members = 0; members < kMostChainMembers; ++members) {
    if (layer == kChainOffMap) return chain;
    const bool deck = layer == 1;
    const auto* occupant = first_occupant(query, x, y, deck ? MovementLayer::Bridge : MovementLayer::Ground, chain);
    const bool terrain_objects = !deck && query.world != nullptr && query.world->terrain_objects_at(x, y);
    if (occupant == nullptr) {
      chain.jams = terrain_objects;
      return chain;
    }
    if (occupant->is_building && terrain_objects) {
      chain.jams = true;
      return chain;
    }
    const auto member =
        query.world != nullptr ? query.world->member(occupant->entity_id, occupant->slot) : std::nullopt;
    if (!member) return std::unexpected(std::string("a cell list names a retired object"));
    chain.ids |= std::uint64_t{1} << (occupant->entity_id % 62);
    if (!member->foot) {
      chain.jams = true;
      return chain;
    }

    std::uint8_t direction = 0;
    if (is_positive(member->foot_speed)) {
      direction = member->facing & 7;
    } else if (member->first_pending) {
      direction = *member->first_pending & 7;
    } else {
      return chain;
    }
    const auto [dx, dy] = Offsets::kDirectionOffsets[direction];
    const auto nx =
        static_cast<std::int16_t>(static_cast<std::uint16_t>(member->cell_x) + static_cast<std::uint16_t>(dx));
    const auto ny =
        static_cast<std::int16_t>(static_cast<std::uint16_t>(member->cell_y) + static_cast<std::uint16_t>(dy));

    if (!terrain.native_fixed_cell_index(nx, ny)) {
      layer = kChainOffMap;
      chain.memoizable = false;
    } else {
      const auto [next_level, next_flags] = terrain.cellclass_projection_view(nx, ny);
      if ((next_flags & kCellBridgeFlag) == 0) {
        layer = 0;
      } else if (member->on_bridge) {
        layer = 1;
      } else {
        // The dummy answers for an occupant standing off the map.
        if (!terrain.native_fixed_cell_index(member->cell_x, member->cell_y)) chain.memoizable = false;
        const auto own_level = terrain.cellclass_projection_view(member->cell_x, member->cell_y).first;
        layer = std::int32_t{own_level} - std::int32_t{next_level} > 2 ? 1 : 0;
      }
    }
    x = static_cast<std::uint16_t>(nx);
    y = static_cast<std::uint16_t>(ny);
  }
  chain.jams = true;
  return chain;
}

NativeF64Bits foot_path_threat_coefficient(const FootThreatWorld& world, std::uint64_t id) {
  const auto own = world.threat_avoidance_coefficient(id);
  if (!own) util::invariant_failed("live Foot");
  return world.member_avoids_threats(id) ? NativeF64Bits::from_bits(kOneBits) : *own;
}

FootSearchEntry::FootSearchEntry(std::expected<const FootEntryReceiver*, std::string> receiver,
                                 const ResolvedTerrainGrid* terrain, const SearchEntryFacts* facts,
                                 Code2ChainQuery chains, FootSearchEntrySettings settings)
    : receiver_(std::move(receiver)),
      terrain_(terrain),
      facts_(facts),
      chains_(chains),
      settings_(std::move(settings)) {
  chains_.terrain = terrain_;
  chains_.skip = settings_.marks_in_place ? std::optional(settings_.requester) : std::nullopt;
  if (settings_.marks_in_place) {
    WatchedCell watched{settings_.cell_x, settings_.cell_y, std::nullopt};
    if (terrain_ != nullptr) {
      if (const auto index = terrain_->regular_cell_index(settings_.cell_x, settings_.cell_y)) {
        watched.regular_index = static_cast<std::uint32_t>(*index);
      }
    }
    watched_ = watched;
  }
}

NativeCellIdentity FootSearchEntry::identity(std::uint16_t x, std::uint16_t y) const {
  if (last_cell_ && last_cell_->first == std::pair(x, y)) return last_cell_->second;
  const NativeCellIdentity found =
      terrain_->native_cell_identity(static_cast<std::int16_t>(x), static_cast<std::int16_t>(y));
  if (!found.is_dummy()) last_cell_.emplace(std::pair(x, y), found);
  return found;
}

std::expected<std::uint8_t, PathSearchFailure> FootSearchEntry::classify(const SearchStep& step) const {
  if (terrain_ == nullptr) return std::unexpected(failure("Foot search requires map cells"));
  const NativeCellIdentity from = identity(step.from_x, step.from_y);
  const NativeCellIdentity to = identity(step.x, step.y);
  if (watched_ && !to.is_dummy()) {
    const bool reached = watched_->regular_index ? to.real_index() == std::uint64_t{*watched_->regular_index}
                                                 : static_cast<std::int16_t>(step.x) == watched_->x &&
                                                       static_cast<std::int16_t>(step.y) == watched_->y;
    if (reached) watched_reached_ = true;
  }
  if (!receiver_) return std::unexpected(failure(receiver_.error()));
  const auto code = (*receiver_)->classify_foot_entry_step(from, to, step);
  if (!code) return std::unexpected(failure(code.error()));
  return *code;
}

std::expected<std::uint8_t, PathSearchFailure> FootSearchEntry::classify_interior_step(std::uint32_t from_index,
                                                                                       std::uint32_t to_index,
                                                                                       const SearchStep& step) const {
  if (!receiver_) return std::unexpected(failure(receiver_.error()));
  if (watched_ && watched_->regular_index && !step.layer && to_index == *watched_->regular_index) {
    watched_reached_ = true;
  }
  const FootEntryReceiver& receiver = **receiver_;
  const EntryFactSwitches switches = receiver.fact_switches();
  const bool fast = step.direction < 8 && step.height != -1 && !step.layer && facts_ != nullptr && switches.facts;
  if (fast) {
    const std::uint32_t to_facts = facts_->plain(to_index);
    const bool level_matches = static_cast<std::int8_t>(to_facts & 0xFF) == step.height;
    if ((to_facts >> 29 & 1) != 0 && level_matches && (to_facts >> 28 & 1) == 0 &&
        (facts_->plain(from_index) >> 30 & 1) != 0) {
      if (switches.plain_first && switches.plain_second) return std::uint8_t{0};
      if (switches.team_bit) {
        const std::uint32_t g = switches.team_bit_number;
        if ((to_facts >> ((g + 8) % 32) & 1) != 0) {
          return (to_facts >> ((g % 32) ^ 16) & 1) != 0 ? std::uint8_t{0} : std::uint8_t{7};
        }
      }
    }
  }
  const auto code = receiver.full_foot_entry(step.layer, to_index, step);
  if (!code) return std::unexpected(failure(code.error()));
  return *code;
}

std::expected<bool, PathSearchFailure> FootSearchEntry::code2_chain_jams(std::uint16_t x, std::uint16_t y,
                                                                         bool layer) const {
  const std::uint8_t chain_layer = layer ? 1 : 0;
  const auto compute = [&] { return astar_code2_chain(chains_, x, y, chain_layer); };
  std::optional<std::size_t> index;
  if (terrain_ != nullptr && facts_ != nullptr) {
    index = terrain_->regular_cell_index(static_cast<std::int16_t>(x), static_cast<std::int16_t>(y));
  }
  const auto chain = index ? facts_->code2_chain(static_cast<std::uint32_t>(*index), chain_layer, compute) : compute();
  if (!chain) return std::unexpected(failure(chain.error()));
  return chain->jams;
}

std::expected<pathfinding::core::PreparedMarkers, PathSearchFailure> FootSearchEntry::prepare_search_markers() const {
  const auto& markers = markers_.prepare(
      [this] { return settings_.build_markers ? settings_.build_markers() : path_markers::BridgeMarkerSearch{}; });
  return pathfinding::core::PreparedMarkers{markers.mode, &markers};
}

std::expected<std::int32_t, std::string> FootSearchEntry::hierarchy_house_threat(std::int32_t zone,
                                                                                 NativeF64Bits coefficient) const {
  if (!receiver_) return std::unexpected(receiver_.error());
  return (*receiver_)->hierarchy_house_threat(zone, coefficient);
}

std::expected<std::int32_t, PathSearchFailure> FootSearchEntry::finishing_house_threat(std::uint16_t x,
                                                                                       std::uint16_t y) const {
  if (terrain_ == nullptr) return std::unexpected(failure("Foot finishing requires map cells"));
  if (is_zero(settings_.threat_coefficient)) return 0;
  if (!receiver_) return std::unexpected(failure(receiver_.error()));
  const auto threat = (*receiver_)->house_threat_at_cell(x, y);
  if (!threat) return std::unexpected(failure(threat.error()));
  return *threat;
}

}  // namespace sim::movement::foot_path
