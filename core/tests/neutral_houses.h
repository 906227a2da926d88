/*
 * Gives fixed answers to two house interfaces, so that code under test can ask about houses when
 * no match is set up. Neither class has fields: the setters and counters drop their arguments, so
 * nothing written through them can be read back, and the calls need no set order. Each class
 * covers one interface and does not call the other. A test derives from the one it needs and
 * overrides the methods whose calls or answers matter to it.
 */
#pragma once

// Neutral answers of the houses' roles for tests that run a module without
// a match: every house draws in black, none is human or scores, nobody is
// allied, and the house records keep nothing. A fake derives from them and
// overrides what it watches.

#include <cstdint>
#include <optional>

#include "rules/ini_value.h"
#include "sim/roles/houses.h"
#include "sim/world_movers/unit_cell_entry.h"

namespace neutral_houses {

namespace intern = sim::intern;
using sim::roles::FrameInputs;
using sim::roles::Simulation;

class NeutralHouses : public sim::roles::Houses {
 public:
  rules::ini_value::Rgb house_colour(const Simulation&, const FrameInputs&, intern::InternedId) const override {
    return {};
  }
  std::optional<intern::InternedId> local_view(const Simulation&) const override { return std::nullopt; }
  std::optional<intern::InternedId> native_current_player(const Simulation&) const override { return std::nullopt; }
  bool is_human(const Simulation&, intern::InternedId) const override { return false; }
  void remove_display_production_to(Simulation&, std::uint64_t, intern::InternedId) override {}
  void flush_bounty_display(Simulation&, std::uint64_t) override {}
  void request_tech_tree_recheck(Simulation&, intern::InternedId) override {}
  void produce_cash_on_owner_change(Simulation&, std::uint64_t, intern::InternedId) override {}
  void remove_build_const_from_owner(Simulation&, std::uint64_t, intern::InternedId) override {}
  void leave_house_base_lists(Simulation&, std::uint64_t, intern::InternedId) override {}
  // The one yes-or-no answer in this class that is true. Nothing is taken out of the simulation by
  // it, and the finishing call below is empty as well.
  bool begin_house_removed_from_game(Simulation&, std::uint64_t, intern::InternedId) override { return true; }
  void finish_house_removed_from_game(Simulation&, std::uint64_t, intern::InternedId) override {}
  void house_added_to_game(Simulation&, std::uint64_t, intern::InternedId) override {}
  std::int32_t cost_of(const Simulation&, std::uint64_t, intern::InternedId) const override { return 0; }
  void add_score(Simulation&, intern::InternedId, std::int32_t) override {}
  void transfer_registration(Simulation&, std::uint64_t, intern::InternedId, intern::InternedId) override {}
  // The question is put as a negative, so false does not exempt the object. Scores still stand
  // still here, because cost_of gives 0 and add_score is empty.
  bool dont_score(const Simulation&, std::uint64_t) const override { return false; }
  void count_kill(Simulation&, intern::InternedId, bool) override {}
  void move_house_base_tracking(Simulation&, std::uint64_t, intern::InternedId, intern::InternedId) override {}
  void set_lost_building(Simulation&, intern::InternedId, std::optional<std::uint64_t>) override {}
  // Stays empty even after set_lost_building was given an id, since that setter discards it. A
  // test that needs the value back must override both.
  std::optional<std::uint64_t> lost_building(const Simulation&, intern::InternedId) const override {
    return std::nullopt;
  }
  void adjust_factories(Simulation&, intern::InternedId, std::uint8_t, std::int32_t) override {}
  void adjust_airport_docks(Simulation&, intern::InternedId, std::int32_t) override {}
  void set_owned_by_current_house(Simulation&, std::uint64_t, bool) override {}
  void append_build_const_order(Simulation&, intern::InternedId, std::uint64_t) override {}
  void recalculate_house_base_geometry(Simulation&, intern::InternedId) override {}
  void append_base_membership(Simulation&, intern::InternedId, std::uint64_t) override {}
  void set_tech_recheck(Simulation&, intern::InternedId) override {}
};

// The base is virtual, so a fake that joins this class with another virtual heir of MovementHouses
// holds one shared base and converts to it without ambiguity.
class NeutralMovementHouses : public virtual sim::roles::MovementHouses {
 public:
  // False even when both ids name the same house, so a test that needs a house to be its own ally
  // must override this. The method is not const, so an override can record calls in plain fields.
  bool allied(const Simulation&, intern::InternedId, intern::InternedId) override { return false; }
  // Empty braces make an optional without a value, not a default house id.
  std::optional<intern::InternedId> local_player_house(const Simulation&) const override { return {}; }
  bool is_selected(const Simulation&, std::uint64_t) const override { return false; }
  bool house_is_human_player(const Simulation&, intern::InternedId) const override { return false; }
  void deselect(Simulation&, std::uint64_t) override {}
  std::optional<sim::world::unit_cell_entry::OwnerHouse> house(const Simulation&, intern::InternedId) const override {
    return {};
  }
  bool counts_player_control_as_human(const FrameInputs&) const override { return false; }
  bool owner_is_dead(const Simulation&, std::uint64_t) const override { return false; }
  bool owner_is_warping(const Simulation&, std::uint64_t) const override { return false; }
  std::optional<std::uint8_t> house_waypoint_edge(const Simulation&, intern::InternedId) const override { return {}; }
  // Empty braces give false for a bool, and 0 for the word below.
  bool owner_is_human(const Simulation&, const FrameInputs&, std::uint64_t) const override { return {}; }
  std::uint32_t airstrike_word(const Simulation&, std::uint64_t) const override { return {}; }
  bool has_powered_center(const Simulation&, intern::InternedId) const override { return false; }
};

}  // namespace neutral_houses
