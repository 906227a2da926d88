#pragma once

// The cells an area detonation reaches and the receivers it collects there:
// the retail cell-spread table and the extension's ring generator, the
// receiver records, and the collector that measures each candidate's
// distance from the detonation point.

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <variant>
#include <vector>

#include "sim/intern/intern.h"
#include "util/native_x87.h"

namespace rules::ruleset {
class RuleSet;
}
namespace rules::warhead_type {
struct WarheadType;
}
namespace sim::entity_store {
class EntityStore;
}
namespace sim::overlay_grid {
struct OverlayGrid;
class WallBuildings;
}  // namespace sim::overlay_grid
namespace rules::overlay_types {
class OverlayTypeRegistry;
}
namespace map::resolved_terrain::grid {
struct ResolvedTerrainGrid;
}
namespace sim::rng {
class SimRng;
}

namespace sim::combat::combat_aoe {

using intern::InternedId;
using util::native_x87::NativeF64Bits;

struct CellOffset {
  std::int16_t dx = 0;
  std::int16_t dy = 0;
  friend bool operator==(CellOffset, CellOffset) = default;
};

// The number of entries of the retail table at each index.
inline constexpr std::array<std::uint16_t, 12> kRetailSpreadCounts = {1,   9,   21,  37,  61,  89,
                                                                      121, 161, 205, 253, 309, 369};
inline constexpr std::int32_t kOnyxMaxRadius = 256;

// The retail table's cells of the spread: index trunc(spread + 0.99) at most
// 11, index 0 when the spread is not above 0.
std::span<const CellOffset> retail_cell_spread(NativeF64Bits cell_spread);
// The extension's rings 0 to R, R = trunc(spread + 0.99) at most 256; none
// for a negative R. Truncation is toward zero, so a spread of -1 still
// keeps the centre cell (R = 0); no cell at all takes -1.99 or less.
std::vector<CellOffset> onyx_cell_spread(NativeF64Bits cell_spread);
// The cells of ring r of the generator, row by row, ascending dx.
std::vector<CellOffset> spread_ring(std::int32_t r);

// An object hit by the area.
struct ObjectReceiver {
  std::optional<InternedId> source_house = std::nullopt;
  std::uint64_t target = 0;
  std::uint64_t firer = 0;
  std::int32_t damage = 0;
  InternedId warhead{};
  std::int32_t distance = 0;
  // 0 or 1; 2 means not given. 1 leaves no survivors.
  std::uint8_t forced = 0;
  // 1: the victim leaves no vehicle crew.
  std::uint8_t crew = 0;
  bool isolation_mark = false;
  bool isolation_exempt = false;
  bool explode = false;
  friend bool operator==(const ObjectReceiver&, const ObjectReceiver&) = default;
};

// A terrain object hit by the area.
struct TerrainAoeReceiver {
  std::uint64_t terrain_object = 0;
  std::int32_t damage = 0;
  std::int32_t distance = 0;
  InternedId warhead{};
  std::uint16_t cell_x = 0;
  std::uint16_t cell_y = 0;
  bool isolation_mark = false;
  friend bool operator==(const TerrainAoeReceiver&, const TerrainAoeReceiver&) = default;
};

// Variant 0 an object, 1 a terrain object.
using AreaDamageReceiver = std::variant<ObjectReceiver, TerrainAoeReceiver>;

// To whom the damage is credited.
struct Credit {
  std::optional<InternedId> source_house{};
  std::uint64_t firer = 0;
  InternedId warhead{};
};

// The detonation point in leptons.
struct DetonationPoint {
  std::int32_t x = 0;
  std::int32_t y = 0;
  std::int32_t z = 0;
};

// The world's work around a cell of the walk: its own per-cell work on a
// map cell, and the navigation and dirty steps of the walls a blast damages
// there.
class AoECellPrelude {
 public:
  virtual ~AoECellPrelude() = default;
  virtual void before_cell(std::uint16_t x, std::uint16_t y) { (void)x, (void)y; }
  virtual void wall_navigation_step(std::uint16_t x, std::uint16_t y, bool passability_changed, bool wall_kept) = 0;
  virtual void wall_dirty_step(bool after, std::int32_t x, std::int32_t y) = 0;
};

// The map a cell of the walk is read and damaged on; any part may be
// absent. The generator draws the walls' resistance.
struct CellContext {
  map::resolved_terrain::grid::ResolvedTerrainGrid* terrain = nullptr;
  overlay_grid::OverlayGrid* overlays = nullptr;
  const rules::overlay_types::OverlayTypeRegistry* overlay_types = nullptr;
  rng::SimRng* rng = nullptr;
};

enum class CellKind : std::uint8_t { Real, OutOfMap, NoTerrain };

// A cell of the walk as the terrain resolves it.
struct PreparedCell {
  CellKind kind = CellKind::NoTerrain;
  // The terrain's store index of a real cell.
  std::size_t index = 0;
  std::int32_t x = 0;
  std::int32_t y = 0;
  bool overlay = false;
  bool detonation_cell = false;
  friend bool operator==(const PreparedCell&, const PreparedCell&) = default;
};

// Whether an overlay stands on a map cell (x, y) or, for none, on the
// terrain's shared out-of-map cell, and its index.
std::pair<bool, std::uint8_t> retained_overlay(std::optional<std::pair<std::uint16_t, std::uint16_t>> cell,
                                               const map::resolved_terrain::grid::ResolvedTerrainGrid* terrain,
                                               const overlay_grid::OverlayGrid* grid);

// One collector per area detonation: the walk hands it the occupants of
// each cell of the spread; without a cell occupancy index it finds its
// candidates in one scan of the store at the finish.
class AoECollector {
 public:
  // None: the detonation damages nothing (suppressed, or zero damage that
  // the warhead does not allow).
  static std::optional<AoECollector> begin(const entity_store::EntityStore& store, const rules::ruleset::RuleSet& rules,
                                           const intern::StringInterner& interner, std::int32_t damage,
                                           const rules::warhead_type::WarheadType& warhead, const Credit& credit,
                                           const DetonationPoint& point, bool suppress,
                                           std::vector<InternedId> excluded_types, bool onyx);
  // One occupant of a cell of the walk, measured as standing in that cell.
  void capture(const entity_store::EntityStore& store, std::uint64_t id, std::int32_t cell_x, std::int32_t cell_y) {
    push_entity(store, id, cell_x, cell_y);
  }
  // One live terrain object of a cell of the walk, measured from the cell's
  // centre at the object's stored height.
  void capture_terrain(std::uint64_t id, std::uint16_t cell_x, std::uint16_t cell_y, std::int32_t z);
  // With `scan` (no cell was captured) every standing entity of the store,
  // in store order, is measured from its own cell first.
  std::vector<AreaDamageReceiver> finish(const entity_store::EntityStore& store,
                                         const rules::warhead_type::WarheadType& warhead, bool scan) &&;

