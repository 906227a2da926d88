/*
 * Builds the movie list from the art INI and converts between names and indices, with registration
 * and lookup sharing one first-match search that ignores case.
 */
#include "rules/movies.h"

#include "util/ascii.h"

namespace rules::movies {

namespace {

constexpr std::string_view kNone = "<none>";

std::optional<std::size_t> position_of(const std::vector<std::string>& names, std::string_view name) {
  for (std::size_t position = 0; position < names.size(); ++position) {
    if (util::ascii::equals_ignore_case(names[position], name)) return position;
  }
  return std::nullopt;
}

}  // namespace

MovieRegistry MovieRegistry::from_art(const ini_parser::IniFile& art) {
  MovieRegistry registry;
  const ini_parser::IniSection* section = art.section("Movies");
  if (section == nullptr) return registry;
  for (std::string_view key : section->keys()) {
    std::string value = section->read_string(key, kNone, 32);
    if (value.empty()) continue;
    if (!util::ascii::equals_ignore_case(value, kNone) && position_of(registry.names, value)) continue;
    registry.names.push_back(std::move(value));
  }
  return registry;
}

std::int32_t MovieRegistry::find_index(std::string_view name) const {
  if (name.empty() || util::ascii::equals_ignore_case(name, kNone)) return -1;
  const auto position = position_of(names, name);
  return position ? static_cast<std::int32_t>(*position) : -1;
}

std::optional<std::string_view> MovieRegistry::name(std::int32_t index) const {
  if (index < 0 || static_cast<std::size_t>(index) >= names.size()) return std::nullopt;
  // The view points into the registry's own string and is valid only as long as that string is.
  return names[static_cast<std::size_t>(index)];
}

}  // namespace rules::movies
