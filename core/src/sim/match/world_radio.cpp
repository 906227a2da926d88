/*
 * Delivers radio messages between two entities and keeps both ends of their link, the contact
 * slots and the tether partner, in step. transmit sorts a message by its code; object messages go
 * through transmit_object_message, which maintains the sender's slots for Hello and OverOut and
 * then calls receive_object_message. The receiver's category picks the entry layer, and a message
 * without an answer there falls through the aircraft, foot and techno arms down to radio_receive.
 * Techno arms may message the sender back while the first message is still being answered, so
 * handlers re-enter each other and state must change before an echo goes out.
 */
#include "sim/match/world_radio.h"

#include <algorithm>
#include <limits>
#include <optional>
#include <variant>

#include "rules/object_type.h"
#include "rules/ruleset/rule_set.h"
#include "sim/entity_store/entity_store.h"
#include "sim/game_entity/game_entity.h"
#include "sim/house/house_state.h"
#include "sim/house/houses.h"
#include "sim/movement/motion_query.h"
#include "sim/radio/contact_reads.h"
#include "sim/radio/contact_table.h"
#include "sim/unit_ai/building_repair.h"
#include "sim/world/simulation.h"
#include "sim/world/world_spawn/construction.h"

namespace sim::match::world_radio {

namespace {

using game_entity::GameEntity;
using map::entities::EntityCategory;
namespace contact_reads = radio::contact_reads;

// Tells whether this end holds a tether; the OverOut arm asks it of both ends before it sends
// Untether.
bool has_partner(const world::Simulation& world, std::uint64_t id) {
  return contact_reads::tether_partner(world.substrate.store, id).has_value();
}

// The contact bookkeeping every object-message answer ends in.
RadioMessage radio_receive(world::Simulation& world, std::uint64_t receiver, bool sender_exists, std::uint64_t from,
                           RadioMessage message) {
  // Writes the receiver's side only. For a Hello the sender's own slot is filled by
  // transmit_object_message after this has answered Roger, so a refused sender records nothing.
  auto& store = world.substrate.store;
  if (message == RadioMessage::Hello) {
    if (!sender_exists) return RadioMessage::Static;
    const GameEntity* r = store.get(receiver);
    const GameEntity* s = store.get(from);
    if (r == nullptr || s == nullptr || r->health.current <= 0) return RadioMessage::Static;
    // Two different houses must each count the other as an ally. If A is allied to B but B is not
    // allied to A, the Hello gets Negative; within one house the alliances are not consulted.
    if (r->owner != s->owner && (!world.house_alliances.is_allied(world.interner, r->owner, s->owner) ||
                                 !world.house_alliances.is_allied(world.interner, s->owner, r->owner))) {
      return RadioMessage::Negative;
    }
    auto& contacts = store.get_mut(receiver)->seldom->radio_contacts.write();
    return radio::contact_table::admit(contacts, from) ? RadioMessage::Roger : RadioMessage::Negative;
  }
  if (message == RadioMessage::OverOut) {
    if (!sender_exists) return RadioMessage::Static;
    GameEntity* r = store.get_mut(receiver);
    if (r == nullptr || !r->seldom->radio_contacts.is_present()) return RadioMessage::Static;
    // The first slot that holds the sender is emptied in place, so the other slots keep their
    // positions. Falling out of the loop means the sender was not in the table.
    for (auto& slot : r->seldom->radio_contacts.write().slots) {
      if (slot == from) {
        slot.reset();
        return RadioMessage::Roger;
      }
    }
    return RadioMessage::Static;
  }
  return RadioMessage::Static;
}

// The sign of the strength picks the test. Strength 100 with health 99 is damaged and with health
// 100 is not; strength 0 counts as undamaged from health 1 up; strength -10 counts as undamaged at
// -10 or below.
bool undamaged(const GameEntity& e, const rules::object_type::ObjectType& type) {
  const std::int32_t s = type.role.strength;
  const std::int32_t h = e.health.current;
  return (s == 0 && h > 0) || (s < 0 && h <= s) || (s > 0 && h >= s);
}

// One repair step at a depot, hospital or airfield: infantry heal by
// IRepairStep for nothing, the others pay their type's step cost from the
// owner's money and heal by RepairStep.
RadioMessage techno_repair_step(world::Simulation& world, const rules::ruleset::RuleSet& rules,
                                std::uint64_t receiver) {
  GameEntity* r = world.substrate.store.get_mut(receiver);
  const auto* type =
      r == nullptr ? nullptr : world::world_spawn::construction::entity_object_type(world.interner, *r, rules);
  if (type == nullptr) return RadioMessage::Static;
  // Full health is refused before any money is looked at, so an undamaged object costs its owner
  // nothing.
  if (undamaged(*r, *type)) return RadioMessage::Negative;
  const bool infantry = r->category == EntityCategory::Infantry;
  // A step of zero or less in the rules is raised to 1, so each accepted call makes progress.
  const std::int32_t step = std::max(infantry ? rules.general.infantry_repair_step : rules.general.repair_step, 1);
  const std::int32_t cost = infantry ? 0 : unit_ai::building_repair::repair_step_cost(rules, *type);
  house::HouseState* owner = world.houses.get_mut(r->owner);
  // A missing house counts as having no money. Any positive cost therefore returns here, which is
  // what makes owner non-null at the spend_money call below; infantry, at cost 0, heal even
  // without a house.
  if ((owner == nullptr ? 0 : owner->economy.available_money()) < cost) return RadioMessage::CannotAfford;
  if (cost > 0) owner->economy.spend_money(cost);
  // The sum is formed in 64 bits and capped, so a huge step cannot overflow the 32-bit health.
  const std::int32_t health = static_cast<std::int32_t>(std::min<std::int64_t>(
      static_cast<std::int64_t>(r->health.current) + step, std::numeric_limits<std::int32_t>::max()));
  auto* estimate = world.substrate.store.estimated_health_mut(receiver);
  r = world.substrate.store.get_mut(receiver);
  const std::int32_t strength = type->role.strength;
  // With strength 100 and step 8, health 80 becomes 88 and answers Roger, while health 95 would
  // reach 103, so it is set to 100 and answers Repaired. The last step is charged in full even
  // when only part of it is needed.
  if (health < strength) {
    r->health.current = health;
    // A partial step moves the estimate by the same amount instead of copying the health, so a
    // difference between the two survives until the final step sets both to the strength.
    if (estimate != nullptr) estimate->value += step;
    return RadioMessage::Roger;
  }
  r->health.current = strength;
  if (estimate != nullptr) estimate->value = strength;
  return RadioMessage::Repaired;
}

// The techno layer: tethers, departures and repair questions.
RadioMessage techno_object_arms(world::Simulation& world, const rules::ruleset::RuleSet& rules, std::uint64_t receiver,
                                bool sender_exists, std::uint64_t from, RadioMessage message) {
  auto& store = world.substrate.store;
  switch (message) {
    case RadioMessage::OverOut:
      // The tether is dissolved while the receiver still has its contact slot, and radio_receive
      // then empties that slot. The answer is Roger whatever the bookkeeping returned.
      if (sender_exists && has_partner(world, receiver) && has_partner(world, from)) {
        transmit_object_message(world, rules, receiver, from, RadioMessage::Untether);
      }
      radio_receive(world, receiver, sender_exists, from, message);
      return RadioMessage::Roger;
    case RadioMessage::Attach:
    case RadioMessage::Unloaded:
    case RadioMessage::FaceDock:
      // One TetherTo sent back to the sender ties both ends: the sender stores the receiver and
      // echoes, the receiver stores the sender and echoes, and the sender, which now has a
      // partner, answers Static and ends the exchange.
      if (sender_exists) transmit_object_message(world, rules, receiver, from, RadioMessage::TetherTo);
      return RadioMessage::Roger;
    case RadioMessage::Departing: {
      if (sender_exists) {
        // Untether goes out before OverOut, and the reply to OverOut becomes the answer. Sending
        // OverOut also empties the receiver's own slot for the sender, so both tables are cleared.
        transmit_object_message(world, rules, receiver, from, RadioMessage::Untether);
        return transmit_object_message(world, rules, receiver, from, RadioMessage::OverOut);
      }
      if (const auto first = contact_reads::first_contact(store, receiver)) {
        transmit_object_message(world, rules, receiver, *first, RadioMessage::Untether);
      }
      // The first contact is looked up afresh after the untether, so OverOut goes to whoever holds
      // the first occupied slot at that moment.
      const auto first = contact_reads::first_contact(store, receiver);
      if (!first) return RadioMessage::Static;
      return transmit_object_message(world, rules, receiver, *first, RadioMessage::OverOut);
    }
    case RadioMessage::TetherTo: {
      if (!sender_exists) return RadioMessage::Static;
      GameEntity* r = store.get_mut(receiver);
      // An existing partner is not replaced. This check also stops the echo between the two ends;
      // without it they would send TetherTo to each other without end.
      if (r == nullptr || r->seldom->tether.partner) return RadioMessage::Static;
      if (r->category == EntityCategory::Aircraft) {
        const auto* type = world::world_spawn::construction::entity_object_type(world.interner, *r, rules);
        if (type != nullptr && type->movement.airport_bound) return RadioMessage::Static;
      }
      // The partner must be stored before the echo below, because the other end answers with its
      // own TetherTo and has to find this end already taken.
      r->seldom->tether.partner = from;
      transmit_object_message(world, rules, receiver, from, RadioMessage::TetherTo);
      return RadioMessage::Roger;
    }
    case RadioMessage::Untether: {
      GameEntity* r = store.get_mut(receiver);
      if (r == nullptr || !r->seldom->tether.partner) return RadioMessage::Static;
      // The partner is cleared before the echo for the same reason as in TetherTo: the returning
      // Untether then finds no partner and stops with Static.
      r->seldom->tether.partner.reset();
      if (sender_exists) transmit_object_message(world, rules, receiver, from, RadioMessage::Untether);
      return RadioMessage::Roger;
    }
    case RadioMessage::RearmStep: {
      GameEntity* r = store.get_mut(receiver);
      const auto* type =
          r == nullptr ? nullptr : world::world_spawn::construction::entity_object_type(world.interner, *r, rules);
      if (type == nullptr || !r->seldom->ammo) return RadioMessage::Static;
      // Each accepted step adds one round. With a type ammo of 3, a count of 2 becomes 3 and
      // answers Roger, and the next request gets Negative.
      if (r->seldom->ammo->current == type->combat.ammo) return RadioMessage::Negative;
      ++r->seldom->ammo->current;
      return RadioMessage::Roger;
    }
    case RadioMessage::NeedRepair: {
      const GameEntity* r = store.get(receiver);
      const auto* type =
          r == nullptr ? nullptr : world::world_spawn::construction::entity_object_type(world.interner, *r, rules);
      if (type == nullptr) return RadioMessage::Static;
      // Roger means that the object is damaged and wants repair; nothing is changed here.
      return undamaged(*r, *type) ? RadioMessage::Negative : RadioMessage::Roger;
    }
    default:
      return radio_receive(world, receiver, sender_exists, from, message);
  }
}

// An aircraft that takes part in no airstrike hears nothing on a retreat,
// a paradrop or a spy plane run.
bool deaf_aircraft(const GameEntity& e) {
  if (e.category != EntityCategory::Aircraft) return false;
  // An airstrike link is tested before the mission, so a linked aircraft answers even while it
  // flies one of the missions below.
  if (e.seldom->airstrike.is_present() && e.seldom->airstrike->link) return false;
  switch (e.mission.current) {
    case 4:   // Retreat
    case 26:  // ParadropApproach
    case 27:  // ParadropOverfly
    case 30:  // SpyplaneApproach
    case 31:  // SpyplaneOverfly
      return true;
    default:
      return false;
  }
}

// The foot layer of units, infantry and aircraft: whether the receiver
// stands ready.
RadioMessage foot_object_arms(world::Simulation& world, const rules::ruleset::RuleSet& rules, std::uint64_t receiver,
                              bool sender_exists, std::uint64_t from, RadioMessage message) {
  if (message == RadioMessage::ReadyQuery) {
    const GameEntity* r = world.substrate.store.get(receiver);
    if (r == nullptr) return RadioMessage::Static;
    // A receiver with no destination is ready at once. With one, only a definite kTrue from
    // is_moving refuses; any other result counts as standing.
    if (!r->navigation.nav_com) return RadioMessage::Roger;
    return movement::motion_query::is_moving(*r) == movement::motion_query::kTrue ? RadioMessage::Negative
                                                                                  : RadioMessage::Roger;
  }
  return techno_object_arms(world, rules, receiver, sender_exists, from, message);
}

// The aircraft's own answers: deaf on a run that is no airstrike's, on the
// pad when it stands in the cell it was sent to, fully rearmed only without
// a target, and a rearm that waits while it has a target and half its
// ammunition.
RadioMessage aircraft_object_arms(world::Simulation& world, const rules::ruleset::RuleSet& rules,
                                  std::uint64_t receiver, bool sender_exists, std::uint64_t from,
                                  RadioMessage message) {
  const GameEntity* r = world.substrate.store.get(receiver);
  if (r == nullptr) return RadioMessage::Static;
  if (deaf_aircraft(*r)) return RadioMessage::Static;
  const auto* type = world::world_spawn::construction::entity_object_type(world.interner, *r, rules);
  // -1 stands for an aircraft without an ammo count, and below for an unknown type. A missing
  // count thus equals a full load of -1, but not one of 4.
  const std::int32_t ammo = r->seldom->ammo ? r->seldom->ammo->current : -1;
  const std::int32_t full = type == nullptr ? -1 : type->combat.ammo;
  const bool has_target = r->attack_target.target.has_value();
  switch (message) {
    case RadioMessage::ReadyQuery: {
      (void)foot_object_arms(world, rules, receiver, sender_exists, from, message);
      // The foot layer's reply is dropped and the aircraft decides for itself, from an entity
      // fetched again after that call.
      const GameEntity* a = world.substrate.store.get(receiver);
      if (a == nullptr) return RadioMessage::Static;
      if (movement::motion_query::is_moving(*a) != movement::motion_query::kTrue) return RadioMessage::Roger;
      if (!a->navigation.nav_com) return RadioMessage::Roger;
      const auto* cell = std::get_if<components::NavTargetRef::Cell>(&a->navigation.nav_com->value);
      const bool airport_bound = type != nullptr && type->movement.airport_bound;
      // An airport-bound aircraft that still counts as moving is ready once its own cell equals
      // its target cell. A target that is not a cell, or a type that is not airport-bound, gives
      // Negative.
      return cell != nullptr && airport_bound && cell->rx == a->position.rx && cell->ry == a->position.ry
                 ? RadioMessage::Roger
                 : RadioMessage::Negative;
    }
    case RadioMessage::AmmoFull:
      return ammo == full && !has_target ? RadioMessage::Roger : RadioMessage::Negative;
    case RadioMessage::RearmStep:
      // Roger here adds no round. With a full load of 5 the threshold is 2 by integer division:
      // with a target, 2 rounds wait, while 1 round goes on to the techno arm and gains one.
      if (ammo >= full / 2 && has_target) return RadioMessage::Roger;
      break;
    default:
      break;
  }
  return foot_object_arms(world, rules, receiver, sender_exists, from, message);
}

}  // namespace

// Settles the answers that need no layer, then enters the layers by category. Aircraft start at
// their own arms, units and infantry at the foot arms, structures directly at the techno arms.
RadioMessage receive_object_message(world::Simulation& world, const rules::ruleset::RuleSet& rules,
                                    std::uint64_t receiver, bool sender_exists, std::uint64_t from,
                                    RadioMessage message, const RadioArgument&) {
  const GameEntity* r = world.substrate.store.get(receiver);
  // This code is answered ahead of the layers, so of them all only the aircraft's deafness can
  // turn the Roger into Static.
  if (message == RadioMessage::AnimStop) {
    return r == nullptr || deaf_aircraft(*r) ? RadioMessage::Static : RadioMessage::Roger;
  }
  if (r == nullptr) return RadioMessage::Static;
  // Codes without an answer of their own here.
  const auto code = static_cast<std::uint8_t>(message);
  if (code == 17 || code == 26 || code == 27 || code == 30) return RadioMessage::Static;
  switch (r->category) {
    case EntityCategory::Aircraft:
      return aircraft_object_arms(world, rules, receiver, sender_exists, from, message);
    case EntityCategory::Unit:
    case EntityCategory::Infantry:
      return foot_object_arms(world, rules, receiver, sender_exists, from, message);
    case EntityCategory::Structure:
      break;
  }
  return techno_object_arms(world, rules, receiver, sender_exists, from, message);
}

// Hello updates the sender's table after the receiver has agreed, OverOut before the receiver
// hears of it; other codes pass straight on to the receiver.
RadioMessage transmit_object_message(world::Simulation& world, const rules::ruleset::RuleSet& rules, std::uint64_t from,
                                     std::uint64_t to, RadioMessage message, const RadioArgument& argument) {
  auto& store = world.substrate.store;
  const bool sender_exists = contact_reads::as_techno(store, from);
  if (message == RadioMessage::Hello) {
    if (!sender_exists) return RadioMessage::Negative;
    const auto& slots = store.get(from)->seldom->radio_contacts->slots;
    std::optional<std::size_t> chosen;
    for (std::size_t i = 0; i < slots.size(); ++i) {
      // An existing link answers Roger without sending anything, so a repeated Hello makes no
      // second entry. The scan goes on past the first free slot because the receiver may stand in
      // a later one.
      if (slots[i] == to) return RadioMessage::Roger;
      if (!slots[i] && !chosen) chosen = i;
    }
    // A full table gives up its first contact. With slots 7 and 9, a Hello to 12 sends OverOut to
    // 7 and, on Roger, leaves 12 and 9. If 12 refuses, 7 stays dropped and its slot stays empty.
    if (!chosen && !slots.empty() && slots.front()) {
      transmit_object_message(world, rules, from, *slots.front(), RadioMessage::OverOut);
      chosen = 0;
    }
    if (receive_object_message(world, rules, to, true, from, RadioMessage::Hello, argument) != RadioMessage::Roger) {
      return RadioMessage::Negative;
    }
    // The sender and its table are fetched again, since the OverOut and the receiver's handling
    // ran after the slots were first read.
    GameEntity* sender = store.get_mut(from);
    if (sender == nullptr) return RadioMessage::Negative;
    auto& table = sender->seldom->radio_contacts.write().slots;
    if (chosen && *chosen < table.size()) table[*chosen] = to;
    return RadioMessage::Roger;
  }
  if (message == RadioMessage::OverOut) {
    // The sender forgets the contact first and regardless of the reply, so the receiver's handling
    // already sees the link gone on this side.
    if (GameEntity* sender = store.get_mut(from)) {
      for (auto& slot : sender->seldom->radio_contacts.write().slots) {
        if (slot == to) slot.reset();
      }
    }
  }
  return receive_object_message(world, rules, to, sender_exists, from, message, argument);
}

RadioMessage transmit(world::Simulation& world, const rules::ruleset::RuleSet& rules, std::uint64_t from,
                      std::uint64_t to, RadioMessage message, const RadioArgument& argument) {
  if (radio::is_object_message(static_cast<std::uint8_t>(message))) {
    return transmit_object_message(world, rules, from, to, message, argument);
  }
  // The entity addressed by the message is the one healed, and its owner pays; the sender plays no
  // part in a repair step.
  if (message == RadioMessage::RepairStep) {
    // A mover still on its way is not repaired.
    const GameEntity* r = world.substrate.store.get(to);
    if (r == nullptr) return RadioMessage::Static;
    // Structures are exempt from the destination check and go straight to the repair step.
    if (r->category != EntityCategory::Structure && r->navigation.nav_com) return RadioMessage::Negative;
    return techno_repair_step(world, rules, to);
  }
  // The kind dispatcher's other handlers (docking, loading and moving at
  // pads) are not built: their codes answer Static.
  return RadioMessage::Static;
}

RadioMessage transmit_to_contact(world::Simulation& world, const rules::ruleset::RuleSet& rules, std::uint64_t from,
                                 RadioMessage message, const RadioArgument& argument) {
  // The contact is read once before the send, so the message reaches it even if handling the
  // message empties the slot.
  const auto first = contact_reads::first_contact(world.substrate.store, from);
  if (!first) return RadioMessage::Static;
  return transmit(world, rules, from, *first, message, argument);
}

void broadcast_object_message(world::Simulation& world, const rules::ruleset::RuleSet& rules, std::uint64_t from,
                              RadioMessage message, const RadioArgument& argument) {
  // The slot count is taken once. Since slots are emptied in place and not removed, a broadcast
  // OverOut does not shift later contacts past the index.
  const std::size_t capacity = contact_reads::contact_capacity(world.substrate.store, from);
  for (std::size_t i = 0; i < capacity; ++i) {
    if (const auto contact = contact_reads::broadcast_slot(world.substrate.store, from, i)) {
      transmit_object_message(world, rules, from, *contact, message, argument);
    }
  }
}

}  // namespace sim::match::world_radio
