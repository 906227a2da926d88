#pragma once

// Parachute descent: the start of a fall from an aircraft, the parachute
// animation's choice and spawn, and one step of the fall.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "sim/components/components.h"
#include "sim/game_entity/game_entity.h"
#include "util/error.h"

namespace sim::entity_store {
class EntityStore;
}

namespace sim::movement::parachute_descent {

using components::DriveCoord;

// What the descent reads of an object's type.
struct ParachuteType {
  // The type's extension roles make it a bomb.
  bool bomb = false;
  // The type's Parachute.Anim; none when it names none.
  std::optional<std::string> parachute_anim;
  game_entity::FallRateType fall_rate;
};

// The descent's neighbours. Every call runs on the simulation thread with
// exclusive access to the world.
class ParachuteHost {
 public:
  virtual ~ParachuteHost() = default;

  // None when the object's type does not resolve in its category.
  virtual std::optional<ParachuteType> type(std::uint64_t object) = 0;
  // The owner house's side index; -1 when the owner is not found.
  virtual std::int32_t owner_side(std::uint64_t object) = 0;
  // The rule set's parachute override of the side: none without one, an
  // empty inner value when it names no animation.
  virtual std::optional<std::optional<std::string>> side_parachute_override(std::int32_t side) = 0;
  // The object's coordinate in leptons (z its world height).
  virtual DriveCoord coordinate(std::uint64_t object) = 0;
  // Spawns the animation (its upper-cased name, interned by the world) at
  // the point and height level; answers its id.
  virtual util::Result<std::uint64_t> spawn_anim(std::string_view name, const DriveCoord& at, std::uint8_t level) = 0;
  // Makes the object the animation's owner, gives it the owner house's
  // colour remap and keeps its cell's light for it.
  virtual void adopt_parachute(std::uint64_t object, std::uint64_t anim) = 0;
  // Takes the object's occupation marks off (`mark` false) or puts them back.
  virtual void mark(std::uint64_t object, bool mark) = 0;
  // Height above the ground under the object.
  virtual std::int32_t fly_height(std::uint64_t object) = 0;
  // Sets the object on the ground (height 0 above the surface).
  virtual void set_on_ground(std::uint64_t object) = 0;
};

struct ParachuteWorld {
  entity_store::EntityStore& store;
  ParachuteHost& host;
  // The general parachute animation and VehicleParachute; empty for none.
  std::string_view parachute;
  std::string_view vehicle_parachute;
  bool vehicle_parachute_switch = false;
  // NoParachuteMaxFallRate.
  std::int32_t free_fall_limit = -100;
  bool onyx_rules = false;
  bool onyx_types = false;
};

// Sets the exact height and the falling flag (the fall state created when
// absent); whether the object exists.
bool begin_parachute_descent(entity_store::EntityStore& store, std::uint64_t object, std::int32_t height);
// Chooses and spawns the parachute animation; its id when one is attached.
std::optional<std::uint64_t> attach_parachute_anim(ParachuteWorld& world, std::uint64_t object);
// One step of a fall with the parachute limit; true on the step that lands.
bool advance_fall(ParachuteWorld& world, std::uint64_t object, std::int32_t parachute_limit);

}  // namespace sim::movement::parachute_descent
