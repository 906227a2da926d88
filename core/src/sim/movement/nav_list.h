#pragma once

// Waypoint lists: queuing targets onto an object's list, sending an idle
// object to the list head, and the area-guard return to the head. The list
// never moves the object itself: the mission authority and the world's call
// follow-ups assign the head and then pop it.

#include <cstdint>
#include <optional>
#include <string_view>

#include "sim/components/components.h"
#include "util/error.h"

namespace sim::game_entity {
struct GameEntity;
}
namespace sim::entity_store {
class EntityStore;
}

namespace sim::movement::nav_list {

using components::NavTargetRef;

inline constexpr std::string_view kLogTarget = "tilmark_core::sim::movement::nav_list";
// The represented destination setter's code for a list head.
inline constexpr std::uint8_t kListHeadSetter = 4;

// What the lists need of the world. Follow-ups are appended to the world's
// call follow-up list in call order and applied after the call.
class NavListHost {
 public:
  virtual ~NavListHost() = default;
  // Whether the object's first radio contact, when it has one, is a
  // building that production counts as a weapons factory.
  virtual bool in_contact_with_weapons_factory(const game_entity::GameEntity& object) = 0;
  // The mission authority's preflight: may the object take the head as its
  // destination through the represented setter with the code? Its error
  // text otherwise.
  virtual util::Result<void> preflight_represented(std::uint64_t id, std::uint8_t setter_code,
                                                   const NavTargetRef& head) = 0;
  // Whether the owner house is human controlled (its human flag, or its
  // player-control flag where the rules count that as human); nothing when
  // the house is not found.
  virtual std::optional<bool> owner_is_human(const game_entity::GameEntity& object) = 0;
  // Follow-up 17: the object enters idle mode.
  virtual void queue_idle(std::uint64_t id) = 0;
  // Follow-up 65: the head is assigned as destination through the setter.
  virtual void queue_assign_head(std::uint64_t id, std::uint8_t setter_code, const NavTargetRef& head) = 0;
  // Follow-up 67: the list's head is popped (apply_head_pop).
  virtual void queue_pop_head(std::uint64_t id, std::uint8_t setter_code, const NavTargetRef& head) = 0;
};

// Adds the target to the object's list, closing a non-empty list into a
// loop when the target is the object itself. An object left without NavCom
// on a Guard mission, and not in contact with a weapons factory, is sent to
// idle.
void queue_navigation_list(entity_store::EntityStore& store, NavListHost& host, std::uint64_t id,
                           const NavTargetRef& target);

// An object without NavCom whose list has entries is sent to its head; the
// world calls this when a ground unit or an infantry enters idle mode.
void handle_navigation_list(entity_store::EntityStore& store, NavListHost& host, std::uint64_t id);

// Queues the assignment of the head, when the authority allows it (a
// refusal is logged at debug level), and in both cases the pop of the head.
void send_to_navigation_head(NavListHost& host, std::uint64_t id, const NavTargetRef& head);

// The area-guard return: a computer-controlled object without NavCom whose
// list head is its base defence response target goes to that head.
void area_guard_navigation_head(entity_store::EntityStore& store, NavListHost& host, std::uint64_t id);

// Applying follow-up 67: removes the list's first entry when there is one,
// then appends the carried head when the list loops.
void apply_head_pop(game_entity::GameEntity& object, const NavTargetRef& head);

}  // namespace sim::movement::nav_list
