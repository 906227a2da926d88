#pragma once

// An object changes its owning house: the retail house-change routine with
// its side effects in their fixed order. change_owner_impl is the one entry;
// it frees a mind-controlled building under NPatch rules first, changes a
// vehicle's whole follower chain last car first, and runs the body once per
// object that changes. What the body asks of the subsystems it calls goes to
// the role of each one's owner; the rules and the world's follow-ups are
// read from the world.

#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include "sim/intern/intern.h"
#include "sim/roles/frame_roles.h"

namespace sim::world {
class Simulation;
}
namespace sim::world::frame_inputs {
struct FrameInputs;
}

namespace sim::world::owner_change {

using frame_inputs::FrameInputs;
using intern::InternedId;

inline constexpr std::uint32_t kMissionGuard = 5;
inline constexpr std::uint32_t kMissionUnload = 16;
inline constexpr std::uint32_t kMissionSelling = 19;
inline constexpr std::uint32_t kMissionRescue = 21;
inline constexpr std::uint32_t kRadioOwnerChangeQuery = 19;
inline constexpr std::uint32_t kRadioOver = 23;
inline constexpr std::uint32_t kRadioRoger = 3;
inline constexpr std::uint32_t kRadioHello = 2;
inline constexpr std::uint32_t kRadioYes = 1;
inline constexpr std::uint32_t kOwnerChangeModuleEvent = 1019;
inline constexpr std::uint8_t kLeftLocalSelection = 26;
inline constexpr std::uint8_t kLostConstructionYard = 18;

// The flags of the object's type that the change reads; all false when the
// type does not resolve.
struct TypeFlags {
  bool resolves = false;
  bool can_be_occupied = false;
  bool weapons_factory = false;
  bool construction_yard = false;
  bool simple_deployer = false;
  bool helipad = false;
  std::int32_t docks = 0;
  bool build_const_eligible = false;
};

enum class Trace : std::uint8_t { Before, After };

// Gives the object to the new owner; a missing object changes nothing.
void change_owner_impl(Simulation& world, FrameInputs& inputs, std::uint64_t id, InternedId new_owner,
                       bool mind_control, const roles::FrameRoles& roles);

}  // namespace sim::world::owner_change