  // The cell at the offset from the detonation cell, resolved through the
  // terrain; its wall takes the blast: destroyed outright by a
  // `WallAbsoluteDestroyer`, else hit for the collector's damage when the
  // warhead has `Wall`, or `Wood` and the wall is wooden.
  PreparedCell prepare_cell(CellOffset offset, const rules::warhead_type::WarheadType& warhead,
                            const overlay_grid::WallBuildings* walls, const CellContext& context,
                            AoECellPrelude* prelude) const;

  std::int32_t radius() const { return radius_; }
  bool damage_self() const { return damage_self_; }

 private:
  void push_entity(const entity_store::EntityStore& store, std::uint64_t id, std::int32_t cell_x, std::int32_t cell_y);

  std::vector<InternedId> excluded_{};
  std::vector<AreaDamageReceiver> receivers_{};
  Credit credit_;
  std::int32_t radius_ = 0;
  std::int32_t damage_ = 0;
  DetonationPoint point_;
  bool damage_self_ = false;
};

// Groups by (variant, target) and keeps the `max_affect` nearest of each
// group (the earlier on equal distances), in their order; a negative limit
// keeps all.
void limit_records_per_object(std::vector<AreaDamageReceiver>& receivers, std::int32_t max_affect);

}  // namespace sim::combat::combat_aoe
