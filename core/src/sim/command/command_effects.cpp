/*
 * Carries out one command envelope on the simulation world. apply_effect dispatches on the
 * payload's kind: small house, selection and session effects are applied by the helpers above it,
 * while others are admitted and then handed to context.pending with the EffectOwner that should
 * finish them. A capture changes nothing here and comes back as a mega-mission order for the
 * caller, and kinds not treated here yield an empty optional. The helpers for leaving, removal and
 * destruction share the session's sender timing and the shared house sources, which together tell
 * whether a house still has someone playing for it.
 */
#include "sim/command/command_effects.h"

#include <algorithm>
#include <set>
#include <type_traits>

#include "sim/command/control_groups.h"
#include "sim/game_entity/motion/infantry_action.h"
#include "sim/house/alliances.h"
#include "sim/house/defeat.h"
#include "sim/object_pass/infantry_turn.h"
#include "sim/session/scenario_session.h"
#include "sim/world/frame_inputs.h"
#include "sim/world/simulation.h"
#include "sim/world_movers/movement_wiring.h"
#include "sim/world_movers/world_scatter.h"
#include "util/log.h"

namespace sim::command::command_effects {
namespace {

using entity_store::EntityCategory;
using entity_store::GameEntity;
using intern::InternedId;
using rules::mission_data::MissionType;

// A refusal travels as the error side of the Outcome, a one-byte code that is kRefused unless the
// caller names another.
constexpr Outcome refuse(std::uint8_t code = kRefused) { return std::unexpected(code); }
constexpr Outcome success() { return {}; }

// The frame is narrowed to a signed 32-bit number, the form in which the helpers below pass it to
// flag_house_to_die.
std::int32_t current_frame(const world::Simulation& world) {
  return static_cast<std::int32_t>(world.session.binary_frame);
}

// The owner is a raw interned number, so it is wrapped again for the lookup. exit_match depends on
// this test before it takes the house by at_mut.
bool owner_is_house(const world::Simulation& world, std::uint32_t owner) {
  return world.houses.contains(InternedId{owner});
}

// The object, when it exists and the owner may order it: the owner's own.
GameEntity* admitted(world::Simulation& world, std::uint32_t owner, std::uint64_t id) {
  GameEntity* e = world.substrate.store.get_mut(id);
  // Ownership is compared by interned number alone, so an ally's object is refused too. Life and
  // limbo are not tested here; callers that care must add those tests.
  if (e == nullptr || e->owner.value != owner) return nullptr;
  return e;
}

// Both tests must hold. Limbo is a separate state, which callers check themselves where it
// matters.
bool lives(const GameEntity& e) { return e.is_object_alive() && e.is_alive(); }

// The sender slot an executing command of the owner is attributed to.
// Commands reach the world as envelopes, which carry no sender of their
// own, so in network play with shared house sources there is none.
std::optional<std::int32_t> executing_sender(const world::Simulation& world, std::uint32_t owner) {
  // With shared sources several senders can map to one house, so the owner alone does not identify
  // the sender.
  if (scenario_session::is_network_mode(world.session.game_mode) && !world.session.shared_house_sources.empty()) {
    return std::nullopt;
  }
  const auto slot = world.houses.index_of(InternedId{owner});
  // The house's slot serves as the sender number. Slots from 128 up have none, since the timing
  // table is addressed with a signed 8-bit key that ends at 127.
  if (!slot || *slot >= 128) return std::nullopt;
  return static_cast<std::int32_t>(*slot);
}

// Whether some sender other than `sender` still plays for the house.
bool house_keeps_other_sender(const world::Simulation& world, std::uint32_t owner, std::optional<std::int32_t> sender) {
  const auto slot = world.houses.index_of(InternedId{owner});
  const auto& timing = world.session.network_command_timing;
  // Without timing data, or with a send rate of 0, no sender can be counted and the house is taken
  // to have no other.
  if (!slot || !timing || timing->frame_send_rate == 0) return false;
  const std::vector<std::uint8_t>& sources = world.session.shared_house_sources;
  for (const auto& [source, millis] : timing->processing_millis) {
    (void)millis;
    // A negative source would turn into a huge index in the casts below. An empty `sender`
    // excludes nobody.
    if (source < 0 || (sender && source == *sender)) continue;
    // With no shared sources a sender's number is its house slot; otherwise the list translates
    // it. With sources {0, 1, 1}, sender 2 plays for slot 1, so house 1 keeps another sender when
    // sender 1 is asked about. A sender past the end of the list gets SIZE_MAX, which matches no
    // slot.
    const std::size_t house = sources.empty() ? static_cast<std::size_t>(source)
                              : static_cast<std::size_t>(source) < sources.size()
                                  ? sources[static_cast<std::size_t>(source)]
                                  : SIZE_MAX;
    if (house == *slot) return true;
  }
  return false;
}

void drop_sender_timing(world::Simulation& world, std::int32_t sender) {
  auto& timing = world.session.network_command_timing;
  // The range test comes before the cast because a number above 127 would not fit the signed 8-bit
  // key and could name another sender's entry. Once erased, the sender no longer counts in
  // house_keeps_other_sender.
  if (timing && sender >= 0 && sender < 128) timing->processing_millis.erase(static_cast<std::int8_t>(sender));
}

// In this mode exit_match flags the leaving house even if other humans remain, and remove_player
// skips its human check.
bool online_tournament(const world::Simulation& world) {
  return world.session.game_mode == scenario_session::ScenarioGameMode::Ruv && world.session.ruv_tournament != 0;
}

Outcome pending(EffectContext& context, std::uint32_t owner, const Command& command, EffectOwner by) {
  // With nobody to finish the command it is refused, so the caller does not take it for done.
  if (context.pending == nullptr) return refuse();
  return context.pending->apply_in_frame(context.world, context.inputs, owner, command, by);
}

// The listed objects become the selection, in list order; every other live
// object is deselected first.
Outcome select(world::Simulation& world, const Select& c) {
  // The set is only for quick lookup; the vector keeps the list order for the second pass. With a
  // list of {7, 3} and object 5 selected, 5 is cleared first, then 7 and 3 are set. An empty list
  // just clears the selection.
  const std::set<std::uint64_t> listed(c.entity_ids.begin(), c.entity_ids.end());
  for (const std::uint64_t id : world.substrate.store.keys_sorted()) {
    GameEntity* e = world.substrate.store.get_mut(id);
    if (e != nullptr && e->is_object_alive() && !listed.contains(id)) e->seldom->selection = false;
  }
  for (const std::uint64_t id : c.entity_ids) {
    GameEntity* e = world.substrate.store.get_mut(id);
    // Missing, limbo and warping objects are passed over without failing the command. An unset
    // being_warped_out counts as not warping.
    if (e == nullptr || e->in_limbo() || e->being_warped_out.value_or(false)) continue;
    e->seldom->selection = true;
  }
  return success();
}

// The owner leaves: it stays while another sender plays for it; else it
// has left, and it dies when no other undefeated human remains or in an
// online tournament.
Outcome exit_match(world::Simulation& world, std::uint32_t owner) {
  if (!owner_is_house(world, owner)) return refuse();
  const std::optional<std::int32_t> sender = executing_sender(world, owner);
  // When no sender can be determined the house never stays, and it is treated as leaving.
  const bool stays = sender && house_keeps_other_sender(world, owner, sender);
  const InternedId house{owner};
  if (!stays) world.houses.at_mut(house).left_game = true;
  if (sender) drop_sender_timing(world, *sender);
  // The house is flagged to die only if it really leaves and nobody else is left to play on; with
  // one other undefeated human it is merely marked as having left.
  if (!stays && house::other_undefeated_humans(world.houses, house) == 0) {
    house::flag_house_to_die(world, house, current_frame(world));
  }
  if (!stays && online_tournament(world)) house::flag_house_to_die(world, house, current_frame(world));
  return success();
}

Outcome remove_player(world::Simulation& world, const RemovePlayer& c) {
  if (c.source < 0 || c.source > kRemovePlayerMaxSlot) return refuse();
  // `slot` begins as the sender's number and becomes a house slot. With shared sources {0, 1, 1},
  // source 2 becomes slot 1; with an empty list it stays 2. Both the sources and the house order
  // are bounds-checked before they are indexed.
  std::size_t slot = static_cast<std::size_t>(c.source);
  const std::vector<std::uint8_t>& sources = world.session.shared_house_sources;
  if (!sources.empty()) {
    if (slot >= sources.size()) return refuse();
    slot = sources[slot];
  }
  const std::span<const InternedId> order = world.houses.order();
  if (slot >= order.size()) return refuse();
  const InternedId house = order[slot];
  const house::HouseState* state = world.houses.get(house);
  // Outside an online tournament only a human house can be removed; a house without state is
  // refused as well.
  if (!online_tournament(world) && (state == nullptr || !state->is_human)) return refuse();
  // The lookup takes the original source, not the translated slot, because the timing table is
  // keyed by sender.
  if (!house_keeps_other_sender(world, house.value, c.source)) {
    house::flag_house_to_die(world, house, current_frame(world));
  }
  // The entry goes even when the house plays on. If senders 1 and 2 share a house, removing 1
  // leaves it alive; removing 2 later finds no other sender and flags it, which would fail if the
  // entry of 1 were still there.
  drop_sender_timing(world, c.source);
  return success();
}

Outcome ally(world::Simulation& world, std::uint32_t owner, const Ally& c) {
  const std::span<const InternedId> order = world.houses.order();
  // The sign is tested first, since a negative index would become a large unsigned number in the
  // cast.
  if (c.house_index < 0 || static_cast<std::size_t>(c.house_index) >= order.size()) return refuse();
  const InternedId other = order[static_cast<std::size_t>(c.house_index)];
  const InternedId house{owner};
  // A house does not ally with or turn against itself.
  if (other == house) return refuse();
  // The command is a toggle judged from the issuing house's side: the same command sent twice
  // allies and then breaks the alliance again.
  if (world.house_alliances.is_allied(world.interner, house, other)) {
    house::make_enemy_with(world, house, other);
  } else {
    house::make_ally_with(world, house, other);
  }
  return success();
}

Outcome live_game_speed(world::Simulation& world, std::uint32_t owner, const LiveGameSpeed& c) {
  // Speeds 0 to 6 and 8 pass; 7 is refused and leaves the options untouched.
  if (!is_live_game_speed(c.speed)) return refuse();
  world.session.game_options.game_speed = c.speed;
  // Only the sound depends on the owner being a house; the speed has already been set by then.
  if (owner_is_house(world, owner)) {
    world::frame_effects::SimSoundEvent event;
    event.kind = kGameSpeedSound;
    event.audience = world::frame_effects::SoundAudience{owner, 0};
    world.sound_events.emit(std::move(event));
  }
  return success();
}

Outcome scatter(EffectContext& context, std::uint32_t owner, const Scatter& c) {
  const GameEntity* e = admitted(context.world, owner, c.entity_id);
  // Structures, dead objects, those in limbo and those tethered to a partner cannot be scattered.
  if (e == nullptr || e->category == EntityCategory::Structure || !lives(*e) || e->in_limbo() ||
      e->seldom->tether.partner) {
    return refuse();
  }
  auto scattered = world::world_scatter::scatter(context.world, context.inputs, c.entity_id, std::nullopt, true, false,
                                                 context.neighbours.scatter(context.world));
  if (!scattered) {
    // The Outcome holds only a code, so the reason for the failure is kept in the log.
    util::log::warn("sim::command", "Scatter order for {} refused: {}", c.entity_id, scattered.error().message());
    return refuse();
  }
  return success();
}

// Every infantryman of the house cheers, in store order.
Outcome cheer(EffectContext& context, std::uint32_t owner) {
  if (!owner_is_house(context.world, owner)) return refuse();
  world::infantry_turn::WorldInfantryActionHost host(context.world, context.inputs,
                                                     context.neighbours.infantry_turn_services(context.world));
  // The ids are walked in sorted order, so the same set of objects cheers in the same order.
  for (const std::uint64_t id : context.world.substrate.store.keys_sorted()) {
    const GameEntity* e = context.world.substrate.store.get(id);
    if (e == nullptr || e->owner.value != owner || e->category != EntityCategory::Infantry) continue;
    movement::infantry_action::infantry_cheer(host, id, false);
  }
  return success();
}

Outcome destruct(world::Simulation& world, std::uint32_t owner) {
  const std::optional<std::int32_t> sender = executing_sender(world, owner);
  // Another sender still plays for the house, so the command counts as done without harming it.
  // Unlike exit_match, neither left_game nor the sender timing is touched.
  if (sender && house_keeps_other_sender(world, owner, sender)) return success();
  house::flag_house_to_die(world, InternedId{owner}, current_frame(world));
  return success();
}

// A mega-mission order of the object with no target and the destination.
MegaMissionOrder megamission(const CommandEnvelope& envelope, std::uint64_t id, MissionType mission,
                             std::optional<TargetKind> destination) {
  // The new order keeps the owner and execute tick of the envelope it came from, so it remains
  // tied to the same house and frame.
  return {{envelope.owner, envelope.execute_tick, MegaMission{id, mission, std::nullopt, destination}}};
}

}  // namespace

// An empty result means the kind is not handled here, which differs from a refusal. Otherwise the
// variant holds either a finished Outcome or an order that the caller still has to carry out.
std::optional<std::variant<Outcome, MegaMissionOrder>> apply_effect(EffectContext& context,
                                                                    const CommandEnvelope& envelope) {
  using Result = std::optional<std::variant<Outcome, MegaMissionOrder>>;
  world::Simulation& world = context.world;
  const std::uint32_t owner = envelope.owner;
  const Command& command = envelope.payload;
  // An object of the owner that lives; `outside` also admits one in limbo.
  const auto live_own = [&](std::uint64_t id, bool outside = false) -> GameEntity* {
    GameEntity* e = admitted(world, owner, id);
    if (e == nullptr || !lives(*e) || (!outside && e->in_limbo())) return nullptr;
    return e;
  };
  return std::visit(
      [&](const auto& c) -> Result {
        using C = std::decay_t<decltype(c)>;
        // The whole command is passed on rather than `c`, because the pending side takes the
        // variant.
        const auto hand_to = [&](EffectOwner by) -> Result { return pending(context, owner, command, by); };
        if constexpr (std::is_same_v<C, Select>) {
          return select(world, c);
        } else if constexpr (std::is_same_v<C, DeployMcv>) {
          if (admitted(world, owner, c.entity_id) == nullptr) return refuse();
          return hand_to(EffectOwner::Deploy);
        } else if constexpr (std::is_same_v<C, UndeployBuilding>) {
          if (admitted(world, owner, c.entity_id) == nullptr) return refuse();
          return hand_to(EffectOwner::Deploy);
        } else if constexpr (std::is_same_v<C, SetRally>) {
          // The producers' answers do not change the outcome.
          (void)hand_to(EffectOwner::ArchiveEvents);
          return success();
        } else if constexpr (std::is_same_v<C, QueueProduction> || std::is_same_v<C, SuspendProduction> ||
                             std::is_same_v<C, CycleProducerFocus> || std::is_same_v<C, PlaceReadyBuilding> ||
                             std::is_same_v<C, CancelProductionByType> || std::is_same_v<C, PlaceProducedMobile>) {
          return hand_to(EffectOwner::Production);
        } else if constexpr (std::is_same_v<C, SellBuilding> || std::is_same_v<C, ToggleRepair>) {
          // Passing true lets an object in limbo be sold or repaired, though it must still live
          // and belong to the owner.
          if (live_own(c.entity_id, true) == nullptr) return refuse();
          return hand_to(EffectOwner::Production);
        } else if constexpr (std::is_same_v<C, TogglePrimaryFactory>) {
          const GameEntity* e = admitted(world, owner, c.entity_id);
          if (e == nullptr || e->category != EntityCategory::Structure || !lives(*e)) return refuse();
          return hand_to(EffectOwner::Production);
        } else if constexpr (std::is_same_v<C, EjectBunker>) {
          if (admitted(world, owner, c.bunker_id) == nullptr) return refuse();
          return hand_to(EffectOwner::Transports);
        } else if constexpr (std::is_same_v<C, UnloadPassengers>) {
          if (admitted(world, owner, c.transport_id) == nullptr) return refuse();
          return hand_to(EffectOwner::Transports);
        } else if constexpr (std::is_same_v<C, CaptureBuilding>) {
          if (admitted(world, owner, c.engineer_id) == nullptr) return refuse();
          // The building must be one the engineer can find its way to.
          const GameEntity* target = world.substrate.store.get(c.target_building_id);
          // Only the engineer has to belong to the owner; the building is tested for its category
          // and for a navigation coordinate, not for its house.
          if (target == nullptr || target->category != EntityCategory::Structure ||
              !context.neighbours.structure_navigation_coordinate(*target, c.engineer_id)) {
            return refuse();
          }
          // The building is given as the destination, while the order's target stays empty.
          return megamission(envelope, c.engineer_id, MissionType::Capture,
                             combat::attack_target::EntityTarget{c.target_building_id});
        } else if constexpr (std::is_same_v<C, PlantC4>) {
          if (admitted(world, owner, c.attacker_id) == nullptr) return refuse();
          const GameEntity* target = world.substrate.store.get(c.target_building_id);
          // An offline building cannot be a target, and the planter's ownership has been tested
          // above.
          if (target == nullptr || target->category != EntityCategory::Structure || target->deactivated.is_offline()) {
            return refuse();
          }
          return hand_to(EffectOwner::SpecialAbilities);
        } else if constexpr (std::is_same_v<C, ToggleInfantryDeploy>) {
          const GameEntity* e = admitted(world, owner, c.entity_id);
          if (e == nullptr || e->category != EntityCategory::Infantry) return refuse();
          return hand_to(EffectOwner::SpecialAbilities);
        } else if constexpr (std::is_same_v<C, LaunchSuperWeapon> || std::is_same_v<C, CompletePaidSuperWeapon> ||
                             std::is_same_v<C, CancelPaidSuperWeapon> || std::is_same_v<C, BeginPaidSuperWeapon>) {
          // Neither owner nor weapon is checked before the hand-over; the answer of the pending
          // side is the outcome.
          return hand_to(EffectOwner::SuperWeapons);
        } else if constexpr (std::is_same_v<C, SellWallAtCell>) {
          // Wall sale needs the overlay types, which no frame carries yet.
          return refuse();
        } else if constexpr (std::is_same_v<C, ExitMatch>) {
          return exit_match(world, owner);
        } else if constexpr (std::is_same_v<C, SetGameSpeed>) {
          // The frame's first step sets the speed; here it changes nothing.
          return refuse();
        } else if constexpr (std::is_same_v<C, Scatter>) {
          return scatter(context, owner, c);
        } else if constexpr (std::is_same_v<C, Cheer>) {
          return cheer(context, owner);
        } else if constexpr (std::is_same_v<C, Destruct>) {
          return destruct(world, owner);
        } else if constexpr (std::is_same_v<C, RemovePlayer>) {
          return remove_player(world, c);
        } else if constexpr (std::is_same_v<C, MoveFlash>) {
          return hand_to(EffectOwner::Animations);
        } else if constexpr (std::is_same_v<C, Ally>) {
          return ally(world, owner, c);
        } else if constexpr (std::is_same_v<C, LiveGameSpeed>) {
          return live_game_speed(world, owner, c);
        } else if constexpr (std::is_same_v<C, SetBuildingOnLine>) {
          // Here limbo is refused, unlike for selling and repairing.
          if (!owner_is_house(world, owner) || live_own(c.entity_id) == nullptr) return refuse();
          return hand_to(EffectOwner::BuildingPower);
        } else if constexpr (std::is_same_v<C, ArchiveObject>) {
          if (admitted(world, owner, c.entity_id) == nullptr) return refuse();
          return hand_to(EffectOwner::ArchiveEvents);
        } else if constexpr (std::is_same_v<C, OpenOptions>) {
          // Only the view's current house opens the options.
          if (world.match_outcome.current_house != InternedId{owner}) return refuse();
          return hand_to(EffectOwner::Lifecycle);
        } else if constexpr (std::is_same_v<C, SetLatencyFudge>) {
          return hand_to(EffectOwner::Lifecycle);
        } else if constexpr (std::is_same_v<C, AssignControlGroup>) {
          // When the context has control groups they are assigned directly and their yes or no
          // becomes the outcome; otherwise the command goes to the pending side.
          if (context.groups == nullptr) return hand_to(EffectOwner::ControlGroups);
          return context.groups->assign(world, c.group, c.entity_ids) ? success() : refuse();
        } else if constexpr (std::is_same_v<C, ModuleMessage>) {
          return hand_to(EffectOwner::ExtensionModules);
        } else {
          // Ten kinds end here: planning and synchronised records, Move, MoveToObject, Stop,
          // Attack, AttackMove, Guard, ForceAttackCell and MegaMission. A kind newly added to the
          // variant also lands here without a compile error until it gets its own branch.
          return std::nullopt;
        }
      },
      command);
}

}  // namespace sim::command::command_effects
