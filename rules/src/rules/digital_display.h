#pragma once

// The digital display types of the Helios extension: readouts drawn next to
// a unit or building.

#include <array>
#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "rules/helios_shields.h"
#include "rules/saved_newtype.h"
#include "util/native_x87.h"
#include "util/save_codec/forms.h"

namespace rules::ini_parser {
class IniFile;
class IniSection;
}  // namespace rules::ini_parser
namespace util::state_hasher {
class StateHasher;
}

namespace rules::digital_display {

// Where a digital display sits on a building's selection bracket.
enum class BuildingSelectBracketPosition : std::uint8_t {
  Top = 0,
  LeftTop = 1,
  LeftBottom = 2,
  Bottom = 3,
  RightBottom = 4,
  RightTop = 5,
};
std::optional<BuildingSelectBracketPosition> parse_bracket_position(std::string_view text);

enum class DigitalTextAlign : std::uint8_t { Left = 0, Center = 1, Right = 2 };
enum class DigitalHorizontalAnchor : std::uint8_t { Left = 0, Center = 1, Right = 2 };
enum class DigitalVerticalAnchor : std::uint8_t { Top = 0, Center = 1, Bottom = 2 };
enum class DigitalInfoType : std::uint8_t {
  Health = 0,
  Shield = 1,
  Ammo = 2,
  MindControl = 3,
  Spawns = 4,
  Passengers = 5,
  Tiberium = 6,
  Experience = 7,
  Occupants = 8,
  GattlingStage = 9,
  Rof = 10,
  Reload = 11,
  SpawnTimer = 12,
  GattlingTimer = 13,
  ProduceCash = 14,
  PassengerKill = 15,
  AutoDeath = 16,
  SuperWeapon = 17,
  IronCurtain = 18,
  TemporalLife = 19,
  FactoryProcess = 20,
};

// The words of each enumeration, ASCII case ignored.
std::optional<DigitalTextAlign> parse_text_align(std::string_view text);
std::optional<DigitalHorizontalAnchor> parse_horizontal_anchor(std::string_view text);
std::optional<DigitalVerticalAnchor> parse_vertical_anchor(std::string_view text);
std::optional<DigitalInfoType> parse_info_type(std::string_view text);
// The anchor's place as a fraction of the bracket's height, a 32-bit float:
// 0 at the top, 0.5 at the centre, 1 at the bottom.
util::native_x87::NativeF32Bits vertical_anchor_offset(DigitalVerticalAnchor anchor);

// When a display shows: 1 cursor hover, 2 selected, 4 idle.
struct DigitalShowType {
  static constexpr std::uint8_t kCursorHover = 1;
  static constexpr std::uint8_t kSelected = 2;
  static constexpr std::uint8_t kIdle = 4;
  static constexpr std::uint8_t kAll = 7;

  std::uint8_t bits = kCursorHover | kSelected;

  // Comma-separated words; an empty piece or an unknown word fails.
  static std::optional<DigitalShowType> parse(std::string_view text);
  bool contains(std::uint8_t other) const { return (bits & other) != 0; }
  friend bool operator==(const DigitalShowType&, const DigitalShowType&) = default;
};

using Color = helios_shields::Color;
using Pair = std::array<std::int32_t, 2>;

// One display type, fields in their saved order.
struct DigitalDisplayType {
  std::string name;
  // Normal, yellow condition, red condition.
  std::array<Color, 3> text_color{Color{0, 255, 0}, Color{255, 255, 0}, Color{255, 0, 0}};
  bool text_background = false;
  Pair offset{0, 0};
  std::optional<Pair> offset_shield_delta{};
  DigitalTextAlign align = DigitalTextAlign::Right;
  DigitalHorizontalAnchor anchor_horizontal = DigitalHorizontalAnchor::Right;
  DigitalVerticalAnchor anchor_vertical = DigitalVerticalAnchor::Top;
  BuildingSelectBracketPosition anchor_building = BuildingSelectBracketPosition::Top;
  std::optional<std::string> shape{};
  // Every shape the type was given over the passes, oldest first, without
  // immediate repeats.
  std::vector<std::string> shape_history{};
  std::optional<std::string> palette{};
  std::optional<Pair> shape_spacing{};
  bool shape_percentage_frame = false;
  bool percentage = false;
  std::optional<bool> hide_max_value{};
  helios_shields::AffectedHouse visible_to_houses{};
  bool visible_to_houses_observer = true;
  bool visible_in_special_state = true;
  DigitalInfoType info_type = DigitalInfoType::Health;
  std::int32_t info_index = 0;
  std::optional<std::int32_t> value_scale_divisor{};
  bool value_as_timer = false;
  DigitalShowType show_type{};

  // Reads the type's keys, each over its current value.
  void read_section(const ini_parser::IniSection& section);

  // The palette, else "palette.pal".
  std::string_view palette_name() const;
  // The step between a shape's frames: the spacing when set, else (4, -2) on
  // a building and (4, 0) on any other object.
  Pair shape_spacing_on(bool building) const;
  bool hide_max_value_or(bool fallback) const { return hide_max_value.value_or(fallback); }
  // The red colour at or below the red threshold (and for a ratio that is
  // not a number), the yellow one at or below the yellow threshold, else the
  // normal one. Presentation only.
  const Color& text_color_for(double ratio, double yellow_threshold, double red_threshold) const;
  // The scale divisor when set, whatever its value; else 15 for a timer and
  // 1 otherwise. The presentation applies only a divisor above 1.
  std::int32_t divisor() const;
  // Folds the types into the rules hash in catalog order, field by field;
  // the caller writes the count.
  static void hash_slice(std::span<const DigitalDisplayType> types, util::state_hasher::StateHasher& hasher);

