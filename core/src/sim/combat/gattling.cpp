/*
 * Winds a gattling weapon's counter up while its unit engages and down otherwise, moving the stage
 * with it and choosing the report sound of a newly entered stage. The GattlingState methods hold
 * the arithmetic and work on plain numbers. The gattling_ functions look up the entity, run one
 * such method on a copy of its state and write the copy back. unit_fire_update_tail picks winding
 * up or down from the unit's fire result. Sounds leave through GattlingSounds, and the report is
 * picked with the scenario generator, so the order of calls is part of the simulation's outcome.
 */
#include "sim/game_entity/combat/gattling.h"

#include <algorithm>

#include "rules/gattling_type.h"
#include "rules/object_type.h"
#include "rules/ruleset/rule_set.h"
#include "rules/sound_ini.h"
#include "rules/weapon_type.h"
#include "sim/combat/fire_error.h"
#include "sim/combat/fire_error_world.h"
#include "sim/game_entity/combat/combat_weapon.h"
#include "sim/game_entity/game_entity.h"
#include "sim/rng/sim_rng.h"
#include "sim/world/simulation.h"

namespace sim::combat::gattling {

namespace {

using fire_error::FireError;
using game_entity::GameEntity;

// One decay of d: to 0 at once when d is 0, else down by d (not below 0);
// then at most one stage down.
void decay(GattlingState& state, const rules::gattling_type::GattlingStages& stages, bool elite, std::int64_t d) {
  // The subtraction runs in 64 bits, so a large d cannot wrap: value 5 with d 8 gives 0.
  state.value = d == 0 ? 0 : static_cast<std::int32_t>(std::max<std::int64_t>(state.value - d, 0));
  // A deep drop still costs one stage per call. With thresholds 100 and 200 for stages 1 and 2,
  // value 250 less 200 leaves 50 and stage 1; the next decay reaches stage 0.
  if (state.stage > 0 && state.value < stages.threshold(state.stage, elite)) --state.stage;
}

// Rank 200 selects the elite thresholds; other ranks use the ordinary ones.
bool elite_of(const GameEntity& e) { return combat_weapon::rank_of(e.veterancy.raw.bits()) == 200; }

// The report counts of the object's weapons at its rank.
class TypeReports final : public WeaponReports {
 public:
  // Keeps references, so it must not outlive the rules or the type.
  TypeReports(const rules::ruleset::RuleSet& rules, const rules::object_type::ObjectType& type, std::uint16_t rank)
      : rules_(rules), type_(type), rank_(rank) {}
  // A missing or unresolvable weapon counts as 0 reports, which makes increase play nothing and
  // draw nothing.
  std::uint32_t report_count(std::int32_t index) const override {
    const auto record = combat_weapon::weapon_for_index(type_, rank_, index);
    const auto* weapon = record ? combat_weapon::resolve(rules_, *record) : nullptr;
    return weapon != nullptr ? weapon->report_count() : 0;
  }

