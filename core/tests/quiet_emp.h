#pragma once

// An EMP's neighbours that answer nothing: no bunker, curtain, module or
// factory holds a victim off, every building is operational, no sparkle is
// spawned, and every notice and follow-up is dropped. Test fakes derive
// from it and record the calls they watch.

#include <cstdint>
#include <optional>

#include "sim/combat/onyx_emp.h"

namespace quiet_emp {

class QuietEmp : public sim::combat::onyx_emp::EmpNeighbours {
 public:
  using Simulation = sim::world::Simulation;
  using InternedId = sim::intern::InternedId;
  using Stash = sim::combat::base_defense_response::BaseDefenseResponseState;

  bool in_tank_bunker(const Simulation&, std::uint64_t) override { return false; }
  bool invulnerable(const Simulation&, std::uint64_t) override { return false; }
  std::optional<std::int32_t> module_immunity(const Simulation&, std::uint64_t) override { return std::nullopt; }
  bool war_factory_contact(const Simulation&, std::uint64_t) override { return false; }
  void raise_event(Simulation&, std::uint64_t, std::int32_t, std::optional<std::uint64_t>) override {}
  void destroy(Simulation&, const rules::ruleset::RuleSet&, std::uint64_t) override {}
  std::optional<std::uint64_t> spawn_sparkle(Simulation&, std::uint64_t, InternedId,
                                             sim::combat::onyx_emp::SparklePlace) override {
    return std::nullopt;
  }
  void release_sparkle(Simulation&, std::uint64_t) override {}
  std::int32_t building_operational_state(const Simulation&, std::uint64_t) override { return 1; }
  void run_follow_ups(Simulation&) override {}
  void invalidate_house_power(Simulation&, InternedId) override {}
  void mark_radar_dirty(Simulation&, InternedId) override {}
  void set_building_stuff_enabled(Simulation&, std::uint64_t, bool) override {}
  void temporal_release_if_warping(Simulation&, std::uint64_t) override {}
  void release_lifted_target(Simulation&, std::uint64_t) override {}
  void leave_team(Simulation&, std::uint64_t) override {}
  void deactivate_with_reselection(Simulation&, std::uint64_t) override {}
  void techno_deactivate(Simulation&, std::uint64_t) override {}
  bool techno_reactivate(Simulation&, std::uint64_t) override { return false; }
  void free_all_captures(Simulation&, std::uint64_t) override {}
  void update_spawn_manager(Simulation&, std::uint64_t, std::optional<std::uint64_t>) override {}
  void suspend_slaves(Simulation&, std::uint64_t) override {}
  void resume_slaves(Simulation&, std::uint64_t) override {}
  void submit_under_attack_warning(Simulation&, InternedId, std::uint16_t, std::uint16_t, std::int32_t) override {}
  void notify_house_under_attack(Simulation&, std::uint64_t, InternedId, std::int32_t) override {}
  void mission_queue_exact(Simulation&, std::uint64_t, std::optional<std::int32_t>, bool) override {}
  void queue_finish_recovery(Simulation&, std::optional<Stash>, std::uint64_t, std::int32_t, bool) override {}
  void queue_reactivate(Simulation&, std::uint64_t) override {}
  void queue_tech_recheck(Simulation&, InternedId) override {}
};

}  // namespace quiet_emp
