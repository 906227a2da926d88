/*
 * Commits one hit to its victim and sums up what followed. commit_receiver_health looks up victim
 * and attacker, and either turns the victim berserk or hands the damage to object_health::commit
 * through a ReceiverHealthHost built for that one call. The host answers the commit's questions
 * from the entity store and the rules, and passes a kill on to record_kill. Afterwards the anger
 * of the victim's house and the radar flash are updated, and a CommitSummary is filled from the
 * damage as the commit left it. Entity pointers are looked up again after each step that can
 * change the world.
 */
#include "sim/combat/receiver_health.h"

#include "rules/ruleset/rule_set.h"
#include "sim/combat/damage_receive.h"
#include "sim/combat/object_health/commit.h"
#include "sim/combat/record_kill/award.h"
#include "sim/combat/record_kill/credit.h"
#include "sim/game_entity/game_entity.h"
#include "sim/house/anger.h"
#include "sim/world/simulation.h"

namespace sim::combat::receiver_health {

namespace {

using object_health::HealthAction;
using object_health::HealthInvocation;

// The world's side of one commit. The extension modules, the triggers and
// the flash are not reached from here yet: the damage stays as given, no
// tag input is sent and nothing flashes; no hit culls. A kill is recorded
// and awarded.
class ReceiverHealthHost final : public object_health::ObjectHealthHost {
 public:
  // Holds references only, the context included, so the host must not outlive the call that built
  // it.
  ReceiverHealthHost(world::Simulation& world, const rules::ruleset::RuleSet& rules, const CommitContext& context)
      : world_(world), rules_(rules), context_(context) {}

  std::int32_t decide_damage(std::int32_t damage) override { return damage; }
  // No strength is given when the victim has left the store or its type name does not resolve in
  // the rules.
  std::optional<std::int32_t> current_strength() const override {
    const entity_store::GameEntity* e = world_.substrate.store.get(context_.victim);
    if (e == nullptr) return std::nullopt;
    const auto* type = rules_.object(world_.interner.name(e->type_ref));
    if (type == nullptr) return std::nullopt;
    return type->role.strength;
  }
  bool culls() override { return false; }
  void invoke(const HealthInvocation& action) override {
    // Every other health action is dropped here, so a new one has no effect until it gets a branch
    // of its own.
    if (action.action != HealthAction::RecordKill) return;
    entity_store::GameEntity* e = object();
    if (e == nullptr) return;
    // The record starts fresh so that the marks set by the award below belong to this kill alone.
    e->seldom->kill_record = record_kill::KillRecord{};
    const record_kill::KillerRef ref = killer();
    record_kill::KillCredit credit = record_kill::NoCredit{};
    // killer() fills at most one of house and object, so the order of these two tests does not
    // matter; with neither filled the credit stays NoCredit.
    if (ref.house) credit = record_kill::HouseCredit{*ref.house};
    if (ref.object) credit = record_kill::ObjectCredit{*ref.object};
    record_kill::record_kill_and_award(world_, rules_, context_.victim, credit,
                                       record_kill::victim_value(world_, rules_, context_.victim), false, nullptr);
  }
  game_entity::GameEntity* object() override { return world_.substrate.store.get_mut(context_.victim); }
  void committed(std::int32_t) override {}

 private:
  // The attacking house when the context names one and no attacker is
  // named, the attacker is gone or is of another house; else the attacker.
  record_kill::KillerRef killer() const {
    const entity_store::GameEntity* attacker =
        context_.attacker ? world_.substrate.store.get(*context_.attacker) : nullptr;
    // Example: attacker 7 belongs to house A. A context naming house B credits B alone; one naming
    // A, or no house, credits object 7. An attacker that is gone, with no house named, is still
    // passed on by its id.
    if (context_.attacking_house && (attacker == nullptr || attacker->owner != *context_.attacking_house)) {
      return record_kill::KillerRef{.house = context_.attacking_house, .object = std::nullopt};
    }
    if (context_.attacker) return record_kill::KillerRef{.house = std::nullopt, .object = context_.attacker};
    return {};
  }

