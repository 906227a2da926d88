/*
 * Reads the digital display types and the default type lists from INI files. The catalog first
 * collects type names from the list section of a pass, then reads the section of each known type
 * over its current values, so settings build up from pass to pass. Words are turned into enum
 * values through small tables, and a word that is not recognised leaves the setting as it was. The
 * global defaults are read in one go into a new record.
 */
#include "rules/digital_display.h"

#include <algorithm>
#include <bit>

#include "rules/helios_values.h"
#include "rules/ini_parser.h"
#include "rules/ini_value.h"
#include "rules/onyx_switch.h"
#include "util/ascii.h"

namespace rules::digital_display {
namespace {

using helios_values::look_up_word;
using helios_values::Word;
using ini_parser::IniFile;
using ini_parser::IniSection;

// "none" is accepted and means centred here.
constexpr Word<DigitalTextAlign> kAligns[] = {{"left", DigitalTextAlign::Left},
                                              {"center", DigitalTextAlign::Center},
                                              {"centre", DigitalTextAlign::Center},
                                              {"none", DigitalTextAlign::Center},
                                              {"right", DigitalTextAlign::Right}};
constexpr Word<DigitalHorizontalAnchor> kHorizontal[] = {{"left", DigitalHorizontalAnchor::Left},
                                                         {"center", DigitalHorizontalAnchor::Center},
                                                         {"centre", DigitalHorizontalAnchor::Center},
                                                         {"right", DigitalHorizontalAnchor::Right}};
constexpr Word<DigitalVerticalAnchor> kVertical[] = {{"top", DigitalVerticalAnchor::Top},
                                                     {"center", DigitalVerticalAnchor::Center},
                                                     {"centre", DigitalVerticalAnchor::Center},
                                                     {"bottom", DigitalVerticalAnchor::Bottom}};
constexpr Word<BuildingSelectBracketPosition> kBracket[] = {{"top", BuildingSelectBracketPosition::Top},
                                                            {"lefttop", BuildingSelectBracketPosition::LeftTop},
                                                            {"leftbottom", BuildingSelectBracketPosition::LeftBottom},
                                                            {"bottom", BuildingSelectBracketPosition::Bottom},
                                                            {"rightbottom", BuildingSelectBracketPosition::RightBottom},
                                                            {"righttop", BuildingSelectBracketPosition::RightTop}};
// These values are bit masks that a comma-separated list can combine.
constexpr Word<std::uint8_t> kShow[] = {{"cursorhover", DigitalShowType::kCursorHover},
                                        {"selected", DigitalShowType::kSelected},
                                        {"idle", DigitalShowType::kIdle},
                                        {"all", DigitalShowType::kAll}};

// Type names are stored with at most this many bytes.
constexpr std::size_t kNameChars = 31;

// A word of at most 63 characters; one outside the table keeps the value.
template <class E, class Parse>
E word(const IniSection& s, std::string_view key, E current, Parse parse) {
  return s.read_string_with(key, 64, current,
                            [&](E running, std::string_view text) { return parse(text).value_or(running); });
}

void color(const IniSection& s, std::string_view key, Color& field) {
  // The current colour is the fallback, so an absent key leaves all three channels as they were.
  const ini_value::Rgb rgb = s.read_color_rgb(key, ini_value::Rgb{field[0], field[1], field[2]});
  field = Color{rgb.red, rgb.green, rgb.blue};
}

bool has_suffix_ignoring_case(std::string_view text, std::string_view suffix) {
  return text.size() >= suffix.size() &&
         util::ascii::equals_ignore_case(text.substr(text.size() - suffix.size()), suffix);
}

// Pieces trimmed of white space, empty ones dropped.
std::vector<std::string> trimmed_names(const IniSection& s, std::string_view key) {
  std::vector<std::string> names;
  // An absent key gives an empty list.
  if (const auto list = s.read_trimmed_list(key, 256)) names.assign(list->begin(), list->end());
  return names;
}

}  // namespace

std::optional<BuildingSelectBracketPosition> parse_bracket_position(std::string_view text) {
  return look_up_word(kBracket, text);
}
std::optional<DigitalTextAlign> parse_text_align(std::string_view text) { return look_up_word(kAligns, text); }
std::optional<DigitalHorizontalAnchor> parse_horizontal_anchor(std::string_view text) {
  return look_up_word(kHorizontal, text);
}
std::optional<DigitalVerticalAnchor> parse_vertical_anchor(std::string_view text) {
  return look_up_word(kVertical, text);
}
std::optional<DigitalInfoType> parse_info_type(std::string_view text) {
  // The names used for saving are also the words accepted in the INI, so renaming one changes
  // both.
  const auto& names = util::save_codec::EnumForm<DigitalInfoType>::kVariants;
  for (std::size_t i = 0; i < names.size(); ++i) {
    // The position in the name list is cast straight to the enum, so the names must stand in the
    // order of the enum's values, counted from 0.
    if (util::ascii::equals_ignore_case(names[i], text)) return static_cast<DigitalInfoType>(i);
  }
  return std::nullopt;
}

// Accepts the list as a whole or not at all. "selected, idle" gives both bits, while "selected,",
// "selected,,idle" and a list with one unknown word give nothing.
std::optional<DigitalShowType> DigitalShowType::parse(std::string_view text) {
  std::uint8_t bits = 0;
  while (true) {
    const std::size_t comma = text.find(',');
    // Without a comma the position is npos, and substr then takes the whole rest as the last
    // piece.
    const std::string_view piece = util::ascii::trim(text.substr(0, comma));
    if (piece.empty()) return std::nullopt;
    const std::optional<std::uint8_t> found = look_up_word(kShow, piece);
    if (!found) return std::nullopt;
    bits = static_cast<std::uint8_t>(bits | *found);
    if (comma == std::string_view::npos) break;
    text.remove_prefix(comma + 1);
  }
  return DigitalShowType{bits};
}

Color DigitalDisplayType::text_color_for(util::native_x87::NativeF64Bits ratio, util::native_x87::NativeF64Bits yellow,
                                         util::native_x87::NativeF64Bits red) const {
  const double value = std::bit_cast<double>(ratio.bits());
  // Red is tested before yellow because a ratio at or below red is normally below yellow as well.
  // Both limits are inclusive: with yellow 0.5 and red 0.25, a ratio of 0.25 is red, 0.5 is yellow
  // and 0.6 takes the normal colour. A NaN ratio fails both tests and also takes the normal
  // colour.
  if (value <= std::bit_cast<double>(red.bits())) return text_color[2];
  if (value <= std::bit_cast<double>(yellow.bits())) return text_color[1];
  return text_color[0];
}

// Each read passes the current field as its fallback, so the function can run once per pass and a
// section needs to hold only the keys it changes.
void DigitalDisplayType::read_section(const IniSection& s) {
  color(s, "Text.Color", text_color[0]);
  color(s, "Text.Color.ConditionYellow", text_color[1]);
  color(s, "Text.Color.ConditionRed", text_color[2]);
  text_background = s.read_bool("Text.Background", text_background);
  offset = s.read_helios_int_pair("Offset", offset);
  offset_shield_delta = s.read_helios_nullable_int_pair("Offset.ShieldDelta", offset_shield_delta);
  align = word(s, "Align", align, parse_text_align);
  anchor_horizontal = word(s, "Anchor.Horizontal", anchor_horizontal, parse_horizontal_anchor);
  anchor_vertical = word(s, "Anchor.Vertical", anchor_vertical, parse_vertical_anchor);
  anchor_building = word(s, "Anchor.Building", anchor_building, parse_bracket_position);
  // A blank value is ignored, so a shape once set cannot be cleared by a later pass.
  if (const std::optional<std::string_view> value = s.read_name("Shape", 256); value && !value->empty()) {
    std::string file(*value);
    // "digits" becomes "digits.shp", while "digits.SHP" stays as written.
    if (!has_suffix_ignoring_case(file, ".shp")) file += ".shp";
    // The history records each change in order and skips only a repeat of its last entry: a, a, b,
    // a is kept as a, b, a. The file must be pushed before the move below empties it.
    if (shape_history.empty() || shape_history.back() != file) shape_history.push_back(file);
    shape = std::move(file);
  }
  // The text replaces the old palette as it stands; no extension is added, unlike for the shape.
  palette = s.read_string_with("Palette", 256, palette, [](std::optional<std::string>, std::string_view text) {
    return std::optional<std::string>(std::string(text));
  });
  shape_spacing = s.read_helios_nullable_int_pair("Shape.Spacing", shape_spacing);
  shape_percentage_frame = s.read_bool("Shape.PercentageFrame", shape_percentage_frame);
  percentage = s.read_bool("Percentage", percentage);
  hide_max_value =
      s.read_helios_nullable_with<bool>("HideMaxValue", hide_max_value, helios_values::parse_optional_bool);
  visible_to_houses = helios_shields::read_affected_house(s, "VisibleToHouses", visible_to_houses, 256);
  visible_to_houses_observer = s.read_bool("VisibleToHouses.Observer", visible_to_houses_observer);
  visible_in_special_state = s.read_bool("VisibleInSpecialState", visible_in_special_state);
  info_type = word(s, "InfoType", info_type, parse_info_type);
  info_index = s.read_int("InfoIndex", info_index);
  value_scale_divisor = s.read_helios_nullable_with<std::int32_t>("ValueScaleDivisor", value_scale_divisor,
                                                                  helios_shields::parse_optional_integer);
  value_as_timer = s.read_bool("ValueAsTimer", value_as_timer);
  // One bad word in the list keeps the whole earlier value, not just the part that could be read.
  show_type = s.read_string_with("ShowType", 256, show_type, [](DigitalShowType running, std::string_view text) {
    return DigitalShowType::parse(text).value_or(running);
  });
}

void DigitalDisplayTypeCatalog::apply_pass(const IniFile& pass) {
  onyx_switch::helios_read([&] {
    if (const IniSection* list = pass.section("DigitalDisplayTypes")) {
      // Only the keys are taken from the entries; each name is then read through the section by
      // its key.
      for (const auto& [key, value] : list->physical_entries()) {
        static_cast<void>(value);
        const std::optional<std::string_view> name = list->read_name(key, 2048);
        // A name that matches a stored one apart from case is skipped, so the first spelling and
        // its index stay.
        if (!name || name->empty() || index_of(*name)) continue;
        types.push_back(DigitalDisplayType{.name = std::string(ini_value::truncate_native_bytes(*name, kNameChars))});
      }
    }
    // This runs after the list is complete, so a type named in this pass gets its section at once.
    // Types from earlier passes are visited too, even if this pass does not list them.
    for (DigitalDisplayType& type : types) {
      if (const IniSection* section = pass.section(type.name)) type.read_section(*section);
    }
  });
}

// The index is the position in the list. Passes only append to it, so an index stays valid from
// one pass to the next.
std::optional<std::size_t> DigitalDisplayTypeCatalog::index_of(std::string_view name) const {
  for (std::size_t i = 0; i < types.size(); ++i) {
    if (util::ascii::equals_ignore_case(types[i].name, name)) return i;
  }
  return std::nullopt;
}

DigitalDisplayGlobals DigitalDisplayGlobals::from_ini(const IniFile& rules) {
  DigitalDisplayGlobals g;
  // Without this section the reads below meet an empty one, which leaves the four lists empty and
  // the flag at its default.
  const IniSection& visual = rules.section_or_empty("AudioVisual");
  onyx_switch::helios_read([&] {
    g.building_defaults = trimmed_names(visual, "Buildings.DefaultDigitalDisplayTypes");
    g.infantry_defaults = trimmed_names(visual, "Infantry.DefaultDigitalDisplayTypes");
    g.vehicle_defaults = trimmed_names(visual, "Vehicles.DefaultDigitalDisplayTypes");
    g.aircraft_defaults = trimmed_names(visual, "Aircraft.DefaultDigitalDisplayTypes");
    g.health_fake_at_disguise = visual.read_bool("DigitalDisplay.Health.FakeAtDisguise", g.health_fake_at_disguise);
  });
  return g;
}

}  // namespace rules::digital_display
