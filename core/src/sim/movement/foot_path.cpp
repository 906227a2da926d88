/*
 * Takes a foot mover's path request from the goal check to an installed path or a finished
 * failure. foot_find_path sets the order: a reach check and entry code for the goal, perhaps a
 * redirect to a nearby cell, then a search or a ready answer with the mover's marks lifted.
 * foot_core_search builds the FootSearchEntry that answers each search step, through its receiver
 * or through per-cell fact words when the receiver's switches allow. Redirects and failure
 * clean-up queue follow-ups that foot_find_path applies at fixed points. Ordinary failures travel
 * as values, while invariant_failed marks states the caller must rule out.
 */
#include "sim/movement/foot_path.h"

#include <algorithm>
#include <cstdlib>
#include <utility>

#include "map/resolved_terrain/native_cell_query.h"
#include "sim/components/components.h"
#include "sim/entity_store/entity_store.h"
#include "sim/game_entity/game_entity.h"
#include "sim/locomotion/movement_tick.h"
#include "sim/movement/path_batch.h"
#include "sim/movement/path_finishing.h"
#include "sim/pathfinding/native_zone.h"
#include "sim/pathfinding/search_loop.h"
#include "sim/pathfinding/zone_build.h"
#include "util/log.h"
#include "util/native_x87/sqrt_approx.h"
#include "util/panic.h"

namespace sim::movement::foot_path {

namespace {

using movement::locomotor::MovementLayer;
using Offsets = components::FootPathQueue;

// Tested against the cell flags by the chain walk, the redirect, the failure finish and the reach
// check, so all of them agree on which cells carry a bridge.
constexpr std::uint32_t kCellBridgeFlag = 0x100;
// The IEEE double bit pattern of 1.0, kept as bits so that no floating-point arithmetic is
// involved in choosing a coefficient.
constexpr std::uint64_t kOneBits = 0x3FF0000000000000;
constexpr std::uint64_t kSignBit = 0x8000000000000000;
constexpr std::uint64_t kExponentBits = 0x7FF0000000000000;

// Positive: not zero of either sign, not negative, not NaN.
bool is_positive(NativeF64Bits value) {
  const std::uint64_t bits = value.bits();
  if ((bits & kSignBit) != 0 || bits == 0) return false;
  // An exponent of all ones is accepted only with an empty mantissa, so plus infinity counts as
  // positive while a NaN, which has mantissa bits set, does not.
  return (bits & kExponentBits) != kExponentBits || (bits & ~kExponentBits) == 0;
}

// Dropping the sign bit first makes minus zero count as zero, which a plain comparison of the bits
// with 0 would miss.
bool is_zero(NativeF64Bits value) { return (value.bits() & ~kSignBit) == 0; }

PathSearchFailure failure(std::string text) { return PathSearchFailure::with_message(std::move(text)); }

// A failed answer of the receiver, apart from the steps that succeed.
[[gnu::cold, gnu::noinline]] std::unexpected<PathSearchFailure> receiver_failure(const util::Error& error) {
  // Building the message string stays out of line here, so the always-inlined step code carries
  // only a call for its failure case.
  return std::unexpected(failure(error.message()));
}

// What the entry code of an interior step reads of its foot search entry
// and its receiver's switches.
struct InteriorStepState {
  // The pointers are borrowed: the receiver, the facts and the reached flag must outlive this
  // state.
  const FootEntryReceiver* receiver = nullptr;
  const SearchEntryFacts* facts = nullptr;  // none unless the switches let the fast path read facts
  // None when no cell is watched or when the watched cell has no regular index; the interior step
  // then never raises the reached flag.
  std::optional<std::uint32_t> watched_index;
  bool* watched_reached = nullptr;
  EntryFactSwitches switches;
};

// Reads the receiver's switches anew on each call. SwitchesReadOnce calls it once per search,
// whereas FootSearchEntry::classify_interior_step calls it for every step.
InteriorStepState interior_step_state(const FootEntryReceiver& receiver, const SearchEntryFacts* facts,
                                      const std::optional<WatchedCell>& watched, bool& watched_reached) {
  const EntryFactSwitches switches = receiver.fact_switches();
  return InteriorStepState{&receiver, switches.facts ? facts : nullptr, watched ? watched->regular_index : std::nullopt,
                           &watched_reached, switches};
}

// The fast path on the cell-entry facts when the switches allow it, else
// the receiver's full evaluation.
[[gnu::always_inline]] inline std::expected<std::uint8_t, PathSearchFailure> interior_step_code(
    const InteriorStepState& state, std::uint32_t from_index, std::uint32_t to_index, const SearchStep& step) {
  // Comes before the fast path, which can return without any further look at the target cell;
  // noted later, a watched cell entered through the facts would be missed. Only steps on layer 0
  // count.
  if (state.watched_index && !step.layer && to_index == *state.watched_index) *state.watched_reached = true;
  const SearchEntryFacts* const facts = state.facts;
  // The fact words serve only layer-0 steps with a real direction (0 to 7) and a height other than
  // -1. Any other step goes to the full evaluation below.
  if (facts != nullptr && step.direction < 8 && step.height != -1 && !step.layer) {
    const EntryFactSwitches& switches = state.switches;
    const std::uint32_t to_facts = facts->plain(to_index);
    // The low byte of the fact word is read as signed, so 0xFE means -2, and must equal the step's
    // height exactly.
    const bool level_matches = static_cast<std::int8_t>(to_facts & 0xFF) == step.height;
    // The target needs bit 29 set and bit 28 clear, and the origin needs bit 30 set. If one of
    // these fails, the facts decide nothing and the receiver is asked.
    if ((to_facts >> 29 & 1) != 0 && level_matches && (to_facts >> 28 & 1) == 0 &&
        (facts->plain(from_index) >> 30 & 1) != 0) {
      if (switches.plain_first && switches.plain_second) return std::uint8_t{0};
      if (switches.team_bit) {
        const std::uint32_t g = switches.team_bit_number;
        // Two bits of the target's word belong to each number g. With g = 3 the first is bit 11 (3
        // + 8) and the second is bit 19 (3 ^ 16). If bit 11 is clear the facts give no answer and
        // the full evaluation runs; if it is set, bit 19 chooses between code 0 and code 7.
        if ((to_facts >> ((g + 8) % 32) & 1) != 0) {
          return (to_facts >> ((g % 32) ^ 16) & 1) != 0 ? std::uint8_t{0} : std::uint8_t{7};
        }
      }
    }
  }
  // Reached whenever the facts are absent, do not apply or leave the answer open, so the fast path
  // may decline a step but must never answer differently from this call.
  const auto code = state.receiver->full_foot_entry(step.layer, to_index, step);
  if (!code) [[unlikely]]
    return receiver_failure(code.error());
  return *code;
}

// A foot search entry whose receiver's switches were read once, when its
// search started: the receiver's answers do not change within a search, so
// every step sees the switches a read per step would. The search runs over
// this type, so the entry code of an interior step is inlined into it.
class SwitchesReadOnce {
 public:
  SwitchesReadOnce(const FootSearchEntry& entry, const InteriorStepState& state) : entry_(entry), state_(state) {}

