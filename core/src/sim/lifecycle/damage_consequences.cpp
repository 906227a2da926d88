/*
 * Carries out what one damage step decided about its dead and its notices. run_death_steps sorts
 * the dead: an infantry can go through its own death, a vehicle with death frames can stay on the
 * map, and the rest join a retire list. commit_consequences then hands that list to a Retirement,
 * sends the notices if there is a host for them, and returns flags to the caller.
 * WorldConsequences feeds it a whole step, with a plain uninit and no infantry host. DeathRemoval
 * feeds it a single victim, with an infantry host and the removal in use.
 */
#include "sim/lifecycle/damage_consequences.h"

#include <algorithm>
#include <utility>

#include "rules/ruleset/rule_set.h"
#include "sim/game_entity/game_entity.h"
#include "sim/game_entity/motion/infantry_action.h"
#include "sim/lifecycle/death_frames.h"
#include "sim/lifecycle/infantry_death.h"
#include "sim/lifecycle/uninit.h"
#include "sim/lifecycle/uninit_context.h"
#include "sim/object_pass/announcements.h"
#include "sim/object_pass/infantry_turn.h"
#include "sim/roles/frame_roles.h"
#include "sim/roles/sounds_and_animations.h"
#include "sim/world/simulation.h"
#include "sim/world/world_reads.h"

namespace sim::world::damage_consequences {

namespace {

using entity_store::EntityCategory;

// Searches from the back, so the last entry for an id wins: with values 1 and then 3 stored for id
// 7, the answer is the entry with 3. The pointer refers into the caller's span and is good only as
// long as that storage.
const InfantryDeathFacts* facts_of(std::span<const InfantryDeathFacts> facts, std::uint64_t id) {
  const auto it = std::find_if(facts.rbegin(), facts.rend(), [&](const auto& f) { return f.id == id; });
  return it != facts.rend() ? &*it : nullptr;
}

announcements::UnitLostRecord lost_record(const combat::death_effects::UnitLostEvent& event) {
  // A named announcement keeps its kind; the default one has no name.
  return {.name = event.announcement,
          .name_kind = event.announcement ? event.announcement_flag : announcements::kNoNameKind,
          .house = event.owner,
          .object_type = event.type,
          .cell_x = event.cell_x,
          .cell_y = event.cell_y};
}

// Uninit with a fresh context over the commit's rules and frame effects.
class PlainRetirement final : public Retirement {
 public:
  PlainRetirement(const rules::ruleset::RuleSet& rules, frame_effects::FrameEffects& effects)
      : rules_(rules), effects_(effects) {}
  void retire(Simulation& world, std::uint64_t id) override {
    // Each body gets its own context, so nothing one uninit changes in it carries over to the next
    // body.
    lifecycle::UninitContext context{.rules = &rules_, .effects = &effects_, .mode = 1};
    lifecycle::uninit_with_context(world, id, context);
  }

 private:
  const rules::ruleset::RuleSet& rules_;
  frame_effects::FrameEffects& effects_;
};

// Through the removal in use, which owns the foot marks.
class RemovalRetirement final : public Retirement {
 public:
  RemovalRetirement(roles::ObjectLifecycle& removal, frame_inputs::FrameInputs& inputs)
      : removal_(removal), inputs_(inputs) {}
  void retire(Simulation& world, std::uint64_t id) override {
    // A body can already have left the store by the time its turn in the list comes; it is then
    // skipped rather than removed twice.
    if (world.substrate.store.contains(id)) removal_.uninit(world, inputs_, id);
  }

 private:
  roles::ObjectLifecycle& removal_;
  frame_inputs::FrameInputs& inputs_;
};

// The infantry death's world over the frame roles: the death sequence
// through the infantry actions, animations through the animations role.
// What no subsystem answers yet answers neutrally: no water, no crash, no
// mutant placement, no jumpjet stop, no virus gas, no Onyx.
class WorldInfantryDeath final : public infantry_death::InfantryDeathHost {
 public:
  WorldInfantryDeath(const roles::FrameRoles& roles, frame_inputs::FrameInputs& inputs)
      : roles_(roles), inputs_(inputs) {}

  void stop_jumpjet(Simulation&, std::uint64_t) override {}
  std::optional<std::array<std::int32_t, 3>> water_death_location(const Simulation&, std::uint64_t) const override {
    return std::nullopt;
  }
  std::int32_t fly_height(const Simulation&, std::uint64_t) const override { return 0; }
  // An empty optional means the sequence started; a string is the error text.
  std::optional<std::string> start_death_sequence(Simulation& world, std::uint64_t id, bool second) override {
    if (roles_.infantry_turn == nullptr) return std::string("no infantry actions");
    infantry_turn::WorldInfantryActionHost host(world, inputs_, *roles_.infantry_turn);
    auto started = movement::infantry_action::infantry_do_action_from(
        host, id, second ? infantry_death::kActionDie2 : infantry_death::kActionDie1, true, false);
    // The follow-ups are applied before either result is checked, so a failed action still has its
    // queued follow-ups applied. If both fail, the action's error is the one reported.
    auto applied = world_reads::apply_follow_ups(world, inputs_);
    if (!started) return started.error().message();
    if (!applied) return applied.error().message();
    return std::nullopt;
  }
  bool foot_crash(Simulation&, std::uint64_t) override { return false; }
  bool mutant_fits(Simulation&, std::uint64_t) override { return false; }
  void emit_death_anim(Simulation& world, std::string_view name, std::int32_t x, std::int32_t y, std::int32_t z,
                       std::optional<intern::InternedId>) override {
    if (roles_.animations != nullptr) roles_.animations->spawn_anim(world, inputs_, name, {x, y, z});
  }
  void emit_water_splash(Simulation&, std::int32_t, std::int32_t, std::int32_t) override {}
  void emit_virus_particle(Simulation&, std::int32_t, std::int32_t, std::int32_t, std::optional<intern::InternedId>,
                           intern::InternedId) override {}
  bool onyx() const override { return false; }

