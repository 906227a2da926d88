#pragma once

// The movie names of the art INI's [Movies] section, in registry order (a
// name's position is its movie index).

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "rules/ini_parser.h"

namespace rules::movies {

struct MovieRegistry {
  std::vector<std::string> names;

  // Each [Movies] value (default "<none>", at most 31 characters); empty ones
  // are skipped, "<none>" is kept every time, other names once ignoring case.
  static MovieRegistry from_art(const ini_parser::IniFile& art);

  // -1 for an empty name or "<none>"; else the first name equal ignoring
  // ASCII case, or -1.
  std::int32_t find_index(std::string_view name) const;
  std::optional<std::string_view> name(std::int32_t index) const;

  friend bool operator==(const MovieRegistry&, const MovieRegistry&) = default;
};

}  // namespace rules::movies