  // This and the other plain forwards give the search loop the same set of calls as the wrapped
  // entry; only classify_interior_step is answered here.
  std::optional<pathfinding::core::TrainPose> train_pose() const { return entry_.train_pose(); }
  std::expected<pathfinding::core::PreparedMarkers, PathSearchFailure> prepare_search_markers() const {
    return entry_.prepare_search_markers();
  }
  bool is_passive_unit() const { return entry_.is_passive_unit(); }
  bool keeps_searching() const { return entry_.keeps_searching(); }
  std::expected<std::uint8_t, PathSearchFailure> classify(const SearchStep& step) const {
    return entry_.classify(step);
  }
  std::expected<bool, PathSearchFailure> code2_chain_jams(std::uint16_t x, std::uint16_t y, bool layer) const {
    return entry_.code2_chain_jams(x, y, layer);
  }
  // Uses the stored state instead of forwarding, because the wrapped entry's own version would
  // read the switches again for each step.
  [[gnu::always_inline]] std::expected<std::uint8_t, PathSearchFailure> classify_interior_step(
      std::uint32_t from_index, std::uint32_t to_index, const SearchStep& step) const {
    return interior_step_code(state_, from_index, to_index, step);
  }

 private:
  // Held by reference, so the wrapped entry must outlive the search that runs over this object.
  const FootSearchEntry& entry_;
  const InteriorStepState state_;
};

// The first occupant of a layer, the skipped requester passed over; a pass
// over it makes the answer depend on who asked.
const occupancy::CellOccupant* first_occupant(const Code2ChainQuery& query, std::uint16_t x, std::uint16_t y,
                                              MovementLayer layer, Code2Chain& chain) {
  // A missing occupancy grid or cell reads as an empty layer, not as an error.
  if (query.occupancy == nullptr) return nullptr;
  const auto* cell = query.occupancy->get(x, y);
  if (cell == nullptr) return nullptr;
  for (const auto* occupant : cell->iter_layer(layer)) {
    if (query.skip && occupant->entity_id == *query.skip) {
      // Another requester would have met this occupant, so the chain found from here on holds for
      // this requester alone and must not be shared.
      chain.memoizable = false;
      continue;
    }
    return occupant;
  }
  return nullptr;
}

}  // namespace

// Follows a queue of movers: the occupant of a cell names the cell it is heading for, and the walk
// goes on there. With A heading from (5, 5) to (6, 5) and (6, 5) empty ground without terrain
// objects, the second round ends the chain with no jam. An occupant that is not foot, terrain
// objects on empty ground, a building standing with terrain objects, or too long a chain all count
// as jams.
util::Result<Code2Chain> astar_code2_chain(const Code2ChainQuery& query, std::uint16_t x, std::uint16_t y,
                                           std::uint8_t layer) {
  if (query.terrain == nullptr) return util::fail("the code-2 chain requires map cells");
  const ResolvedTerrainGrid& terrain = *query.terrain;
  Code2Chain chain;
  for (std::size_t members = 0; members < kMostChainMembers; ++members) {
    // The previous member is heading off the map, so the chain ends without setting a jam. This
    // must come before the lookups, since x and y no longer name a map cell.
    if (layer == kChainOffMap) return chain;
    const bool deck = layer == 1;
    const auto* occupant = first_occupant(query, x, y, deck ? MovementLayer::Bridge : MovementLayer::Ground, chain);
    // Terrain objects are asked about only for the ground layer, so they never jam a chain that is
    // on the deck.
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
    // Also the outcome when no world was given but an occupant was found, since the chain cannot
    // go on without the member's facts.
    if (!member) return util::fail("a cell list names a retired object");
    // Folds entity ids into bits 0 to 61, so ids 5 and 67 share bit 5. A set bit says that an id
    // may be in the chain; a clear bit proves that it is not.
    chain.ids |= std::uint64_t{1} << (occupant->entity_id % 62);
    if (!member->foot) {
      chain.jams = true;
      return chain;
    }

    std::uint8_t direction = 0;
    // A moving member goes where it faces, and its pending direction matters only when its speed
    // is not positive. The mask keeps either value within 0 to 7, the range used to index the
    // offset table.
    if (is_positive(member->foot_speed)) {
      direction = member->facing & 7;
    } else if (member->first_pending) {
      direction = *member->first_pending & 7;
    } else {
      // A foot member that neither moves nor has a pending direction ends the chain without a jam.
      return chain;
    }
    const auto [dx, dy] = Offsets::kDirectionOffsets[direction];
    // Adding as unsigned and narrowing to 16 bits makes negative offsets work: 5 plus -1 is 5 +
    // 65535 = 65540, which narrows to 4. From column 0 the same sum gives -1, which the map check
    // below then sees. The start is the member's own cell, not the cell being looked at.
    const auto nx =
        static_cast<std::int16_t>(static_cast<std::uint16_t>(member->cell_x) + static_cast<std::uint16_t>(dx));
    const auto ny =
        static_cast<std::int16_t>(static_cast<std::uint16_t>(member->cell_y) + static_cast<std::uint16_t>(dy));

    // The off-map layer is a marker for the next round, which returns at once; such a chain is
    // also barred from being memoized.
    if (!terrain.native_fixed_cell_index(nx, ny)) {
      layer = kChainOffMap;
      chain.memoizable = false;
    } else {
      const auto [next_level, next_flags] = terrain.cellclass_projection_view(nx, ny);
      // Picks the layer on which the next occupant is sought. Without the bridge flag it is
      // ground, and a member already on a bridge stays on the deck.
      if ((next_flags & kCellBridgeFlag) == 0) {
        layer = 0;
      } else if (member->on_bridge) {
        layer = 1;
      } else {
        // The dummy answers for an occupant standing off the map.
        if (!terrain.native_fixed_cell_index(member->cell_x, member->cell_y)) chain.memoizable = false;
        const auto own_level = terrain.cellclass_projection_view(member->cell_x, member->cell_y).first;
        // A member not on a bridge is taken to step onto the deck only when its level is more than
        // 2 above the next cell's: 4 to 1 gives the deck, 3 to 1 gives the ground beneath.
        layer = std::int32_t{own_level} - std::int32_t{next_level} > 2 ? 1 : 0;
      }
    }
    x = static_cast<std::uint16_t>(nx);
    y = static_cast<std::uint16_t>(ny);
  }
  // The bound also ends chains that run in a circle, where each member waits for the next, and
  // those count as jammed.
  chain.jams = true;
  return chain;
}

// The mover's own coefficient is fetched first even when 1.0 will replace it, so an id that is not
// live stops here in either case.
NativeF64Bits foot_path_threat_coefficient(const FootThreatWorld& world, std::uint64_t id) {
  const auto own = world.threat_avoidance_coefficient(id);
  if (!own) util::invariant_failed("live Foot");
  return world.member_avoids_threats(id) ? NativeF64Bits::from_bits(kOneBits) : *own;
}

FootSearchEntry::FootSearchEntry(util::Result<const FootEntryReceiver*> receiver, const ResolvedTerrainGrid* terrain,
                                 const SearchEntryFacts* facts, Code2ChainQuery chains,
                                 FootSearchEntrySettings settings)
    : receiver_(std::move(receiver)),
      terrain_(terrain),
      facts_(facts),
      chains_(chains),
      settings_(std::move(settings)) {
  // Overwrites whatever terrain and skip the caller put in the chain query, so the chains see the
  // same map as the entry and follow its marks setting.
  chains_.terrain = terrain_;
  // While its marks are in place the requester appears in the cell lists itself, and without the
  // skip it could be taken for an obstacle to its own path.
  chains_.skip = settings_.marks_in_place ? std::optional(settings_.requester) : std::nullopt;
  if (settings_.marks_in_place) {
    WatchedCell watched{settings_.cell_x, settings_.cell_y, std::nullopt};
    if (terrain_ != nullptr) {
      // When the cell has no regular index the coordinates stay in place for classify to compare;
      // interior steps cannot match such a cell.
      if (const auto index = terrain_->regular_cell_index(settings_.cell_x, settings_.cell_y)) {
        watched.regular_index = static_cast<std::uint32_t>(*index);
      }
    }
    watched_ = watched;
  }
}

// Both branches run the same search loop. With a working receiver it runs over the concrete
// SwitchesReadOnce type, whose interior steps are inlined; with a failed one it runs over the
// interface, and the stored error appears only when a step asks the receiver.
std::expected<std::vector<pathfinding::core::LayeredPathStep>, PathSearchFailure> FootSearchEntry::search_along_route(
    const pathfinding::core::PathGrid& grid, std::int16_t start_x, std::int16_t start_y, std::uint8_t start_layer,
    std::int16_t goal_x, std::int16_t goal_y, const pathfinding::core::SearchRoute& route) const {
  if (!receiver_) {
    // Every step answers the receiver's error: the interface road.
    return pathfinding::core::search_loop::run_search(grid, start_x, start_y, start_layer, goal_x, goal_y, route,
                                                      static_cast<const pathfinding::core::SearchFootEntry&>(*this));
  }
  // The local holds a reference to this entry and a pointer to the reached flag, so steps of the
  // search still update this object's flag.
  const SwitchesReadOnce entry(*this, interior_step_state(**receiver_, facts_, watched_, watched_reached_));
  return pathfinding::core::search_loop::run_search(grid, start_x, start_y, start_layer, goal_x, goal_y, route, entry);
}

// Remembers the last real cell looked up, so asking for the same cell again skips the terrain. The
// caller must have checked that terrain_ is set, as classify does.
NativeCellIdentity FootSearchEntry::identity(std::uint16_t x, std::uint16_t y) const {
  if (last_cell_ && last_cell_->first == std::pair(x, y)) return last_cell_->second;
  const NativeCellIdentity found =
      terrain_->native_cell_identity(static_cast<std::int16_t>(x), static_cast<std::int16_t>(y));
  // A dummy identity is not remembered, so an off-map cell is looked up each time and does not
  // push out the last real one.
  if (!found.is_dummy()) last_cell_.emplace(std::pair(x, y), found);
  return found;
}

std::expected<std::uint8_t, PathSearchFailure> FootSearchEntry::classify(const SearchStep& step) const {
  if (terrain_ == nullptr) return std::unexpected(failure("Foot search requires map cells"));
  const NativeCellIdentity from = identity(step.from_x, step.from_y);
  const NativeCellIdentity to = identity(step.x, step.y);
  // Noted before the receiver is consulted, so the flag is raised even for a step whose
  // classification then fails. A dummy target never counts as the watched cell.
  if (watched_ && !to.is_dummy()) {
    const bool reached = watched_->regular_index ? to.real_index() == std::uint64_t{*watched_->regular_index}
                                                 : static_cast<std::int16_t>(step.x) == watched_->x &&
                                                       static_cast<std::int16_t>(step.y) == watched_->y;
    if (reached) watched_reached_ = true;
  }
  if (!receiver_) return std::unexpected(failure(receiver_.error().message()));
  const auto code = (*receiver_)->classify_foot_entry_step(from, to, step);
  if (!code) return std::unexpected(failure(code.error().message()));
  return *code;
}

// The way in for callers that hold only the interface. It gives the same answers as
// SwitchesReadOnce as long as the receiver's switches do not change, at the price of a switch read
// per step.
std::expected<std::uint8_t, PathSearchFailure> FootSearchEntry::classify_interior_step(std::uint32_t from_index,
                                                                                       std::uint32_t to_index,
                                                                                       const SearchStep& step) const {
  if (!receiver_) return receiver_failure(receiver_.error());
  return interior_step_code(interior_step_state(**receiver_, facts_, watched_, watched_reached_), from_index, to_index,
                            step);
}

// Chains from regular cells go through the facts, keyed by cell index and layer, with the walk
// passed as a callback; cells without a regular index, or entries without facts, walk the chain on
// every call.
std::expected<bool, PathSearchFailure> FootSearchEntry::code2_chain_jams(std::uint16_t x, std::uint16_t y,
                                                                         bool layer) const {
  const std::uint8_t chain_layer = layer ? 1 : 0;
  const auto compute = [&] { return astar_code2_chain(chains_, x, y, chain_layer); };
  std::optional<std::size_t> index;
  if (terrain_ != nullptr && facts_ != nullptr) {
    index = terrain_->regular_cell_index(static_cast<std::int16_t>(x), static_cast<std::int16_t>(y));
  }
  const auto chain = index ? facts_->code2_chain(static_cast<std::uint32_t>(*index), chain_layer, compute) : compute();
  if (!chain) return std::unexpected(failure(chain.error().message()));
  return chain->jams;
}

std::expected<pathfinding::core::PreparedMarkers, PathSearchFailure> FootSearchEntry::prepare_search_markers() const {
  // A missing builder stands for an empty marker search, so callers need not supply one.
  const auto& markers = markers_.prepare(
      [this] { return settings_.build_markers ? settings_.build_markers() : path_markers::BridgeMarkerSearch{}; });
  // Carries a pointer to the prepared markers and not a copy, so the result may be used only while
  // this entry lives.
  return pathfinding::core::PreparedMarkers{markers.mode, &markers};
}

util::Result<std::int32_t> FootSearchEntry::hierarchy_house_threat(std::int32_t zone, NativeF64Bits coefficient) const {
  if (!receiver_) return util::fail("{}", receiver_.error());
  auto threat = (*receiver_)->hierarchy_house_threat(zone, coefficient);
  if (!threat) return util::fail("{}", threat.error());
  return *threat;
}

std::expected<std::int32_t, PathSearchFailure> FootSearchEntry::finishing_house_threat(std::uint16_t x,
                                                                                       std::uint16_t y) const {
  if (terrain_ == nullptr) return std::unexpected(failure("Foot finishing requires map cells"));
  // A coefficient of zero, of either sign, gives a threat of 0 before the receiver is looked at,
  // so a failed receiver causes no error here. Missing terrain is still refused first.
  if (is_zero(settings_.threat_coefficient)) return 0;
  if (!receiver_) return std::unexpected(failure(receiver_.error().message()));
  const auto threat = (*receiver_)->house_threat_at_cell(x, y);
  if (!threat) return std::unexpected(failure(threat.error().message()));
  return *threat;
}

namespace {

// Counts steps in cells where a diagonal costs the same as a straight one: from (3, 4) to (10, 6)
// the offsets are 7 and 2, so the span is 7.
std::int32_t chebyshev(std::int32_t ax, std::int32_t ay, std::int32_t bx, std::int32_t by) {
  return std::max(std::abs(ax - bx), std::abs(ay - by));
}

// The bridge cell an end of a zone route leaves or reaches: the route's
// zone one in from the end when the route has at least four zones, else
// the end zone, else the projected cell; none for (0, 0).
util::Result<std::optional<std::pair<std::int32_t, std::int32_t>>> route_bridge_cell(
    const pathfinding::zone_map::ZoneGrid& zones, const ResolvedTerrainGrid& terrain,
    const std::optional<map::playfield::PlayfieldBounds>& bounds, const std::vector<std::uint32_t>& route,
    ZoneCostCell cell, std::pair<std::uint16_t, std::uint16_t> projected, bool at_destination) {
  // The route must hold at least one zone, because both ends are indexed without a check.
  const std::size_t n = route.size();
  std::vector<std::uint32_t> tries;
  // For the route 7, 12, 9, 4 the destination end tries zone 9 and then 4, and the source end
  // tries 12 and then 7. Shorter routes try just their end zone.
  if (n >= 4) tries.push_back(at_destination ? route[n - 2] : route[1]);
  tries.push_back(at_destination ? route[n - 1] : route[0]);
  for (const std::uint32_t zone : tries) {
    const auto found = zones.bridge_cell_for_hierarchy_zone(terrain, cell.x, cell.y, 0, zone, bounds);
    if (!found) return std::unexpected(found.error());
    // The pair (0, 0) means that the zone yielded no bridge cell, so the next candidate is tried.
    if (*found != std::pair<std::uint16_t, std::uint16_t>{0, 0}) return std::pair<std::int32_t, std::int32_t>(*found);
  }
  if (projected == std::pair<std::uint16_t, std::uint16_t>{0, 0}) return std::nullopt;
  return std::pair<std::int32_t, std::int32_t>(projected);
}

}  // namespace

// Estimates travel cost from the number of zones on the route, never below the straight cell
// distance. A route of 5 zones gives 2 * 5 - 2 = 8; if the destination is on a bridge whose chosen
// cell lies 3 away the sum is 11, and with a distance of 6 the answer is 11.
util::Result<std::int32_t> estimate_zone_cost_in(const ZoneCostWorld& world, std::uint64_t id,
                                                 const ResolvedTerrainGrid* terrain,
                                                 const pathfinding::zone_map::ZoneGrid* zones,
                                                 const std::optional<map::playfield::PlayfieldBounds>& bounds,
                                                 ZoneCostCell source, ZoneCostCell destination,
                                                 std::uint8_t zone_override,
                                                 pathfinding::zone_hierarchy::ThreatPrecheckMemo* memo) {
  namespace zh = pathfinding::zone_hierarchy;
  namespace entry = pathfinding::path_entry::native_path_entry;
  const auto requester = world.requester(id);
  if (!requester) return util::fail("retired zone-cost requester");
  if (!requester->type_zone) return util::fail("EstimateZoneCost requires the mover type");
  if (terrain == nullptr) return util::fail("EstimateZoneCost requires map cells");
  if (zones == nullptr) return util::fail("EstimateZoneCost requires zone topology");

  const auto query = map::resolved_terrain::native_cell::NativeCellQuery::canonical(*terrain);
  const auto bridges = std::span<const pathfinding::zone_map::BridgeEndpointRecord>(zones->bridge_records());
  // The projected cells serve twice: they select the start and goal zones below, and they are the
  // last resort for the bridge cell at each end.
  const auto from =
      entry::live_hierarchy_projection(query, bridges, query.lookup(source.x, source.y), source.on_bridge, bounds);
  if (!from) return std::unexpected(from.error());
  const auto to = entry::live_hierarchy_projection(query, bridges, query.lookup(destination.x, destination.y),
                                                   destination.on_bridge, bounds);
  if (!to) return std::unexpected(to.error());

  // kOwnMovementZone is a sentinel that selects the mover's own zone; other override values are
  // cast as they are, and the hierarchy check that follows rejects those without a row.
  const auto movement_zone = zone_override == kOwnMovementZone
                                 ? *requester->type_zone
                                 : static_cast<rules::locomotor_type::MovementZone>(zone_override);
  if (!zones->hierarchy_for(movement_zone)) {
    return util::fail("EstimateZoneCost requires the native movement row");
  }
  const auto start_zone = pathfinding::zone_map::hierarchy_zone_at_native(*zones, 0, from->first, from->second);
  if (!start_zone) return util::fail("EstimateZoneCost requires the projected source zone");
  const auto goal_zone = pathfinding::zone_map::hierarchy_zone_at_native(*zones, 0, to->first, to->second);
  if (!goal_zone) return util::fail("EstimateZoneCost requires the projected destination zone");

  // Follows the same rule as foot_path_threat_coefficient: a team that avoids threats weighs them
  // at 1.0 in place of the mover's own coefficient.
  const NativeF64Bits weight =
      requester->team_avoids_threats ? NativeF64Bits::from_bits(kOneBits) : requester->threat_avoidance_coefficient;
  // The callback captures world by reference, so this input must not be kept beyond the call.
  const zh::ThreatInput threat{[&world, id](std::int32_t index) -> util::Result<std::int32_t> {
                                 auto retained = world.retained_house_threat(id, index);
                                 if (!retained) return util::fail("{}", retained.error());
                                 return *retained;
                               },
                               weight};
  const auto answer =
      memo != nullptr
          ? zh::zone_precheck_flat_memoized(zones->hierarchy(), *start_zone, *goal_zone, movement_zone, &threat, memo)
          : zh::zone_precheck(zones->hierarchy(), *start_zone, *goal_zone, movement_zone, {}, &threat, nullptr);
  if (!answer) return std::unexpected(answer.error());
  // Having no route is an answer and not an error. The same value caps the cost at the end, so a
  // capped cost cannot be told from a missing route.
  if (!*answer || (*answer)->levels[0] == nullptr) return kNoZoneRoute;
  const std::vector<std::uint32_t>& route = (*answer)->level(0).zone_route;

  const std::int32_t distance = chebyshev(source.x, source.y, destination.x, destination.y);
  // A route inside a single zone costs 0, which leaves the distance to decide. The 64-bit sum
  // keeps long routes and bridge detours from overflowing before the cap.
  std::int64_t cost = 2 * static_cast<std::int64_t>(route.size()) - 2;
  if (destination.on_bridge) {
    if (source.on_bridge) {
      const auto a = pathfinding::zone_build::find_high_bridge_record_index(bridges, 0, source.x, source.y, 3);
      const auto b =
          pathfinding::zone_build::find_high_bridge_record_index(bridges, 0, destination.x, destination.y, 3);
      // Both ends lie on the same bridge record, so the mover can stay on the deck and the zone
      // route beneath does not count. Two ends without a record do not match each other.
      if (a && b && *a == *b) return distance;
    }
    const auto cell = route_bridge_cell(*zones, *terrain, bounds, route, destination, *to, true);
    if (!cell) return std::unexpected(cell.error());
    if (*cell) cost += chebyshev(destination.x, destination.y, (*cell)->first, (*cell)->second);
  }
  if (source.on_bridge) {
    const auto cell = route_bridge_cell(*zones, *terrain, bounds, route, source, *from, false);
    if (!cell) return std::unexpected(cell.error());
    if (*cell) cost += chebyshev(source.x, source.y, (*cell)->first, (*cell)->second);
  }
  // The distance is a floor and kNoZoneRoute a ceiling. The cap is applied last, while the value
  // is still 64 bits wide, so the narrowing cannot overflow.
  return static_cast<std::int32_t>(std::min<std::int64_t>(std::max<std::int64_t>(distance, cost), kNoZoneRoute));
}

namespace {

using rules::locomotor_type::MovementZone;
constexpr std::string_view kLogTarget = "tilmark_core::sim::movement::foot_path";

// A cell is 256 units wide, so cell 3 covers 768 to 1023 and its centre is 896.
std::int32_t cell_centre(std::int16_t c) { return std::int32_t{c} * 256 + 128; }

}  // namespace

// Division rounds towards zero, so -100 falls in cell 0 just as 100 does. Turning a cell into its
// centre and back therefore gives the same cell only for cells from zero up.
Cell coord_cell(std::int32_t x, std::int32_t y) {
  return {static_cast<std::int16_t>(x / 256), static_cast<std::int16_t>(y / 256)};
}

// Folds the movement zones into the few classes the nearby-cell search is asked for, so a Crusher
// looks for a cell as Normal does. Values not listed give none, which callers take as no nearby
// cell.
std::optional<MovementZone> nearby_cell_zone_class(MovementZone zone) {
  switch (zone) {
    case MovementZone::Normal:
    case MovementZone::Crusher:
    case MovementZone::Destroyer:
    case MovementZone::CrusherAll:
      return MovementZone::Normal;
    case MovementZone::AmphibiousDestroyer:
    case MovementZone::AmphibiousCrusher:
    case MovementZone::Amphibious:
      return MovementZone::Amphibious;
    case MovementZone::Infantry:
    case MovementZone::InfantryDestroyer:
      return MovementZone::Infantry;
    case MovementZone::Subterranean:
    case MovementZone::Fly:
    case MovementZone::Water:
    case MovementZone::WaterBeach:
      return zone;
    default:
      return std::nullopt;
  }
}

util::Result<bool> foot_path_zone_precheck(const FootPathHost& host, std::uint64_t id, Goal goal) {
  const auto requester = host.requester(id);
  if (!requester) return util::fail("missing Foot precheck actor");
  if (!requester->type_zone) return util::fail("missing Foot precheck type");
  // A mover with an Invalid zone passes without any reach test, and even before the goal cell is
  // examined.
  if (*requester->type_zone == MovementZone::Invalid) return true;
  const Cell cell = coord_cell(goal.x, goal.y);
  // Cell (0, 0) stands for no goal: a goal at (200, 100) falls into it and is refused without
  // asking the host.
  if (cell == Cell{0, 0}) return false;
  return host.can_reach_navigation_cell(id, cell, *requester->type_zone, requester->is_train);
}

util::Result<TargetAnswer> find_path_target_answer(const FootPathHost& host, std::uint64_t id, Goal goal) {
  const auto reachable = foot_path_zone_precheck(host, id, goal);
  if (!reachable) return std::unexpected(reachable.error());
  // An unreachable goal is answered before the map is needed, so missing map cells are an error
  // only for goals that passed the precheck.
  if (!*reachable) return TargetAnswer{};
  if (!host.has_map_cells()) return util::fail("Find_Path goal requires map cells");
  const auto code = host.foot_can_enter_with_facts(id, coord_cell(goal.x, goal.y));
  if (!code) return std::unexpected(code.error());
  return TargetAnswer{true, *code};
}

// The result has three outcomes: an error, an empty answer when no suitable cell exists, and a
// cell that is never (0, 0).
util::Result<std::optional<Cell>> find_path_nearby_cell(const FootPathHost& host, std::uint64_t id, Cell goal) {
  const auto requester = host.requester(id);
  if (!requester) return util::fail("retired FNPC requester");
  if (!requester->type_zone) return util::fail("Find_Path FNPC requires the mover type");
  const auto zone_class = nearby_cell_zone_class(*requester->type_zone);
  if (!zone_class) {
    util::log::debug(kLogTarget, "Find_Path FNPC: entity {} has invalid MovementZone {}; no nearby cell", id,
                     static_cast<int>(*requester->type_zone));
    return std::optional<Cell>{};
  }
  const auto found = host.nearby_passable_cell(id, goal, *zone_class);
  if (!found) return std::unexpected(found.error());
  if (!*found || **found == Cell{0, 0}) return std::optional<Cell>{};
  return *found;
}

// An empty answer means that the goal is kept. Only two entry codes can move it, and each has its
// own conditions.
util::Result<std::optional<Cell>> find_path_redirect(const FootPathHost& host, std::uint64_t id, Goal goal,
                                                     std::uint8_t entry_code) {
  if (!host.has_map_cells()) return util::fail("Find_Path goal requires map cells");
  const Cell goal_cell = coord_cell(goal.x, goal.y);
  if (entry_code == kRedirectNearbyCode) {
    const auto requester = host.requester(id);
    if (!requester) return util::fail("retired Find_Path goal actor");
    const RedirectThresholds rules = host.thresholds();
    std::int32_t threshold = rules.close_enough;
    // Team members use the stray distances in place of the close-enough one, and the relaxed value
    // applies only while the team's script action is one of the two listed.
    if (requester->team_member) {
      const bool relaxed =
          requester->team_script_action && (*requester->team_script_action == kRelaxedStrayActions[0] ||
                                            *requester->team_script_action == kRelaxedStrayActions[1]);
      threshold = relaxed ? rules.relaxed_stray : rules.stray;
    }
    // Measured to the goal cell's centre at height 0, so the mover's own height adds to the
    // distance.
    const std::int32_t distance = util::native_x87::distance_3d_leptons(
        {requester->x, requester->y, requester->z}, {cell_centre(goal_cell.first), cell_centre(goal_cell.second), 0});
    // Close enough already, or a train, keeps the goal as it is.
    if (distance <= threshold || requester->is_train) return std::optional<Cell>{};
    const auto found = find_path_nearby_cell(host, id, goal_cell);
    if (!found) return std::unexpected(found.error());
    if (!*found) return std::optional<Cell>{};
    const Cell near = **found;
    const std::int32_t dx = (std::int32_t{goal_cell.first} - near.first) * 256;
    const std::int32_t dy = (std::int32_t{goal_cell.second} - near.second) * 256;
    // The nearby cell must lie strictly closer to the goal than the mover does, or the redirect
    // would gain nothing. A cell two columns away measures about 512, so a mover 500 from the goal
    // keeps its goal.
    if (util::native_x87::sqrt_approx_length(std::array<std::int32_t, 2>{dx, dy}) >= distance) {
      return std::optional<Cell>{};
    }
    const auto cost = host.estimate_zone_cost(id, near, (host.raw_cell_flags(near) & kCellBridgeFlag) != 0, goal_cell,
                                              (host.raw_cell_flags(goal_cell) & kCellBridgeFlag) != 0);
    if (!cost) return std::unexpected(cost.error());
    const std::int32_t span = chebyshev(goal_cell.first, goal_cell.second, near.first, near.second);
    // Refuses a nearby cell that is close on the map but far by route. With a span of 2, a cost of
    // 8 is accepted and 9 is not. Widening to 64 bits keeps the comparison free of overflow.
    if (std::int64_t{*cost} <= std::int64_t{span} + 6) return std::optional<Cell>{near};
    return std::optional<Cell>{};
  }
  if (entry_code == kRedirectBuildingCode) {
    if (!host.ground_building_at(goal_cell)) return std::optional<Cell>{};
    const auto found = find_path_nearby_cell(host, id, goal_cell);
    if (!found) return std::unexpected(found.error());
    // Unlike the other branch, finding no nearby cell here still gives a filled answer, cell (0,
    // 0), so the caller redirects to it and does not keep the old goal.
    return std::optional<Cell>{found->value_or(Cell{0, 0})};
  }
  return std::optional<Cell>{};
}

// The check comes before the queueing, so a refused destination leaves nothing queued. The change
// itself waits for the next apply_follow_ups.
util::Result<> redirect_find_path_destination(FootPathActions& actions, std::uint64_t id, Cell cell) {
  const auto allowed = actions.preflight_destination(id, cell);
  if (!allowed) return std::unexpected(util::Error(allowed.error()).context("Find_Path redirect"));
  actions.queue_destination_follow_up(id, cell);
  return {};
}

// Returns the goal to search for: the given one unchanged, or the redirect cell's centre at height
// 0. Cell (12, 7) becomes (3200, 1920, 0).
util::Result<Goal> find_path_goal_for_answer(const FootPathHost& host, FootPathActions& actions, std::uint64_t id,
                                             Goal goal, std::uint8_t entry_code) {
  const auto redirect = find_path_redirect(host, id, goal, entry_code);
  if (!redirect) return std::unexpected(redirect.error());
  if (!*redirect) return goal;
  const Cell cell = **redirect;
  const auto done = redirect_find_path_destination(actions, id, cell);
  if (!done) return std::unexpected(done.error());
  return Goal{cell_centre(cell.first), cell_centre(cell.second), 0};
}

util::Result<> finish_find_path_failure(const FootPathHost& host, FootPathActions& actions, std::uint64_t id,
                                        Goal goal) {
  const auto facts = actions.failure_facts(id);
  if (!facts) return util::fail("retired failed Find_Path actor");
  const Cell goal_cell = coord_cell(goal.x, goal.y);
  const std::int32_t span = chebyshev(facts->cell.first, facts->cell.second, goal_cell.first, goal_cell.second);
  // A mover in the goal cell or next to it ends here with no clean-up. The exception is a goal
  // cell with the bridge flag while the mover is not on a bridge, since it may then stand close by
  // but on the wrong level.
  if (span < 2) {
    if (facts->on_bridge) return {};
    if (!host.has_map_cells()) return util::fail("Find_Path failure requires map cells");
    if ((host.raw_cell_flags(goal_cell) & kCellBridgeFlag) == 0) return {};
  }
  if (facts->team_member) {
    if (actions.drive_hold(id)) actions.set_drive_hold(id, false);
    actions.team_remove_member(id);
  }
  // The membership is passed along because the mover has already left its team by the time the
  // tail runs.
  actions.queue_failure_tail_follow_up(id, facts->team_member);
  return {};
}

util::Result<> find_path_failure_tail(FootPathActions& actions, std::uint64_t id, bool was_team_member) {
  using rules::mission_data::MissionType;
  if (was_team_member && actions.drive_hold(id)) actions.set_drive_hold(id, true);
  // Asked again because the tail runs later as a follow-up, and the mover may be gone by then.
  if (!actions.failure_facts(id)) return util::fail("retired failed Find_Path actor");
  actions.assign_null_destination(id);
  if (!actions.preflight_target_clear(id)) return util::fail("retired failed Find_Path actor");
  actions.queue_target_clear_follow_up(id);
  // Human-owned movers stop at Guard. Others take AreaGuard, and only in a nonzero game mode may
  // they also be sent to their house's return cell, if there is one.
  if (actions.owner_counts_as_human(id)) {
    actions.mission_queue_exact(id, MissionType::Guard);
    return {};
  }
  actions.mission_queue_exact(id, MissionType::AreaGuard);
  if (!actions.game_mode_nonzero()) return {};
  const auto home = actions.house_return_cell(id);
  if (!home) return {};
  const auto left = actions.leave_destination(id, *home);
  if (!left) return std::unexpected(util::Error(left.error()).context("Find_Path failure post"));
  return {};
}

// Returns true when the caller should search now and false when the request was put off to the
// batch. Without a batch no answer can be waiting, so the caller's flag stays as it was.
util::Result<bool> foot_path_request_runs(path_batch::PathBatch* batch, const path_batch::PathBatchHost* host,
                                          FootDeferralWorld& world, std::uint64_t id, bool& request_flag) {
  bool ready_retry = false;
  if (batch != nullptr) {
    const auto slot = batch->ready.find(id);
    // Read before the deferral call, which receives the batch as mutable and may change the slot.
    ready_retry =
        slot != batch->ready.end() && !slot->second.claimed && slot->second.kind == path_batch::kRetryRecursion;
  }
  const std::uint8_t kind = request_flag ? path_batch::kNoQueue : path_batch::kRetryRecursion;
  const bool deferred = path_batch::defer_path_search_in(batch, host, id, kind, 0);
  if (!world.exists(id)) return util::fail("retired Walk owner");
  if (deferred) {
    if (const auto doing = world.infantry_doing(id)) {
      // An infantry mover whose search is put off drops its walking action, so it does not walk on
      // the spot while it waits.
      if (std::ranges::find(kWalkingDoings, *doing) != std::end(kWalkingDoings)) world.set_doing(id, kNoDoing);
    }
    return false;
  }
  // Only an unclaimed retry answer that was waiting clears the caller's flag; an ordinary request
  // that runs at once leaves it alone.
  if (ready_retry) request_flag = false;
  return true;
}

util::Result<bool> foot_allows_outside_playfield(const FootReachWorld& world, std::uint64_t id, bool waive_team_check) {
  const auto facts = world.edge_facts(id);
  if (!facts) return util::fail("missing Foot edge receiver");
  // A mover not yet inside the playfield gets no allowance, whatever its mission or team.
  if (!facts->in_playfield) return false;
  if (waive_team_check || facts->arrival) return true;
  // The queued mission is looked at only when there is no current one, so a queued Retreat does
  // not count while another mission runs.
  const auto mission = facts->mission ? facts->mission : facts->queued_mission;
  if (mission == rules::mission_data::MissionType::Retreat) return true;
  return world.member_team_is_moving_outside_playfield(id);
}

// Gathers what the native zone query needs, including whether each end is on a bridge. Each
// missing view is its own error, and none of them is reported as unreachable.
util::Result<bool> actor_can_reach_navigation_cell(const FootReachWorld& world, const ReachabilityViews& views,
                                                   std::uint64_t id, Cell goal, MovementZone zone, bool is_train) {
  const auto navigation = world.navigation_coordinate(id);
  if (!navigation) return std::unexpected(navigation.error());
  bool allowance = false;
  if (is_train) {
    const auto facts = world.edge_facts(id);
    if (!facts) return util::fail("missing Foot edge receiver");
    // Trains skip the mission and team checks, so being inside the playfield is enough for them.
    allowance = facts->in_playfield;
  } else {
    const auto allowed = foot_allows_outside_playfield(world, id, false);
    if (!allowed) return std::unexpected(allowed.error());
    allowance = *allowed;
  }
  if (views.terrain == nullptr) return util::fail("Foot precheck requires map cells");
  if (views.zones == nullptr) return util::fail("Foot precheck requires zone topology");
  if (!views.bounds) return util::fail("Foot precheck requires playfield bounds");
  if (!views.original_map_size) return util::fail("Foot precheck requires original Map Size");
  const bool goal_bridge =
      (views.terrain->cellclass_projection_view(goal.first, goal.second).second & kCellBridgeFlag) != 0;
  // Asked for the navigation coordinate, the same point the start cell is taken from, so the layer
  // and the cell of the start belong together.
  const auto on_deck = world.navigation_should_be_on_bridge(id, *navigation);
  if (!on_deck) return std::unexpected(on_deck.error());
  const auto query = map::resolved_terrain::native_cell::NativeCellQuery::canonical(*views.terrain);
  using pathfinding::zone_map::ZoneQueryCell;
  const ZoneQueryCell from{
      std::pair(static_cast<std::uint16_t>(navigation->x / 256), static_cast<std::uint16_t>(navigation->y / 256))};
  const ZoneQueryCell to{std::pair(static_cast<std::uint16_t>(goal.first), static_cast<std::uint16_t>(goal.second))};
  const auto answer = pathfinding::zone_map::can_reach_native(
      *views.zones, query, from, to, zone, *on_deck, goal_bridge, allowance, views.bounds, *views.original_map_size);
  if (!answer) return util::fail("Foot precheck requires native zone topology");
  return *answer;
}

// Goes straight to the zone query, without the pass for an Invalid zone and the refusal of cell
// (0, 0) that foot_path_zone_precheck applies first.
util::Result<bool> foot_can_reach_navigation_cell(const FootReachWorld& world, const ReachabilityViews& views,
                                                  std::uint64_t id, Goal goal) {
  const auto requester = world.requester(id);
  if (!requester) return util::fail("missing Foot navigation reachability actor");
  if (!requester->type_zone) return util::fail("missing Foot navigation reachability type");
  return actor_can_reach_navigation_cell(world, views, id, coord_cell(goal.x, goal.y), *requester->type_zone,
                                         requester->is_train);
}

util::Result<bool> foot_is_in_same_zone_as(const FootPathHost& host, const FootReachWorld& world, std::uint64_t id,
                                           NavigationTarget target) {
  Cell cell;
  if (const auto* given = std::get_if<Cell>(&target)) {
    cell = *given;
  } else {
    const auto navigation = world.navigation_coordinate(std::get<std::uint64_t>(target));
    if (!navigation) return std::unexpected(navigation.error());
    cell = coord_cell(navigation->x, navigation->y);
  }
  // The precheck takes a coordinate, so the cell is turned into its centre, which the precheck
  // then divides back into the same cell.
  return foot_path_zone_precheck(host, id, Goal{cell_centre(cell.first), cell_centre(cell.second), 0});
}

namespace {

using map::entities::EntityCategory;

// The caller's search host with the move-path finder run over the foot
// search entry; the finder's full failure is kept.
class CoreSearchHost final : public movement_tick::FootPathSearchHost {
 public:
  // All three references are kept, so the world, the context and the entry must outlive the
  // search.
  CoreSearchHost(const FootCoreSearchWorld& world, const path_finishing::SearchContext& context,
                 const FootSearchEntry& entry)
      : world_(world), context_(context), entry_(entry) {}

