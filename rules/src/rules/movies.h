#pragma once

// The movie names of the art INI's [Movies] section, in registry order (a
// name's position is its movie index).

#include <string>
#include <vector>

#include "rules/ini_parser.h"

namespace rules::movies {

struct MovieRegistry {
  std::vector<std::string> names;

  static MovieRegistry from_art(const ini_parser::IniFile& art);

  friend bool operator==(const MovieRegistry&, const MovieRegistry&) = default;
};

}  // namespace rules::movies