 private:
  const roles::FrameRoles& roles_;
  frame_inputs::FrameInputs& inputs_;
};

}  // namespace

void run_death_steps(Simulation& world, std::span<const std::uint64_t> dead, const rules::ruleset::RuleSet& rules,
                     const DeathSteps& steps, std::vector<std::uint64_t>& retire) {
  for (const std::uint64_t id : dead) {
    const entity_store::GameEntity* victim = world.substrate.store.get(id);
    // An id no longer in the store is dropped here and does not reach the retire list.
    if (victim == nullptr) continue;
    if (victim->category == EntityCategory::Infantry && steps.infantry != nullptr) {
      // Without an entry the death runs with value 0, no killer house and no extension animation.
      const InfantryDeathFacts* facts = facts_of(steps.infantry_facts, id);
      auto postlude = infantry_death::begin_infantry_receiver_death(
          world, id, facts != nullptr ? facts->death_value : 0, facts != nullptr ? facts->killer_house : std::nullopt,
          facts != nullptr ? facts->extension_anim : std::nullopt, rules, *steps.infantry);
      // Mode 2: the removal joins the retire list in order.
      lifecycle::UninitContext context{.rules = &rules, .mode = 2};
      // The postlude from the first half is consumed here. The retire list is passed along, so
      // this body's removal lands between those of the dead before and after it.
      infantry_death::commit(std::move(postlude), world, rules, retire, context, *steps.infantry);
      continue;
    }
    // The order of the tests matters: defer_unit_death changes the entity (1 hit point, alive
    // again, counter started), so it must not run for other categories or when deferral is off.
    if (victim->category == EntityCategory::Unit && steps.defer_vehicle_deaths &&
        death_frames::defer_unit_death(world.substrate.store, world.interner, id, rules) !=
            death_frames::Deferral::NotDeferred) {
      // A deferred death is not an ordinary one: the vehicle is not marked
      // dying, so its AI turn runs and counts the death down.
      world.substrate.store.get_mut(id)->death.dying = false;
      continue;
    }
    // What arrives here leaves the map in this commit: other categories, infantry without a host,
    // and vehicles that were not deferred. For example, the dead 5 (infantry, no host), 6
    // (deferred vehicle) and 7 (building) give the list 5, 7.
    retire.push_back(id);
  }
}

object_turn::CommitFlags commit_consequences(DamageConsequences consequences, Simulation& world,
                                             const rules::ruleset::RuleSet& rules, const DeathSteps& steps,
                                             Retirement& retirement, announcements::AnnouncementHost* announcements) {
  auto& death = consequences.death;
  if (death.empty() && consequences.under_attack.empty() && consequences.terrain_changed.empty()) return {};
  std::vector<std::uint64_t> retire;
  run_death_steps(world, death.uninit, rules, steps, retire);
  // Removal starts only after the death steps of all the dead have run, so those steps still find
  // the bodies waiting in the list.
  for (const std::uint64_t id : retire) retirement.retire(world, id);
  if (announcements != nullptr) {
    announcements::dispatch_under_attack_events(consequences.under_attack, *announcements);
    std::vector<announcements::UnitLostRecord> lost;
    lost.reserve(death.unit_lost.size());
    for (const auto& event : death.unit_lost) lost.push_back(lost_record(event));
    announcements::dispatch_unit_lost_events(world.interner, lost, *announcements);
  }
  // Both flags come from the death effects, not from the retire list, so a deferred vehicle does
  // not alter them.
  return {.destroyed_structure = death.building_died, .bridge_state_changed = death.second_change};
}

bool WorldConsequences::overlay_changes_pending(const Simulation&) const { return false; }
bool WorldConsequences::debris_admissions_pending(const Simulation&) const { return false; }

object_turn::CommitFlags WorldConsequences::commit(DamageConsequences consequences, Simulation& world,
                                                   const rules::ruleset::RuleSet& rules,
                                                   frame_effects::FrameEffects effects) {
  // The retirement keeps a reference to the by-value effects parameter, so it must not outlive
  // this call.
  PlainRetirement retirement(rules, effects);
  return commit_consequences(std::move(consequences), world, rules, {.defer_vehicle_deaths = true}, retirement,
                             nullptr);
}

void DeathRemoval::uninit(Simulation& world, frame_inputs::FrameInputs& inputs, std::uint64_t victim) {
  DamageConsequences consequences;
  consequences.death.uninit.push_back(victim);
  WorldInfantryDeath infantry(roles_, inputs);
  // The inner removal is passed on, not this object: retiring through this object would enter
  // uninit again for the same victim. No infantry facts are given, so an infantry victim dies with
  // value 0.
  RemovalRetirement retirement(*removal_, inputs);
  commit_consequences(std::move(consequences), world, inputs.rules,
                      {.infantry = &infantry, .defer_vehicle_deaths = true}, retirement, nullptr);
}

}  // namespace sim::world::damage_consequences
