/*
 * Holds the flight, damage and warhead settings of three missile families and fills them in
 * layers. Built-in defaults depend on the family; the general keys and the dotted Onyx keys then
 * replace what they name, with the current field as the usual fallback. Warheads come through a
 * caller's resolver instead of directly from a section. Order matters in two places: CMisl borrows
 * an acceleration from DMisl, and elite warheads may borrow the normal ones.
 */
#include "rules/missile_spawn.h"

#include "rules/ini_parser.h"
#include "rules/onyx_switch.h"
#include "util/ascii.h"
#include "util/native_x87/masked.h"

namespace rules::missile_spawn {

namespace {

using util::native_x87::MaskedX87Chop53;
using util::native_x87::X87Chop53;

constexpr NativeF32Bits f32(std::uint32_t bits) { return NativeF32Bits::from_bits(bits); }
// Single-precision bit patterns, which fix the defaults to the bit: 0x3ECCCCCD is the float
// nearest 0.4.
constexpr std::uint32_t kZero = 0x00000000u;
constexpr std::uint32_t kOne = 0x3F800000u;
constexpr std::uint32_t kFiveHundredths = 0x3D4CCCCDu;
constexpr std::uint32_t kFourTenths = 0x3ECCCCCDu;
constexpr std::uint32_t kSixTenths = 0x3F19999Au;

std::string key(std::string_view prefix, std::string_view name) {
  std::string k(prefix);
  k += name;
  return k;
}

}  // namespace

// DMisl has no flag of its own and takes the last arm of each choice: pause 10, tilt 60, initial
// pitch 0, turn rate 0.05, acceleration 0.4, damage 1000 and body length 128.
MissileSpawnParams MissileSpawnRules::defaults(MissileFamily family) {
  MissileSpawnParams p;
  const bool v3 = family == MissileFamily::V3Rocket;
  const bool cmisl = family == MissileFamily::CMisl;
  p.pause_frames = v3 ? 0 : 10;
  p.tilt_frames = cmisl ? 30 : 60;
  p.pitch_initial = f32(cmisl ? kOne : kZero);
  p.pitch_final = f32(kOne);
  p.turn_rate = f32(cmisl ? kOne : kFiveHundredths);
  p.raise_rate = 1;
  p.acceleration = f32(cmisl ? kSixTenths : kFourTenths);
  p.altitude = 768;
  p.damage = cmisl ? 500 : 1000;
  // Copies the built-in damage, before any key is read. A later Damage key does not carry over:
  // with V3RocketDamage=700 and no elite key, the elite damage stays 1000.
  p.elite_damage = p.damage;
  p.body_length = v3 ? 256 : 128;
  p.lazy_curve = v3;
  return p;
}

// Keys are the prefix and name run together, as in "V3RocketTiltFrames". Acceleration is the one
// field whose fallback comes from the caller, which lets one family inherit another's value.
void MissileSpawnParams::read_general(const ini_parser::IniSection& general, std::string_view prefix,
                                      NativeF32Bits acceleration_default) {
  pause_frames = general.read_int(key(prefix, "PauseFrames"), pause_frames);
  tilt_frames = general.read_int(key(prefix, "TiltFrames"), tilt_frames);
  pitch_initial = general.read_double_to_float(key(prefix, "PitchInitial"), pitch_initial);
  pitch_final = general.read_double_to_float(key(prefix, "PitchFinal"), pitch_final);
  turn_rate = general.read_double_to_float(key(prefix, "TurnRate"), turn_rate);
  // The key is read as a double and then converted, since raise_rate itself is a whole number; the
  // present value is widened to serve as the fallback.
  raise_rate =
      X87Chop53::ftol_f64_low_masked(general.read_double(key(prefix, "RaiseRate"), static_cast<double>(raise_rate)));
  acceleration = general.read_double_to_float(key(prefix, "Acceleration"), acceleration_default);
  altitude = general.read_int(key(prefix, "Altitude"), altitude);
  damage = general.read_int(key(prefix, "Damage"), damage);
  elite_damage = general.read_int(key(prefix, "EliteDamage"), elite_damage);
  body_length = general.read_int(key(prefix, "BodyLength"), body_length);
  lazy_curve = general.read_bool(key(prefix, "LazyCurve"), lazy_curve);
}

// Same fields as read_general but with a dot after the prefix, so "CMisl" reads "CMisl.Damage".
// Here acceleration too falls back to its own current value, with no borrowing between families.
void MissileSpawnParams::read_onyx(const ini_parser::IniSection& section, std::string_view prefix) {
  const std::string dotted = std::string(prefix) + ".";
  onyx_switch::onyx_read([&] {
    pause_frames = section.read_onyx_int(key(dotted, "PauseFrames"), pause_frames);
    tilt_frames = section.read_onyx_int(key(dotted, "TiltFrames"), tilt_frames);
    pitch_initial = section.read_onyx_float_bits(key(dotted, "PitchInitial"), pitch_initial);
    pitch_final = section.read_onyx_float_bits(key(dotted, "PitchFinal"), pitch_final);
    turn_rate = section.read_onyx_float_bits(key(dotted, "TurnRate"), turn_rate);
    // Reads with no fallback so that an absent key skips the conversion below and leaves
    // raise_rate untouched.
    if (const auto raise = section.read_onyx_nullable_double_bits(key(dotted, "RaiseRate"), std::nullopt)) {
      // Narrows the double to single precision before the integer conversion, a step read_general
      // does not have. Dropping it could change the result for values that a float can't hold
      // exactly.
      const std::uint32_t narrowed = MaskedX87Chop53::store_f32_masked_chop(MaskedX87Chop53::load_f64(raise->bits()));
      raise_rate = MaskedX87Chop53::ftol_i32_low_masked(MaskedX87Chop53::load_f32(narrowed));
    }
    acceleration = section.read_onyx_float_bits(key(dotted, "Acceleration"), acceleration);
    altitude = section.read_onyx_int(key(dotted, "Altitude"), altitude);
    damage = section.read_onyx_int(key(dotted, "Damage"), damage);
    elite_damage = section.read_onyx_int(key(dotted, "EliteDamage"), elite_damage);
    body_length = section.read_onyx_int(key(dotted, "BodyLength"), body_length);
    lazy_curve = section.read_onyx_bool(key(dotted, "LazyCurve"), lazy_curve);
  });
}

void MissileSpawnRules::read_general(const ini_parser::IniSection& general) {
  v3.read_general(general, "V3Rocket", v3.acceleration);
  dmisl.read_general(general, "DMisl", dmisl.acceleration);
  // Falls back to DMisl's acceleration as just read, so DMisl must come first. With
  // DMislAcceleration=0.5 and no CMisl key, CMisl gets 0.5, not its built-in 0.6.
  cmisl.read_general(general, "CMisl", dmisl.acceleration);
}

void MissileSpawnRules::read_warheads(const WarheadResolver& resolve) {
  // An absent elite key takes the family's normal warhead as just resolved.
  const auto apply = [&](std::string_view name, std::string& field, const std::string* normal) {
    WarheadResolution r = resolve(name);
    switch (r.kind) {
      case WarheadResolution::Kind::Absent:
        // Normal warheads pass null and so keep their earlier value when the key is absent.
        if (normal != nullptr) field = *normal;
        return;
      case WarheadResolution::Kind::None:
        // An explicit none empties the field, even for an elite key, which then does not fall back
        // to the normal warhead.
        field.clear();
        return;
      case WarheadResolution::Kind::Name:
        field = std::move(r.name);
        return;
    }
  };
  apply("V3Warhead", v3.warhead, nullptr);
  apply("DMislWarhead", dmisl.warhead, nullptr);
  // Each elite call must follow its family's normal call, since it copies that field's new value.
  // If V3Warhead resolves to none and the elite key is absent, both end up empty.
  apply("V3EliteWarhead", v3.elite_warhead, &v3.warhead);
  apply("DMislEliteWarhead", dmisl.elite_warhead, &dmisl.warhead);
  apply("CMislWarhead", cmisl.warhead, nullptr);
  apply("CMislEliteWarhead", cmisl.elite_warhead, &cmisl.warhead);
}

const MissileSpawnParams& MissileSpawnRules::params(std::uint8_t family) const {
  if (family == 0) return v3;
  if (family == 1) return dmisl;
  // Takes 2 and also any higher number, so an out-of-range family yields the CMisl settings
  // instead of an error.
  return cmisl;
}

std::optional<MissileFamily> MissileSpawnRules::family_of(std::string_view name) const {
  // Compares with the configured type names, not the family names. If two families share a type
  // name, the earlier one in this order is returned.
  if (util::ascii::equals_ignore_case(v3.type_name, name)) return MissileFamily::V3Rocket;
  if (util::ascii::equals_ignore_case(dmisl.type_name, name)) return MissileFamily::DMisl;
  if (util::ascii::equals_ignore_case(cmisl.type_name, name)) return MissileFamily::CMisl;
  return std::nullopt;
}

}  // namespace rules::missile_spawn
