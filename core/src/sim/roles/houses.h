#pragma once

// Houses and players: alliances, the local player and human control, a house's
// state and its edges, and the player's selection. Answered by houses and
// players; until that owner lands, the composition root answers from
// sim::match::open_questions::OpenMovementHouses.
// Calls run on the simulation thread with exclusive access to the world
// unless a method says it only reads (the movement batch then asks it from
// its workers); each takes an id the caller has just found stored unless
// said otherwise and answers its neutral value for one that is gone; calls
// that queue follow-ups leave them for the caller to apply next.

#include <cstdint>
#include <optional>

namespace sim::intern {
struct InternedId;
}  // namespace sim::intern
namespace sim::world {
class Simulation;
}  // namespace sim::world
namespace sim::world::frame_inputs {
struct FrameInputs;
}  // namespace sim::world::frame_inputs
namespace sim::world::unit_cell_entry {
struct OwnerHouse;
}  // namespace sim::world::unit_cell_entry

namespace sim::roles {

class MovementHouses {
 public:
  virtual ~MovementHouses() = default;

  // Whether the two houses are allied, as TrackFreshHost::allied states it.
  virtual bool allied(const world::Simulation& world, intern::InternedId a, intern::InternedId b) = 0;
  // Selection under shroud: the local player's house, if any; whether the
  // object is selected; whether a house is a human player; removing the object
  // from the selection.
  virtual std::optional<intern::InternedId> local_player_house(const world::Simulation& world) const = 0;
  virtual bool is_selected(const world::Simulation& world, std::uint64_t id) const = 0;
  virtual bool house_is_human_player(const world::Simulation& world, intern::InternedId house) const = 0;
  virtual void deselect(world::Simulation& world, std::uint64_t id) = 0;
  // Houses: the house, if any, and the rule policy that counts player
  // control as human.
  virtual std::optional<world::unit_cell_entry::OwnerHouse> house(const world::Simulation& world,
                                                                  intern::InternedId house) const = 0;
  virtual bool counts_player_control_as_human(const world::frame_inputs::FrameInputs& inputs) const = 0;
  // Whether the owner house of the object is dead.
  virtual bool owner_is_dead(const world::Simulation& world, std::uint64_t id) const = 0;
  // Whether the owner house of the object is in a warp.
  virtual bool owner_is_warping(const world::Simulation& world, std::uint64_t id) const = 0;
  // The waypoint edge byte of the owner's house; none without the house.
  virtual std::optional<std::uint8_t> house_waypoint_edge(const world::Simulation& world,
                                                          intern::InternedId owner) const = 0;
  // Whether the object's owner is human.
  virtual bool owner_is_human(const world::Simulation& world, const world::frame_inputs::FrameInputs& inputs,
                              std::uint64_t id) const = 0;
  // The object's airstrike designation word.
  virtual std::uint32_t airstrike_word(const world::Simulation& world, std::uint64_t id) const = 0;
  // Whether the house has a powered centre.
  virtual bool has_powered_center(const world::Simulation& world, intern::InternedId house) const = 0;
};

}  // namespace sim::roles
