#pragma once

// The cell questions of an approach (centres, passability, clear cells,
// admission with the own mark lifted) and its close-range steps (the step
// of an infantry next to its target, the deploy decision, the nearest cell
// of a destroyable cliff).

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "sim/movement/foot_approach/approach_view.h"

namespace sim::entity_store {
class EntityStore;
}
namespace sim::rng {
class SimRng;
}

namespace sim::movement::foot_approach {

// The centre of a reference: an object's coordinates, or a cell's centre at
// its ground height. Errors "retired Approach NavCom" and "NavCom Cell
// coordinate failed".
util::Result<DriveCoord> approach_nav_center(const ApproachView& view, const NavTargetRef& reference);

// The passability verdict 0 to 6 of a cell in the given zone; 0 and 1 mean
// the mover may enter.
std::uint8_t approach_cell_passability_with_zone(const ApproachView& view, std::uint8_t speed_type,
                                                 std::int8_t movement_zone, std::uint32_t zone, std::int32_t x,
                                                 std::int32_t y);
bool approach_cell_is_clear_with_zone(const ApproachView& view, std::uint8_t speed_type, std::int8_t movement_zone,
                                      std::uint32_t zone, std::int32_t x, std::int32_t y);

// Whether the mover may enter the cell from the zone of its navigation cell.
util::Result<bool> approach_cell_is_clear(const ApproachView& view, std::uint64_t mover, CellXy cell);

// What the serial steps of an approach change in the world. Every call runs
// on the simulation thread with exclusive access to the world; errors come
// back as the neighbour's own text.
class ApproachStepHost {
 public:
  virtual ~ApproachStepHost() = default;

  // The occupation marks of the mover.
  virtual void foot_mark_remove_with(std::uint64_t mover) = 0;
  virtual void techno_mark_after_object(std::uint64_t mover) = 0;
  virtual void foot_place_down(std::uint64_t mover) = 0;
  // The mover's cell-marked flag; none when it no longer exists.
  virtual std::optional<bool> cell_marked(std::uint64_t mover) const = 0;
  virtual void set_cell_marked(std::uint64_t mover) = 0;

  // A spot for the infantry in its own cell, as a lepton point; none when
  // the cell has none.
  virtual util::Result<std::optional<DriveCoord>> place_infantry_spot_in_cell(std::uint64_t infantry) = 0;
  virtual util::Result<void> foot_force_immediate_destination(std::uint64_t infantry, const DriveCoord& spot) = 0;

  // Whether the infantry can fire at the target with the weapon index.
  virtual bool can_fire_at(std::uint64_t infantry, const TargetKind& target, std::int32_t weapon) const = 0;
  // Whether the weapon at the index is an AreaFire weapon; none without one.
  virtual std::optional<bool> weapon_is_area_fire(std::uint64_t infantry, std::int32_t weapon) const = 0;
  virtual util::Result<void> infantry_do_action_from(std::uint64_t infantry, std::int32_t doing) = 0;
  virtual bool is_moving(std::uint64_t infantry) const = 0;
  virtual util::Result<void> locomotor_stop_moving(std::uint64_t infantry) = 0;
  virtual util::Result<void> infantry_request_deploy(std::uint64_t infantry) = 0;
  // The world's pending event list.
  virtual std::size_t pending_event_count() const = 0;
  virtual void append_pending_event(std::int32_t kind, std::uint64_t object) = 0;
};

// `approach_cell_is_clear`, with the mover's own mark lifted for the test
// when `lift_mark` is set; the mark is put back whether or not the test
// failed (while the mover exists, out of limbo and unmarked). Error
// "Approach requires map cells" without a terrain grid.
util::Result<bool> approach_admits(ApproachStepHost& host, const ApproachView& view, std::uint64_t mover, CellXy cell,
                                   bool lift_mark);

// The step of an infantry next to its target onto a spot of its own cell
// strictly closer to the target. Answers whether a step was ordered.
util::Result<bool> approach_close_range_spot(ApproachStepHost& host, const ApproachView& view, std::uint64_t mover);

// The deploy decision of an infantry that deploys to fire. Its errors are
// logged at debug level and otherwise ignored; the deploy tail draws from
// `rng`.
void approach_infantry_deploy_arm(ApproachStepHost& host, const ApproachView& view, entity_store::EntityStore& store,
                                  rng::SimRng& rng, std::uint64_t mover);

// Sets the infantry mission leaf's deploy flag, then draws 0 to 2 from the
// world's generator and returns it. The callers drop the value; the draw
// itself keeps the peers' sequences in step.
std::uint32_t approach_deploy_tail(entity_store::EntityStore& store, rng::SimRng& rng, std::uint64_t mover);

// A destroyable cliff tile: its origin cell, size and which of its cells
// hold an image (row by row).
struct CliffTile {
  std::int32_t x0 = 0;
  std::int32_t y0 = 0;
  std::int32_t width = 0;
  std::int32_t height = 0;
  std::vector<bool> images;
  bool image_at(std::int32_t column, std::int32_t row) const {
    const auto i = static_cast<std::size_t>(row) * static_cast<std::size_t>(width) + static_cast<std::size_t>(column);
    return i < images.size() && images[i];
  }
};

// What the nearest-cliff search reads of the terrain.
class CliffCells {
 public:
  virtual ~CliffCells() = default;
  virtual std::optional<CliffTile> destroyable_cliff_tile(std::int32_t x, std::int32_t y) const = 0;
  // The height-aware playfield test of a cell; none without playfield bounds.
  virtual std::optional<bool> playfield_contains(std::int32_t x, std::int32_t y) const = 0;
};

// The imaged playfield cell of the cliff tile covering (x, y) nearest to the
// point; the first met (row, then column) among equals; (0, 0) for none.
CellXy destroyable_cliff_nearest_cell(const CliffCells& cells, std::int32_t x, std::int32_t y, std::int32_t point_x,
                                      std::int32_t point_y);

}  // namespace sim::movement::foot_approach
