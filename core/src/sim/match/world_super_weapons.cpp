/*
 * Carries out superweapon launch orders and settles the weapon's charge state afterwards. An order
 * enters at apply_in_frame, which checks its ids; fire_super_weapon_selected then filters by rules
 * and kind and handles a paired source type, click_fire decides on admission, and launch applies
 * the effect. Iron Curtain is the one kind that gets past the filter. All steps share the
 * instances in the map stores, found by house and type, and fetch them again after a launch,
 * because its kills run through the whole damage code in between.
 */
#include "sim/match/world_super_weapons.h"

#include <array>
#include <utility>

#include "rules/ruleset/rule_set.h"
#include "rules/superweapon_type.h"
#include "sim/combat/combat_aoe.h"
#include "sim/combat/damage_area.h"
#include "sim/combat/parasite/hold.h"
#include "sim/combat/receiver_run.h"
#include "sim/combat/world_damage.h"
#include "sim/game_entity/game_entity.h"
#include "sim/strikes/iron_curtain.h"
#include "sim/strikes/trigger_camera.h"
#include "sim/superweapon/charge.h"
#include "sim/world/frame_effects.h"
#include "sim/world/frame_inputs.h"
#include "sim/world/map_stores.h"
#include "sim/world/simulation.h"
#include "util/log.h"

namespace sim::match::world_super_weapons {

namespace {

using rules::superweapon_type::SuperWeaponKind;
using rules::superweapon_type::SuperWeaponType;
using superweapon::registry::SuperWeaponInstance;

inline constexpr std::string_view kLogTarget = "tilmark_core::sim::superweapon::fire";

std::int32_t frame_of(const world::Simulation& world) { return static_cast<std::int32_t>(world.session.binary_frame); }

// The kinds whose classic launch is held.
bool launch_held(SuperWeaponKind kind) { return kind == SuperWeaponKind::IronCurtain; }

// The classic admission of a click: never a charge-drain type; a running,
// active and ready instance, or any instance of a PostClick type. No
// lightning storm or psychic dominator is held, so neither is ever over
// its limit.
bool click_fire_admission(const SuperWeaponInstance* instance, const SuperWeaponType& type) {
  // An instance that has a start tick of 400 and is active and ready is admitted; with a start
  // tick of -1 it is refused. A PostClick type passes in either state, but still needs an
  // instance.
  if (type.use_charge_drain) return false;
  if (instance == nullptr) return false;
  return (instance->charge_start_tick != -1 && instance->is_active && instance->is_ready) || type.post_click;
}

// The curtain's kills go through the area damage as outright hits, and its
// parasites are forced off their victims.
class CurtainKills final : public superweapon::iron_curtain::CurtainNeighbours {
 public:
  // Keeps references to both arguments, so they must outlive this object.
  CurtainKills(combat::world_damage::WorldAreaDamage& neighbours, world::frame_inputs::FrameInputs& inputs)
      : neighbours_(neighbours), inputs_(inputs) {}

  void kill(world::Simulation& world, const superweapon::iron_curtain::CurtainKill& kill) override {
    // The binding is held in a local until the function returns, so that the hit and its death
    // effects both run within its lifetime.
    const auto bound = neighbours_.bind(inputs_);
    combat::receiver_run::ReceiverRun run;
    combat::death_effects::DeathEffects death;
    // The damage and warhead are taken from the kill as they come, and its closing flag becomes
    // the receiver's forced value of 1.
    const combat::combat_aoe::ObjectReceiver receiver{.source_house = kill.house,
                                                      .target = kill.object,
                                                      .damage = kill.damage,
                                                      .warhead = kill.warhead,
                                                      .forced = static_cast<std::uint8_t>(kill.closing ? 1 : 0)};
    combat::damage_area::commit_entity(world, run, receiver, inputs_.rules, neighbours_, death);
    // The deaths collected in the run are joined to those in death, so that a single commit after
    // the hit handles them all.
    death.append(std::move(run.death));
    combat::damage_area::commit_death_effects(world, std::move(death), neighbours_);
  }

