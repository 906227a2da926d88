/*
 * Builds the smudge registry from the rules as a vector whose positions are the ids and a map from
 * upper-case name to id, two containers that have to grow together.
 */
#include "rules/smudge_type.h"

#include <limits>

#include "util/ascii.h"

namespace rules::smudge_type {

// With a width of 4, index 6 gives column 2 and row 1. The height is not checked, so a large index
// can give a row below the block.
std::optional<std::pair<std::int32_t, std::int32_t>> SmudgeTypeDef::encoded_cell_offset(std::uint8_t index) const {
  if (width == 0) return std::nullopt;
  const std::int32_t cell = index;
  // The index is at most 255, so no division overflows.
  return std::pair(cell % width, cell / width);
}

SmudgeTypeRegistry SmudgeTypeRegistry::from_rules_ini(const ini_parser::IniFile& rules) {
  SmudgeTypeRegistry registry;
  const ini_parser::IniSection* list = rules.section("SmudgeTypes");
  if (list == nullptr) return registry;
  for (std::string_view listed : list->registry_ids()) {
    std::string name = util::ascii::uppercase(listed);
    // Repeats take no id: a list of A, B, a, C gives A 0, B 1 and C 2.
    if (name.empty() || registry.ids_.contains(name)) continue;
    // Ids are 16 bits; later listings have none to take.
    if (registry.types_.size() > std::numeric_limits<std::uint16_t>::max()) break;
    SmudgeTypeDef def;
    if (const ini_parser::IniSection* section = rules.section(listed)) {
      def.crater = section->read_bool("Crater", false);
      def.burn = section->read_bool("Burn", false);
      def.width = section->read_int("Width", 1);
      def.height = section->read_int("Height", 1);
      if (const auto image = section->read_name("Image", 25)) def.image = std::string(*image);
      def.alpha_image = section->read_object_alpha_image("AlphaImage", "");
    }
    def.name = name;
    // The id is the size before the push below, so the order of the two lines matters.
    registry.ids_.insert_or_assign(std::move(name), static_cast<std::uint16_t>(registry.types_.size()));
    registry.types_.push_back(std::move(def));
  }
  return registry;
}

std::optional<std::uint16_t> SmudgeTypeRegistry::find_by_name(std::string_view name) const {
  const auto it = ids_.find(util::ascii::uppercase(name));
  if (it == ids_.end()) return std::nullopt;
  return it->second;
}

// The pointers lead into the registry's own vector and hold only while it lives unchanged.
std::vector<std::pair<std::uint16_t, const SmudgeTypeDef*>> SmudgeTypeRegistry::iter_with_id() const {
  std::vector<std::pair<std::uint16_t, const SmudgeTypeDef*>> out;
  out.reserve(types_.size());
  for (std::size_t i = 0; i < types_.size(); ++i) out.emplace_back(static_cast<std::uint16_t>(i), &types_[i]);
  return out;
}

}  // namespace rules::smudge_type
