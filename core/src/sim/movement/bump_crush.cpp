// Crush and infantry sub-locations.

#include "sim/movement/bump_crush.h"

#include "sim/game_entity/motion/ground_pose.h"

#include <array>

#include "map/resolved_terrain/grid.h"
#include "map/resolved_terrain/native_cell_query.h"
#include "sim/entity_store/entity_store.h"
#include "sim/game_entity/game_entity.h"
#include "sim/occupancy/occupancy_grid.h"
#include "sim/rng/sim_rng.h"
#include "util/native_x87/sqrt_approx.h"
#include "util/panic.h"

namespace sim::movement::bump_crush {
namespace {

using game_entity::GameEntity;
using locomotor::MovementLayer;
using map::entities::EntityCategory;

// Half a cell squared, 16384. The test against it is strict, so a victim exactly 128 leptons away
// is not crushed.
constexpr std::int64_t kCrushRadiusSquared = 128 * 128;
constexpr std::int32_t kSpotCentreRadius = 60;
constexpr std::int32_t kDeckRiseLeptons = 416;
constexpr std::uint32_t kBridgeFlag = 0x100;

using Order = std::array<std::uint8_t, 4>;
// Each row is a rotation of 1 to 4, and first_free passes over 1. The orders actually tried are
// therefore 2-3-4, 2-3-4, 3-4-2 and 4-2-3, so spot 2 leads in two of the four draws. The last
// entry of a row is the spot reported when none is free.
constexpr std::array<Order, 4> kRandomOrders = {{{1, 2, 3, 4}, {2, 3, 4, 1}, {3, 4, 1, 2}, {4, 1, 2, 3}}};

// The fallback order once the preferred spot is taken: 2 tries 4 then 3, 3 tries 4 then 2, and 4
// tries 2 then 3. The last entry matters even when it is never tested, because a failed placement
// reports it: 3, 2 and 1 respectively.
Order preferred_order(std::uint8_t spot) {
  switch (spot) {
    case 2:
      return {0, 1, 4, 3};
    case 3:
      return {0, 1, 4, 2};
    default:
      return {0, 2, 3, 1};
  }
}

// Spots 0 and 1 are passed over untested.
std::optional<std::uint8_t> first_free(const Order& order, std::uint8_t layer_bits) {
  // With spots 2 and 4 occupied (bits 0x14), the order 1, 2, 3, 4 gives 3.
  for (const std::uint8_t spot : order) {
    if (spot >= 2 && (layer_bits & (1u << spot)) == 0) return spot;
  }
  return std::nullopt;
}

}  // namespace

CrushTarget CrushTarget::from_entity(const GameEntity& object, const mover_facts::MoverFacts& facts, std::int32_t frame,
                                     const CrushHost& host) {
  CrushTarget target;
  target.owner = object.owner;
  target.category = object.category;
  target.crushable = object.seldom->crushable_facts.crushable;
  // Any non-zero immunity value counts.
  target.immune = object.seldom->native_crush_immunity.value != 0;
  // This fact comes from the caller's MoverFacts, which crushes takes from the victim's hot
  // record, and not from the object itself.
  target.omni_crush_resistant = facts.omni_crush_resistant;
  target.invulnerable = host.invulnerable(object, frame);
  return target;
}

// Lookups and the distance test come first, so the host is asked only about victims within reach.
// Each failed condition spares the victim; a missing victim, crusher or hot record does too.
bool crushes(std::uint64_t victim, const entity_store::EntityStore& store, std::uint64_t crusher, const CrushHost& host,
             std::int32_t crush_x, std::int32_t crush_y, bool regular_crusher, std::uint64_t options) {
  const bool omni = (options & 1) != 0;
  if (victim == crusher || (!regular_crusher && !omni)) return false;
  const GameEntity* v = store.get(victim);
  const GameEntity* c = store.get(crusher);
  const auto hot = store.hot_of(victim);
  if (v == nullptr || c == nullptr || !hot) return false;
  const auto at = ground_pose::position_world_xy(v->position);
  // Widened to 64 bits before subtracting, so neither the difference nor the sum of squares can
  // overflow. Offsets of 100 and 79 give 16241 and are in reach; 100 and 80 give 16400 and are
  // not.
  const std::int64_t dx = std::int64_t{at.x} - crush_x;
  const std::int64_t dy = std::int64_t{at.y} - crush_y;
  if (dx * dx + dy * dy >= kCrushRadiusSquared) return false;

  // Undoes the packing of crusher_options; going through the unsigned type brings a negative frame
  // back with its sign.
  const auto frame = static_cast<std::int32_t>(static_cast<std::uint32_t>(options >> 32));
  const CrushTarget target = CrushTarget::from_entity(*v, hot->mover_facts, frame, host);
  if (target.owner == c->owner) return false;
  // An omni crusher has two ways to succeed: the victim is a non-structure without omni
  // resistance, whatever its crushable and immunity facts say, or it passes the ordinary test. A
  // structure or a resistant object is thus still crushed when it is crushable and not immune.
  if (omni) {
    const bool weak = target.category != EntityCategory::Structure && !target.omni_crush_resistant;
    if (!weak && !(target.crushable && !target.immune)) return false;
  } else if (!target.crushable || target.immune) {
    return false;
  }
  if (host.is_allied(target.owner, c->owner) || target.invulnerable) return false;
  // A victim that passes everything else is still spared while it is falling.
  return !v->is_falling_down();
}

// The name is interned only when the victim has a sound, so a silent victim leaves the host
// unchanged.
void emit_crush_kill_sounds_at(const GameEntity& victim, std::int32_t x, std::int32_t y, std::int32_t z,
                               CrushSoundHost& host) {
  if (const auto sound = host.crush_sound(victim)) host.append_sound(host.intern_upper(*sound), x, y, z);
}

std::uint8_t preferred_spot(std::int32_t x, std::int32_t y) {
  // Masking gives an offset of 0 to 255 for negative coordinates too: −1 becomes 255, where a
  // remainder would stay −1.
  const std::int32_t ox = x & 0xFF;
  const std::int32_t oy = y & 0xFF;
  // Offsets (168, 168) lie about 57 from the centre and give 0; (180, 180) lie about 74 away and
  // go on to the quarter test, which gives 4.
  if (util::native_x87::sqrt_approx_length(std::array{ox - 128, oy - 128}) < kSpotCentreRadius) return 0;
  // An offset of exactly 128 counts as left or upper, so (200, 128) gives 2 and (128, 200) gives
  // 3. Spot 1 is never returned.
  const bool right = ox > 128;
  const bool low = oy > 128;
  if (right && low) return 4;
  if (low) return 3;
  return right ? 2 : 0;
}

Placement place_infantry_in_native_cell(PlacementWorld& world, occupancy::RawCell cell, bool bridge_layer,
                                        std::int32_t arrival_x, std::int32_t arrival_y, bool preferred_only) {
  const std::uint8_t preferred = preferred_spot(arrival_x, arrival_y);
  // Returns before any occupancy is read or number drawn, so the spot may already be taken.
  if (preferred_only) return Placement{true, preferred};
  // The structure bit is always read from the ground layer, so a structure on the ground also
  // blocks a placement on the bridge above it. Vehicle and spot bits come from the layer being
  // entered.
  const std::uint8_t ground = world.raw.occupant_at(cell, MovementLayer::Ground).bits;
  const std::uint8_t layer = bridge_layer ? world.raw.occupant_at(cell, MovementLayer::Bridge).bits : ground;

  bool structure_blocks = (ground & kStructureBit) != 0;
  // The gate matters only if the structure is the sole obstacle. A dummy cell is not looked up, so
  // a structure bit there always blocks.
  if (structure_blocks && (layer & kVehicleBit) == 0 && !cell.dummy) {
    const auto gate = world.occupancy.first_building_on_layer(cell.x, cell.y, MovementLayer::Ground);
    if (gate && world.host.is_open_gate(*gate)) structure_blocks = false;
  }
  if ((layer & kVehicleBit) != 0 || structure_blocks) return Placement{false, preferred};

  // This branch never touches the generator; only a preferred centre in an unblocked cell does.
  if (preferred != 0) {
    const auto spot = select_infantry_subcell(preferred, layer);
    return spot ? Placement{true, *spot} : Placement{false, preferred_order(preferred).back()};
  }
  // One number is drawn even if every spot turns out to be taken. Drawing more or fewer would
  // shift all later results of the shared generator.
  const Order order = kRandomOrders[static_cast<std::size_t>(world.rng.next_range_i32_inclusive(0, 3))];
  if (const auto spot = first_free(order, layer)) return Placement{true, *spot};
  return Placement{false, order.back()};
}

std::optional<std::uint8_t> select_infantry_subcell(std::uint8_t preferred, std::uint8_t layer_bits) {
  if (preferred == 0) return std::nullopt;
  if ((layer_bits & (1u << preferred)) == 0) return preferred;
  // The preferred spot is absent from its own fallback order. With 4 preferred and bits 0x14, spot
  // 2 is free? No, it is taken, so the answer is 3.
  return first_free(preferred_order(preferred), layer_bits);
}

std::pair<std::uint8_t, std::uint8_t> pick_infantry_sublocation(
    const map::resolved_terrain::grid::ResolvedTerrainGrid* terrain, PlacementWorld& world, std::int32_t x,
    std::int32_t y, std::int32_t z) {
  // Division rounds toward zero, so −255 to −1 fall into cell 0. This cell stands only when there
  // is no terrain; otherwise the terrain query replaces it below.
  occupancy::RawCell cell =
      occupancy::RawCell::at(static_cast<std::uint16_t>(x / 256), static_cast<std::uint16_t>(y / 256));
  bool bridge = false;
  if (terrain != nullptr) {
    const auto query = map::resolved_terrain::native_cell::NativeCellQuery::canonical(*terrain);
    const auto identity = query.lookup_world(x, y);
    if (identity.is_dummy()) {
      cell = occupancy::RawCell::off_map();
    } else {
      const auto [cx, cy] = query.coord(identity);
      cell = occupancy::RawCell::at(static_cast<std::uint16_t>(cx), static_cast<std::uint16_t>(cy));
    }
    // The low byte is read as signed, so 0xFF is level −1.
    const auto level = static_cast<std::int8_t>(query.ground_fields(identity) & 0xFF);
    // The flag alone is not enough: an object below the deck height in a bridge cell is placed on
    // the ground layer.
    bridge = (query.flags(identity) & kBridgeFlag) != 0 && z >= level * ground_pose::kLevelLeptons + kDeckRiseLeptons;
  }
  const Placement placed = place_infantry_in_native_cell(world, cell, bridge, x, y, false);
  // The spot here is only the fallback of the failed placement, so callers must check the second
  // value before using it.
  if (!placed.found) return {placed.spot, kNoSpotLayer};
  return {placed.spot, bridge ? std::uint8_t{1} : std::uint8_t{0}};
}

namespace {

constexpr std::array<std::pair<std::int32_t, std::int32_t>, 8> kNeighbours = {
    {{0, -1}, {1, -1}, {1, 0}, {1, 1}, {0, 1}, {-1, 1}, {-1, 0}, {-1, -1}}};

// The bounds are inclusive, so a 2 × 3 foundation touches 4 × 5 = 20 cells, its own included.
// Signed 32-bit arithmetic lets a building at x = 0 start at −1 and be clipped, where 16 bits
// would wrap to 65535.
void add_footprint(BlockerNeighborCounts& plane, const Footprint& f, std::uint8_t delta) {
  for (std::int32_t y = std::int32_t{f.y} - 1; y <= std::int32_t{f.y} + f.height; ++y) {
    for (std::int32_t x = std::int32_t{f.x} - 1; x <= std::int32_t{f.x} + f.width; ++x) {
      if (x < 0 || y < 0 || x >= plane.width || y >= plane.height) continue;
      auto& count = plane.counts[static_cast<std::size_t>(y) * plane.width + static_cast<std::size_t>(x)];
      // Counts work modulo 256, so a delta of 0xFF subtracts one: 3 + 255 = 258 is stored as 2.
      count = static_cast<std::uint8_t>(count + delta);
    }
  }
}

void add_source(BlockerNeighborCounts& plane, const BlockerPlaneSource& source) {
  if (const auto* cell = std::get_if<SingleCell>(&source)) {
    plane.add_single_cell_neighbor_source(cell->x, cell->y);
  } else {
    add_footprint(plane, std::get<Footprint>(source), 1);
  }
}

// Must receive exactly the source that was added, or counts are left behind. That is why the cache
// remembers each object's source and does not derive the old one again.
void remove_source(BlockerNeighborCounts& plane, const BlockerPlaneSource& source) {
  if (const auto* cell = std::get_if<SingleCell>(&source)) {
    plane.remove_single_cell_neighbor_source(cell->x, cell->y);
  } else {
    add_footprint(plane, std::get<Footprint>(source), 0xFF);
  }
}

// Used when the authority's change log cannot be followed: the retained copy is compared with the
// whole current plane. The one-element array only fits the plane to the parameter type.
void apply_whole_difference(BlockerNeighborCounts& plane, std::vector<std::uint8_t>& copy,
                            const WallNeighborAuthority& authority) {
  const std::array<std::span<const std::uint8_t>, 1> current = {authority.plane()};
  plane.apply_retained_difference(copy, current);
}

}  // namespace

std::optional<BlockerPlaneSource> blocker_plane_source(const GameEntity& object, const BlockerSourceHost& host,
                                                       bool authority_present) {
  const bool structure = object.category == EntityCategory::Structure;
  // With an authority, only structures are counted from the store.
  if (authority_present && !structure) return std::nullopt;
  if (object.death.dying || !object.lifecycle.cell_marked) return std::nullopt;
  if (!host.passenger_role_admits(object) || !host.on_ground_display_layer(object)) return std::nullopt;
  if (!structure) return SingleCell{object.position.rx, object.position.ry};
  // An unresolved type counts as a single cell, which marks 3 × 3 cells of the plane.
  const auto size = host.foundation(object).value_or(std::pair<std::uint16_t, std::uint16_t>{1, 1});
  return Footprint{object.position.rx, object.position.ry, size.first, size.second};
}

BlockerNeighborCounts blocker_plane_base(std::uint16_t width, std::uint16_t height,
                                         const map::resolved_terrain::grid::ResolvedTerrainGrid* terrain,
                                         const BlockerSourceHost& host, const WallNeighborAuthority* authority) {
  BlockerNeighborCounts plane = BlockerNeighborCounts::zeroed(width, height);
  if (authority != nullptr) {
    // Bytes are copied by index, so a different width would put counts in the wrong cells even if
    // the total size matched.
    if (authority->width() != width || authority->height() != height) {
      util::invariant_failed("retained wall-neighbor authority must match pathfinding grid");
    }
    const auto source = authority->plane();
    if (source.size() != plane.counts.size()) {
      util::invariant_failed("retained wall-neighbor plane must match pathfinding dimensions");
    }
    plane.counts.assign(source.begin(), source.end());
  }
  for (const TerrainObjectFact& object : host.terrain_objects()) {
    if (object.in_limbo || !object.cell) continue;
    const auto [cx, cy] = *object.cell;
    if (terrain == nullptr) {
      plane.add_single_cell_neighbor_source(static_cast<std::uint16_t>(cx), static_cast<std::uint16_t>(cy));
      continue;
    }
    for (const auto& [dx, dy] : kNeighbours) {
      // The grid's own range test and canonical numbering; a cell it does
      // not hold is skipped.
      const auto index =
          ground_pose::pose_cell_index(*terrain, {(std::int32_t{cx} + dx) * 256, (std::int32_t{cy} + dy) * 256});
      if (!index || terrain->width == 0) continue;
      // The index is numbered by the terrain's width, which may differ from the plane's, so it is
      // split and rebuilt. With a terrain width of 100 and a plane width of 80, index 205 is cell
      // (5, 2) and lands at 165.
      const std::uint64_t nx = *index % terrain->width;
      const std::uint64_t ny = *index / terrain->width;
      if (nx >= width || ny >= height) continue;
      auto& count = plane.counts[static_cast<std::size_t>(ny * width + nx)];
      count = static_cast<std::uint8_t>(count + 1);
    }
  }
  return plane;
}

const BlockerNeighborCounts& MovementPassCache::blocker_plane(
    entity_store::EntityStore& store, std::uint16_t width, std::uint16_t height,
    const map::resolved_terrain::grid::ResolvedTerrainGrid* terrain, const BlockerSourceHost& host,
    const WallNeighborAuthority* authority, std::uint64_t rules_serial) {
  const bool authority_present = authority != nullptr;
  auto& log = store.blocker_log();
  // Taken before the choice between update and rebuild. A rebuild can ignore the list because it
  // reads every object anyway.
  const touch_log::Touched touched = log.take();
  log.set_structures_only(authority_present);

  // Inputs that the incremental path cannot follow; a difference in one of them forces a rebuild.
  // The authority's identity is left out because a changed authority is handled by a whole
  // difference.
  Keys keys;
  keys.terrain_present = terrain != nullptr;
  keys.terrain_epoch = terrain != nullptr ? terrain->mutation_epoch : 0;
  keys.terrain_objects = host.terrain_object_count();
  keys.rules_serial = rules_serial;
  keys.width = width;
  keys.height = height;
  keys.authority_present = authority_present;

  if (entry_ && entry_->keys == keys && !touched.is_all()) {
    Entry& entry = *entry_;
    if (authority != nullptr) {
      // A position has meaning only within the log of the authority it came from, so the identity
      // must match before changes are requested.
      const auto changes = authority->identity() == entry.authority_identity
                               ? authority->changes_since(entry.authority_position)
                               : std::nullopt;
      if (!changes) {
        apply_whole_difference(entry.plane, entry.authority_copy, *authority);
      } else {
        for (const WallNeighborChange& change : *changes) {
          if (change.cell >= entry.plane.counts.size() || change.cell >= entry.authority_copy.size()) continue;
          const auto delta = static_cast<std::uint8_t>(change.delta);
          // Plane and copy move by the same delta, which keeps the copy equal to the authority's
          // share of the plane. A later whole difference relies on that. A delta of −1 becomes 255
          // and subtracts one.
          entry.plane.counts[change.cell] = static_cast<std::uint8_t>(entry.plane.counts[change.cell] + delta);
          entry.authority_copy[change.cell] = static_cast<std::uint8_t>(entry.authority_copy[change.cell] + delta);
        }
      }
      entry.authority_identity = authority->identity();
      entry.authority_position = authority->position();
    }
    for (const std::uint64_t id : *touched.listed()) {
      const GameEntity* object = store.get(id);
      // With an authority only structures are stored; a removed object drops
      // whatever it had.
      if (authority_present && object != nullptr && object->category != EntityCategory::Structure) continue;
      const auto now = object != nullptr ? blocker_plane_source(*object, host, authority_present) : std::nullopt;
      // The stored source is what the plane currently contains for this object, whatever the
      // object has become since.
      const auto found = entry.sources.find(id);
      const std::optional<BlockerPlaneSource> before =
          found != entry.sources.end() ? std::optional(found->second) : std::nullopt;
      // Many writes do not affect blocking, and these leave the plane alone. A mobile object going
      // from (5, 5) to (6, 5) has its old eight neighbours reduced and its new eight raised.
      if (before == now) continue;
      if (before) remove_source(entry.plane, *before);
      if (now) {
        add_source(entry.plane, *now);
        entry.sources.insert_or_assign(id, *now);
      } else {
        entry.sources.erase(id);
      }
    }
    // The reference points into the cache: a later call may change the plane in place or replace
    // it.
    return entry.plane;
  }

  // Built in a local and moved in at the end, so the previous entry stays whole until the new one
  // is complete.
  Entry entry;
  entry.keys = keys;
  entry.plane = blocker_plane_base(width, height, terrain, host, authority);
  for (const GameEntity& object : store.values()) {
    if (const auto source = blocker_plane_source(object, host, authority_present)) {
      add_source(entry.plane, *source);
      entry.sources.emplace(object.stable_id, *source);
    }
  }
  // Records the state the plane was based on, so that the next call can apply just the changes
  // after this position.
  if (authority != nullptr) {
    const auto plane = authority->plane();
    entry.authority_copy.assign(plane.begin(), plane.end());
    entry.authority_identity = authority->identity();
    entry.authority_position = authority->position();
  }
  entry_ = std::move(entry);
  return entry_->plane;
}

}  // namespace sim::movement::bump_crush
