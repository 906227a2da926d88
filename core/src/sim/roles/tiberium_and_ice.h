#pragma once

// Tiberium, visceroids and ice: tiberium damage and proofing, visceroids
// spawned and merged, ice that breaks under a unit and sinking. Answered by
// tiberium, visceroids and ice; until that owner lands, the composition root
// answers from sim::match::open_questions::OpenTiberiumAndIce.
// Calls run on the simulation thread with exclusive access to the world
// unless a method says it only reads (the movement batch then asks it from
// its workers); each takes an id the caller has just found stored unless
// said otherwise and answers its neutral value for one that is gone; calls
// that queue follow-ups leave them for the caller to apply next.

#include <cstdint>
#include <expected>
#include <optional>
#include <string>

#include "sim/roles/forward.h"
#include "util/error.h"

namespace util::native_x87 {
class NativeF64Bits;
}  // namespace util::native_x87
namespace sim::world::foot_cell_process {
struct TiberiumDamage;
}  // namespace sim::world::foot_cell_process

namespace sim::roles {

class TiberiumAndIce {
 public:
  virtual ~TiberiumAndIce() = default;

  // Tiberium damage.
  virtual bool onyx_tiberium_damage_on(const world::frame_inputs::FrameInputs& inputs) const = 0;
  virtual bool at_tiberium_height(const world::Simulation& world, std::uint64_t id) const = 0;
  // Whether the type's Onyx tiberium rules make it tiberium-proof, asked
  // with the flag; none when the type does not resolve.
  virtual std::optional<bool> tiberium_proof(const world::Simulation& world, std::uint64_t id,
                                             bool not_infantry) const = 0;
  // The damage of the tiberium under the object for its power; none where
  // no tiberium lies.
  virtual std::optional<world::foot_cell_process::TiberiumDamage> tiberium_damage_under(
      const world::Simulation& world, const world::frame_inputs::FrameInputs& inputs, std::uint64_t id) const = 0;
  // The type's transmogrify chance, the general rules' value by default.
  virtual util::native_x87::NativeF64Bits transmogrify_chance(const world::Simulation& world,
                                                              const world::frame_inputs::FrameInputs& inputs,
                                                              std::uint64_t id) const = 0;
  // The visceroid type the rules name, if any.
  virtual std::optional<std::string> visceroid_type(const world::frame_inputs::FrameInputs& inputs) const = 0;
  // May spawn a visceroid where a victim died; queues follow-ups.
  virtual StepResult<> spawn_visceroid(world::Simulation& world, world::frame_inputs::FrameInputs& inputs,
                                       const movement::ground_pose::WorldCoord& coordinate, const std::string& type,
                                       util::native_x87::NativeF64Bits chance) = 0;
  // Merges the unit with another visceroid; true when it merged. Queues
  // follow-ups.
  virtual StepResult<bool> onyx_visceroid_merge(world::Simulation& world, world::frame_inputs::FrameInputs& inputs,
                                                std::uint64_t id) = 0;
  // Starts an ice explosion under the unit: none when none starts, else
  // whether the explosion asks for sinking.
  virtual std::optional<bool> unit_arrival_ice_start(world::Simulation& world, world::frame_inputs::FrameInputs& inputs,
                                                     std::uint64_t id) = 0;
  virtual void begin_ice_sinking(world::Simulation& world, std::uint64_t id) = 0;
  // Completes the explosion started last; queues follow-ups.
  virtual void finish_explosion_ice(world::Simulation& world, world::frame_inputs::FrameInputs& inputs,
                                    std::uint64_t id) = 0;
};

}  // namespace sim::roles

// What populating a new match's world from its map asks of ore growth: the
// native growth and spread queues. Calls run on the loading thread with
// exclusive access to the world; an error ends the load.
namespace map::map_file {
struct MapFile;
}  // namespace map::map_file
namespace rules::ruleset {
class RuleSet;
}  // namespace rules::ruleset

namespace sim::roles {

class OreQueues {
 public:
  virtual ~OreQueues() = default;

  struct Counts {
    std::uint32_t growth = 0;
    std::uint32_t spread = 0;
  };
  // Rebuilds the native ore growth and spread queues from the world's
  // overlay grid with the growth configuration already stored; the counts
  // of their entries, none without an overlay grid.
  virtual util::Result<std::optional<Counts>> rebuild_native_tiberium_queues(Simulation& world,
                                                                             const map::map_file::MapFile& map,
                                                                             const rules::ruleset::RuleSet& rules) = 0;
};

}  // namespace sim::roles
