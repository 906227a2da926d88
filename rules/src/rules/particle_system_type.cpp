/*
 * Turns the rules text for one particle system into a typed record. A behaviour word is parsed
 * first, separately, and the caller hands the result to the record builder together with an
 * already resolved particle type index. The builder starts from the record's member defaults and
 * overwrites them key by key from the section, so each default is declared once, in the struct.
 * Going back from a behaviour to its text uses the save codec's tables instead of the parse table.
 */
#include "rules/particle_system_type.h"

#include <algorithm>
#include <cstdint>

#include "util/ascii.h"
#include "util/panic.h"

namespace rules::particle_system_type {

std::optional<ParticleSystemBehavesLike> parse_behaves_like(std::string_view word) {
  using B = ParticleSystemBehavesLike;
  // Unknown has no entry, so the word "Unknown" gives none just as a misspelling does, and the
  // caller picks the fallback.
  constexpr std::array<std::pair<std::string_view, B>, 6> kWords = {{{"Smoke", B::Smoke},
                                                                     {"Gas", B::Gas},
                                                                     {"Fire", B::Fire},
                                                                     {"Spark", B::Spark},
                                                                     {"Railgun", B::Railgun},
                                                                     {"Web", B::Web}}};
  for (const auto& [text, value] : kWords) {
    if (util::ascii::equals_ignore_case(word, text)) return value;
  }
  return std::nullopt;
}

std::string_view name(ParticleSystemBehavesLike behaves_like) {
  const auto index = util::save_codec::enum_index(behaves_like);
  // An enum can hold a number outside its declared values after a cast; such a value has no index
  // and stops here instead of reading past the table.
  if (!index) util::invariant_failed("a particle system behaviour is one of its declared values");
  // The index is the declaration position, not the stored number: Web is stored as 5 but sits at
  // position 6, after Unknown.
  return util::save_codec::EnumForm<ParticleSystemBehavesLike>::kVariants[*index];
}

ParticleSystemType from_read_state(std::string_view name, const ini_parser::IniSection& section,
                                   ParticleSystemBehavesLike behaves_like, std::optional<std::size_t> holds_what) {
  ParticleSystemType s;
  s.name = std::string(name);
  s.behaves_like = behaves_like;
  if (holds_what) {
    // Checked before the narrowing cast, which would otherwise wrap a large index onto a different
    // particle type.
    util::check_invariant(*holds_what <= UINT32_MAX, "a particle type index fits in 32 bits");
    s.holds_what = particle_type::ParticleTypeId{static_cast<std::uint32_t>(*holds_what)};
  }
  // The field's current value is passed as the default, so these helpers must run on a freshly
  // built record for the struct's defaults to apply.
  const auto integer = [&](std::string_view key, std::int32_t& field) { field = section.read_int(key, field); };
  const auto number = [&](std::string_view key, ParticleSystemType::F64& field) {
    field = section.read_double_bits(key, field);
  };
  const auto image = section.read_name("Image", 25);
  // Falls back to the type's own name, so the name has to be set before this line.
  s.image = image ? std::string(*image) : s.name;
  s.alpha_image = section.read_string("AlphaImage", "", 25);
  s.spawns = section.read_bool("Spawns", s.spawns);
  integer("SpawnFrames", s.spawn_frames);
  s.slowdown = section.read_double_to_float("Slowdown", s.slowdown);
  // Caps from above and has no lower bound: 5000 becomes 1024, while -1 stays -1.
  s.particle_cap = std::min(section.read_int("ParticleCap", s.particle_cap), 1024);
  integer("SpawnRadius", s.spawn_radius);
  s.spawn_cutoff = section.read_double_to_float("SpawnCutoff", s.spawn_cutoff);
  s.spawn_translucency_cutoff = section.read_double_to_float("SpawnTranslucencyCutoff", s.spawn_translucency_cutoff);
  integer("Lifetime", s.lifetime);
  s.spawn_direction = section.read_float_tokens("SpawnDirection", s.spawn_direction);
  number("ParticlesPerCoord", s.particles_per_coord);
  number("SpiralDeltaPerCoord", s.spiral_delta_per_coord);
  number("SpiralRadius", s.spiral_radius);
  number("PositionPerturbationCoefficient", s.position_perturbation_coefficient);
  number("MovementPerturbationCoefficient", s.movement_perturbation_coefficient);
  number("VelocityPerturbationCoefficient", s.velocity_perturbation_coefficient);
  number("SpawnSparkPercentage", s.spawn_spark_percentage);
  // Negative counts are raised to zero, so -3 is kept as 0.
  s.spark_spawn_frames = std::max(section.read_int("SparkSpawnFrames", s.spark_spawn_frames), 0);
  integer("LightSize", s.light_size);
  s.one_frame_light = section.read_bool("OneFrameLight", s.one_frame_light);
  s.laser = section.read_bool("Laser", s.laser);
  s.laser_color = section.read_color_rgb("LaserColor", s.laser_color);
  return s;
}

}  // namespace rules::particle_system_type
