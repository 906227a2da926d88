#pragma once

// The multiplayer frame checksum: the 32-bit value peers of a network game
// exchange and compare each frame. It folds positions, facings, house flags,
// credits, strengths, the trigger state and the module digests with 32-bit
// rotate-and-add arithmetic, and draws two values from the scenario
// generator, so computing it changes the world.

#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "sim/intern/intern.h"
#include "sim/rng/sim_rng.h"

namespace sim::world::frame_checksum {

struct MultiplayerChecksumError {
  enum class Kind : std::uint8_t {
    DuplicateHouse,
    MissingHouse,
    HouseCountDiffers,
    AbsentEntry,
    InvalidWaveType,
  };
  Kind kind = Kind::DuplicateHouse;
  // The house, the order's length, the entry or the wave.
  std::uint64_t first = 0;
  // The number of houses or the wave type.
  std::uint64_t second = 0;

  std::string message() const;
  friend bool operator==(const MultiplayerChecksumError&, const MultiplayerChecksumError&) = default;
};

// One occupied slot of the entity store, in slot order.
struct ChecksumEntity {
  std::uint8_t kind = 0;
  std::int32_t x = 0;
  std::int32_t y = 0;
  // The body facing as of the binary frame.
  std::uint16_t facing = 0;
  std::optional<std::uint16_t> turret_facing;
  std::int32_t strength = 0;
};

struct ChecksumHouse {
  bool map_is_clear = false;
  std::int32_t credits = 0;
};

// What an id of the display layers or the logic list is.
enum class ObjectClass : std::uint8_t {
  Entity,
  Animation,
  VoxelAnimation,
  Spotlight,
  ParticleSystem,
  TerrainObject,
  Projectile,
  Wave,
  Particle,
};

struct LocatedObject {
  ObjectClass object_class = ObjectClass::Entity;
  // Leptons; a terrain object gives its cell's centre, or (0, 0).
  std::int32_t x = 0;
  std::int32_t y = 0;
  // GameEntity::category, for entities.
  std::uint8_t category = 0;
  // For animations.
  std::int32_t marker = 0;
  // For waves.
  std::uint32_t native_wave_type = 0;
};

// The world's stores as the checksum reads them. Read-only.
class ChecksumWorld {
 public:
  virtual ~ChecksumWorld() = default;
  virtual std::span<const ChecksumEntity> entities() const = 0;
  virtual std::span<const intern::InternedId> house_registration_order() const = 0;
  virtual std::size_t house_count() const = 0;
  virtual std::optional<ChecksumHouse> house(intern::InternedId id) const = 0;
  // The five display layers in order (the third followed by its extra
  // list), then the logic list.
  virtual std::vector<std::uint64_t> display_and_logic_ids() const = 0;
  // None: the id is in no object store.
  virtual std::optional<LocatedObject> locate(std::uint64_t id) const = 0;
  virtual std::uint32_t fold_trigger_checksum(std::uint32_t c, std::uint32_t binary_frame) const = 0;
  virtual std::vector<std::optional<std::uint32_t>> module_summaries() const = 0;
  // The bytes of each module record's digest lists, in record order.
  virtual std::vector<std::vector<std::uint8_t>> module_digest_bytes() const = 0;
};

struct ObjectChecksum {
  std::int32_t x = 0;
  std::int32_t y = 0;
  std::uint32_t tag = 0;
  std::int32_t marker = 0;
  friend bool operator==(const ObjectChecksum&, const ObjectChecksum&) = default;
};

struct FrameChecksumValue {
  std::uint32_t checksum = 0;
  std::uint32_t second_draw = 0;
  friend bool operator==(const FrameChecksumValue&, const FrameChecksumValue&) = default;
};

constexpr std::uint32_t rotl1(std::uint32_t c) { return (c << 1) | (c >> 31); }

std::expected<ObjectChecksum, MultiplayerChecksumError> checksum_object(const ChecksumWorld& world, std::uint64_t id);

std::expected<FrameChecksumValue, MultiplayerChecksumError> compute_multiplayer_frame_checksum(
    const ChecksumWorld& world, rng::SimRng& scenario_rng, std::uint32_t binary_frame);

// The view of a world without objects, houses, triggers or modules.
const ChecksumWorld& empty_checksum_world();

}  // namespace sim::world::frame_checksum
