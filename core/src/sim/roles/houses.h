#pragma once

// What the strike steps and the owner change ask of houses: colours, the
// local and current players, scores and kills, and the house records an
// object joins and leaves. Calls run on the simulation thread; the const
// questions only read.

#include <cstdint>
#include <optional>

#include "sim/roles/forward.h"
#include "util/error.h"

namespace rules::ini_value {
struct Rgb;
}

namespace sim::roles {

class Houses {
 public:
  virtual ~Houses() = default;

  // The house's colour for lasers drawn in house colour.
  virtual rules::ini_value::Rgb house_colour(const Simulation& world, const FrameInputs& inputs,
                                             intern::InternedId house) const = 0;

  // The owner change: the questions of the house-change routine. Calls
  // that take a house take its interned name.
  virtual std::optional<intern::InternedId> local_view(const Simulation& world) const = 0;
  virtual std::optional<intern::InternedId> native_current_player(const Simulation& world) const = 0;
  virtual bool is_human(const Simulation& world, intern::InternedId house) const = 0;
  virtual void remove_display_production_to(Simulation& world, std::uint64_t id, intern::InternedId house) = 0;
  virtual void flush_bounty_display(Simulation& world, std::uint64_t id) = 0;
  virtual void request_tech_tree_recheck(Simulation& world, intern::InternedId house) = 0;
  virtual void produce_cash_on_owner_change(Simulation& world, std::uint64_t id, intern::InternedId new_owner) = 0;
  virtual void remove_build_const_from_owner(Simulation& world, std::uint64_t id, intern::InternedId old_owner) = 0;
  virtual void leave_house_base_lists(Simulation& world, std::uint64_t id, intern::InternedId old_owner) = 0;
  // begin_house_removed_from_game is false when the object vanished.
  virtual bool begin_house_removed_from_game(Simulation& world, std::uint64_t id, intern::InternedId old_owner) = 0;
  virtual void finish_house_removed_from_game(Simulation& world, std::uint64_t id, intern::InternedId old_owner) = 0;
  virtual void house_added_to_game(Simulation& world, std::uint64_t id, intern::InternedId new_owner) = 0;
  // The cost with the house's cost factors; 0 for an unresolved type.
  virtual std::int32_t cost_of(const Simulation& world, std::uint64_t id, intern::InternedId house) const = 0;
  virtual void add_score(Simulation& world, intern::InternedId house, std::int32_t amount) = 0;
  virtual void transfer_registration(Simulation& world, std::uint64_t id, intern::InternedId old_owner,
                                     intern::InternedId new_owner) = 0;
  virtual bool dont_score(const Simulation& world, std::uint64_t id) const = 0;
  virtual void count_kill(Simulation& world, intern::InternedId house, bool building) = 0;
  virtual void move_house_base_tracking(Simulation& world, std::uint64_t id, intern::InternedId old_owner,
                                        intern::InternedId new_owner) = 0;
  virtual void set_lost_building(Simulation& world, intern::InternedId house,
                                 std::optional<std::uint64_t> building) = 0;
  virtual std::optional<std::uint64_t> lost_building(const Simulation& world, intern::InternedId house) const = 0;
  virtual void adjust_factories(Simulation& world, intern::InternedId house, std::uint8_t slot, std::int32_t by) = 0;
  virtual void adjust_airport_docks(Simulation& world, intern::InternedId house, std::int32_t by) = 0;
  virtual void set_owned_by_current_house(Simulation& world, std::uint64_t id, bool owned) = 0;
  // Appends unless already listed.
  virtual void append_build_const_order(Simulation& world, intern::InternedId house, std::uint64_t id) = 0;
  virtual void recalculate_house_base_geometry(Simulation& world, intern::InternedId house) = 0;
  virtual void append_base_membership(Simulation& world, intern::InternedId house, std::uint64_t id) = 0;
  virtual void set_tech_recheck(Simulation& world, intern::InternedId house) = 0;
};

}  // namespace sim::roles

// The movement pass's questions to the same owner.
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
