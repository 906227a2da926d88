#pragma once

// The display layers and trackers: an object's layer, its display submitted or
// removed, the aircraft tracker and playfield membership, the track cell
// recalculated. Answered by display layers and trackers; until that owner
// lands, the composition root answers from
// sim::match::open_questions::OpenDisplayLayers.
// Calls run on the simulation thread with exclusive access to the world
// unless a method says it only reads (the movement batch then asks it from
// its workers); each takes an id the caller has just found stored unless
// said otherwise and answers its neutral value for one that is gone; calls
// that queue follow-ups leave them for the caller to apply next.

#include <cstdint>
#include <optional>

namespace sim::game_entity {
struct GameEntity;
}  // namespace sim::game_entity
namespace sim::world {
class Simulation;
}  // namespace sim::world

namespace sim::roles {

class DisplayLayers {
 public:
  virtual ~DisplayLayers() = default;

  // Whether the object's display layer is the ground layer.
  virtual bool on_ground_display_layer(const game_entity::GameEntity& object) const = 0;
  // Updates the object's track cell.
  virtual void recalc_track_cell(std::uint64_t object) = 0;
  virtual void promote_playfield_membership(world::Simulation& world, std::uint64_t id) = 0;
  // The display layer of the object as registered; none when not found.
  virtual std::optional<std::uint8_t> entity_display_layer(const world::Simulation& world, std::uint64_t id) const = 0;
  virtual std::uint8_t entity_layer(const world::Simulation& world, std::uint64_t id) const = 0;
  virtual void submit_entity_display(world::Simulation& world, std::uint64_t id) = 0;
  virtual void aircraft_tracker_remove(world::Simulation& world, std::uint64_t id) = 0;
  // Removes the object from the display layers (the crash's and the
  // landing's).
  virtual void air_display_remove(world::Simulation& world, std::uint64_t id) = 0;
  // Removes the crashed object's placement marks.
  virtual void crash_unmark_placement(world::Simulation& world, std::uint64_t id) = 0;
};

}  // namespace sim::roles
