#pragma once

// Voxel animation effects of the world: the damage overrides that a match
// records per voxel animation type, the spin of thrown debris and the two
// debris throws.

#include <cstdint>
#include <expected>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "sim/rng/sim_rng.h"
#include "util/error.h"
#include "util/native_x87.h"
#include "util/state_hasher.h"

namespace rules::ruleset {
class RuleSet;
}

namespace sim::world::voxel_anim_effects {

using VoxelAnimTypeId = std::uint32_t;
using Coord = std::array<std::int32_t, 3>;

// The damage of the voxel animation types whose damage changed during the
// match, by type index. An entry exists only while its damage differs from
// the type's own "Damage".
struct VoxelTypeDamage {
  std::map<VoxelAnimTypeId, std::pair<std::string, std::int32_t>> entries;

  // A value equal to the type's own damage removes the override. An existing
  // entry must carry the same name.
  void set(VoxelAnimTypeId type, std::string_view name, std::int32_t value, std::int32_t own_damage);
  // The override, or own_damage.
  std::int32_t damage_of(VoxelAnimTypeId type, std::int32_t own_damage) const;
  bool empty() const { return entries.empty(); }

  // Nothing when empty.
  void hash_state(util::state_hasher::StateHasher& hasher) const;

  friend bool operator==(const VoxelTypeDamage&, const VoxelTypeDamage&) = default;
  static constexpr std::string_view kSavedName = "VoxelTypeDamage";
  template <class V>
  void fields(V& v) {
    v.field("entries", entries);
  }
};

// Every restored entry must name a voxel animation type of the rules under
// exactly its name.
std::expected<void, util::Error> validate_voxel_type_damage(const VoxelTypeDamage& damage,
                                                            const rules::ruleset::RuleSet& rules);

// Empties the map; its (name, damage) pairs in type order, for the rules of
// the next match.
std::vector<std::pair<std::string, std::int32_t>> retire_voxel_type_damage(VoxelTypeDamage& damage);

// The retail engine's abs: the lowest i32 stays itself.
std::int32_t retail_abs(std::int32_t n);
// |d| mod w, truncated; 0 when w is 0 or -1.
std::int32_t draw_remainder(std::int32_t d, std::int32_t w);

// low + (|n| mod trunc((high - low) + 1.0)) in the 53-bit chopped arithmetic.
util::native_x87::X87Result<util::native_x87::NativeF64Bits> spin_angle(util::native_x87::NativeF64Bits low,
                                                                        util::native_x87::NativeF64Bits high,
                                                                        std::int32_t n);

// What the debris throws ask of the world.
class DebrisHost {
 public:
  virtual ~DebrisHost() = default;
  // The world's generator, which the counts and picks draw from.
  virtual rng::SimRng& generator() = 0;
  // Admits count debris objects of the voxel animation type at the location; the
  // owner is the host's to choose (the live projectile's, its own, or none).
  virtual std::expected<void, util::Error> emit_debris_voxel(VoxelAnimTypeId type, std::int32_t count,
                                                             const Coord& location) = 0;
  // Builds a sprite debris animation: entry index of list 0 (the dying
  // object's debris animations) or list 1 (the general metallic debris).
  virtual std::expected<void, util::Error> construct_anim(std::uint8_t list, std::int32_t index,
                                                          const Coord& location) = 0;
  virtual std::int32_t metallic_debris_count() const = 0;
};

// Index i of the types pairs with index i of the maximums; either may be
// missing.
struct DebrisTypes {
  std::span<const std::optional<VoxelAnimTypeId>> types;
  std::span<const std::int32_t> maximums;
};

struct DeathDebris {
  DebrisTypes voxel;
  std::int32_t debris_anim_count = 0;
  std::int32_t max_debris = 0;
  std::int32_t min_debris = 0;
};

// Without a pass limit the typed loop runs until the total is thrown.
inline constexpr std::int32_t kTypedDebrisPassLimit = 4096;

// Throws total debris over the types, index by index and wrapping; stops at
// the first admission error.
std::expected<void, util::Error> throw_typed_debris(std::int32_t total, const DebrisTypes& debris,
                                                    const Coord& location, DebrisHost& host);

// The debris of a dying object: voxel debris first, the rest as sprites.
std::expected<void, util::Error> throw_death_debris(const DeathDebris& debris, const Coord& location, DebrisHost& host);

}  // namespace sim::world::voxel_anim_effects
