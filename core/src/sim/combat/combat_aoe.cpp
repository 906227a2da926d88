/*
 * Turns a detonation into a list of damage receivers. `AoECollector::begin` turns away blasts that
 * damage nothing and converts the spread to a radius in leptons. The caller then walks the offsets
 * of a spread table, calling `prepare_cell` to damage the cell's wall and the capture methods to
 * measure occupants against that radius. `finish` marks the receivers of small-spread warheads and
 * moves the list out, so the collector is spent afterwards. `limit_records_per_object` works on
 * the finished list and keeps its order.
 */
#include "sim/combat/combat_aoe.h"

#include <algorithm>
#include <bit>
#include <cstdlib>
#include <utility>

#include "map/resolved_terrain/grid.h"
#include "rules/overlay_types.h"
#include "rules/ruleset/rule_set.h"
#include "rules/warhead_type.h"
#include "sim/entity_store/entity_store.h"
#include "sim/game_entity/game_entity.h"
#include "sim/game_entity/motion/ground_pose.h"
#include "sim/terrain/overlay_walls.h"
#include "util/native_x87/masked.h"
#include "util/native_x87/sqrt_approx.h"

namespace sim::combat::combat_aoe {

namespace {

using util::native_x87::MaskedX87Chop53;
using util::native_x87::MaskedX87Ordering;
using util::native_x87::X87Chop53;

// 0.99 and 0.5 as doubles.
inline constexpr std::uint64_t kRoundUp = 0x3FEFAE147AE147AEull;
// The largest spread, in cells, at which `finish` still sets `isolation_mark` on the receivers.
inline constexpr std::uint64_t kSmallSpread = 0x3FE0000000000000ull;
// A building measured in its own cell is reached through its roof.
inline constexpr std::int32_t kBuildingRoof = 208;

// Tests the filled shape of radius r, not just its edge; `spread_ring` takes away the shape of r -
// 1 to get the ring. For r = 2, row 0 allows dx up to min(2, 5) = 2, rows -1 and 1 up to min(2, 3)
// = 2, and rows -2 and 2 up to min(1, 1) = 1, which makes 5 + 10 + 6 = 21 cells, the third count
// of `kRetailSpreadCounts`.
bool in_ring_set(std::int32_t r, std::int32_t dx, std::int32_t dy) {
  const std::int32_t ady = std::abs(dy);
  // A negative radius is an empty shape, so ring 0 has nothing taken away and keeps its centre
  // cell.
  if (r < 0 || ady > r) return false;
  if (r == 0) return dx == 0 && dy == 0;
  return std::abs(dx) <= std::min(r - ady / 2, 2 * (r - ady) + 1);
}

// The retail order: rings 0 and 1 as the retail engine lists them, rings 2
// to 10 as the generator gives them, and ring 11 as the generator gives it
// with the nine cells the retail table ends with moved to its end, in that
// table's order.
std::vector<CellOffset> build_retail_table() {
  // A spread takes a prefix of this table, so each ring has to be complete before the next one
  // begins.
  std::vector<CellOffset> table = {{0, 0}, {1, -1}, {0, -1}, {-1, -1}, {-1, 0}, {1, 0}, {-1, 1}, {0, 1}, {1, 1}};
  for (std::int32_t r = 2; r <= 10; ++r) {
    const auto ring = spread_ring(r);
    table.insert(table.end(), ring.begin(), ring.end());
  }
  static constexpr std::array<CellOffset, 9> kLast = {
      {{10, 2}, {-10, -2}, {10, -2}, {-11, 1}, {11, 1}, {-11, -1}, {11, -1}, {11, 0}, {-11, 0}}};
  for (const CellOffset c : spread_ring(11)) {
    if (std::find(kLast.begin(), kLast.end(), c) == kLast.end()) table.push_back(c);
  }
  table.insert(table.end(), kLast.begin(), kLast.end());
  // Catches a change to the generator that adds or drops cells. Only the total is checked, not the
  // order or the counts of the inner rings.
  if (table.size() != kRetailSpreadCounts.back()) util::invariant_failed("the retail cell spread holds 369 cells");
  return table;
}

// Compares bit patterns through the x87 helpers, so a NaN comes back as `Unordered` and the
// callers have to allow for it.
MaskedX87Ordering compare_f64(NativeF64Bits a, std::uint64_t b) {
  return MaskedX87Chop53::compare(MaskedX87Chop53::load_f64(a.bits()), MaskedX87Chop53::load_f64(b));
}

// Rounds a spread up to whole cells: 1.5 gives 2.49 and then 2, while 1.0 gives 1.99 and stays 1.
// A fraction under 0.01 is lost, as 1.005 gives 1.995 and also ends at 1.
std::int32_t spread_index(NativeF64Bits cell_spread) {
  const auto sum =
      MaskedX87Chop53::add(MaskedX87Chop53::load_f64(cell_spread.bits()), MaskedX87Chop53::load_f64(kRoundUp));
  return MaskedX87Chop53::ftol_i32_low_masked(sum);
}

}  // namespace

std::vector<CellOffset> spread_ring(std::int32_t r) {
  std::vector<CellOffset> ring;
  for (std::int32_t dy = -r; dy <= r; ++dy) {
    // No cell of the shape has a dx beyond r, so these bounds only need to be wide enough; the two
    // membership tests pick the cells.
    for (std::int32_t dx = -2 * r - 1; dx <= 2 * r + 1; ++dx) {
      if (in_ring_set(r, dx, dy) && !in_ring_set(r - 1, dx, dy)) {
        ring.push_back({static_cast<std::int16_t>(dx), static_cast<std::int16_t>(dy)});
      }
    }
  }
  return ring;
}

// The table is built on the first call and kept in a static, which is why a span into it can be
// returned. A spread of 1.5 has index 2 and yields the first 21 entries.
std::span<const CellOffset> retail_cell_spread(NativeF64Bits cell_spread) {
  static const std::vector<CellOffset> kTable = build_retail_table();
  std::size_t index = 0;
  // A NaN is not `Greater`, so it falls back to the centre cell as well. The clamp below is
  // unsigned, which sends a conversion result with its sign bit set to 11 instead of to a negative
  // index.
  if (compare_f64(cell_spread, 0) == MaskedX87Ordering::Greater) {
    // Converted to an unsigned value by truncation.
    index = std::min<std::uint32_t>(static_cast<std::uint32_t>(spread_index(cell_spread)), 11u);
  }
  return std::span<const CellOffset>(kTable).first(kRetailSpreadCounts[index]);
}

// Unlike the retail lookup this builds a new list on each call and clamps as signed, so a negative
// radius leaves the loop unentered. Ring 1 comes in row order here, which is not the order of the
// retail table.
std::vector<CellOffset> onyx_cell_spread(NativeF64Bits cell_spread) {
  const std::int32_t radius = std::min(spread_index(cell_spread), kOnyxMaxRadius);
  std::vector<CellOffset> cells;
  for (std::int32_t r = 0; r <= radius; ++r) {
    const auto ring = spread_ring(r);
    cells.insert(cells.end(), ring.begin(), ring.end());
  }
  return cells;
}

std::optional<AoECollector> AoECollector::begin(const entity_store::EntityStore& store,
                                                const rules::ruleset::RuleSet& rules,
                                                const intern::StringInterner& interner, std::int32_t damage,
                                                const rules::warhead_type::WarheadType& warhead, const Credit& credit,
                                                const DetonationPoint& point, bool suppress,
                                                std::vector<InternedId> excluded_types, bool onyx) {
  bool zero_allowed = warhead.web.has_value() && warhead.web->webby;
  // The Onyx allowance is consulted only when the caller plays by it; a web warhead passes with
  // zero damage either way.
  if (!zero_allowed && onyx && warhead.onyx_combat() != nullptr) {
    zero_allowed = warhead.onyx_combat()->combat.allow_zero_damage;
  }
  if (suppress || (damage == 0 && !zero_allowed)) return std::nullopt;
  AoECollector c;
  c.excluded_ = std::move(excluded_types);
  c.credit_ = credit;
  c.damage_ = damage;
  c.point_ = point;
  const entity_store::GameEntity* firer = store.get(credit.firer);
  // With a dead or absent firer the flag stays false, and `push_entity` then refuses the firer's
  // own id.
  if (firer != nullptr && firer->is_object_alive()) {
    const auto* type = rules.object(interner.name(firer->type_ref));
    c.damage_self_ = type != nullptr && type->combat.damage_self;
  }
  // A spread of 1.5 becomes 1.5 x 256 = 384 leptons. The cells to walk are rounded up but the
  // radius is not, so an occupant of an outer cell can still be out of reach.
  c.radius_ = MaskedX87Chop53::ftol_i32_low_masked(
      MaskedX87Chop53::mul(MaskedX87Chop53::load_f64(warhead.cell_spread.bits()), MaskedX87Chop53::load_i32(256)));
  return c;
}

// Filters one candidate, measures it and appends a receiver if it is in reach. Earlier receivers
// are not looked at, so an object captured from several cells gets one for each cell in reach.
void AoECollector::push_entity(const entity_store::EntityStore& store, std::uint64_t id, std::int32_t cell_x,
                               std::int32_t cell_y) {
  if (id == credit_.firer && !damage_self_) return;
  const entity_store::GameEntity* e = store.get(id);
  if (e == nullptr || !e->is_object_alive() || e->health.current == 0 || e->death.dying) return;
  // The exclusion list counts for the `Unit` category alone; a listed type of another category is
  // still hit.
  if (e->category == entity_store::EntityCategory::Unit &&
      std::find(excluded_.begin(), excluded_.end(), e->type_ref) != excluded_.end()) {
    return;
  }
  // The shift rounds down, so a point at x = -1 lies in cell -1, where a division by 256 would
  // give 0.
  const std::int32_t point_cell_x = point_.x >> 8;
  const std::int32_t point_cell_y = point_.y >> 8;
  const bool detonation_cell = cell_x == point_cell_x && cell_y == point_cell_y;
  util::native_x87::LeptonPoint at{};
  // A building is measured at the centre of the cell it was captured from, so its distance differs
  // from cell to cell; cell 10 gives 10 x 256 + 128 = 2688. Other objects use their own position,
  // whichever cell lists them.
  if (e->category == entity_store::EntityCategory::Structure) {
    at = {cell_x * 256 + 128, cell_y * 256 + 128, static_cast<std::int32_t>(e->position.z) * 104};
  } else {
    const auto coord = movement::ground_pose::position_world_coord(e->position);
    at = {coord.x, coord.y, coord.z};
  }
  const util::native_x87::LeptonPoint from{point_.x, point_.y, point_.z};
  std::int32_t distance = 0;
  if (e->category == entity_store::EntityCategory::Structure && detonation_cell) {
    // A point up to 208 leptons above the base, or below it, counts as a direct hit at distance 0.
    // A point 300 above the centre gives about 300 - 208 = 92.
    distance = point_.z - at[2] <= kBuildingRoof ? 0 : util::native_x87::distance_3d_leptons(from, at) - kBuildingRoof;
  } else {
    distance = util::native_x87::distance_3d_leptons(from, at);
  }
  // An object exactly on the radius is still hit.
  if (radius_ < distance) return;
  receivers_.push_back(ObjectReceiver{.source_house = credit_.source_house,
                                      .target = id,
                                      .firer = credit_.firer,
                                      .damage = damage_,
                                      .warhead = credit_.warhead,
                                      .distance = distance,
                                      .isolation_exempt = !detonation_cell});
}

// Makes no check of health or lifecycle, so the caller must pass live objects only.
void AoECollector::capture_terrain(std::uint64_t id, std::uint16_t cell_x, std::uint16_t cell_y, std::int32_t z) {
  const util::native_x87::LeptonPoint from{point_.x, point_.y, point_.z};
  const util::native_x87::LeptonPoint at{cell_x * 256 + 128, cell_y * 256 + 128, z};
  const std::int32_t distance = util::native_x87::distance_3d_leptons(from, at);
  if (radius_ < distance) return;
  receivers_.push_back(TerrainAoeReceiver{.terrain_object = id,
                                          .damage = damage_,
                                          .distance = distance,
                                          .warhead = credit_.warhead,
                                          .cell_x = cell_x,
                                          .cell_y = cell_y});
}

std::vector<AreaDamageReceiver> AoECollector::finish(const entity_store::EntityStore& store,
                                                     const rules::warhead_type::WarheadType& warhead, bool scan) && {
  if (scan) {
    for (const entity_store::GameEntity& e : store.values()) {
      // Limbo has to be ruled out here because `push_entity` does not test for it.
      if (e.in_limbo() || e.health.current <= 0 || e.death.dying) continue;
      // Each entity is offered once, from the cell of its position, so a building gets at most one
      // receiver from the scan.
      push_entity(store, e.stable_id, e.position.rx, e.position.ry);
    }
  }
  // Neither greater nor unordered means less or equal; a NaN spread leaves the marks unset.
  if (compare_f64(warhead.cell_spread, kSmallSpread) != MaskedX87Ordering::Greater &&
      compare_f64(warhead.cell_spread, kSmallSpread) != MaskedX87Ordering::Unordered) {
    for (auto& r : receivers_) {
      std::visit([](auto& receiver) { receiver.isolation_mark = true; }, r);
    }
  }
  // The list is moved out of the member, which is why the method can be called only on an rvalue
  // collector.
  return std::move(receivers_);
}

namespace {

// The walls' reports of a blast go to the world's prelude, when there is
// one.
class AoEWallDamageHost final : public overlay_grid::WallTransactionHost {
 public:
  // The host borrows both pointers and lives only for the wall damage of one cell; the prelude may
  // be null, in which case the steps are dropped.
  AoEWallDamageHost(AoECellPrelude* prelude, const overlay_grid::WallBuildings* walls)
      : prelude_(prelude), walls_(walls) {}
  const overlay_grid::WallBuildings* wall_buildings() const override { return walls_; }
  void dirty_step(bool after, std::int32_t x, std::int32_t y) override {
    if (prelude_ != nullptr) prelude_->wall_dirty_step(after, x, y);
  }
  void navigation_step(std::uint16_t x, std::uint16_t y, bool passability_changed, bool wall_kept) override {
    if (prelude_ != nullptr) prelude_->wall_navigation_step(x, y, passability_changed, wall_kept);
  }
  // Nothing is passed on: `collect_area_at` notices a vanished overlay by reading the cell again
  // after `prepare_cell`.
  void pointer_expired(const overlay_grid::WallPointerTarget&) override {}

