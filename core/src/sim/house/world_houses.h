/*
 * Declares two adapters that let code written against the role interfaces work on the world's
 * houses. Neither owns any house data: the world arrives as an argument of each call, and the only
 * stored member is a reference to the rule set. Objects are named by their store id and houses by
 * an interned id. The methods do not call one another, so a caller that changes an owner has to
 * make each of the steps it needs itself.
 */
#pragma once

// The houses' answers to the object turn, the owner change and the movement
// pass, read from and written to the world's house registry and alliances.
// Questions about parts the houses do not hold yet (colours, bounties, base
// lists, cost factors, selection) keep their neutral answers here.

#include "sim/roles/houses.h"

namespace rules::ruleset {
// A declaration is enough because the header only stores a reference; code that looks inside the
// rules needs the full definition.
class RuleSet;
}

namespace sim::house {

// Covers ownership, scores, kill counts and tracking counters. Queries take the world as const and
// changes take it as mutable, so the signature shows which calls may alter it.
class WorldHouses final : public roles::Houses {
 public:
  // Keeps a reference and copies nothing, so the rule set must outlive this object.
  explicit WorldHouses(const rules::ruleset::RuleSet& rules) : rules_(rules) {}

  // Gives the same value-initialised colour for every house, so the result cannot be used to tell
  // houses apart.
  rules::ini_value::Rgb house_colour(const roles::Simulation& world, const roles::FrameInputs& inputs,
                                     intern::InternedId house) const override;
  std::optional<intern::InternedId> local_view(const roles::Simulation& world) const override;
  std::optional<intern::InternedId> native_current_player(const roles::Simulation& world) const override;
  bool is_human(const roles::Simulation& world, intern::InternedId house) const override;
  void remove_display_production_to(roles::Simulation& world, std::uint64_t id, intern::InternedId house) override;
  void flush_bounty_display(roles::Simulation& world, std::uint64_t id) override;
  void request_tech_tree_recheck(roles::Simulation& world, intern::InternedId house) override;
  void produce_cash_on_owner_change(roles::Simulation& world, std::uint64_t id, intern::InternedId new_owner) override;
  void remove_build_const_from_owner(roles::Simulation& world, std::uint64_t id, intern::InternedId old_owner) override;
  void leave_house_base_lists(roles::Simulation& world, std::uint64_t id, intern::InternedId old_owner) override;
  // Changes nothing despite its name: it reports whether the object is in the store. The counting
  // out happens in finish_house_removed_from_game, which does not repeat this check itself.
  bool begin_house_removed_from_game(roles::Simulation& world, std::uint64_t id, intern::InternedId old_owner) override;
  void finish_house_removed_from_game(roles::Simulation& world, std::uint64_t id,
                                      intern::InternedId old_owner) override;
  void house_added_to_game(roles::Simulation& world, std::uint64_t id, intern::InternedId new_owner) override;
  std::int32_t cost_of(const roles::Simulation& world, std::uint64_t id, intern::InternedId house) const override;
  // The amount is signed, and points for a missing house are dropped without notice.
  void add_score(roles::Simulation& world, intern::InternedId house, std::int32_t amount) override;
  void transfer_registration(roles::Simulation& world, std::uint64_t id, intern::InternedId old_owner,
                             intern::InternedId new_owner) override;
  // False also stands for an object that is not in the store, so it does not prove that the object
  // exists.
  bool dont_score(const roles::Simulation& world, std::uint64_t id) const override;
  void count_kill(roles::Simulation& world, intern::InternedId house, bool building) override;
  void move_house_base_tracking(roles::Simulation& world, std::uint64_t id, intern::InternedId old_owner,
                                intern::InternedId new_owner) override;
  void set_lost_building(roles::Simulation& world, intern::InternedId house,
                         std::optional<std::uint64_t> building) override;
  // The id is returned as recorded; it is not checked against the object store, so look it up
  // before using it.
  std::optional<std::uint64_t> lost_building(const roles::Simulation& world, intern::InternedId house) const override;
  // Takes a change, not a new total; a slot beyond the house's counters is ignored.
  void adjust_factories(roles::Simulation& world, intern::InternedId house, std::uint8_t slot,
                        std::int32_t by) override;
  void adjust_airport_docks(roles::Simulation& world, intern::InternedId house, std::int32_t by) override;
  void set_owned_by_current_house(roles::Simulation& world, std::uint64_t id, bool owned) override;
  void append_build_const_order(roles::Simulation& world, intern::InternedId house, std::uint64_t id) override;
  void recalculate_house_base_geometry(roles::Simulation& world, intern::InternedId house) override;
  void append_base_membership(roles::Simulation& world, intern::InternedId house, std::uint64_t id) override;
  void set_tech_recheck(roles::Simulation& world, intern::InternedId house) override;

 private:
  // Passed on by address when an object enters or leaves the game. Being a reference, it can never
  // be null or rebound, and it makes the class non-assignable.
  const rules::ruleset::RuleSet& rules_;
};

// The movement pass's questions to the houses; a virtual base of the
// movement's neighbours.
class WorldMovementHouses : public virtual roles::MovementHouses {
 public:
  // Not const, unlike the other queries of this class, so it cannot be called through a const
  // reference to the adapter.
  bool allied(const world::Simulation& world, intern::InternedId a, intern::InternedId b) override;
  std::optional<intern::InternedId> local_player_house(const world::Simulation& world) const override;
  bool is_selected(const world::Simulation& world, std::uint64_t id) const override;
  bool house_is_human_player(const world::Simulation& world, intern::InternedId house) const override;
  void deselect(world::Simulation& world, std::uint64_t id) override;
  std::optional<world::unit_cell_entry::OwnerHouse> house(const world::Simulation& world,
                                                          intern::InternedId house) const override;
  // False for any inputs. Code that needs the real policy has to read it from the world's session,
  // as owner_is_human does.
  bool counts_player_control_as_human(const world::frame_inputs::FrameInputs& inputs) const override;
  // Takes an object id, not a house id, and answers from the defeated flag of the object's owner.
  bool owner_is_dead(const world::Simulation& world, std::uint64_t id) const override;
  bool owner_is_warping(const world::Simulation& world, std::uint64_t id) const override;
  std::optional<std::uint8_t> house_waypoint_edge(const world::Simulation& world,
                                                  intern::InternedId owner) const override;
  // Differs from house_is_human_player in two ways: it starts from an object id, and it can accept
  // a house that is merely under player control.
  bool owner_is_human(const world::Simulation& world, const world::frame_inputs::FrameInputs& inputs,
                      std::uint64_t id) const override;
  std::uint32_t airstrike_word(const world::Simulation& world, std::uint64_t id) const override;
  bool has_powered_center(const world::Simulation& world, intern::InternedId house) const override;
};

}  // namespace sim::house
