/*
 * Turns the object lines of four map sections into starting objects. parse_map_entities walks the
 * sections in table order, has object_line_fields bring each line into one column layout, drops
 * lines that are too short, and hands the rest to parse_common_fields, which reads the columns of
 * the category. The minimum field counts are checked only in parse_map_entities, while the leading
 * columns are indexed without a check, so any other caller of parse_common_fields must ensure them
 * first.
 */
#include "map/entities.h"

#include <string>

#include "rules/ini_parser/file.h"
#include "rules/ini_value.h"
#include "util/log.h"

namespace map::entities {

namespace {

using rules::ini_parser::IniFile;
using rules::ini_parser::IniSection;
using rules::ini_value::crt_atoi;

constexpr std::string_view kLogTarget = "tilmark_map::map::entities";

// The format number from which lines carry X and Y rather than one cell.
constexpr std::int32_t kSplitCellFormat = 4;

// The reading of one line's fields, with the table's value past its end.
class Line {
 public:
  explicit Line(std::span<const std::string> fields) : fields_(fields) {}

  std::size_t size() const { return fields_.size(); }
  // No bounds check here or in number: use them only for columns that the section's minimum field
  // count covers. Later columns go through the readers that take a fallback or return an optional.
  const std::string& text(std::size_t at) const { return fields_[at]; }
  std::int32_t number(std::size_t at) const { return crt_atoi(fields_[at]); }
  std::int32_t number_or(std::size_t at, std::int32_t fallback) const {
    return at < fields_.size() ? number(at) : fallback;
  }
  // Keeps an absent column apart from a written 0, which number_or cannot do when its fallback is
  // 0.
  std::optional<std::int32_t> optional_number(std::size_t at) const {
    if (at >= fields_.size()) return std::nullopt;
    return number(at);
  }
  bool flag_or(std::size_t at, bool fallback) const { return at < fields_.size() ? number(at) != 0 : fallback; }
  std::optional<std::string> optional_text(std::size_t at) const {
    if (at >= fields_.size()) return std::nullopt;
    return fields_[at];
  }
  // An absent column and a name that maps to None give the same empty result, so callers cannot
  // tell them apart.
  std::optional<rules::mission_data::MissionType> mission(std::size_t at) const {
    if (at >= fields_.size()) return std::nullopt;
    const auto mission = rules::mission_data::from_map_name(fields_[at]);
    if (mission == rules::mission_data::MissionType::None) return std::nullopt;
    return mission;
  }