 private:
  AoECellPrelude* prelude_;
  const overlay_grid::WallBuildings* walls_;
};

}  // namespace

// Callers must test the flag before using the index, since 0 is a possible overlay index as well
// as the filler for none.
std::pair<bool, std::uint8_t> retained_overlay(std::optional<std::pair<std::uint16_t, std::uint16_t>> cell,
                                               const map::resolved_terrain::grid::ResolvedTerrainGrid* terrain,
                                               const overlay_grid::OverlayGrid* grid) {
  if (cell) {
    if (grid == nullptr) return {false, 0};
    const auto state = overlay_grid::target_state(*grid, terrain, overlay_grid::CellTarget{cell->first, cell->second});
    return {state.present, state.id};
  }
  if (terrain == nullptr) return {false, 0};
  const auto [identity, data] = terrain->shared_cell_dummy_handle().overlay_identity_state();
  (void)data;
  // Overlay indices are returned as a byte, so an identity outside 0 to 255, such as -1, counts as
  // no overlay.
  if (identity < 0 || identity > 255) return {false, 0};
  return {true, static_cast<std::uint8_t>(identity)};
}

// The method is const for the collector only; the map's overlays and the random generator can
// change. The order is to resolve the cell, read its overlay, run the prelude and then damage the
// wall.
PreparedCell AoECollector::prepare_cell(CellOffset offset, const rules::warhead_type::WarheadType& warhead,
                                        const overlay_grid::WallBuildings* walls, const CellContext& context,
                                        AoECellPrelude* prelude) const {
  PreparedCell prepared;
  prepared.x = (point_.x >> 8) + offset.dx;
  prepared.y = (point_.y >> 8) + offset.dy;
  prepared.detonation_cell = offset.dx == 0 && offset.dy == 0;
  std::optional<overlay_grid::WallPointerTarget> target;
  std::optional<std::pair<std::uint16_t, std::uint16_t>> real;
  // Without terrain the kind stays `NoTerrain` and no overlay is read, so no wall can be damaged.
  if (context.terrain != nullptr) {
    // The engine's cell lookups take 16-bit coordinates.
    const auto identity = context.terrain->native_cell_identity(static_cast<std::int16_t>(prepared.x),
                                                                static_cast<std::int16_t>(prepared.y));
    if (const auto index = identity.real_index()) {
      prepared.kind = CellKind::Real;
      prepared.index = static_cast<std::size_t>(*index);
      target = overlay_grid::target_from_cell(*context.terrain, false, prepared.index);
      const auto& cell = std::get<overlay_grid::CellTarget>(*target);
      real = std::pair{cell.x, cell.y};
      // The resolved cell's coordinates replace the computed ones. They can differ, since the
      // lookup narrows to 16 bits: a computed x of 65537 is looked up as 1.
      prepared.x = cell.x;
      prepared.y = cell.y;
    } else {
      // A cell off the map still gets a target, so a wall kept on the shared out-of-map cell takes
      // damage too.
      prepared.kind = CellKind::OutOfMap;
      target = overlay_grid::DummyTarget{};
    }
  }
  const auto [present, overlay] = prepared.kind == CellKind::NoTerrain
                                      ? std::pair<bool, std::uint8_t>{false, 0}
                                      : retained_overlay(real, context.terrain, context.overlays);
  prepared.overlay = present;
  const auto* flags = present && context.overlay_types != nullptr ? context.overlay_types->flags(overlay) : nullptr;
  const bool wall = flags != nullptr && flags->wall;
  // The prelude runs for real cells with or without a wall, and before the wall is touched.
  if (real && prelude != nullptr) prelude->before_cell(real->first, real->second);

  // `wall` can be true only when `overlay_types` is present, so the code below dereferences it
  // without a test.
  if (!wall || context.overlays == nullptr || context.rng == nullptr || !target) return prepared;
  std::optional<std::int32_t> damage;
  if (warhead.wall_absolute_destroyer) {
    damage = -1;
  } else if (warhead.wall || (warhead.wood && flags->wood_armor)) {
    // Walls take the full damage of the blast; the distance from the detonation point does not
    // reduce it.
    damage = damage_;
  }
  if (!damage) return prepared;
  AoEWallDamageHost host(prelude, walls);
  overlay_grid::WallDamageResult discarded;
  // The collector passes the wall damage no rule of its own: a damaged
  // crushable piece left without connections stays.
  overlay_grid::damage_wall_recursive(*context.overlays, *context.overlay_types, context.terrain, &host, *target,
                                      *damage, *context.rng, false, discarded);
  // `overlay` still says what stood here before the blast, which lets the caller detect that it is
  // gone.
  return prepared;
}

// Marks the receivers to keep, group by group, and then compacts the list. With a limit of 2,
// distances 300, 100 and 200 for one target leave 100 and 200; a limit of 0 empties the list.
void limit_records_per_object(std::vector<AreaDamageReceiver>& receivers, std::int32_t max_affect) {
  if (max_affect < 0) return;
  // The variant number is part of the key, so an entity and a terrain object with the same id form
  // separate groups.
  const auto key = [](const AreaDamageReceiver& r) {
    return std::visit(
        [&](const auto& x) -> std::pair<std::size_t, std::uint64_t> {
          if constexpr (std::is_same_v<std::decay_t<decltype(x)>, ObjectReceiver>)
            return {0, x.target};
          else
            return {1, x.terrain_object};
        },
        r);
  };
  const auto distance = [](const AreaDamageReceiver& r) {
    return std::visit([](const auto& x) { return x.distance; }, r);
  };
  std::vector<bool> keep(receivers.size(), false);
  std::vector<std::pair<std::size_t, std::uint64_t>> seen;
  for (std::size_t i = 0; i < receivers.size(); ++i) {
    const auto k = key(receivers[i]);
    if (std::find(seen.begin(), seen.end(), k) != seen.end()) continue;
    seen.push_back(k);
    std::vector<std::size_t> group;
    for (std::size_t j = i; j < receivers.size(); ++j) {
      if (key(receivers[j]) == k) group.push_back(j);
    }
    // The sort orders indices and leaves the receivers in place; being stable, it puts the earlier
    // of two equal distances first.
    std::stable_sort(group.begin(), group.end(),
                     [&](std::size_t a, std::size_t b) { return distance(receivers[a]) < distance(receivers[b]); });
    for (std::size_t n = 0; n < group.size() && n < static_cast<std::size_t>(max_affect); ++n) keep[group[n]] = true;
  }
  std::size_t out = 0;
  // Going through the marks in list order, not group order, keeps the survivors in their original
  // sequence.
  for (std::size_t i = 0; i < receivers.size(); ++i) {
    if (keep[i]) receivers[out++] = std::move(receivers[i]);
  }
  receivers.resize(out);
}

}  // namespace sim::combat::combat_aoe
