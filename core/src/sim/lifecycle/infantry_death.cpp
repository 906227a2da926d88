/*
 * Splits an infantry death into a decision and its execution. The first half switches the object
 * to Guard, takes its position, classifies the death and starts a sequence or crash at once; it
 * returns a postlude that carries all the second half needs. The second half emits the animation
 * and then removes the object, or leaves it in the world when a sequence or crash still has to
 * run. The object must be stored when the first half runs, and the postlude's kind alone tells the
 * second half which path was taken.
 */
#include "sim/lifecycle/infantry_death.h"

#include <utility>

#include "rules/ruleset/rule_set.h"
#include "sim/game_entity/game_entity.h"
#include "sim/lifecycle/uninit.h"
#include "sim/lifecycle/uninit_context.h"
#include "sim/world/simulation.h"
#include "sim/world/world_reads.h"
#include "util/ascii.h"
#include "util/log.h"
#include "util/panic.h"

namespace sim::world::infantry_death {

namespace {

constexpr std::string_view kLogTarget = "infantry_death";
// Below this fly height the extension's death animation applies.
constexpr std::int32_t kExtensionAnimCeiling = 10;

using entity_store::EntityCategory;
using entity_store::GameEntity;

const rules::object_type::ObjectType* type_of(const Simulation& world, const GameEntity& object,
                                              const rules::ruleset::RuleSet& rules) {
  return rules.object(world.interner.name(object.type_ref));
}

// A cell is 256 leptons wide, so cell 10 with a sub-cell offset of 128 gives 2688.
std::int32_t world_x(const GameEntity& e) { return e.position.rx * 256 + e.position.sub_x.whole(); }
std::int32_t world_y(const GameEntity& e) { return e.position.ry * 256 + e.position.sub_y.whole(); }
// An exact height wins when present; otherwise each level counts 104 leptons, so level 2 gives
// 208.
std::int32_t world_z(const GameEntity& e) {
  return e.position.exact_z_leptons ? *e.position.exact_z_leptons : std::int32_t{e.position.z} * 104;
}

// A refused start is only logged: the callers record a Sequence postlude either way, and such a
// postlude does not remove the infantry.
void start_sequence(Simulation& world, std::uint64_t id, bool second, InfantryDeathHost& host) {
  if (auto refused = host.start_death_sequence(world, id, second)) {
    util::log::debug(kLogTarget, "infantry {} death Do_Action: {}", id, *refused);
  }
}

// Steps 2 and 3: the Guard mission, commenced at once.
void guard_and_commence(Simulation& world, GameEntity& object) {
  auto& mission = object.mission;
  // Keeping the mission only means that Guard is not queued. A mission that was already queued is
  // still commenced below, so current 28 with 5 queued ends as current 5, while 28 with nothing
  // queued stays untouched.
  const bool keeps = mission.current == kMissionDeliberate || mission.current == kMissionSelling ||
                     (mission.current == kMissionGuard && (mission.queued == -1 || mission.queued == kMissionGuard));
  if (!keeps) {
    mission.queued = kMissionGuard;
    mission.movement_bypass_latch = 0;
  }
  if (mission.queued == -1) return;
  const auto frame = world_reads::frame_of(world);
  mission.current = mission.queued;
  mission.movement_bypass_latch = 0;
  mission.queued = -1;
  mission.handler_state = 0;
  mission.mission_start_frame = static_cast<std::uint32_t>(frame);
  mission.ai_counter = 0;
  // A zero-length timer starting at this frame, so no delay of the former mission carries over.
  mission.dispatch_timer = timer::CdTimer::started(frame, 0);
}

}  // namespace

// The order of the tests is the priority: water beats jumpjet, which beats not-human. A missing
// object or unresolved type ends in the Human arm with the death value as given.
InfantryDeathArm infantry_death_arm(const Simulation& world, std::uint64_t id, std::int32_t death_value,
                                    const rules::ruleset::RuleSet& rules, const InfantryDeathHost& host) {
  if (const auto splash = host.water_death_location(world, id)) {
    return {.kind = ArmKind::Water, .x = (*splash)[0], .y = (*splash)[1], .z = (*splash)[2]};
  }
  const GameEntity* object = world.substrate.store.get(id);
  const auto* type = object != nullptr ? type_of(world, *object, rules) : nullptr;
  if (type != nullptr && type->movement.jump_jet)
    return {.kind = ArmKind::Jumpjet, .crashable = type->movement.crashable};
  if (type != nullptr && type->ownership.not_human) return {.kind = ArmKind::NotHuman};
  std::int32_t value = death_value;
  if (object != nullptr) {
    // A paradropping infantry always dies with value 3, whatever hit it; a value of 8 becomes 3
    // here, for example, and the caller can tell by comparing both values.
    if (const auto* leaf = std::get_if<mission::leaf::InfantryMissionLeaf>(&object->mission_leaf);
        leaf != nullptr && leaf->doing == kActionParadrop) {
      value = 3;
    }
  }
  return {.kind = ArmKind::Human, .death_value = value};
}

InfantryDeathPostlude begin_infantry_receiver_death(Simulation& world, std::uint64_t id, std::int32_t death_value,
                                                    std::optional<intern::InternedId> killer_house,
                                                    std::optional<std::string> extension_anim,
                                                    const rules::ruleset::RuleSet& rules, InfantryDeathHost& host) {
  GameEntity* object = world.substrate.store.get_mut(id);
  if (object == nullptr) util::invariant_failed("fatal Infantry retained for postlude");
  if (object->category == EntityCategory::Infantry && object->locomotor &&
      object->locomotor->kind == rules::locomotor_type::LocomotorKind::Jumpjet) {
    host.stop_jumpjet(world, id);
    // The pointer is fetched again because the host call had the whole world to change and may
    // have made the old one stale.
    object = world.substrate.store.get_mut(id);
    if (object == nullptr) util::invariant_failed("fatal Infantry retained for postlude");
  }
  guard_and_commence(world, *object);
  InfantryDeathPostlude postlude{.death_value = death_value,
                                 .killer_house = killer_house,
                                 .id = id,
                                 .x = world_x(*object),
                                 .y = world_y(*object),
                                 .z = world_z(*object),
                                 .owner = object->owner,
                                 .named_anim = {}};
  const InfantryDeathArm arm = infantry_death_arm(world, id, death_value, rules, host);
  // The extension's animation survives only for the Human arm, with the extension in play and a
  // fly height of 9 or less; at 10 it is dropped. Once it is cleared, the Human case below chooses
  // by death value.
  if (arm.kind != ArmKind::Human || !host.onyx() || host.fly_height(world, id) >= kExtensionAnimCeiling) {
    extension_anim.reset();
  }
  // True only when a virus death was turned into 3 by the paradrop rule. The gas is emitted here
  // because the postlude will carry 3 and no longer show the virus.
  if (arm.kind == ArmKind::Human && arm.death_value == 3 && death_value == kVirusDeath) {
    host.emit_virus_particle(world, postlude.x, postlude.y, postlude.z, killer_house, postlude.owner);
  }
  switch (arm.kind) {
    case ArmKind::Water:
      postlude.kind = PostludeKind::WaterDeath;
      // The splash point replaces the infantry's own position, so the second half emits the water
      // animations there.
      postlude.x = arm.x;
      postlude.y = arm.y;
      postlude.z = arm.z;
      break;
    case ArmKind::Jumpjet:
      postlude.kind = PostludeKind::KindAnim;
      // The given death value is dropped in favour of 3. A crash is tried only for a crashable
      // type, and if it begins the kind changes so that the second half keeps the object.
      postlude.death_value = 3;
      if (arm.crashable && host.foot_crash(world, id)) postlude.kind = PostludeKind::JumpjetCrash;
      break;
    case ArmKind::NotHuman:
      // Die1 is played for any death value; the virus adds only its gas.
      start_sequence(world, id, false, host);
      if (death_value == kVirusDeath) {
        host.emit_virus_particle(world, postlude.x, postlude.y, postlude.z, killer_house, postlude.owner);
      }
      postlude.kind = PostludeKind::Sequence;
      break;
    case ArmKind::Human:
      postlude.death_value = arm.death_value;
      // A remaining extension animation goes before every death value, the mutation included.
      if (extension_anim) {
        postlude.kind = PostludeKind::NamedAnim;
        postlude.named_anim = std::move(*extension_anim);
      } else if (arm.death_value == kMutationDeath) {
        if (host.mutant_fits(world, id)) {
          postlude.kind = PostludeKind::Mutate;
        } else {
          // Without room for the mutant the infantry plays Die2 instead.
          start_sequence(world, id, true, host);
          postlude.kind = PostludeKind::Sequence;
        }
      } else if (arm.death_value == 1 || arm.death_value == 2) {
        start_sequence(world, id, arm.death_value == 2, host);
        postlude.kind = PostludeKind::Sequence;
      } else if (arm.death_value >= 3 && arm.death_value <= 10) {
        postlude.kind = PostludeKind::KindAnim;
      } else {
        postlude.kind = PostludeKind::Vanish;
      }
      break;
  }
  return postlude;
}

void commit(InfantryDeathPostlude postlude, Simulation& world, const rules::ruleset::RuleSet& rules,
            std::vector<std::uint64_t>& retire, lifecycle::UninitContext& context, InfantryDeathHost& host) {
  const auto& general = rules.general;
  if (postlude.kind == PostludeKind::WaterDeath) {
    host.emit_water_splash(world, postlude.x, postlude.y, postlude.z);
    // The splash is shown in every mode, but a crash is tried only outside mode 2. If one begins,
    // the infantry stays stored and the removal below is not reached.
    if (context.mode != 2) {
      const GameEntity* object = world.substrate.store.get(postlude.id);
      const auto* type = object != nullptr ? type_of(world, *object, rules) : nullptr;
      if (type != nullptr && type->movement.crashable && host.foot_crash(world, postlude.id)) return;
    }
  }
  std::optional<std::uint32_t> anim_kind;
  std::optional<intern::InternedId> house;
  switch (postlude.kind) {
    case PostludeKind::KindAnim:
      anim_kind = static_cast<std::uint32_t>(postlude.death_value);
      // Of the plain animations only the virus one is given the killer's house; the others are
      // emitted without an owner.
      if (postlude.death_value == kVirusDeath) house = postlude.killer_house;
      break;
    case PostludeKind::JumpjetCrash:
      anim_kind = 3;
      break;
    case PostludeKind::Mutate:
      anim_kind = kMutationDeath;
      house = postlude.killer_house;
      break;
    default:
      break;
  }
  if (postlude.kind == PostludeKind::NamedAnim) {
    if (host.onyx()) {
      host.emit_death_anim(world, postlude.named_anim, postlude.x, postlude.y, postlude.z, postlude.killer_house);
    }
  } else if (anim_kind && *anim_kind <= 10) {
    if (const auto& name = general.infantry_death_anim(*anim_kind)) {
      host.emit_death_anim(world, *name, postlude.x, postlude.y, postlude.z, house);
    }
  }
  // Sequence and JumpjetCrash are left out because the object must stay while they play.
  const bool removes = postlude.kind == PostludeKind::KindAnim || postlude.kind == PostludeKind::Vanish ||
                       postlude.kind == PostludeKind::WaterDeath || postlude.kind == PostludeKind::Mutate ||
                       (postlude.kind == PostludeKind::NamedAnim && host.onyx());
  if (!removes) return;
  // In mode 2 the object is still stored on return; the caller has to work off the retire list.
  if (context.mode == 2) {
    retire.push_back(postlude.id);
    return;
  }
  lifecycle::UninitContext copy = context.reborrow();
  lifecycle::uninit_with_context(world, postlude.id, copy);
}

bool leave_dead_body(Simulation& world, std::uint64_t id, const rules::ruleset::RuleSet& rules,
                     InfantryDeathHost& host) {
  const GameEntity* object = world.substrate.store.get(id);
  if (object == nullptr) return false;
  const auto* type = type_of(world, *object, rules);
  // Leaving before the draw matters: a type without bodies must not advance the scenario's random
  // stream, or all later draws would shift.
  if (type == nullptr || type->dead_bodies.empty()) return false;
  const auto& bodies = type->dead_bodies;
  const std::uint32_t drawn = world.scenario_rng.next_u32();
  // The remainder picks the entry: a draw of 7 with three bodies takes index 1.
  const std::string& body = bodies[drawn % static_cast<std::uint32_t>(bodies.size())];
  host.emit_death_anim(world, util::ascii::uppercase(body), world_x(*object), world_y(*object), world_z(*object), {});
  return true;
}

}  // namespace sim::world::infantry_death
