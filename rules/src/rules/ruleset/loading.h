#pragma once

// Pieces of the assembly of a rule set from the projected rules INI.

#include <string>
#include <string_view>
#include <vector>

#include "rules/ini_parser.h"

namespace rules::ruleset {

// The distinct non-empty values of a type-list section in key order,
// compared upper-cased in ASCII, each kept as first written. A missing
// section is a warning and an empty list.
std::vector<std::string> parse_registry(const ini_parser::IniFile& ini, std::string_view section_name);

}  // namespace rules::ruleset
