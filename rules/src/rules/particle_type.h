#pragma once

// Particle types: the values a rules pass reads for one, and the type record.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "rules/ini_parser.h"
#include "util/native_x87.h"
#include "util/save_codec/forms.h"

namespace rules::particle_type {

// A particle's behaviour; stored numbers Gas 0, Smoke 1, Fire 2, Spark 3,
// Railgun 4, Unknown -1, Web 5; saved by declaration position.
enum class ParticleBehavesLike : std::int8_t {
  Gas = 0,
  Smoke = 1,
  Fire = 2,
  Spark = 3,
  Railgun = 4,
  Unknown = -1,
  Web = 5,
};

// The behaviour a word names, ASCII case ignored; none for any other word.
std::optional<ParticleBehavesLike> parse_behaves_like(std::string_view word);

// The index of a particle type.
struct ParticleTypeId {
  std::uint32_t value = 0;
  // "ParticleTypeId(12)".
  std::string debug() const;
  friend bool operator==(const ParticleTypeId&, const ParticleTypeId&) = default;
};

// An integer kept in one signed byte; saved as that byte, unsigned.
struct ByteInteger {
  std::int8_t value = 0;
  constexpr ByteInteger(std::int8_t v = 0) : value(v) {}
  constexpr operator std::int8_t() const { return value; }
  template <class H>
  constexpr void hash_state(H& h) const {
    h.write_u8(static_cast<std::uint8_t>(value));
  }
};

// A particle type's read values.
struct ParticleReadState {
  ParticleBehavesLike behaves_like = ParticleBehavesLike::Unknown;
  ByteInteger end_state_ai = 0;
  ByteInteger final_damage_state = 0;
  std::vector<std::array<std::uint8_t, 3>> color_list;

  static constexpr std::string_view kSavedName = "ParticleReadState";
  template <class V>
  void fields(V& v) {
    v.field("behaves_like", behaves_like);
    v.field("end_state_ai", end_state_ai);
    v.field("final_damage_state", final_damage_state);
    v.field("color_list", color_list);
  }
  friend bool operator==(const ParticleReadState&, const ParticleReadState&) = default;

  // One pass's `ColorList` (absent: empty), `EndStateAI`, `FinalDamageState`
  // (defaulting to the end state just read) and `BehavesLike`.
  static void apply_pass(ParticleReadState& state, const ini_parser::IniSection& section);
};

// One particle type of the rule set.
struct ParticleType {
  using F32 = util::native_x87::NativeF32Bits;
  using F64 = util::native_x87::NativeF64Bits;

  std::string name;
  std::string image;
  std::string alpha_image;
  std::optional<std::string> warhead;
  std::optional<ParticleTypeId> next;
  ParticleBehavesLike behaves_like = ParticleBehavesLike::Unknown;
  std::int32_t start_frame = 0;
  std::int32_t max_dc = 0;
  std::int32_t max_ec = 1;
  std::int32_t damage = 0;
  std::int32_t num_loop_frames = 1;
  std::uint8_t translucency = 0;
  std::int32_t wind_effect = 0;
  F32 velocity;
  F32 deacc;
  std::int32_t radius = 0;
  bool delete_on_state_limit = false;
  std::int8_t end_state_ai = 0;
  std::uint8_t start_state_ai = 0;
  std::uint8_t state_ai_advance = 4;
  std::int8_t final_damage_state = 0;
  std::uint8_t translucent25_state = 255;
  std::uint8_t translucent50_state = 255;
  bool normalized = false;
  std::array<std::int32_t, 3> next_particle_offset{};
  F64 color_speed;
  ini_value::Rgb start_color1;
  ini_value::Rgb start_color2;
  std::vector<std::array<std::uint8_t, 3>> color_list;
  std::int32_t x_velocity = 1;
  std::int32_t y_velocity = 1;
  std::int32_t min_z_velocity = 0;
  std::int32_t z_velocity_range = 1;
  F64 damage_range;

  friend bool operator==(const ParticleType&, const ParticleType&) = default;
};

// The type's keys from its merged rules section in the retail order with the
// retail defaults; the behaviour, the end and final damage states and the
// colour list come from the read state. Nothing fails.
ParticleType from_read_state(std::string_view name, const ini_parser::IniSection& section,
                             const ParticleReadState& read, std::optional<std::size_t> next,
                             std::optional<std::string> warhead);

}  // namespace rules::particle_type

template <>
struct util::save_codec::EnumForm<rules::particle_type::ParticleBehavesLike> {
  using B = rules::particle_type::ParticleBehavesLike;
  static constexpr std::string_view kName = "ParticleBehavesLike";
  static constexpr std::array<std::string_view, 7> kVariants = {"Gas",     "Smoke",   "Fire", "Spark",
                                                                "Railgun", "Unknown", "Web"};
  static constexpr std::array<B, 7> kValues = {B::Gas, B::Smoke, B::Fire, B::Spark, B::Railgun, B::Unknown, B::Web};
};

template <>
struct util::save_codec::ProxyForm<rules::particle_type::ByteInteger> {
  using Proxy = std::uint8_t;
  static Proxy to_proxy(rules::particle_type::ByteInteger v) { return static_cast<std::uint8_t>(v.value); }
  static void from_proxy(rules::particle_type::ByteInteger& v, Proxy saved) {
    v.value = static_cast<std::int8_t>(saved);
  }
};
