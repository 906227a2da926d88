#pragma once

// The movement services a house's chrono shift calls, over the frame's
// chrono warp services and the world's terrain.

#include <cstdint>
#include <expected>

#include "sim/object_pass/house_ownership.h"
#include "util/error.h"

namespace sim::world::frame_inputs {
struct FrameInputs;
}
namespace sim::world::chrono_warp {
class ChronoWarpServices;
}
namespace sim::world::trigger_chrono {
class InfantrySpotHost;
}

namespace sim::match::world_chrono_shift {

// Whether an entry verdict lets a shifted object enter its cell: only the
// clear verdict does. A cell that holds anything at all (a cloaked object,
// a mover, a gate, something destroyable, a temporary or a full block) is
// passed over for the next placement entry.
constexpr bool entry_admits(std::int32_t verdict) { return verdict == 0; }

// Borrows the frame's inputs, its chrono warp services and the infantry
// spot host; owns nothing.
class WorldChronoShift final : public world::house_ownership::ChronoShiftHost {
 public:
  WorldChronoShift(world::frame_inputs::FrameInputs& inputs, world::chrono_warp::ChronoWarpServices& services,
                   const world::trigger_chrono::InfantrySpotHost& spots)
      : inputs_(inputs), services_(services), spots_(spots) {}

  // The services' entry verdict, admitted by entry_admits.
  std::expected<bool, util::Error> mover_can_enter(world::Simulation& world, std::uint64_t id, std::uint16_t x,
                                                   std::uint16_t y) override;
  // The cell centre at its ground height, an infantry's at its free spot.
  std::expected<world::house_ownership::WarpCoord, util::Error> chrono_warp_coord(world::Simulation& world,
                                                                                  std::uint64_t id, std::uint16_t x,
                                                                                  std::uint16_t y,
                                                                                  bool infantry) override;
  // The warp order; true when the warp started.
  std::expected<bool, util::Error> foot_chrono_warp_to(world::Simulation& world, std::uint64_t id,
                                                       const world::house_ownership::WarpCoord& coord) override;

 private:
  world::frame_inputs::FrameInputs& inputs_;
  world::chrono_warp::ChronoWarpServices& services_;
  const world::trigger_chrono::InfantrySpotHost& spots_;
};

}  // namespace sim::match::world_chrono_shift