 private:
  const rules::ruleset::RuleSet& rules_;
  const rules::object_type::ObjectType& type_;
  std::uint16_t rank_;
};

// The object's state, the step run on a copy, written back.
template <class Step>
void on_object(world::Simulation& world, std::uint64_t id, Step step) {
  // The pointer is used again after step, so step must leave the entity in the store.
  GameEntity* e = world.substrate.store.get_mut(id);
  if (e == nullptr) return;
  GattlingState state = *e->gattling;
  step(state);
  // A zero state is stored as an empty Sparse, not as a filled one holding zeros.
  e->gattling =
      state.is_zero() ? util::sparse::Sparse<GattlingState>() : util::sparse::Sparse<GattlingState>::filled(state);
}

// The retail mode tests the stage on the old value, 0 holds at the top, and 1 starts over from
// there.
std::int32_t cycle_mode(const rules::ruleset::RuleSet& rules, const rules::object_type::ObjectType& type) {
  if (!rules.onyx_plays) return kRetailCycle;
  return type.techno_combat().gattling_cyclic ? 1 : 0;
}

}  // namespace

IncreaseResult GattlingState::increase(const rules::gattling_type::GattlingStages& stages, bool elite,
                                       std::int32_t count, std::int32_t cycle, const WeaponReports& weapons,
                                       GattlingSounds& sounds, std::uint64_t address, rng::SimRng& generator) {
  // This is the threshold one past the last stage index. A raise can overshoot it: with top 300,
  // value 290 plus 20 becomes 310, and later calls hold it there or, in the cyclic mode, restart
  // from 0.
  const std::int32_t top = stages.threshold(stages.weapon_stages(), elite);
  std::int64_t u = value;
  if (u < top) {
    // Count times rate is formed in 64 bits and then clamped, so it cannot wrap.
    const std::int64_t raised = u + static_cast<std::int64_t>(count) * stages.rate_up();
    value = static_cast<std::int32_t>(std::clamp<std::int64_t>(raised, INT32_MIN, INT32_MAX));
    // The retail mode tests the stage on the value before the increase.
    if (cycle != kRetailCycle) u = value;
  } else if (cycle != 0 && cycle != kRetailCycle) {
    stage = 0;
    value = 0;
    sounds.stop_loop(address);
    report_latch = false;
    // Without this the stage test below would still see the full value and could leave stage 0 in
    // the same call.
    u = 0;
  }
  IncreaseResult result;
  // At most one stage is gained per call. With threshold 100 for stage 1, value 90 and a raise of
  // 15, the retail mode still tests 90 and changes stage on the next call, while the other modes
  // test 105 and change now.
  if (stage >= 0 && stage < stages.weapon_stages() - 1 && u >= stages.threshold(stage + 1, elite)) {
    ++stage;
    // Clearing the latch lets the block below pick the new stage's report in this same call.
    report_latch = false;
    result.stage_changed = true;
    sounds.stop_loop(address);
  }
  // The latch limits a stage to one report until something clears it.
  if (!report_latch) {
    // Each stage takes the even weapon slot at twice its number, so stage 2 reads weapon 4.
    const std::int32_t index = static_cast<std::int32_t>(static_cast<std::uint32_t>(stage) * 2u);
    // With no reports the latch stays clear and the generator is left untouched, so the next call
    // tries again.
    if (const std::uint32_t n = weapons.report_count(index); n > 0) {
      sounds.stop_loop(address);
      const std::uint32_t e = generator.next_u32();
      report_latch = true;
      result.play = true;
      result.weapon_index = index;
      // The remainder keeps the index below n: a draw of 7 with 3 reports picks 1.
      result.report_index = e % n;
    }
  }
  return result;
}

// Silences the loop before decaying and returns whether a report was latched. An amount of 0 makes
// d 0, which drops the value to 0 at once.
bool GattlingState::update(const rules::gattling_type::GattlingStages& stages, bool elite, std::int32_t amount,
                           GattlingSounds& sounds, std::uint64_t address) {
  const bool was = report_latch;
  sounds.stop_loop(address);
  report_latch = false;
  decay(*this, stages, elite, static_cast<std::int64_t>(amount) * stages.rate_down());
  return was;
}

// Leaves the loop and the latch alone, unlike update.
void GattlingState::idle_decay(const rules::gattling_type::GattlingStages& stages, bool elite) {
  decay(*this, stages, elite, stages.rate_down());
}

// Value and stage survive; just the sound and its latch are reset.
bool GattlingState::limbo(GattlingSounds& sounds, std::uint64_t address) {
  const bool was = report_latch;
  sounds.stop_loop(address);
  report_latch = false;
  return was;
}

void gattling_increase(world::Simulation& world, const rules::ruleset::RuleSet& rules, std::uint64_t id,
                       std::int32_t count, GattlingSounds& sounds) {
  const GameEntity* e = world.substrate.store.get(id);
  if (e == nullptr) return;
  const auto* type = fire_error_world::type_of(world, rules, *e);
  if (type == nullptr) return;
  const std::uint16_t rank = combat_weapon::rank_of(e->veterancy.raw.bits());
  const bool elite = elite_of(*e);
  const TypeReports reports(rules, *type, rank);
  IncreaseResult result;
  on_object(world, id, [&](GattlingState& state) {
    // Draws from the world's own generator, so a picked report advances the simulation's random
    // sequence.
    result = state.increase(type->projected.gattling_stages, elite, count, cycle_mode(rules, *type), reports, sounds,
                            gattling_loop_address(id), world.scenario_rng);
  });
  if (!result.play) return;
  const auto record = combat_weapon::weapon_for_index(*type, rank, result.weapon_index);
  const auto* weapon = record ? combat_weapon::resolve(rules, *record) : nullptr;
  if (weapon == nullptr) return;
  // Runs after the state is written back and after increase has stopped the old loop, so the stop
  // comes before the new report.
  if (const auto sound = weapon->report_item(result.report_index)) sounds.report(gattling_loop_address(id), *sound);
}

void gattling_update(world::Simulation& world, const rules::ruleset::RuleSet& rules, std::uint64_t id,
                     std::int32_t amount, GattlingSounds& sounds) {
  const GameEntity* e = world.substrate.store.get(id);
  if (e == nullptr) return;
  const auto* type = fire_error_world::type_of(world, rules, *e);
  if (type == nullptr) return;
  const bool elite = elite_of(*e);
  on_object(world, id, [&](GattlingState& state) {
    state.update(type->projected.gattling_stages, elite, amount, sounds, gattling_loop_address(id));
  });
}

void gattling_limbo(world::Simulation& world, std::uint64_t id, GattlingSounds& sounds) {
  on_object(world, id, [&](GattlingState& state) { state.limbo(sounds, gattling_loop_address(id)); });
}

void gattling_stop_sale_loop(world::Simulation& world, std::uint64_t id, GattlingSounds& sounds) {
  const GameEntity* e = world.substrate.store.get(id);
  // Without a latched report no stop is sent.
  if (e == nullptr || !e->gattling->report_latch) return;
  gattling_limbo(world, id, sounds);
}

void unit_fire_update_tail(world::Simulation& world, const rules::ruleset::RuleSet& rules, std::uint64_t id,
                           std::int32_t fire_error, GattlingSounds& sounds) {
  const GameEntity* e = world.substrate.store.get(id);
  if (e == nullptr) return;
  const auto* type = fire_error_world::type_of(world, rules, *e);
  if (type == nullptr) return;
  const std::uint16_t rank = combat_weapon::rank_of(e->veterancy.raw.bits());
  const auto primary = combat_weapon::weapon_for_index(*type, rank, 0);
  const std::int32_t m = primary && combat_weapon::resolve(rules, *primary) != nullptr ? fire_error : -1;
  const bool gattling = type->projected.is_gattling;
  if (gattling) {
    // Turning, rearming and rotating count as engaged, so the weapon keeps winding up between
    // shots.
    const bool spins =
        m == static_cast<std::int32_t>(FireError::Ok) || m == static_cast<std::int32_t>(FireError::Facing) ||
        m == static_cast<std::int32_t>(FireError::Rearm) || m == static_cast<std::int32_t>(FireError::Rotating);
    if (spins) {
      gattling_increase(world, rules, id, 1, sounds);
    } else {
      gattling_update(world, rules, id, 1, sounds);
    }
  }
  // Fetched again because the calls above may have changed the state, and the value after the step
  // decides the wake.
  const GameEntity* now = world.substrate.store.get(id);
  if (now == nullptr) return;
  const bool fired = m == static_cast<std::int32_t>(FireError::Ok) || m == static_cast<std::int32_t>(FireError::Rearm);
  // A gattling unit is woken while its value is above 0, which lets it wind down to rest; other
  // units are woken on Ok or Rearm.
  if ((!gattling && fired) || (gattling && now->gattling->value > 0)) world.substrate.store.wake(id);
}

void WorldGattlingSounds::stop_loop(std::uint64_t address) {
  const auto [loop, id] = gattling_sound_techno(address);
  // An address that maps to no loop, or to an entity no longer stored, emits nothing.
  const GameEntity* e = loop ? world_.substrate.store.get(id) : nullptr;
  if (e == nullptr) return;
  world::frame_effects::SimSoundEvent event;
  event.kind = kStopLoopSound;
  event.cell_x = static_cast<std::int16_t>(e->position.rx);
  event.cell_y = static_cast<std::int16_t>(e->position.ry);
  event.offset_x = e->position.sub_x.whole();
  event.offset_y = e->position.sub_y.whole();
  world_.sound_events.emit(std::move(event));
}

void WorldGattlingSounds::report(std::uint64_t address, std::string_view sound) {
  const auto [loop, id] = gattling_sound_techno(address);
  const GameEntity* e = loop ? world_.substrate.store.get(id) : nullptr;
  if (e == nullptr) return;
  world::frame_effects::SimSoundEvent event;
  event.kind = kReportSound;
  event.sound = rules::sound_ini::SoundReference::by_name(std::string(sound));
  // The position is copied into the event, so the sound keeps the place the entity had when it was
  // reported.
  event.cell_x = static_cast<std::int16_t>(e->position.rx);
  event.cell_y = static_cast<std::int16_t>(e->position.ry);
  event.offset_x = e->position.sub_x.whole();
  event.offset_y = e->position.sub_y.whole();
  world_.sound_events.emit(std::move(event));
}

}  // namespace sim::combat::gattling