  static constexpr std::string_view kSavedName = "DigitalDisplayType";
  template <class V>
  void fields(V& v) {
    v.field("name", name);
    v.field("text_color", text_color);
    v.field("text_background", text_background);
    v.field("offset", offset);
    v.field("offset_shield_delta", offset_shield_delta);
    v.field("align", align);
    v.field("anchor_horizontal", anchor_horizontal);
    v.field("anchor_vertical", anchor_vertical);
    v.field("anchor_building", anchor_building);
    v.field("shape", shape);
    v.field("shape_history", shape_history);
    v.field("palette", palette);
    v.field("shape_spacing", shape_spacing);
    v.field("shape_percentage_frame", shape_percentage_frame);
    v.field("percentage", percentage);
    v.field("hide_max_value", hide_max_value);
    v.field("visible_to_houses", visible_to_houses);
    v.field("visible_to_houses_observer", visible_to_houses_observer);
    v.field("visible_in_special_state", visible_in_special_state);
    v.field("info_type", info_type);
    v.field("info_index", info_index);
    v.field("value_scale_divisor", value_scale_divisor);
    v.field("value_as_timer", value_as_timer);
    v.field("show_type", show_type);
  }
  friend bool operator==(const DigitalDisplayType&, const DigitalDisplayType&) = default;
};

struct DigitalDisplayTypeCatalog {
  std::vector<DigitalDisplayType> types;

  // One rules pass (a Helios read): the listed names, then each type's
  // section of this file.
  void apply_pass(const ini_parser::IniFile& pass);
  // The position of the first type named `name`, ASCII case ignored.
  std::optional<std::size_t> index_of(std::string_view name) const;

  static constexpr std::string_view kSavedName = "DigitalDisplayTypeCatalog";
  template <class V>
  void fields(V& v) {
    v.field("types", types);
  }
  friend bool operator==(const DigitalDisplayTypeCatalog&, const DigitalDisplayTypeCatalog&) = default;
};

// The display settings of [AudioVisual].
struct DigitalDisplayGlobals {
  std::vector<std::string> building_defaults{};
  std::vector<std::string> infantry_defaults{};
  std::vector<std::string> vehicle_defaults{};
  std::vector<std::string> aircraft_defaults{};
  bool health_fake_at_disguise = true;

  // A Helios read.
  static DigitalDisplayGlobals from_ini(const ini_parser::IniFile& rules);
  friend bool operator==(const DigitalDisplayGlobals&, const DigitalDisplayGlobals&) = default;
};

}  // namespace rules::digital_display

template <>
struct util::save_codec::EnumForm<rules::digital_display::BuildingSelectBracketPosition> {
  static constexpr std::string_view kName = "BuildingSelectBracketPosition";
  static constexpr std::array<std::string_view, 6> kVariants = {"Top",    "LeftTop",     "LeftBottom",
                                                                "Bottom", "RightBottom", "RightTop"};
};
template <>
struct util::save_codec::EnumForm<rules::digital_display::DigitalTextAlign> {
  static constexpr std::string_view kName = "DigitalTextAlign";
  static constexpr std::array<std::string_view, 3> kVariants = {"Left", "Center", "Right"};
};
template <>
struct util::save_codec::EnumForm<rules::digital_display::DigitalHorizontalAnchor> {
  static constexpr std::string_view kName = "DigitalHorizontalAnchor";
  static constexpr std::array<std::string_view, 3> kVariants = {"Left", "Center", "Right"};
};
template <>
struct util::save_codec::EnumForm<rules::digital_display::DigitalVerticalAnchor> {
  static constexpr std::string_view kName = "DigitalVerticalAnchor";
  static constexpr std::array<std::string_view, 3> kVariants = {"Top", "Center", "Bottom"};
};
template <>
struct util::save_codec::EnumForm<rules::digital_display::DigitalInfoType> {
  static constexpr std::string_view kName = "DigitalInfoType";
  static constexpr std::array<std::string_view, 21> kVariants = {
      "Health",      "Shield",        "Ammo",          "MindControl", "Spawns",      "Passengers",   "Tiberium",
      "Experience",  "Occupants",     "GattlingStage", "Rof",         "Reload",      "SpawnTimer",   "GattlingTimer",
      "ProduceCash", "PassengerKill", "AutoDeath",     "SuperWeapon", "IronCurtain", "TemporalLife", "FactoryProcess"};
};
template <>
struct util::save_codec::ProxyForm<rules::digital_display::DigitalShowType> {
  struct Tag {
    static constexpr std::string_view kName = "DigitalShowType";
  };
  using Proxy = rules::saved_newtype::Named<Tag, std::uint8_t>;
  static Proxy to_proxy(const rules::digital_display::DigitalShowType& value) { return Proxy{value.bits}; }
  // Every byte reads back as saved, bits that no INI token sets included.
  static void from_proxy(rules::digital_display::DigitalShowType& value, Proxy&& saved) { value.bits = saved.value; }
};