 private:
  // Only a view: the vector of fields must outlive the Line.
  std::span<const std::string> fields_;
};

// Clamped before the cast, which alone would wrap: 300 becomes 255 here rather than 44, and -5
// becomes 0.
constexpr std::uint8_t clamp_facing(std::int32_t value) {
  return static_cast<std::uint8_t>(value < 0 ? 0 : value > 255 ? 255 : value);
}

// 0 to 3 are kept, 4 to 255 become 4, and anything outside a byte becomes 0: 7 gives 4, but 256
// and -1 give 0.
constexpr std::uint8_t infantry_subcell(std::int32_t value) {
  if (value < 0 || value > 255) return 0;
  return static_cast<std::uint8_t>(value <= 3 ? value : 4);
}

// A coordinate with bit 15 set (every negative value too) names no cell.
constexpr bool is_valid_coordinate(std::int32_t value) { return (static_cast<std::uint32_t>(value) & 0x8000u) == 0; }

// Health and the cell, shared by every category; none when the cell is bad.
std::optional<MapEntity> read_placement(const Line& line, EntityCategory category, std::string_view key) {
  MapEntity entity;
  entity.category = category;
  entity.owner = line.text(0);
  entity.type_name = line.text(1);
  entity.health = line.number(2);
  // X and Y are separate fields for every format by now, because object_line_fields has already
  // split a single cell number.
  const std::int32_t x = line.number(3);
  const std::int32_t y = line.number(4);
  const std::string_view name = category_name(category);
  if (!is_valid_coordinate(x)) {
    util::log::warn(kLogTarget, "[{}] key {}: invalid X '{}'", name, key, line.text(3));
    return std::nullopt;
  }
  if (!is_valid_coordinate(y)) {
    util::log::warn(kLogTarget, "[{}] key {}: invalid Y '{}'", name, key, line.text(4));
    return std::nullopt;
  }
  // Only the low 16 bits are stored. The checks above leave the top one of them clear, so the
  // result is at most 32767.
  entity.rx = static_cast<std::uint16_t>(static_cast<std::uint32_t>(x));
  entity.ry = static_cast<std::uint16_t>(static_cast<std::uint32_t>(y));
  return entity;
}

// Infantry has a subcell in column 5, and its facing comes after the mission, in column 7. That
// last unchecked read is why a line needs eight fields.
std::optional<MapEntity> parse_infantry_fields(std::span<const std::string> fields, std::string_view key) {
  const Line line(fields);
  auto entity = read_placement(line, EntityCategory::Infantry, key);
  if (!entity) return std::nullopt;
  entity->subcell = infantry_subcell(line.number(5));
  entity->mission = line.mission(6);
  entity->facing = clamp_facing(line.number(7));
  entity->tag = line.optional_text(8);
  entity->veterancy = line.optional_number(9);
  entity->group = line.number_or(10, -1);
  entity->on_bridge = line.flag_or(11, false);
  entity->autocreate_no = line.flag_or(12, true);
  entity->autocreate_yes = line.flag_or(13, true);
  return entity;
}

// The minimum counts fields after an old cell number has been split in two, so it is the same for
// every format.
struct SectionPlan {
  std::string_view section;
  EntityCategory category;
  std::size_t minimum_fields;
};

// The order here is the order of the parsed entities. Each minimum reaches just past the facing
// column, the last one read without a fallback: index 7 for infantry, index 5 for the others.
constexpr std::array<SectionPlan, 4> kSections = {{
    {"Units", EntityCategory::Unit, 6},
    {"Aircraft", EntityCategory::Aircraft, 6},
    {"Infantry", EntityCategory::Infantry, 8},
    {"Structures", EntityCategory::Structure, 6},
}};

}  // namespace

std::vector<std::string> object_line_fields(const IniSection& section, std::string_view key, std::int32_t format) {
  std::vector<std::string> fields;
  // A key without a value returns an empty vector, which falls below every minimum in kSections
  // and so is rejected by the caller.
  const auto value = section.read_name(key, 128);
  if (!value) return fields;
  fields = rules::ini_value::strtok(*value, ",").collect_owned();
  // The cell number is Y * 128 + X: 1295 becomes X 15 and Y 10. Inserting Y moves the later
  // columns one place on, so the same indexes serve both formats. A negative cell leaves X or Y
  // negative, which read_placement rejects.
  if (format < kSplitCellFormat && fields.size() >= 4) {
    const std::int32_t cell = crt_atoi(fields[3]);
    fields[3] = std::to_string(cell % 128);
    fields.insert(fields.begin() + 4, std::to_string(cell / 128));
  }
  return fields;
}

std::optional<MapEntity> parse_common_fields(std::span<const std::string> fields, EntityCategory category,
                                             std::string_view key) {
  if (category == EntityCategory::Infantry) return parse_infantry_fields(fields, key);
  const Line line(fields);
  auto entity = read_placement(line, category, key);
  if (!entity) return std::nullopt;
  entity->facing = clamp_facing(line.number(5));
  // The categories part ways after the facing. Units carry on_bridge and follows in columns 10 and
  // 11, where aircraft already have the two autocreate flags.
  switch (category) {
    case EntityCategory::Unit:
      entity->mission = line.mission(6);
      entity->tag = line.optional_text(7);
      entity->veterancy = line.optional_number(8);
      entity->group = line.number_or(9, -1);
      entity->on_bridge = line.flag_or(10, false);
      entity->follows = line.optional_number(11);
      entity->autocreate_no = line.flag_or(12, true);
      entity->autocreate_yes = line.flag_or(13, true);
      break;
    case EntityCategory::Aircraft:
      entity->mission = line.mission(6);
      entity->tag = line.optional_text(7);
      entity->veterancy = line.optional_number(8);
      entity->group = line.number_or(9, -1);
      entity->autocreate_no = line.flag_or(10, true);
      entity->autocreate_yes = line.flag_or(11, true);
      break;
    // Column 8 is not read: ai_sellable comes from 7 and powered from 9.
    case EntityCategory::Structure:
      entity->tag = line.optional_text(6);
      entity->ai_sellable = line.flag_or(7, false);
      entity->powered = line.flag_or(9, true);
      entity->structure.upgrade_count = line.number_or(10, 0);
      entity->structure.spotlight = line.number_or(11, 1);
      // The three upgrades fill columns 12 to 14 whatever upgrade_count says. A larger array would
      // run into column 15, which holds ai_repairable.
      for (std::size_t i = 0; i < entity->structure.upgrades.size(); ++i) {
        entity->structure.upgrades[i] = line.optional_text(12 + i);
      }
      entity->ai_repairable = line.flag_or(15, false);
      break;
    // Not reached, since infantry returned at the top; the case keeps the switch complete over the
    // categories.
    case EntityCategory::Infantry:
      break;
  }
  return entity;
}

std::vector<MapEntity> parse_map_entities(const IniFile& ini, std::int32_t format) {
  std::vector<MapEntity> entities;
  std::array<std::size_t, kEntityCategoryCount> counts{};
  const IniSection* derelicts = ini.section("TilmDerelicts");
  for (const SectionPlan& plan : kSections) {
    const IniSection* section = ini.section(plan.section);
    if (section == nullptr) continue;
    for (std::string_view key : section->keys()) {
      const std::vector<std::string> fields = object_line_fields(*section, key, format);
      if (fields.size() < plan.minimum_fields) {
        util::log::warn(kLogTarget, "[{}] key {}: expected >= {} fields, got {}", plan.section, key,
                        plan.minimum_fields, fields.size());
        continue;
      }
      auto entity = parse_common_fields(fields, plan.category, key);
      if (!entity) continue;
      // The derelict flag is looked up under the structure's own key, so the keys of the two
      // sections must agree. Without an entry it stays false.
      if (plan.category == EntityCategory::Structure && derelicts != nullptr) {
        entity->structure.derelict = derelicts->read_bool(key, false);
      }
      // Counted only once the line is accepted, so the four counts add up to the number of
      // entities logged below.
      ++counts[static_cast<std::size_t>(plan.category)];
      entities.push_back(std::move(*entity));
    }
  }
  util::log::info(kLogTarget, "Parsed {} map entities ({} units, {} aircraft, {} infantry, {} structures)",
                  entities.size(), counts[static_cast<std::size_t>(EntityCategory::Unit)],
                  counts[static_cast<std::size_t>(EntityCategory::Aircraft)],
                  counts[static_cast<std::size_t>(EntityCategory::Infantry)],
                  counts[static_cast<std::size_t>(EntityCategory::Structure)]);
  return entities;
}

}  // namespace map::entities