  world::Simulation& world_;
  const rules::ruleset::RuleSet& rules_;
  const CommitContext& context_;
};

// The centre mode of the anger a hit adds: the strategy step's, distance
// breaking ties only under AINearestEnemy.
std::uint8_t anger_centre_mode(const rules::ruleset::RuleSet& rules) {
  if (!rules.general.ai_nearest_enemy) return house::kCentreIgnored;
  return rules.du2_mode ? house::kCentreNearestBaseGame : house::kCentreNearest;
}

}  // namespace

std::optional<CommitSummary> commit_receiver_health(const CommitContext& context, std::int32_t& damage,
                                                    world::Simulation& world, const rules::ruleset::RuleSet& rules,
                                                    const std::optional<ReceiverDamage>& decision,
                                                    ReceiverHealthNeighbours& neighbours) {
  // An empty decision leaves the victim, the anger and `damage` untouched.
  if (!decision) return std::nullopt;
  entity_store::GameEntity* victim = world.substrate.store.get_mut(context.victim);
  if (victim == nullptr) return std::nullopt;
  const entity_store::GameEntity* attacker = context.attacker ? world.substrate.store.get(*context.attacker) : nullptr;
  std::optional<intern::InternedId> house = context.attacking_house;
  if (!house && attacker != nullptr) house = attacker->owner;
  // Worked out before the commit, while victim and attacker are as the hit found them. A house
  // without an attacker leaves it false.
  const bool not_allied = context.attacker && house && !neighbours.allied(world, *house, victim->owner);
  // Berserk replaces the health commit: strength and the caller's `damage` stay as they are, and
  // the summary's damage field carries the frames instead.
  if (decision->kind == 1) {
    victim->berserk = damage::BerserkState{.timer = decision->berserk_frames, .active = true};
    CommitSummary s;
    s.damage = decision->berserk_frames;
    s.response = 1;
    s.not_allied = not_allied;
    s.berserk = true;
    s.state = 1;
    return s;
  }
  const auto* type = rules.object(world.interner.name(victim->type_ref));
  if (type == nullptr) return std::nullopt;
  const bool structure = victim->category == entity_store::EntityCategory::Structure;
  ReceiverHealthHost host(world, rules, context);
  const object_health::CommitInputs inputs{.max_strength = type->role.strength,
                                           .allowed = decision->commit,
                                           .at_least_one = structure && !type->behaviour.can_c4,
                                           .combat = context.attacker.has_value(),
                                           .attacked_events = false,
                                           .npatch_fixes = rules.npatch_plays,
                                           .red_ratio = rules.general.condition_red};
  const auto result = static_cast<std::uint8_t>(object_health::commit(host, damage, inputs));
  // The commit may have rewritten `damage`; everything below uses this value, not the one passed
  // in.
  const std::int32_t c = damage;
  victim = world.substrate.store.get_mut(context.victim);
  attacker = context.attacker ? world.substrate.store.get(*context.attacker) : nullptr;
  // The attacker must still be in the store after the commit, otherwise there is no anger, no
  // flash and no response.
  const bool response_branch = decision->response && attacker != nullptr;
  std::optional<std::int32_t> anger;
  if (response_branch && victim != nullptr) {
    anger = damage_receive::receiver_anger_delta(c, type->role.strength, rules.cost_of(*type, nullptr));
    house::update_anger_nodes(world, victim->owner, attacker->owner, *anger, rules.onyx_form(),
                              anger_centre_mode(rules));
    // The anger update takes the whole world as mutable, so the victim is fetched once more before
    // its health is read.
    victim = world.substrate.store.get_mut(context.victim);
  }
  // Zero health counts as a kill even if the outcome is not Destroyed, but only on the response
  // branch.
  const bool killed = result == static_cast<std::uint8_t>(object_health::DamageOutcome::Destroyed) ||
                      (response_branch && victim != nullptr && victim->health.current == 0);
  // Compares the raw outcome number, so renumbering DamageOutcome would change which hits flash.
  if (response_branch && victim != nullptr && result >= 1 && result <= 4) {
    victim->seldom->radar_combat_flash = timer::CdTimer::started(static_cast<std::int32_t>(world.session.binary_frame),
                                                                 rules.general.radar_combat_flash_time);
  }
  CommitSummary s;
  s.anger = anger;
  s.damage = c;
  // Damage below 1 wins over all else, even a kill. So 0 or -10 gives 2, 25 on a survivor with a
  // live attacker gives 1, and 25 that kills gives 0.
  s.response = c < 1 ? 2 : (response_branch && !killed ? 1 : 0);
  s.not_allied = not_allied;
  s.result = result;
  s.kill = killed;
  // Tests the figure the context came with, not the committed damage.
  s.response_allowed = response_branch && !killed && context.damage_figure >= 0;
  // Strictly negative: a damage of 0 gives response 2 without counting as healing.
  s.healed = !killed && c < 0;
  s.alive_and_responding = response_branch && !killed;
  // 0 also stands for no kill and for a victim that is already gone, so read this together with
  // `kill`.
  s.kill_kind =
      killed ? static_cast<std::uint8_t>(victim != nullptr ? victim->category : entity_store::EntityCategory{}) : 0;
  if (response_branch && !killed && victim != nullptr) s.category = static_cast<std::uint8_t>(victim->category);
  s.state = result;
  return s;
}

}  // namespace sim::combat::receiver_health
