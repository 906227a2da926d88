#pragma once

// The world's speed answers: the extension-module speed term from the
// object's own modifier terms, and the speed hosts of the movement modules
// built from it and from the speed neighbours not built yet (house and
// crate multipliers, veterancy, heights).

#include <array>
#include <cstdint>
#include <optional>

#include "sim/game_entity/game_entity.h"
#include "sim/locomotion/foot_speed.h"
#include "sim/movement/track_speed.h"
#include "util/native_x87.h"

namespace sim::world {
class Simulation;
}

namespace sim::world::movement_wiring {

// The drive-track speed answers of the neighbours: adjusted speed, heights
// and bridges. Read-only, so the movement pass may ask from worker threads.
class TrackSpeedNeighbours {
 public:
  virtual ~TrackSpeedNeighbours() = default;
  virtual std::int32_t adjusted_speed(const game_entity::GameEntity& entity) const = 0;
  virtual std::int32_t world_z_leptons(const game_entity::GameEntity& entity) const = 0;
  virtual bool cell_has_bridge(movement::ground_pose::WorldXy xy) const = 0;
  virtual std::optional<std::int32_t> ground_surface_z(movement::ground_pose::WorldXy xy, bool on_bridge) const = 0;
};

// The foot speed answers of the neighbours: country multipliers, veterancy
// and types. Read-only.
class FootSpeedNeighbours {
 public:
  virtual ~FootSpeedNeighbours() = default;
  virtual std::optional<std::array<util::native_x87::NativeF32Bits, 3>> country_speed_mults(
      intern::InternedId owner) const = 0;
  virtual std::int32_t veterancy_speed(const movement::foot_speed::VeterancySpeedInputs& inputs,
                                       const game_entity::GameEntity& mover) const = 0;
  virtual const rules::object_type::ObjectType* object_type(const game_entity::GameEntity& mover) const = 0;
};

// The object's extension-module speed term applied to 1.0, as its double
// bits; none while the object carries no terms or none modifies speed.
std::optional<util::native_x87::NativeF64Bits> module_speed_modifier(const game_entity::GameEntity& entity);
// As above for a stored id; none for an id that names no object.
std::optional<util::native_x87::NativeF64Bits> module_speed_modifier(const Simulation& world, std::uint64_t id);
// The same term as the drive-track step's factor. The terms refuse a
// factor the step cannot take where it is set, so one that fails here
// breaks an invariant.
std::optional<movement::track_speed::ModuleSpeedFactor> module_speed_factor(const game_entity::GameEntity& entity);

// The drive-track speed host: the neighbours' answers with the module
// factor of the object.
class WorldTrackSpeeds final : public movement::track_speed::TrackSpeedHost {
 public:
  explicit WorldTrackSpeeds(const TrackSpeedNeighbours& neighbours) : neighbours_(neighbours) {}
  std::int32_t adjusted_speed(const game_entity::GameEntity& entity) const override {
    return neighbours_.adjusted_speed(entity);
  }
  std::int32_t world_z_leptons(const game_entity::GameEntity& entity) const override {
    return neighbours_.world_z_leptons(entity);
  }
  bool cell_has_bridge(movement::ground_pose::WorldXy xy) const override { return neighbours_.cell_has_bridge(xy); }
  std::optional<std::int32_t> ground_surface_z(movement::ground_pose::WorldXy xy, bool on_bridge) const override {
    return neighbours_.ground_surface_z(xy, on_bridge);
  }
  std::optional<movement::track_speed::ModuleSpeedFactor> module_speed_factor(
      const game_entity::GameEntity& entity) const override {
    return movement_wiring::module_speed_factor(entity);
  }

 private:
  const TrackSpeedNeighbours& neighbours_;
};

// The foot speed host: the neighbours' answers with the module modifier of
// the mover.
class WorldFootSpeeds final : public movement::foot_speed::SpeedHost {
 public:
  explicit WorldFootSpeeds(const FootSpeedNeighbours& neighbours) : neighbours_(neighbours) {}
  std::optional<std::array<util::native_x87::NativeF32Bits, 3>> country_speed_mults(
      intern::InternedId owner) const override {
    return neighbours_.country_speed_mults(owner);
  }
  std::int32_t veterancy_speed(const movement::foot_speed::VeterancySpeedInputs& inputs,
                               const game_entity::GameEntity& mover) const override {
    return neighbours_.veterancy_speed(inputs, mover);
  }
  std::optional<util::native_x87::NativeF64Bits> speed_modifier(const game_entity::GameEntity& mover) const override {
    return module_speed_modifier(mover);
  }
  const rules::object_type::ObjectType* object_type(const game_entity::GameEntity& mover) const override {
    return neighbours_.object_type(mover);
  }

 private:
  const FootSpeedNeighbours& neighbours_;
};

}  // namespace sim::world::movement_wiring
