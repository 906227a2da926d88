#pragma once

// The committing side of one damage step: the dead of its death effects go
// through their death steps (an infantry's death, a vehicle's deferred
// death), the bodies left to remove are uninitialised in order, and the
// under-attack and unit-lost notices follow. The world's ConsequenceHost and
// the object removal that the area damage hands its dead to are built here.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "sim/roles/object_lifecycle.h"
#include "sim/strikes/sim_combat_commit.h"

namespace sim::roles {
struct FrameRoles;
}
namespace sim::world::announcements {
class AnnouncementHost;
}
namespace sim::world::infantry_death {
class InfantryDeathHost;
}
namespace sim::world::lifecycle {
struct UninitContext;
}

namespace sim::world::damage_consequences {

using sim_combat_commit::DamageConsequences;

// How a dead infantry dies, as the death handler knows it. An infantry
// without facts dies with death value 0: it vanishes.
struct InfantryDeathFacts {
  std::uint64_t id = 0;
  std::int32_t death_value = 0;
  std::optional<intern::InternedId> killer_house{};
  std::optional<std::string> extension_anim{};
  friend bool operator==(const InfantryDeathFacts&, const InfantryDeathFacts&) = default;
};

// Takes a body out of the world (uninit with the foot marks in use).
class Retirement {
 public:
  virtual ~Retirement() = default;
  virtual void retire(Simulation& world, std::uint64_t id) = 0;
};

// The world's parts of the death steps.
struct DeathSteps {
  // None: a dead infantry is removed at once, without its death steps.
  infantry_death::InfantryDeathHost* infantry = nullptr;
  // A vehicle with SHP death frames stays on the map while its counter
  // runs (its AI turn counts it down). Off where nothing counts the
  // deferred deaths down: the vehicle would never leave.
  bool defer_vehicle_deaths = false;
  std::span<const InfantryDeathFacts> infantry_facts{};
};

// The death steps of the dead, in order: each body left to remove is
// appended to `retire` in that order.
void run_death_steps(Simulation& world, std::span<const std::uint64_t> dead, const rules::ruleset::RuleSet& rules,
                     const DeathSteps& steps, std::vector<std::uint64_t>& retire);

// Commits the consequences in their fixed order: the death steps and the
// removals first, the announcements last (dropped without a host). Nothing
// to commit returns both flags clear without touching the world.
object_turn::CommitFlags commit_consequences(DamageConsequences consequences, Simulation& world,
                                             const rules::ruleset::RuleSet& rules, const DeathSteps& steps,
                                             Retirement& retirement, announcements::AnnouncementHost* announcements);

// The world's consequence commit of the combat commits. The overlay grid's
// changed cells and the debris admissions have no store yet: nothing is
// ever pending.
class WorldConsequences final : public sim_combat_commit::ConsequenceHost {
 public:
  bool overlay_changes_pending(const Simulation& world) const override;
  bool debris_admissions_pending(const Simulation& world) const override;
  object_turn::CommitFlags commit(DamageConsequences consequences, Simulation& world,
                                  const rules::ruleset::RuleSet& rules, frame_effects::FrameEffects effects) override;
};

// The object removal the area damage hands each of its dead to: the dead
// go through the consequence commit, every other question to the removal
// in use.
class DeathRemoval final : public roles::ObjectLifecycle {
 public:
  // The removal is read through the pointer at each call, so a match that
  // swaps its movement keeps it in step; it is set before the first call.
  DeathRemoval(const roles::FrameRoles& roles, roles::ObjectLifecycle* const& removal)
      : roles_(roles), removal_(removal) {}

  // The dead one: its death steps, then its removal.
  void uninit(Simulation& world, frame_inputs::FrameInputs& inputs, std::uint64_t victim) override;

  bool spawn_manager_has_launched(const Simulation& world, std::uint64_t actor) override {
    return removal_->spawn_manager_has_launched(world, actor);
  }
  void set_vehicle_crush(Simulation& world, std::uint64_t id) override { removal_->set_vehicle_crush(world, id); }
  void clear_at_rest(Simulation& world, std::uint64_t id) override { removal_->clear_at_rest(world, id); }
  void tilt_forward(Simulation& world, std::uint64_t id) override { removal_->tilt_forward(world, id); }
  void free_all_captures(Simulation& world, frame_inputs::FrameInputs& inputs, std::uint64_t victim) override {
    removal_->free_all_captures(world, inputs, victim);
  }
  void tilt_after_unit_crush(Simulation& world, std::uint64_t id) override {
    removal_->tilt_after_unit_crush(world, id);
  }
  void detach_all(Simulation& world, frame_inputs::FrameInputs& inputs, std::uint64_t id) override {
    removal_->detach_all(world, inputs, id);
  }
  void tilt_mech_forwards(Simulation& world, std::uint64_t id) override { removal_->tilt_mech_forwards(world, id); }
  void clear_pending_head(Simulation& world, std::uint64_t id) override { removal_->clear_pending_head(world, id); }
  void set_admission_wait(Simulation& world, std::uint64_t id, std::uint32_t frames) override {
    removal_->set_admission_wait(world, id, frames);
  }
  util::Result<void> uninit_crashed(Simulation& world, frame_inputs::FrameInputs& inputs, std::uint64_t id) override {
    return removal_->uninit_crashed(world, inputs, id);
  }
  util::Result<void> free_slaves_retaining_storage(Simulation& world, frame_inputs::FrameInputs& inputs,
                                                   std::uint64_t id, std::optional<std::uint64_t> manipulated_by,
                                                   std::optional<intern::InternedId> warped_by_house) override {
    return removal_->free_slaves_retaining_storage(world, inputs, id, manipulated_by, warped_by_house);
  }
  void parasite_exit_unit(Simulation& world, frame_inputs::FrameInputs& inputs, std::uint64_t id) override {
    removal_->parasite_exit_unit(world, inputs, id);
  }

 private:
  const roles::FrameRoles& roles_;
  roles::ObjectLifecycle* const& removal_;
};

}  // namespace sim::world::damage_consequences
