#pragma once

// Particle system types: the behaviour kind and the type record.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "rules/ini_parser.h"
#include "rules/particle_type.h"
#include "util/native_x87.h"
#include "util/save_codec/forms.h"

namespace rules::particle_system_type {

// Stored numbers Smoke 0, Gas 1, Fire 2, Spark 3, Railgun 4, Unknown -1,
// Web 5; saved by declaration position.
enum class ParticleSystemBehavesLike : std::int8_t {
  Smoke = 0,
  Gas = 1,
  Fire = 2,
  Spark = 3,
  Railgun = 4,
  Unknown = -1,
  Web = 5,
};

// The behaviour a word names, ASCII case ignored (never Unknown); none for
// any other word.
std::optional<ParticleSystemBehavesLike> parse_behaves_like(std::string_view word);

// The text form: the variant name.
std::string_view name(ParticleSystemBehavesLike behaves_like);

// One particle system type of the rule set.
struct ParticleSystemType {
  using F32 = util::native_x87::NativeF32Bits;
  using F64 = util::native_x87::NativeF64Bits;

  std::string name;
  std::string image;
  std::string alpha_image;
  ParticleSystemBehavesLike behaves_like = ParticleSystemBehavesLike::Unknown;
  std::optional<particle_type::ParticleTypeId> holds_what;
  bool spawns = false;
  std::int32_t spawn_frames = 1;
  F32 slowdown;
  std::int32_t particle_cap = 50;  // at most 1024
  std::int32_t spawn_radius = 0;
  F32 spawn_cutoff;
  F32 spawn_translucency_cutoff;
  std::int32_t lifetime = -1;
  std::array<F32, 3> spawn_direction{};
  F64 particles_per_coord = F64::from_bits(0x3FB999999999999Aull);     // 0.1
  F64 spiral_delta_per_coord = F64::from_bits(0x3F9999999999999Aull);  // 0.025
  F64 spiral_radius = F64::from_bits(0x4039000000000000ull);           // 25.0
  F64 position_perturbation_coefficient;
  F64 movement_perturbation_coefficient;
  F64 velocity_perturbation_coefficient;
  F64 spawn_spark_percentage;
  std::int32_t spark_spawn_frames = 0;  // at least 0
  std::int32_t light_size = 0;
  bool one_frame_light = false;
  bool laser = false;
  ini_value::Rgb laser_color;

  friend bool operator==(const ParticleSystemType&, const ParticleSystemType&) = default;
};

// The type's keys from its merged rules section in the retail order with the
// retail defaults; nothing fails.
ParticleSystemType from_read_state(std::string_view name, const ini_parser::IniSection& section,
                                   ParticleSystemBehavesLike behaves_like, std::optional<std::size_t> holds_what);

}  // namespace rules::particle_system_type

template <>
struct util::save_codec::EnumForm<rules::particle_system_type::ParticleSystemBehavesLike> {
  using B = rules::particle_system_type::ParticleSystemBehavesLike;
  static constexpr std::string_view kName = "ParticleSystemBehavesLike";
  static constexpr std::array<std::string_view, 7> kVariants = {"Smoke",   "Gas",     "Fire", "Spark",
                                                                "Railgun", "Unknown", "Web"};
  static constexpr std::array<B, 7> kValues = {B::Smoke, B::Gas, B::Fire, B::Spark, B::Railgun, B::Unknown, B::Web};
};
