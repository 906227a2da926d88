/*
 * Reads a weapon's Onyx records from one INI section and answers questions about them. Each reader
 * starts from a default-constructed record and hands a field's present value to the section as its
 * default, so the defaults live in the header's member initializers. Optional fields keep "not
 * given" apart from a given value, and the queries settle them late, against the tables here or a
 * default from the caller. Nothing is shared between records, and the queries look only at their
 * own record and arguments.
 */
#include "rules/onyx_weapon.h"

#include <algorithm>

#include "rules/onyx_switch.h"
#include "util/utf8.h"

namespace rules::onyx_weapon {

namespace {

using ini_parser::IniSection;

constexpr std::size_t kValueBuffer = 2048;
// Counted in bytes, with the ".shp" included.
constexpr std::size_t kImageNameBytes = 255;

// The built-in intensity and colour of each wave kind.
constexpr std::array<Triple, 3> kWaveIntensity = {Triple{0, 0, 0}, Triple{0, 256, 256}, Triple{128, 0, 1024}};
// Kinds 1 and 2 have no built-in colour, so their built-in intensity alone keeps wave_color_data
// from giving none.
constexpr std::array<Triple, 3> kWaveColor = {Triple{64, 0, 96}, Triple{0, 0, 0}, Triple{0, 0, 0}};

// The field is both default and target, so whatever it holds before the call is what a missing key
// leaves.
void flag(const IniSection& s, std::string_view key, bool& field) { field = s.read_onyx_bool(key, field); }

}  // namespace

std::string bomb_image_name(std::string_view value) {
  std::string name(value);
  name += ".shp";
  if (name.size() > kImageNameBytes) {
    // name[cut] is the first byte to be dropped. While it continues a character, the cut would
    // split that character, so it moves back to the lead byte: a two-byte character at bytes 254
    // and 255 goes whole and leaves 254 bytes.
    std::size_t cut = kImageNameBytes;
    while (cut > 0 && util::utf8::is_continuation(name[cut])) --cut;
    name.resize(cut);
  }
  return name;
}

OnyxWeaponVisuals OnyxWeaponVisuals::read(const IniSection& s, bool is_mag_beam) {
  OnyxWeaponVisuals v;
  // Has to come before the key is read below, because flag takes the field's current value as the
  // default.
  v.wave_reverse_against_vehicles = is_mag_beam;
  flag(s, "IsDetachedRailgun", v.is_detached_railgun);
  v.beam_duration = s.read_onyx_int("Beam.Duration", v.beam_duration);
  v.beam_amplitude = s.read_onyx_double_bits("Beam.Amplitude", v.beam_amplitude);
  flag(s, "Beam.IsHouseColor", v.beam_is_house_color);
  v.beam_color_value = s.read_onyx_nullable_color("Beam.Color", v.beam_color_value);
  flag(s, "Wave.IsLaser", v.wave_is_laser);
  flag(s, "Wave.IsBigLaser", v.wave_is_big_laser);
  flag(s, "Wave.IsHouseColor", v.wave_is_house_color);
  // Intensity and colour stay unset when not given, since their built-in values depend on the wave
  // kind, which is known only in wave_color_data.
  v.wave_intensity = s.read_onyx_nullable_coord3("Wave.Intensity", v.wave_intensity);
  v.wave_color = s.read_onyx_nullable_coord3("Wave.Color", v.wave_color);
  flag(s, "Wave.ReverseAgainstVehicles", v.wave_reverse_against_vehicles);
  flag(s, "Wave.ReverseAgainstAircraft", v.wave_reverse_against_aircraft);
  flag(s, "Wave.ReverseAgainstBuildings", v.wave_reverse_against_buildings);
  flag(s, "Wave.ReverseAgainstInfantry", v.wave_reverse_against_infantry);
  flag(s, "Wave.ReverseAgainstOthers", v.wave_reverse_against_others);
  v.bolt_colors[0] = s.read_onyx_nullable_color("Bolt.Color1", v.bolt_colors[0]);
  v.bolt_colors[1] = s.read_onyx_nullable_color("Bolt.Color2", v.bolt_colors[1]);
  v.bolt_colors[2] = s.read_onyx_nullable_color("Bolt.Color3", v.bolt_colors[2]);
  v.laser_thickness = s.read_onyx_int("LaserThickness", v.laser_thickness);
  return v;
}

// beam_is_house_color is not consulted here; a caller has to apply it through its arguments.
Rgb OnyxWeaponVisuals::beam_color(bool flag, Rgb first, Rgb second) const {
  if (beam_color_value) return *beam_color_value;
  return flag ? first : second;
}

std::optional<std::int32_t> OnyxWeaponVisuals::laser_wave_type() const {
  // Tested first, so a weapon with both laser flags gives 2.
  if (wave_is_big_laser) return 2;
  if (wave_is_laser) return 1;
  return std::nullopt;
}

std::optional<std::array<std::int32_t, 6>> OnyxWeaponVisuals::wave_color_data(bool force_third, std::uint32_t kind,
                                                                              std::optional<Rgb> house_color) const {
  // The clamp keeps the index inside the three-row tables: kind 7 reads row 2.
  const std::size_t k = force_third ? 2 : std::min<std::size_t>(kind, 2);
  const Triple intensity = wave_intensity.value_or(kWaveIntensity[k]);
  Triple color = wave_color.value_or(kWaveColor[k]);
  // The house colour beats even a given "Wave.Color"; without a house colour the earlier choice
  // stands.
  if (wave_is_house_color && house_color) color = Triple{house_color->red, house_color->green, house_color->blue};
  const std::array<std::int32_t, 6> data{intensity[0], intensity[1], intensity[2], color[0], color[1], color[2]};
  // Kind 0 passes on its built-in colour although its intensity is zero. Kind 1 with
  // "Wave.Intensity" set to 0,0,0 and no colour gives none.
  if (std::ranges::all_of(data, [](std::int32_t value) { return value == 0; })) return std::nullopt;
  return data;
}

bool OnyxWeaponVisuals::wave_reversed_against(WaveTarget target) const {
  switch (target) {
    case WaveTarget::Vehicle:
      return wave_reverse_against_vehicles;
    case WaveTarget::Aircraft:
      return wave_reverse_against_aircraft;
    case WaveTarget::Building:
      return wave_reverse_against_buildings;
    case WaveTarget::Infantry:
      return wave_reverse_against_infantry;
    case WaveTarget::Other:
      // Leaves the switch for the shared return, which also answers for a value outside the
      // enumerators.
      break;
  }
  return wave_reverse_against_others;
}

OnyxIvanBomb OnyxIvanBomb::read(const IniSection& s) {
  OnyxIvanBomb b;
  flag(s, "IvanBomb.DeathBomb", b.death_bomb);
  flag(s, "IvanBomb.DeathBombOnAllies", b.death_bomb_on_allies);
  flag(s, "IvanBomb.DestroysBridges", b.destroys_bridges);
  flag(s, "IvanBomb.Detachable", b.detachable);
  b.damage = s.read_onyx_nullable_int("IvanBomb.Damage", b.damage);
  b.delay = s.read_onyx_nullable_int("IvanBomb.Delay", b.delay);
  b.flicker_rate = s.read_onyx_nullable_int("IvanBomb.FlickerRate", b.flicker_rate);
  // One image for each rules layer that gives the key, in layer order.
  onyx_switch::onyx_read([&] {
    // The list travels by move: into the call, through the callback's parameter and back as its
    // result. Without the assignment b.images would be left moved-from.
    b.images = s.read_string_with("IvanBomb.Image", kValueBuffer, std::move(b.images),
                                  [](std::vector<std::string> images, std::string_view text) {
                                    images.push_back(bomb_image_name(text));
                                    return images;
                                  });
  });
  b.can_detonate_time_bomb = s.read_onyx_nullable_bool("IvanBomb.CanDetonateTimeBomb", b.can_detonate_time_bomb);
  b.can_detonate_death_bomb = s.read_onyx_nullable_bool("IvanBomb.CanDetonateDeathBomb", b.can_detonate_death_bomb);
  flag(s, "IvanBomb.DetonateOnSell", b.detonate_on_sell);
  return b;
}

bool OnyxIvanBomb::can_detonate(bool is_death_bomb, bool time_bomb_default, bool death_bomb_default) const {
  // The two keys do not stand in for each other: a death bomb with only the time-bomb key set
  // takes death_bomb_default.
  if (is_death_bomb) return can_detonate_death_bomb.value_or(death_bomb_default);
  return can_detonate_time_bomb.value_or(time_bomb_default);
}

OnyxAbductor OnyxAbductor::read(const IniSection& s) {
  OnyxAbductor a;
  flag(s, "Abductor", a.abductor);
  flag(s, "Abductor.ChangeOwner", a.change_owner);
  flag(s, "Abductor.Temporal", a.temporal);
  a.abduct_below_percent = s.read_onyx_double_bits("Abductor.AbductBelowPercent", a.abduct_below_percent);
  a.max_health = s.read_onyx_int("Abductor.MaxHealth", a.max_health);
  return a;
}

}  // namespace rules::onyx_weapon
