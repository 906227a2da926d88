#include "rules/helios_shields.h"

#include <bit>

#include "rules/ini_parser.h"
#include "rules/ini_value.h"
#include "rules/onyx_switch.h"
#include "util/ascii.h"

namespace rules::helios_shields {
namespace {

using ini_parser::IniFile;
using ini_parser::IniSection;
using util::native_x87::NativeF64Bits;

struct Word {
  std::string_view word;
  std::uint8_t bits;
};
constexpr Word kWords[] = {{"none", 0},  {"owner", 1},   {"self", 1},   {"ally", 2},    {"allies", 2}, {"team", 3},
                           {"enemy", 4}, {"enemies", 4}, {"others", 6}, {"neutral", 8}, {"all", 15}};

std::string_view trim_blanks(std::string_view text) {
  const std::size_t first = text.find_first_not_of(" \t\r");
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(" \t\r") - first + 1);
}

// Read one pass at a time, "<default>", "none" and "<none>" reset an
// optional value; in the merged rules of a built rule set only "<default>".
template <class T, class Parse>
std::optional<T> nullable(const IniSection& section, std::string_view key, std::optional<T> current, Parse parse) {
  const bool merged = section.has_projected_values() && section.projected_values(key);
  return section.read_string_with(key, 2048, current, [&](std::optional<T> running, std::string_view text) {
    if (util::ascii::equals_ignore_case(text, "<default>")) return std::optional<T>{};
    if (!merged && (util::ascii::equals_ignore_case(text, "none") || util::ascii::equals_ignore_case(text, "<none>"))) {
      return std::optional<T>{};
    }
    std::optional<T> parsed = parse(text);
    return parsed ? parsed : running;
  });
}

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
void name_list(const IniSection& s, std::string_view key, std::vector<std::string>& field) {
  if (auto list = s.read_list(key, 128)) field.assign(list->begin(), list->end());
}
void number(const IniSection& s, std::string_view key, saved_real::Real64& field) {
  field = s.read_double_bits(key, field);
}

bool holds(const std::vector<std::string>& names, std::string_view name) {
  for (const std::string& entry : names) {
    if (util::ascii::equals_ignore_case(entry, name)) return true;
  }
  return false;
}

}  // namespace

std::optional<std::int32_t> parse_optional_integer(std::string_view text) {
  if (!text.empty() && (text.back() == 'h' || text.back() == 'H')) {
    const std::string_view digits = text.substr(0, text.size() - 1);
    if (digits.empty()) return std::nullopt;
    std::uint32_t value = 0;
    for (char c : digits) {
      const std::optional<std::uint8_t> digit = util::ascii::hex_value(static_cast<unsigned char>(c));
      if (!digit) return std::nullopt;
      value = value * 16 + *digit;
    }
    return static_cast<std::int32_t>(value);
  }
  std::size_t at = 0;
  if (at < text.size() && text[at] == '$') ++at;
  while (at < text.size() && (text[at] == ' ' || text[at] == '\t')) ++at;
  bool negative = false;
  if (at < text.size() && (text[at] == '+' || text[at] == '-')) negative = text[at++] == '-';
  const std::size_t first = at;
  std::uint32_t value = 0;
  while (at < text.size() && text[at] >= '0' && text[at] <= '9') {
    value = value * 10 + static_cast<std::uint32_t>(text[at++] - '0');
  }
  if (at == first) return std::nullopt;
  return static_cast<std::int32_t>(negative ? 0u - value : value);
}

std::optional<AffectedHouse> AffectedHouse::parse(std::string_view text) {
  std::uint8_t bits = 0;
  while (true) {
    const std::size_t comma = text.find(',');
    const std::string_view piece = trim_blanks(text.substr(0, comma));
    if (piece.empty()) return std::nullopt;
    const Word* found = nullptr;
    for (const Word& word : kWords) {
      if (util::ascii::equals_ignore_case(piece, word.word)) found = &word;
    }
    if (found == nullptr) return std::nullopt;
    bits = static_cast<std::uint8_t>(bits | found->bits);
    if (comma == std::string_view::npos) break;
    text.remove_prefix(comma + 1);
  }
  return AffectedHouse{bits};
}

AffectedHouse read_affected_house(const IniSection& section, std::string_view key, AffectedHouse fallback) {
  return section.read_string_with(key, 2048, fallback, [](AffectedHouse running, std::string_view text) {
    return AffectedHouse::parse(text).value_or(running);
  });
}

PipTriplet read_pip_triplet(const IniSection& section, std::string_view key, PipTriplet current) {
  const std::optional<std::string_view> text = section.read_name(key, 512);
  if (!text) return current;
  ini_value::Strtok pieces(*text, ",");
  for (std::int32_t& entry : current) {
    const std::optional<std::string_view> piece = pieces.next();
    if (!piece) break;
    entry = ini_value::crt_atoi(*piece);
  }
  return current;
}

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

bool ShieldWarheadRules::penetration_allowed(std::string_view shield_type) const {
  const std::vector<std::string>& list = penetrate_types.empty() ? affect_types : penetrate_types;
  return list.empty() || holds(list, shield_type);
}

ShieldGlobals ShieldGlobals::from_ini(const IniFile& rules) {
  ShieldGlobals g;
  const IniSection& combat = rules.section_or_empty("CombatDamage");
  const IniSection& visual = rules.section_or_empty("AudioVisual");
  const NativeF64Bits yellow = visual.read_double_bits("ConditionYellow", kHalf);
  const NativeF64Bits red = visual.read_double_bits("ConditionRed", kQuarter);
  onyx_switch::helios_read([&] {
    g.apply_armor_mult = combat.read_bool("ShieldApplyArmorMult", g.apply_armor_mult);
    std::optional<saved_real::Real64> ratio;
    optional_number(visual, "Shield.ConditionYellow", ratio);
    g.condition_yellow = ratio ? NativeF64Bits(*ratio) : yellow;
    ratio.reset();
    optional_number(visual, "Shield.ConditionRed", ratio);
    g.condition_red = ratio ? NativeF64Bits(*ratio) : red;
    g.pips = read_pip_triplet(visual, "Pips.Shield", g.pips);
    g.pips_building = read_pip_triplet(visual, "Pips.Shield.Building", g.pips_building);
    g.pips_background = visual.read_string_with("Pips.Shield.Background", 2048, g.pips_background,
                                                [](std::optional<std::string>, std::string_view text) {
                                                  if (util::ascii::equals_ignore_case(text, "<default>"))
                                                    return std::optional<std::string>{};
                                                  return std::optional<std::string>(std::string(text));
                                                });
    optional_integer(visual, "Pips.Shield.Building.Empty", g.pips_building_empty);
  });
  return g;
}

}  // namespace rules::helios_shields