  std::optional<components::DriveCoord> navigation_coordinate(const game_entity::GameEntity& mover) override {
    return world_.search_start(mover);
  }
  bool has_search_context() const override { return context_.path_grid != nullptr; }
  movement_tick::MovePathResult find_move_path(const movement_tick::MovePathQuery& query) override {
    const auto zone = static_cast<MovementZone>(query.movement_zone);
    const path_finishing::Cell start{static_cast<std::int16_t>(query.cells.start_x),
                                     static_cast<std::int16_t>(query.cells.start_y)};
    const path_finishing::Cell goal{static_cast<std::int16_t>(query.cells.goal_x),
                                    static_cast<std::int16_t>(query.cells.goal_y)};
    auto found = path_finishing::find_move_path(context_, start, query.on_bridge, goal, zone, zone, nullptr,
                                                query.flags, entry_);
    if (found) return std::move(*found);
    // The host interface returns only a number for the kind, so the whole failure with its message
    // is stored here for foot_core_search to pick up.
    failure_ = found.error();
    return std::unexpected(static_cast<std::uint32_t>(found.error().kind));
  }
  const std::optional<PathSearchFailure>& failure() const { return failure_; }

 private:
  const FootCoreSearchWorld& world_;
  const path_finishing::SearchContext& context_;
  const FootSearchEntry& entry_;
  std::optional<PathSearchFailure> failure_;
};

// In the request's search flags: the restriction to the playfield.
constexpr std::uint32_t kRestrictToPlayfield = path_finishing::kPlayfieldOnlyFlag >> 8;
// The in_playfield byte of a request's snapshot.
constexpr std::size_t kSnapshotInPlayfield = 2;

}  // namespace

// Builds the entry for one request, runs the movement search over it and turns the outcome into a
// full result. The requester must be live and both the store and the context must be set; a breach
// stops the program instead of returning an error.
FootSearchResult foot_core_search(const FootCoreSearchWorld& world, const movement_tick::FootPathRequest& request,
                                  Goal goal, std::int32_t frame, const CoreSearchOptions& options,
                                  const CoreSearchViews& views) {
  const std::uint64_t id = request.mover;
  const auto requester = world.core_requester(id, frame);
  if (!requester) util::invariant_failed("live path requester");
  if (views.store == nullptr || views.context == nullptr) util::invariant_failed("a core search has its views");
  const ResolvedTerrainGrid* terrain = views.context->terrain;

  FootSearchEntrySettings settings;
  settings.requester = id;
  settings.cell_x = requester->cell_x;
  settings.cell_y = requester->cell_y;
  settings.facing = requester->facing;
  settings.on_bridge = requester->on_bridge;
  if (requester->is_train) settings.train_pose = pathfinding::core::TrainPose{requester->level, requester->body_facing};
  settings.passive_unit = requester->category == EntityCategory::Unit && requester->passive;
  settings.marks_in_place = options.marks_in_place;
  settings.threat_coefficient = foot_path_threat_coefficient(world.threat_world(), id);
  settings.keep_searching = options.keep_searching;
  settings.build_markers = world.bridge_markers(id);

  // A missing receiver is stored and not returned, so the search still starts and fails only when
  // a step needs the receiver. The order of the tests decides which message appears when several
  // reasons hold.
  util::Result<const FootEntryReceiver*> receiver = nullptr;
  if (requester->category != EntityCategory::Unit && requester->category != EntityCategory::Infantry) {
    receiver = util::fail("Foot entry requires a live Infantry or Unit receiver");
  } else if (!requester->type_resolved) {
    receiver = util::fail("repair admission missing ObjectType");
  } else if (terrain == nullptr) {
    receiver = util::fail("Foot entry requires map cells");
  } else {
    receiver = &world.entry_receiver(id);
  }
  const FootSearchEntry entry(std::move(receiver), terrain, options.facts, options.chains, std::move(settings));

  std::uint32_t search_flags = 0;
  // Trains, and requests whose snapshot says that the mover is outside the playfield, are searched
  // without the restriction. The others are restricted unless their mission, arrival or team
  // allows them out.
  if (!requester->is_train && request.plan.snapshot[kSnapshotInPlayfield] != 0) {
    const auto allowed = foot_allows_outside_playfield(world.reach_world(), id, false);
    if (!allowed) util::invariant_failed("the outside-playfield allowance of a path requester answers");
    if (!*allowed) search_flags |= kRestrictToPlayfield;
  }

  CoreSearchHost host(world, *views.context, entry);
  auto found = movement_tick::search(request, {goal.x, goal.y}, *views.store, terrain, host, search_flags);
  if (found) return std::move(*found);
  // The stored failure has the message and is preferred. If the search failed without a finder
  // failure, only the kind number remains to rebuild one from.
  if (host.failure()) return std::unexpected(*host.failure());
  return std::unexpected(PathSearchFailure::of(static_cast<PathSearchFailure::Kind>(found.error())));
}

// Infantry and the locomotor-driven categories stop through different calls. A Structure is an
// ordinary error, while a value outside the enumeration breaks an invariant.
util::Result<> foot_stop_driver(FootStopWorld& world, std::uint64_t id) {
  const auto category = world.category(id);
  if (!category) return util::fail("retired Foot Stop_Driver receiver");
  switch (*category) {
    case EntityCategory::Infantry:
      world.infantry_stop_driver(id);
      return {};
    case EntityCategory::Structure:
      return util::fail("Foot +0x500 receiver for this class is not represented");
    case EntityCategory::Unit:
    case EntityCategory::Aircraft:
      world.locomotor_stop_moving(id);
      return {};
  }
  util::invariant_failed("an entity category is one of the four");
}

util::Result<FindPathOutcome> foot_find_path(const FootPathHost& host, FootPathActions& actions, FindPathWorld& world,
                                             std::uint64_t id, Goal goal) {
  const auto answer = find_path_target_answer(host, id, goal);
  if (!answer) return std::unexpected(answer.error());
  if (!answer->reachable) {
    // Nothing has been lifted or queued yet, so this exit needs no marks put back and no
    // follow-ups applied.
    world.put_stop_marker(id);
    return FindPathOutcome::Unreachable;
  }
  const auto search_goal = find_path_goal_for_answer(host, actions, id, goal, answer->entry_code);
  if (!search_goal) return std::unexpected(search_goal.error());
  // A queued redirect takes effect before the search, so the mover's destination and the goal
  // searched for agree.
  world.apply_follow_ups();

  // The mover's own marks would otherwise stand in the way of its search. Every way on from here
  // must put them down again, which both outcomes below do first or straight after installing the
  // path.
  world.lift_marks(id);
  FootSearchResult found = std::unexpected(PathSearchFailure::of(PathSearchFailure::Kind::NoPath));
  // A batch answer that is ready takes the place of a search, so at most one of the two runs.
  if (auto ready = world.take_ready_answer(id)) {
    found = std::move(*ready);
  } else {
    found = world.core_search(id, *search_goal);
  }
  if (found) {
    // The path is installed before the marks go back down, and the followers' paths come last,
    // when the mover's own path and marks are both in place.
    world.install_path(id, *found);
    world.put_marks(id);
    world.follower_paths(id);
    return FindPathOutcome::Found;
  }

  // A refused requester stands where it stood: its marks go back down too.
  world.put_marks(id);
  world.start_path_timer(id);
  // The driver is stopped before the failure is finished, and the follow-ups are applied in
  // between, so the finish reads the mover's state after the stop.
  const auto stopped = foot_stop_driver(world, id);
  if (!stopped) return std::unexpected(stopped.error());
  world.apply_follow_ups();
  // The failure is finished against the goal searched for, a redirect's
  // cell centre when there was one.
  const auto finished = finish_find_path_failure(host, actions, id, *search_goal);
  if (!finished) return std::unexpected(finished.error());
  // Runs the failure tail just queued, so the destination is cleared and the mission replaced
  // before the refusal is returned.
  world.apply_follow_ups();
  return FindPathOutcome::Refused;
}

}  // namespace sim::movement::foot_path
