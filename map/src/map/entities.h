#pragma once

// The four-way category of a map object and of a match object, and the
// starting objects a map places in [Units], [Aircraft], [Infantry] and
// [Structures].

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "rules/mission_data.h"
#include "rules/object_type/category.h"
#include "util/save_codec/forms.h"

namespace rules::ini_parser {
class IniFile;
class IniSection;
}  // namespace rules::ini_parser

namespace map::entities {

// Saved as its index 0 to 3. Ordered differently from the rules' object
// category (Infantry, Vehicle, Aircraft, Building).
enum class EntityCategory : std::uint8_t {
  Unit = 0,
  Infantry = 1,
  Structure = 2,
  Aircraft = 3,
};

inline constexpr std::size_t kEntityCategoryCount = 4;

// Every category but Structure moves on foot or wheels or wings.
constexpr bool is_foot(EntityCategory category) { return category != EntityCategory::Structure; }

constexpr EntityCategory from_object_category(rules::object_type::ObjectCategory category) {
  using rules::object_type::ObjectCategory;
  switch (category) {
    case ObjectCategory::Infantry:
      return EntityCategory::Infantry;
    case ObjectCategory::Vehicle:
      return EntityCategory::Unit;
    case ObjectCategory::Aircraft:
      return EntityCategory::Aircraft;
    case ObjectCategory::Building:
      break;
  }
  return EntityCategory::Structure;
}

// By meaning: Unit is Vehicle and Structure is Building.
constexpr rules::object_type::ObjectCategory to_object_category(EntityCategory category) {
  return rules::object_type::from_entity_category(static_cast<rules::object_type::EntityCategory>(category));
}

constexpr std::string_view category_name(EntityCategory category) {
  constexpr std::array<std::string_view, kEntityCategoryCount> kNames = {"Unit", "Infantry", "Structure", "Aircraft"};
  return kNames[static_cast<std::size_t>(category)];
}

// The structure-only columns of a map line; other categories keep the
// defaults.
struct StructureColumns {
  std::array<std::optional<std::string>, 3> upgrades;
  std::int32_t upgrade_count = 0;  // how many of the upgrades to build
  std::int32_t spotlight = 1;
  bool derelict = false;  // from [TilmDerelicts]

  friend bool operator==(const StructureColumns&, const StructureColumns&) = default;
};

// One starting object of a map. Names are kept as written; the scenario
// population resolves them.
struct MapEntity {
  std::string owner;
  std::string type_name;
  std::int32_t health = 0;
  std::uint16_t rx = 0;
  std::uint16_t ry = 0;
  std::uint8_t facing = 0;
  std::uint8_t subcell = 0;  // infantry only: 0 to 4
  std::optional<rules::mission_data::MissionType> mission;
  std::optional<std::string> tag;
  std::optional<std::int32_t> veterancy;  // a percentage
  std::int32_t group = -1;                // -1: no group
  bool on_bridge = false;
  std::optional<std::int32_t> follows;  // the unit followed, -1 for none
  bool autocreate_no = true;
  bool autocreate_yes = true;
  bool ai_sellable = false;
  bool ai_repairable = false;
  bool powered = true;
  EntityCategory category = EntityCategory::Unit;
  StructureColumns structure;

  friend bool operator==(const MapEntity&, const MapEntity&) = default;
};

// The fields of a key's line: the value (at most 127 bytes, trimmed) split
// at commas with empty pieces dropped; below format 4 a cell number in
// field 3 becomes the two fields X and Y.
std::vector<std::string> object_line_fields(const rules::ini_parser::IniSection& section, std::string_view key,
                                            std::int32_t format);

// A unit, aircraft or structure line of at least six fields; none (with a
// warning) when its cell is invalid.
std::optional<MapEntity> parse_common_fields(std::span<const std::string> fields, EntityCategory category,
                                             std::string_view key);

// Every accepted line of [Units], [Aircraft], [Infantry] and [Structures],
// in that order and each in key order; rejected lines are logged and
// skipped.
std::vector<MapEntity> parse_map_entities(const rules::ini_parser::IniFile& ini, std::int32_t format);

}  // namespace map::entities

template <>
struct util::save_codec::EnumForm<map::entities::EntityCategory> {
  static constexpr std::string_view kName = "EntityCategory";
  static constexpr std::array<std::string_view, 4> kVariants = {"Unit", "Infantry", "Structure", "Aircraft"};
};