  void force_release(world::Simulation& world, std::uint64_t parasite, std::int32_t now, std::int32_t frames) override {
    const auto* eater = world.substrate.store.get(parasite);
    if (eater == nullptr) return;
    // The suppression timer starts before the exit below, and only where the entity carries
    // parasite state; the exit itself runs either way. A parasite that has left the store was
    // already skipped.
    if (eater->parasite.class_) {
      world.substrate.store.get_mut(parasite)->parasite.class_->suppression = timer::CdTimer::started(now, frames);
    }
    const auto bound = neighbours_.bind(inputs_);
    // The hold needs steps that the neighbours lend for the length of this callback, so the hold
    // is built and used inside it.
    neighbours_.with_parasite_steps(world, inputs_.rules, [&](combat::parasite::HoldSteps& steps) {
      combat::parasite::Hold hold{world, inputs_.rules, steps};
      combat::parasite::exit_unit(hold, parasite);
    });
  }

 private:
  // Both are borrowed. launch_iron_curtain builds this object on its stack for one launch, so the
  // frame's inputs need to last only for that call.
  combat::world_damage::WorldAreaDamage& neighbours_;
  world::frame_inputs::FrameInputs& inputs_;
};

// The layer of a cell's objects a launch walks: the bridge layer on a cell
// that carries a bridge; none off the map.
std::optional<movement::locomotor::MovementLayer> selected_layer(const world::Simulation& world, std::int32_t x,
                                                                 std::int32_t y) {
  const auto* terrain = world.resolved_terrain_grid();
  // The bounds are tested on the signed values before the casts, since -1 cast to 16 bits would
  // read as 65535. Launches at the map edge do pass such neighbours.
  if (terrain == nullptr || x < 0 || y < 0 || x >= terrain->width || y >= terrain->height) return std::nullopt;
  const auto* cell = terrain->cell(static_cast<std::uint16_t>(x), static_cast<std::uint16_t>(y));
  if (cell == nullptr) return std::nullopt;
  return cell->bridge_facts.has_structural_bridge() ? movement::locomotor::MovementLayer::Bridge
                                                    : movement::locomotor::MovementLayer::Ground;
}

// Whether the object is in the middle of a latched chronoshift.
bool warping(const game_entity::GameEntity& entity) {
  // Any missing link in this chain, from the locomotor to the chrono state, means that the object
  // is not warping.
  if (!entity.locomotor) return false;
  const auto* teleport = entity.locomotor->warp_teleport();
  return teleport != nullptr && teleport->chrono && teleport->chrono->latched;
}

void push_launched(world::Simulation& world, InternedId house, InternedId type, std::uint16_t x, std::uint16_t y) {
  namespace fx = world::frame_effects;
  fx::SimSoundEvent launched;
  launched.kind = kSuperLaunchedEvent;
  // The house travels as a plain signed number, while the type stays an interned id.
  launched.payload = fx::SuperWeaponAnnounced{static_cast<std::int32_t>(house.value), type};
  launched.cell_x = static_cast<std::int16_t>(x);
  launched.cell_y = static_cast<std::int16_t>(y);
  launched.offset_x = 128;
  launched.offset_y = 128;
  world.sound_events.emit(std::move(launched));
}

}  // namespace

bool SuperWeaponFire::launch_iron_curtain(world::Simulation& world, world::frame_inputs::FrameInputs& inputs,
                                          InternedId house, InternedId super_weapon, std::uint16_t x, std::uint16_t y) {
  const SuperWeaponInstance* instance = world.map_stores->super_weapons.instance(house, super_weapon);
  // Returns before any event is emitted or any object touched, so a refused launch leaves no
  // trace.
  if (instance == nullptr || !instance->is_ready) return false;
  // The invoke animation is not spawned: the world holds no animations yet.
  push_launched(world, house, super_weapon, x, y);
  world::frame_effects::SimSoundEvent radar;
  radar.kind = kRadarEvent;
  radar.cell_x = static_cast<std::int16_t>(x);
  radar.cell_y = static_cast<std::int16_t>(y);
  // For this event offset_x carries the radar event's kind and not a position within the cell.
  radar.offset_x = kIronCurtainRadarEvent;
  world.sound_events.emit(std::move(radar));

  const std::int32_t cx = x;
  const std::int32_t cy = y;
  // The target cell comes first, then its eight neighbours in a ring. For (10, 20) the walk begins
  // (10, 20), (11, 20), (11, 19), (10, 19). Effects apply as the walk goes, so the order can
  // decide the outcome and must stay fixed.
  const std::array<std::pair<std::int32_t, std::int32_t>, 9> cells = {{{cx, cy},
                                                                       {cx + 1, cy},
                                                                       {cx + 1, cy - 1},
                                                                       {cx, cy - 1},
                                                                       {cx - 1, cy - 1},
                                                                       {cx - 1, cy},
                                                                       {cx - 1, cy + 1},
                                                                       {cx, cy + 1},
                                                                       {cx + 1, cy + 1}}};
  CurtainKills kills(kills_, inputs);
  // The frame and the duration are read once, so every object in the nine cells gets the same
  // start and length.
  const std::int32_t now = frame_of(world);
  const std::int32_t duration = rules_.general.iron_curtain_duration;
  std::size_t objects = 0;
  for (const auto& [cell_x, cell_y] : cells) {
    // Cells off the map are skipped. On a bridge cell only the bridge layer is walked, so objects
    // on the ground layer there are not touched.
    const auto layer = selected_layer(world, cell_x, cell_y);
    if (!layer) continue;
    const auto ux = static_cast<std::uint16_t>(cell_x);
    const auto uy = static_cast<std::uint16_t>(cell_y);
    const auto* list = world.substrate.occupancy.get(ux, uy);
    if (list == nullptr) continue;
    // Each successor is read after the effect on the one before.
    std::optional<std::uint64_t> next = list->first_on_layer(*layer);
    while (next) {
      const std::uint64_t id = *next;
      const game_entity::GameEntity* entity = world.substrate.store.get(id);
      // A warping object is passed over, but the walk still continues to its successor.
      if (entity != nullptr && !warping(*entity)) {
        superweapon::iron_curtain::curtain_object(world, rules_, now, id, entity->category, true, house, duration,
                                                  kills);
        // Counts the objects handed to the curtain, whatever it did to them; the number is used in
        // the log line alone.
        ++objects;
      }
      // The cell's list is looked up again because the curtain may have killed the object or
      // changed the list. If the object no longer stands in this cell it has no successor, and the
      // walk goes on with the next cell.
      const auto* after = world.substrate.occupancy.get(ux, uy);
      next = after != nullptr && after->contains_entity(id) ? after->next_on_layer(*layer, id) : std::nullopt;
    }
  }
  util::log::info(kLogTarget, "IronCurtain launched at ({}, {}) by '{}', {} objects called", x, y,
                  world.interner.name(house), objects);
  return true;
}

LaunchOutcome SuperWeaponFire::launch(world::Simulation& world, world::frame_inputs::FrameInputs& inputs,
                                      InternedId house, InternedId super_weapon, const SuperWeaponType& type,
                                      std::uint16_t x, std::uint16_t y) {
  const std::int32_t native = rules::superweapon_type::kind::native_index(type.kind);
  // Kinds with a native index from 0 to 11 need a ready instance, except ChronoWarp; indexes
  // outside that range skip the check as well.
  if (native >= 0 && native <= 11 && type.kind != SuperWeaponKind::ChronoWarp) {
    const SuperWeaponInstance* instance = world.map_stores->super_weapons.instance(house, super_weapon);
    if (instance == nullptr || !instance->is_ready) return LaunchOutcome::NotLaunched;
  }
  // Iron Curtain is the one kind with an effect here. For the others the outcome says only that
  // the ready check did not stop them.
  if (type.kind == SuperWeaponKind::IronCurtain) launch_iron_curtain(world, inputs, house, super_weapon, x, y);
  return LaunchOutcome::ClassicLaunched;
}

// Admits the click, launches, then settles the instance. The order matters: the launch requires
// is_ready, which is cleared only afterwards.
bool SuperWeaponFire::click_fire(world::Simulation& world, world::frame_inputs::FrameInputs& inputs, InternedId house,
                                 InternedId super_weapon, const SuperWeaponType& type, std::uint16_t x,
                                 std::uint16_t y) {
  if (!click_fire_admission(world.map_stores->super_weapons.instance(house, super_weapon), type)) return false;
  // Without the Onyx form Money.Amount reads 0: nothing is charged.
  launch(world, inputs, house, super_weapon, type, x, y);
  // The instance is looked up again after the launch instead of keeping a pointer across it. If it
  // is gone, the fire still counts, but there is nothing left to settle.
  SuperWeaponInstance* instance = world.map_stores->super_weapons.instance_mut(house, super_weapon);
  if (instance == nullptr) return true;
  SuperWeaponInstance& s = *instance;
  // The placement animation goes with the fire.
  if (!s.one_time && !type.manual_control && !type.pre_click && !type.post_click) s.placement_anim.reset();
  // A PostClick type keeps its ready flag; every other type has to become ready again before its
  // next fire.
  if (!type.post_click) s.is_ready = false;
  // A one-time grant is used up by this fire and takes precedence over the recharge branches. An
  // active instance is switched off and loses its selection, charge owner and building charges,
  // but stays in the store.
  if (s.one_time) {
    s.one_time = false;
    if (s.is_active) {
      s.paid_selection.reset();
      s.is_active = false;
      s.is_ready = false;
      s.charge_owner.reset();
      s.building_charges.clear();
    }
  } else if (type.manual_control) {
    // A start tick of -1 means that the charge is not running, so a manually controlled type gets
    // its duration set, never below 0, without starting to count.
    s.charge_start_tick = -1;
    s.charge_duration = std::max(superweapon::charge::recharge_of(s, type), 0);
  } else if (!type.post_click && !type.pre_click && s.is_active && !s.is_ready && !s.is_suspended) {
    s.charge_start_tick = frame_of(world);
    s.charge_duration = superweapon::charge::next_recharge(s, type.recharge_time);
  }
  return true;
}

// All the refusals come before the first change, so a false from them leaves the instances as they
// were.
bool SuperWeaponFire::fire_super_weapon_selected(world::Simulation& world, world::frame_inputs::FrameInputs& inputs,
                                                 InternedId house, InternedId super_weapon, std::uint16_t x,
                                                 std::uint16_t y, FireMode) {
  const SuperWeaponType* type = rules_.super_weapon(world.interner.name(super_weapon));
  if (type == nullptr || world.map_stores->super_weapons.instance(house, super_weapon) == nullptr) return false;
  if (rules_.onyx_form() || rules::superweapon_type::kind::is_extension(type->kind)) return false;
  if (!launch_held(type->kind)) {
    // The insert succeeds only the first time for a kind, so repeated orders for it write one log
    // line for this object.
    if (unlaunched_logged_.insert(type->kind).second) {
      util::log::info(kLogTarget, "a {} superweapon does not launch yet: its fires are refused",
                      rules::superweapon_type::kSuperWeaponKindNames[static_cast<std::size_t>(type->kind)]);
    }
    return false;
  }
  // The classic paired fire: a PostClick type fires with its PreDependent
  // type as its source.
  const SuperWeaponType* source_type = nullptr;
  std::optional<InternedId> source;
  // pre_dependent is an index into the rules' list of type names; a negative value means no
  // source, and one past the end is ignored.
  if (type->post_click && type->pre_dependent >= 0) {
    const auto& names = rules_.super_weapon_type_names();
    if (static_cast<std::size_t>(type->pre_dependent) < names.size()) {
      const std::string& name = names[static_cast<std::size_t>(type->pre_dependent)];
      source_type = rules_.super_weapon(name);
      // source is set only when the rules know the type and its name is interned. A set source
      // therefore implies a non-null source_type, which the code after the fire relies on.
      if (source_type != nullptr) source = world.interner.get(name);
    }
  }
  if (source) {
    const SuperWeaponInstance* paired = world.map_stores->super_weapons.instance(house, *source);
    // A house without the paired instance cannot fire the second half, and this is found out
    // before the fired instance is changed.
    if (paired == nullptr) return false;
    const auto cell = paired->chrono_cell;
    SuperWeaponInstance* fired = world.map_stores->super_weapons.instance_mut(house, super_weapon);
    if (fired == nullptr) util::invariant_failed("retained fired Super");
    // The source's cell has to be copied before click_fire, so that the launch finds it on the
    // instance being fired.
    fired->chrono_cell = cell;
  }
  const bool fired = click_fire(world, inputs, house, super_weapon, *type, x, y);
  if (source) {
    // The source is fetched again after the fire. It existed above, so its absence now would be a
    // broken invariant and not a refusal.
    SuperWeaponInstance* paired = world.map_stores->super_weapons.instance_mut(house, *source);
    if (paired == nullptr) util::invariant_failed("retained paired source");
    paired->is_ready = false;
    paired->placement_anim.reset();
    // Besides the ready flag and the placement animation, the source's pre-click phase is ended on
    // the current frame.
    superweapon::charge::stop_preclick(*paired, *source_type, frame_of(world));
  }
  // The computer players' defence alerts are not raised: the houses hold
  // no superweapon targets yet.
  return fired;
}

// Handles commands outside the frame step: those owned by superweapons are refused, all others are
// forwarded unchanged.
command::command_effects::Outcome SuperWeaponCommands::apply(world::Simulation& world, std::uint32_t owner,
                                                             const command::Command& command,
                                                             command::command_effects::EffectOwner by) {
  // Without the frame's inputs no superweapon fires.
  if (by == command::command_effects::EffectOwner::SuperWeapons) {
    return std::unexpected(command::command_effects::kRefused);
  }
  return others_.apply(world, owner, command, by);
}

// Refuses with kRefused when the command is malformed: a wrong command kind or an unknown id.
// Every false from the firing code comes back as kNotReady, whether the weapon was still charging,
// its kind does not launch or the house has no instance.
command::command_effects::Outcome SuperWeaponCommands::apply_in_frame(world::Simulation& world,
                                                                      world::frame_inputs::FrameInputs& inputs,
                                                                      std::uint32_t owner,
                                                                      const command::Command& command,
                                                                      command::command_effects::EffectOwner by) {
  namespace fx = command::command_effects;
  if (by != fx::EffectOwner::SuperWeapons) return others_.apply_in_frame(world, inputs, owner, command, by);
  const auto* launch = std::get_if<command::LaunchSuperWeapon>(&command);
  if (launch == nullptr) return std::unexpected(fx::kRefused);
  // An id a peer or a replay names that this world never issued.
  const InternedId type{launch->sw_type_id};
  // Both ids are checked here because the firing code looks up their names in the interner without
  // a check of its own.
  if (!world.interner.issued(type) || !world.interner.issued(InternedId{owner})) return std::unexpected(fx::kRefused);
  if (!fire_.fire_super_weapon_selected(world, inputs, InternedId{owner}, type, launch->target_rx, launch->target_ry,
                                        FireMode::Order)) {
    return std::unexpected(fx::kNotReady);
  }
  // The empty value is the success result; the order carries nothing back.
  return {};
}

}  // namespace sim::match::world_super_weapons
