/*
 * Turns INI sections into shield settings: per-warhead rules, global defaults and a catalog of
 * shield types. The readers work over a current value, so a key that is absent or does not parse
 * leaves what defaults or an earlier pass put there. Small helpers at the top hold the text rules
 * for numbers, lists, weapon names and rates, and the section readers apply them key by key. A
 * catalog pass first adds newly listed names, then lets each type read its own section.
 * `ShieldType::hash_state` feeds the result to a state hasher in a fixed order.
 */
#include "rules/helios_shields.h"

#include <algorithm>
#include <bit>
#include <span>

#include "rules/helios_values.h"
#include "rules/ini_parser.h"
#include "rules/ini_value.h"
#include "rules/onyx_switch.h"
#include "util/ascii.h"

namespace rules::helios_shields {
namespace {

using ini_parser::IniFile;
using ini_parser::IniSection;
using util::native_x87::NativeF64Bits;

// Words map to relation bits, with synonyms sharing a value. Compound words are unions: "team" is
// owner plus allies (1 | 2 = 3) and "others" is allies plus enemies (2 | 4 = 6).
constexpr helios_values::Word<std::uint8_t> kWords[] = {{"none", 0},   {"owner", 1},   {"self", 1},  {"ally", 2},
                                                        {"allies", 2}, {"team", 3},    {"enemy", 4}, {"enemies", 4},
                                                        {"others", 6}, {"neutral", 8}, {"all", 15}};

// Lets list pieces carry blanks around the commas, as in "owner, enemies".
std::string_view trim_blanks(std::string_view text) {
  return util::ascii::trim_if(text, [](char c) { return c == ' ' || c == '\t' || c == '\r'; });
}

// Read one pass at a time, "<default>", "none" and "<none>" reset an
// optional value; in the merged rules of a built rule set only "<default>".
template <class T, class Parse>
std::optional<T> nullable(const IniSection& section, std::string_view key, std::optional<T> current, Parse parse) {
  // The test is made per key: both the section and this key must have projected values before
  // "none" is left to `parse`.
  const bool merged = section.has_projected_values() && section.projected_values(key);
  return section.read_string_with(key, 2048, current, [&](std::optional<T> running, std::string_view text) {
    if (util::ascii::equals_ignore_case(text, "<default>")) return std::optional<T>{};
    if (!merged && (util::ascii::equals_ignore_case(text, "none") || util::ascii::equals_ignore_case(text, "<none>"))) {
      return std::optional<T>{};
    }
    // An empty result here means bad text, not a reset, so the running value survives. The resets
    // above return early to keep the two cases apart.
    std::optional<T> parsed = parse(text);
    return parsed ? parsed : running;
  });
}

// The double is carried over by its bit pattern, so no rounding happens between parsing and
// storing.
std::optional<saved_real::Real64> parse_optional_number(std::string_view text) {
  const std::optional<double> value = ini_value::parse_helios_double(text);
  if (!value) return std::nullopt;
  return saved_real::Real64(NativeF64Bits::from_bits(std::bit_cast<std::uint64_t>(*value)));
}

void optional_integer(const IniSection& s, std::string_view key, std::optional<std::int32_t>& field) {
  field = nullable<std::int32_t>(s, key, field, parse_optional_integer);
}
void optional_number(const IniSection& s, std::string_view key, std::optional<saved_real::Real64>& field) {
  field = nullable<saved_real::Real64>(s, key, field, parse_optional_number);
}
// A list that is read replaces the whole field and does not append to it; without one the field
// keeps its names.
void name_list(const IniSection& s, std::string_view key, std::vector<std::string>& field) {
  if (auto list = s.read_list(key, 128)) field.assign(list->begin(), list->end());
}
// Goes through the section's ordinary double reader, not `parse_optional_number`, and has no reset
// words.
void number(const IniSection& s, std::string_view key, saved_real::Real64& field) {
  field = s.read_double_bits(key, field);
}

// "<default>" unsets the text; any other non-empty value sets it.
std::optional<std::string> optional_text(const IniSection& s, std::string_view key,
                                         std::optional<std::string> current) {
  // "none" is stored here as ordinary text, unlike in `nullable` and `weapon_name`.
  return s.read_string_with(key, 2048, std::move(current), [](std::optional<std::string>, std::string_view text) {
    if (util::ascii::equals_ignore_case(text, "<default>")) return std::optional<std::string>{};
    return std::optional<std::string>(std::string(text));
  });
}

// A present key: empty, "none" and "<none>" give no weapon.
void weapon_name(const IniSection& s, std::string_view key, std::optional<std::string>& field) {
  // Without this check an absent key would read as the empty default below and wipe a weapon set
  // by an earlier pass.
  if (!s.is_present(key)) return;
  std::string text = s.read_string(key, "", 128);
  if (text.empty() || util::ascii::equals_ignore_case(text, "none") ||
      util::ascii::equals_ignore_case(text, "<none>")) {
    field.reset();
  } else {
    field = std::move(text);
  }
}

// Minutes to frames: the value times 900 truncated, saturating at the
// 32-bit limits; a reset or a bad value leaves the rate.
void rate_in_minutes(const IniSection& s, std::string_view key, std::int32_t& field) {
  // Starts unset instead of from the current rate, so a reset word and unparsable text both end as
  // "no value" and leave `field` alone.
  std::optional<saved_real::Real64> minutes;
  optional_number(s, key, minutes);
  if (!minutes) return;
  // 0.5 minutes gives 450 frames; 0.001 gives 0.9, which truncates to 0.
  const double frames = std::bit_cast<double>(minutes->bits()) * 900.0;
  // The limits are tested before the cast because converting an out-of-range double to a 32-bit
  // integer is undefined in C++.
  if (frames >= 2147483647.0) {
    field = 2147483647;
  } else if (frames <= -2147483648.0) {
    field = -2147483647 - 1;
  } else {
    field = static_cast<std::int32_t>(frames);
  }
}

bool holds(const std::vector<std::string>& names, std::string_view name) {
  for (const std::string& entry : names) {
    if (util::ascii::equals_ignore_case(entry, name)) return true;
  }
  return false;
}

}  // namespace

std::optional<std::int32_t> read_optional_integer(const IniSection& section, std::string_view key,
                                                  std::optional<std::int32_t> current) {
  return nullable<std::int32_t>(section, key, current, parse_optional_integer);
}
// When "none" is not treated as a reset, it reaches `parse_optional_bool` as a value.
std::optional<bool> read_optional_bool(const IniSection& section, std::string_view key, std::optional<bool> current) {
  return nullable<bool>(section, key, current, helios_values::parse_optional_bool);
}
std::optional<saved_real::Real64> read_optional_number(const IniSection& section, std::string_view key,
                                                       std::optional<saved_real::Real64> current) {
  return nullable<saved_real::Real64>(section, key, current, parse_optional_number);
}
// Uses the same number parser as the optional readers but bypasses `nullable`, so the result is
// always a number and can never become unset.
saved_real::Real64 read_helios_number(const IniSection& section, std::string_view key, saved_real::Real64 current) {
  return section.read_string_with(key, 2048, current, [](saved_real::Real64 running, std::string_view text) {
    return parse_optional_number(text).value_or(running);
  });
}

// The "h" suffix is tested first and decides the base, so "10" is 10 and "10h" is 16. The
// hexadecimal form must consist of digits throughout, with no sign or "$", while the decimal form
// ignores whatever follows its digits: "12abc" gives 12.
std::optional<std::int32_t> parse_optional_integer(std::string_view text) {
  if (!text.empty() && (text.back() == 'h' || text.back() == 'H')) {
    const std::string_view digits = text.substr(0, text.size() - 1);
    // A lone "h" has no digits and is refused instead of reading as 0.
    if (digits.empty()) return std::nullopt;
    std::uint32_t value = 0;
    for (char c : digits) {
      const std::optional<std::uint8_t> digit = util::ascii::hex_value(static_cast<unsigned char>(c));
      if (!digit) return std::nullopt;
      // Unsigned arithmetic makes overflow wrap with defined behaviour. "1Fh" runs 1, then 1 * 16
      // + 15 = 31; "FFFFFFFFh" ends as -1 after the cast.
      value = value * 16 + *digit;
    }
    return static_cast<std::int32_t>(value);
  }
  std::size_t at = 0;
  if (at < text.size() && text[at] == '$') ++at;
  while (at < text.size() && (text[at] == ' ' || text[at] == '\t')) ++at;
  bool negative = false;
  // The sign character is consumed in either case; only "-" sets the flag.
  if (at < text.size() && (text[at] == '+' || text[at] == '-')) negative = text[at++] == '-';
  const std::size_t first = at;
  std::uint32_t value = 0;
  while (at < text.size() && text[at] >= '0' && text[at] <= '9') {
    value = value * 10 + static_cast<std::uint32_t>(text[at++] - '0');
  }
  // No digit was consumed, so "$", "-" and plain words fail here instead of giving 0.
  if (at == first) return std::nullopt;
  // Negation is done in unsigned arithmetic, so "-2147483648" is reached without signed overflow.
  return static_cast<std::int32_t>(negative ? 0u - value : value);
}

// Ors the bits of each piece together: "owner, enemies" gives 1 | 4 = 5. "none" gives 0, which is
// a successful empty set and differs from the failure result.
std::optional<AffectedHouse> AffectedHouse::parse(std::string_view text) {
  std::uint8_t bits = 0;
  while (true) {
    const std::size_t comma = text.find(',');
    const std::string_view piece = trim_blanks(text.substr(0, comma));
    // Catches empty text, doubled commas and a trailing comma, since "owner," leaves an empty last
    // piece.
    if (piece.empty()) return std::nullopt;
    const std::optional<std::uint8_t> found = helios_values::look_up_word(kWords, piece);
    if (!found) return std::nullopt;
    bits = static_cast<std::uint8_t>(bits | *found);
    if (comma == std::string_view::npos) break;
    text.remove_prefix(comma + 1);
  }
  return AffectedHouse{bits};
}

// One bad word rejects the whole text: "owner,foo" keeps the running set and does not yield the
// owner bit alone.
AffectedHouse read_affected_house(const IniSection& section, std::string_view key, AffectedHouse fallback,
                                  std::size_t buffer) {
  return section.read_string_with(key, buffer, fallback, [](AffectedHouse running, std::string_view text) {
    return AffectedHouse::parse(text).value_or(running);
  });
}

PipTriplet read_pip_triplet(const IniSection& section, std::string_view key, PipTriplet current) {
  const std::optional<std::string_view> text = section.read_name(key, 512);
  if (!text) return current;
  ini_value::Strtok pieces(*text, ",");
  // Stops when the pieces run out, so "5,7" over {-1, -1, -1} gives {5, 7, -1}. Text beyond the
  // third piece is not read.
  for (std::int32_t& entry : current) {
    const std::optional<std::string_view> piece = pieces.next();
    if (!piece) break;
    entry = ini_value::crt_atoi(*piece);
  }
  return current;
}

// Starts from the struct's defaults, so the optional fields stay unset unless the warhead gives
// its own value.
ShieldWarheadRules ShieldWarheadRules::from_section(const IniSection& section) {
  ShieldWarheadRules w;
  onyx_switch::helios_read([&] {
    w.penetrate = section.read_bool("Shield.Penetrate", w.penetrate);
    name_list(section, "Shield.AffectTypes", w.affect_types);
    name_list(section, "Shield.Penetrate.Types", w.penetrate_types);
    optional_number(section, "Shield.AbsorbPercent", w.absorb_percent);
    optional_number(section, "Shield.PassPercent", w.pass_percent);
    optional_integer(section, "Shield.ReceivedDamage.Minimum", w.received_damage_minimum);
    optional_integer(section, "Shield.ReceivedDamage.Maximum", w.received_damage_maximum);
    number(section, "Shield.ReceivedDamage.MinMultiplier", w.received_damage_min_multiplier);
    number(section, "Shield.ReceivedDamage.MaxMultiplier", w.received_damage_max_multiplier);
  });
  return w;
}

bool ShieldWarheadRules::affects(std::string_view shield_type) const {
  return affect_types.empty() || holds(affect_types, shield_type);
}

// With no penetration list and an affect list of only "A", type "B" is refused. The `penetrate`
// flag is not consulted here, so callers have to test it themselves.
bool ShieldWarheadRules::penetration_allowed(std::string_view shield_type) const {
  const std::vector<std::string>& list = penetrate_types.empty() ? affect_types : penetrate_types;
  return list.empty() || holds(list, shield_type);
}

ShieldGlobals ShieldGlobals::from_ini(const IniFile& rules) {
  ShieldGlobals g;
  const IniSection& combat = rules.section_or_empty("CombatDamage");
  const IniSection& visual = rules.section_or_empty("AudioVisual");
  // The general ratios are read outside the Helios read and serve as fallbacks for the shield
  // ratios. With neither key given, the results are 0.5 and 0.25.
  const NativeF64Bits yellow = visual.read_double_bits("ConditionYellow", kHalf);
  const NativeF64Bits red = visual.read_double_bits("ConditionRed", kQuarter);
  onyx_switch::helios_read([&] {
    g.apply_armor_mult = combat.read_bool("ShieldApplyArmorMult", g.apply_armor_mult);
    std::optional<saved_real::Real64> ratio;
    optional_number(visual, "Shield.ConditionYellow", ratio);
    g.condition_yellow = ratio ? NativeF64Bits(*ratio) : yellow;
    // `optional_number` works over the current value, so without this reset an absent
    // `Shield.ConditionRed` would take the yellow ratio.
    ratio.reset();
    optional_number(visual, "Shield.ConditionRed", ratio);
    g.condition_red = ratio ? NativeF64Bits(*ratio) : red;
    g.pips = read_pip_triplet(visual, "Pips.Shield", g.pips);
    g.pips_building = read_pip_triplet(visual, "Pips.Shield.Building", g.pips_building);
    g.pips_background = optional_text(visual, "Pips.Shield.Background", g.pips_background);
    optional_integer(visual, "Pips.Shield.Building.Empty", g.pips_building_empty);
  });
  return g;
}

ShieldType ShieldType::named(std::string_view name) {
  ShieldType type;
  type.name = std::string(name);
  return type;
}

// Does not open a Helios read itself; `ShieldTypeCatalog::apply_pass` wraps the call. Since each
// key is read over the current value, a later pass may give only the keys it changes.
void ShieldType::read_section(const IniSection& s) {
  strength = s.read_int("Strength", strength);
  optional_integer(s, "InitialStrength", initial_strength);
  optional_number(s, "ConditionYellow", condition_yellow);
  optional_number(s, "ConditionRed", condition_red);
  armor = s.read_string("Armor", armor, 128);
  inherit_armor_from_techno = s.read_bool("InheritArmorFromTechno", inherit_armor_from_techno);
  name_list(s, "InheritArmor.Allowed", inherit_armor_allowed);
  name_list(s, "InheritArmor.Disallowed", inherit_armor_disallowed);
  apply_armor_mult = nullable<bool>(s, "ApplyArmorMult", apply_armor_mult, helios_values::parse_optional_bool);
  powered = s.read_bool("Powered", powered);
  number(s, "Respawn", respawn);
  // The rate is given in minutes and stored in frames, whereas the restart delay below is a plain
  // integer stored without conversion. The self-healing pair follows the same split.
  rate_in_minutes(s, "Respawn.Rate", respawn_rate);
  respawn_restart_in_combat = s.read_bool("Respawn.RestartInCombat", respawn_restart_in_combat);
  respawn_restart_in_combat_delay = s.read_int("Respawn.RestartInCombatDelay", respawn_restart_in_combat_delay);
  name_list(s, "Respawn.Anim", respawn_anim);
  weapon_name(s, "Respawn.Weapon", respawn_weapon);
  number(s, "SelfHealing", self_healing);
  rate_in_minutes(s, "SelfHealing.Rate", self_healing_rate);
  self_healing_restart_in_combat = s.read_bool("SelfHealing.RestartInCombat", self_healing_restart_in_combat);
  self_healing_restart_in_combat_delay =
      s.read_int("SelfHealing.RestartInCombatDelay", self_healing_restart_in_combat_delay);
  name_list(s, "SelfHealing.EnabledBy", self_healing_enabled_by);
  absorb_over_damage = s.read_bool("AbsorbOverDamage", absorb_over_damage);
  immune_to_berserk = s.read_bool("ImmuneToBerserk", immune_to_berserk);
  immune_to_crit = s.read_bool("ImmuneToCrit", immune_to_crit);
  bracket_delta = s.read_int("BracketDelta", bracket_delta);
  name_list(s, "BreakAnim", break_anim);
  name_list(s, "HitAnim", hit_anim);
  hit_flash = s.read_bool("HitFlash", hit_flash);
  optional_integer(s, "HitFlash.FixedSize", hit_flash_fixed_size);
  hit_flash_red = s.read_bool("HitFlash.Red", hit_flash_red);
  hit_flash_green = s.read_bool("HitFlash.Green", hit_flash_green);
  hit_flash_blue = s.read_bool("HitFlash.Blue", hit_flash_blue);
  hit_flash_black = s.read_bool("HitFlash.Black", hit_flash_black);
  weapon_name(s, "BreakWeapon", break_weapon);
  // These percentages are plain numbers with defaults, while their warhead counterparts are
  // optional and can be unset.
  number(s, "AbsorbPercent", absorb_percent);
  number(s, "PassPercent", pass_percent);
  received_damage_minimum = s.read_int("ReceivedDamage.Minimum", received_damage_minimum);
  received_damage_maximum = s.read_int("ReceivedDamage.Maximum", received_damage_maximum);
  pips = read_pip_triplet(s, "Pips", pips);
  pips_building = read_pip_triplet(s, "Pips.Building", pips_building);
  pips_background = optional_text(s, "Pips.Background", pips_background);
  optional_integer(s, "Pips.Building.Empty", pips_building_empty);
  pips_hide_if_no_strength = s.read_bool("Pips.HideIfNoStrength", pips_hide_if_no_strength);
  // The presence check keeps an absent key from storing the fallback colour, so "no tint" stays
  // distinct from any real colour.
  if (s.is_present("Tint.Color")) {
    const ini_value::Rgb rgb = s.read_color_rgb("Tint.Color", ini_value::Rgb{});
    tint_color = Color{rgb.red, rgb.green, rgb.blue};
  }
  number(s, "Tint.Intensity", tint_intensity);
  // The 256 buffer replaces the default of 2048, so the text is cut to 255 characters.
  tint_visible_to_houses = read_affected_house(s, "Tint.VisibleToHouses", tint_visible_to_houses, 256);
}

// Order is part of the result: moving, adding or dropping a write changes the hash of the same
// type. A new field therefore needs matching places here and in `fields`.
void ShieldType::hash_state(util::state_hasher::StateHasher& h) const {
  using util::state_hasher::hash_value;
  // Hashes the bit pattern, so 0.0 and -0.0 count as different values.
  const auto real = [&h](saved_real::Real64 value) { h.write_u64(value.bits()); };
  // The presence flag goes in first, so an unset value hashes differently from a set 0.0.
  const auto optional_real = [&](const std::optional<saved_real::Real64>& value) {
    h.write_i64(value ? 1 : 0);
    if (value) real(*value);
  };
  hash_value(h, name);
  hash_value(h, strength);
  hash_value(h, initial_strength);
  optional_real(condition_yellow);
  optional_real(condition_red);
  hash_value(h, armor);
  hash_value(h, inherit_armor_from_techno);
  hash_value(h, inherit_armor_allowed);
  hash_value(h, inherit_armor_disallowed);
  hash_value(h, apply_armor_mult);
  hash_value(h, powered);
  real(respawn);
  hash_value(h, respawn_rate);
  hash_value(h, respawn_restart_in_combat);
  hash_value(h, respawn_restart_in_combat_delay);
  hash_value(h, respawn_anim);
  hash_value(h, respawn_weapon);
  real(self_healing);
  hash_value(h, self_healing_rate);
  hash_value(h, self_healing_restart_in_combat);
  hash_value(h, self_healing_restart_in_combat_delay);
  hash_value(h, self_healing_enabled_by);
  hash_value(h, absorb_over_damage);
  hash_value(h, immune_to_berserk);
  hash_value(h, immune_to_crit);
  hash_value(h, bracket_delta);
  hash_value(h, break_anim);
  hash_value(h, hit_anim);
  hash_value(h, hit_flash);
  hash_value(h, hit_flash_fixed_size);
  hash_value(h, hit_flash_red);
  hash_value(h, hit_flash_green);
  hash_value(h, hit_flash_blue);
  hash_value(h, hit_flash_black);
  hash_value(h, break_weapon);
  real(absorb_percent);
  real(pass_percent);
  hash_value(h, received_damage_minimum);
  hash_value(h, received_damage_maximum);
  hash_value(h, pips);
  hash_value(h, pips_building);
  hash_value(h, pips_background);
  hash_value(h, pips_building_empty);
  hash_value(h, pips_hide_if_no_strength);
  // Same scheme as the optional reals: a flag, then the three colour bytes only when set.
  h.write_i64(tint_color ? 1 : 0);
  if (tint_color) h.write(std::span<const std::uint8_t>(*tint_color));
  real(tint_intensity);
  hash_value(h, tint_visible_to_houses.bits);
}

void ShieldTypeCatalog::apply_pass(const IniFile& pass) {
  onyx_switch::helios_read([&] {
    if (const IniSection* list = pass.section("ShieldTypes")) {
      // The entries supply only the keys; each name is read again through `read_name`, and the raw
      // value is ignored.
      for (const auto& [key, value] : list->physical_entries()) {
        static_cast<void>(value);
        const std::optional<std::string_view> name = list->read_name(key, 2048);
        if (!name || name->empty()) continue;
        // Case is ignored, so "Foo" followed by "foo" keeps one type under the first spelling.
        const bool known = std::ranges::any_of(
            types, [&](const ShieldType& type) { return util::ascii::equals_ignore_case(type.name, *name); });
        if (!known) types.push_back(ShieldType::named(ini_value::truncate_native_bytes(*name, 31)));
      }
    }
    // Runs after the list is complete, so a type added above reads its section in the same pass.
    // It covers types from earlier passes too, so a later file can change a type without listing
    // it again.
    for (ShieldType& type : types) {
      if (const IniSection* section = pass.section(type.name)) type.read_section(*section);
    }
  });
}

}  // namespace rules::helios_shields
