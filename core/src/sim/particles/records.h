#pragma once

// The records of the particle layer: one particle, one particle system (a
// spawner owning an ordered list of particles) and a particle that left its
// system while its object is torn down; their saved and state-hash forms.

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "sim/game_entity/combat/attack_target.h"
#include "sim/intern/intern.h"
#include "util/native_x87.h"
#include "util/save_codec/forms.h"
#include "util/save_codec/native_float_forms.h"
#include "util/state_hasher.h"

namespace sim::particles::records {

using util::native_x87::NativeF32Bits;
using util::native_x87::NativeF64Bits;
using IVec3 = std::array<std::int32_t, 3>;
using FVec3 = std::array<NativeF32Bits, 3>;

// Presented objects count from here; a logic id stays below it.
inline constexpr std::uint64_t kPresentedIdBase = std::uint64_t{1} << 55;
constexpr bool is_presented_particle_id(std::uint64_t id) { return (id >> 55) == 1; }

struct Particle {
  std::uint64_t stable_id = 0;
  std::uint32_t native_unique_id = 0;
  std::uint32_t type_id = 0;
  IVec3 coords{};
  IVec3 origin{};
  IVec3 target{};
  FVec3 float_position{};
  std::array<std::uint8_t, 3> start_rgb{};
  std::int32_t color_index = 0;
  NativeF64Bits color_accumulator;
  FVec3 direction{};
  FVec3 motion{};
  NativeF32Bits velocity;
  // Reaching 0 marks the particle for deletion.
  std::int16_t lifetime_remaining = 0;
  std::int16_t damage_counter = 0;
  std::uint8_t state_ai_advance = 0;
  std::uint8_t animation_state = 0;
  std::uint8_t translucency = 0;
  bool marked_for_deletion = false;
  std::int32_t drift_x = 0;
  std::int32_t drift_y = 0;
  std::int32_t drift_z = 0;
  IVec3 prev_delta{};
  // Not saved, not hashed.
  std::uint64_t presentation_order = 0;

  // Red + green·256 + blue·65536.
  std::uint32_t packed_start_rgb() const {
    return start_rgb[0] + (std::uint32_t{start_rgb[1]} << 8) + (std::uint32_t{start_rgb[2]} << 16);
  }
  void hash(util::state_hasher::StateHasher& hasher) const;

  // Equal in every saved part.
  friend bool operator==(const Particle& a, const Particle& b);

  static constexpr std::string_view kSavedName = "Particle";
  template <class V>
  void fields(V& v) {
    v.field("stable_id", stable_id);
    v.field("native_unique_id", native_unique_id);
    v.field("type_id", type_id);
    v.field("coords", coords);
    v.field("origin", origin);
    v.field("target", target);
    v.field("float_position", float_position);
    v.field("start_rgb", start_rgb);
    v.field("color_index", color_index);
    v.field("color_accumulator", color_accumulator);
    v.field("direction", direction);
    v.field("motion", motion);
    v.field("velocity", velocity);
    v.field("lifetime_remaining", lifetime_remaining);
    v.field("damage_counter", damage_counter);
    v.field("state_ai_advance", state_ai_advance);
    v.field("animation_state", animation_state);
    v.field("translucency", translucency);
    v.field("marked_for_deletion", marked_for_deletion);
    v.field("drift_x", drift_x);
    v.field("drift_y", drift_y);
    v.field("drift_z", drift_z);
    v.field("prev_delta", prev_delta);
  }
};

struct ParticleSystem {
  std::uint64_t stable_id = 0;
  std::uint32_t native_unique_id = 0;
  std::uint32_t type_id = 0;
  IVec3 coords{};
  // The spawn position minus the owner's at spawn time.
  IVec3 offset{};
  // In order; the order is behaviour.
  std::vector<Particle> particles;
  NativeF32Bits spawn_timer;
  // Frames of spawning left; -1 never runs out.
  std::int32_t lifetime = -1;
  std::int32_t spark_spawn_frames = 0;
  std::uint8_t facing = 29;
  std::optional<combat::attack_target::TargetKind> target_ref;
  std::optional<std::uint64_t> owner_entity;
  IVec3 target_coords{};
  std::optional<intern::InternedId> owner_house;
  // No more particles; retires once its particles are gone.
  bool done_spawning = false;
  // Lives only while its owner's fire system names it.
  bool owner_fire_link = false;
  bool alive = true;
  bool in_limbo = false;
  // Not saved, not hashed.
  std::uint64_t presentation_order = 0;
  bool in_logic_vector = false;

  void hash(util::state_hasher::StateHasher& hasher) const;
  // The owner, the target object, then every particle's id.
  std::vector<std::uint64_t> expiry_names() const;

  // Equal in every saved part.
  friend bool operator==(const ParticleSystem& a, const ParticleSystem& b);

  static constexpr std::string_view kSavedName = "ParticleSystem";
  template <class V>
  void fields(V& v) {
    v.field("stable_id", stable_id);
    v.field("native_unique_id", native_unique_id);
    v.field("type_id", type_id);
    v.field("coords", coords);
    v.field("offset", offset);
    v.field("particles", particles);
    v.field("spawn_timer", spawn_timer);
    v.field("lifetime", lifetime);
    v.field("spark_spawn_frames", spark_spawn_frames);
    v.field("facing", facing);
    v.field("target_ref", target_ref);
    v.field("owner_entity", owner_entity);
    v.field("target_coords", target_coords);
    v.field("owner_house", owner_house);
    v.field("done_spawning", done_spawning);
    v.field("owner_fire_link", owner_fire_link);
    v.field("alive", alive);
    v.field("in_limbo", in_limbo);
  }
};

struct DetachedParticle {
  Particle body;
  bool object_alive = true;
  bool in_limbo = false;
  // Drawn while its object is alive and out of limbo.
  bool draws() const { return object_alive && !in_limbo; }
  friend bool operator==(const DetachedParticle&, const DetachedParticle&) = default;

  static constexpr std::string_view kSavedName = "DetachedParticle";
  template <class V>
  void fields(V& v) {
    v.field("body", body);
    v.field("object_alive", object_alive);
    v.field("in_limbo", in_limbo);
  }
};

}  // namespace sim::particles::records
