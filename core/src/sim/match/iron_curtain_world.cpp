/*
 * Answers the warhead's questions about invulnerability from the objects in the entity store, and
 * runs the curtain on one object in the middle of a detonation. Timer reads and writes go to the
 * object's optional invulnerability record, looked up by id in each call. For the curtain, a
 * short-lived adapter wraps the detonation's run, rules, neighbours and death steps, so that the
 * kills and parasite releases it asks for are carried out as part of that same detonation.
 */
#include "sim/match/iron_curtain_world.h"

#include "sim/combat/combat_aoe.h"
#include "sim/combat/damage_area.h"
#include "sim/combat/parasite/hold.h"
#include "sim/game_entity/game_entity.h"
#include "sim/strikes/iron_curtain.h"
#include "sim/world/simulation.h"

namespace sim::match::iron_curtain_world {

namespace {

using combat::onyx_warhead_effects::CurtainTimer;
using superweapon::iron_curtain::CurtainKill;

std::int32_t frame_of(const world::Simulation& world) { return static_cast<std::int32_t>(world.session.binary_frame); }

// The curtain's kills and parasite releases inside a detonation's run.
class RunNeighbours final : public superweapon::iron_curtain::CurtainNeighbours {
 public:
  // Keeps references only, so it must not outlive the call that supplied them; curtain_object
  // builds one on its stack for each run.
  RunNeighbours(combat::receiver_run::ReceiverRun& run, const rules::ruleset::RuleSet& rules,
                combat::damage_area::AreaDamageNeighbours& neighbours, combat::death_effects::DeathEffects& death)
      : run_(run), rules_(rules), neighbours_(neighbours), death_(death) {}

  // A closing kill leaves no survivors.
  void kill(world::Simulation& world, const CurtainKill& kill) override {
    const combat::combat_aoe::ObjectReceiver receiver{.source_house = kill.house,
                                                      .target = kill.object,
                                                      .damage = kill.damage,
                                                      .warhead = kill.warhead,
                                                      .forced = static_cast<std::uint8_t>(kill.closing ? 1 : 0)};
    // Committed into the run already in progress, with its neighbours and death steps, instead of
    // starting a separate detonation.
    combat::damage_area::commit_entity(world, run_, receiver, rules_, neighbours_, death_);
  }

  // The parasite's suppression starts, then it leaves its victim (a
  // suppressed one that cannot swim dies).
  void force_release(world::Simulation& world, std::uint64_t parasite, std::int32_t now, std::int32_t frames) override {
    const auto* eater = world.substrate.store.get(parasite);
    if (eater == nullptr) return;
    // A parasite without this record gets no suppression but still leaves its victim below.
    if (eater->parasite.class_) {
      // This has to come before exit_unit, because the exit depends on whether the parasite is
      // suppressed.
      world.substrate.store.get_mut(parasite)->parasite.class_->suppression = timer::CdTimer::started(now, frames);
    }
    neighbours_.with_parasite_steps(world, rules_, [&](combat::parasite::HoldSteps& steps) {
      combat::parasite::Hold hold{world, rules_, steps};
      combat::parasite::exit_unit(hold, parasite);
    });
  }

 private:
  combat::receiver_run::ReceiverRun& run_;
  const rules::ruleset::RuleSet& rules_;
  combat::damage_area::AreaDamageNeighbours& neighbours_;
  combat::death_effects::DeathEffects& death_;
};

}  // namespace

bool invulnerable_at(const world::Simulation& world, std::uint64_t id, std::int32_t frame) {
  const auto* object = world.substrate.store.get(id);
  return object != nullptr && superweapon::invulnerability::is_invulnerable(object->invulnerability, frame);
}

bool invulnerable_now(const world::Simulation& world, std::uint64_t id) {
  return invulnerable_at(world, id, frame_of(world));
}

// Gives the stored start and duration as they are, without checking them against the current
// frame, so a timer that has run out is still returned. Empty means no such object or no record.
std::optional<CurtainTimer> WorldIronCurtain::timer(const world::Simulation& world, std::uint64_t id) {
  const auto* object = world.substrate.store.get(id);
  if (object == nullptr || !object->invulnerability) return std::nullopt;
  const timer::CdTimer& t = object->invulnerability->timer;
  return CurtainTimer{t.start_frame, t.duration};
}

// The first write creates the record. A later one replaces the timer and does not extend it: start
// 120 and duration 30 written over 100 and 50 leave 120 and 30. Without a tint, the stored stage
// stays as it was.
void WorldIronCurtain::write_timer(world::Simulation& world, std::uint64_t id, CurtainTimer timer,
                                   std::optional<std::uint8_t> tint) {
  auto* object = world.substrate.store.get_mut(id);
  if (object == nullptr) return;
  auto& state = object->invulnerability;
  if (!state) state.emplace();
  state->timer = timer::CdTimer{timer.start, timer.duration};
  if (tint) state->tint_stage = *tint;
}

void WorldIronCurtain::curtain_object(world::Simulation& world, combat::receiver_run::ReceiverRun& run,
                                      const rules::ruleset::RuleSet& rules, std::uint64_t id,
                                      map::entities::EntityCategory category,
                                      std::optional<intern::InternedId> firer_house, std::int32_t duration,
                                      combat::damage_area::AreaDamageNeighbours& neighbours,
                                      combat::death_effects::DeathEffects& death) {
  RunNeighbours curtain(run, rules, neighbours, death);
  // The firer's house goes in both as a presence flag and as the value, taken from the same
  // optional so the two agree.
  superweapon::iron_curtain::curtain_object(world, rules, frame_of(world), id, category, firer_house.has_value(),
                                            firer_house, duration, curtain);
}

}  // namespace sim::match::iron_curtain_world
