#pragma once

// Sections laid in rules passes, for the tests of the section readers.

#include <string>
#include <string_view>
#include <vector>

#include "rules/ini_parser.h"

namespace ini_test {

// A projection section of [S] with one pass per value given for `key`.
inline rules::ini_parser::IniSection layered(std::string_view key, const std::vector<std::string>& values) {
  rules::ini_parser::IniFile projection;
  for (const std::string& value : values) {
    rules::ini_parser::IniSection pass("S");
    pass.set(key, value);
    projection.merge_rules_projection(rules::ini_parser::IniFile::from_sections({pass}));
  }
  return projection.section_or_empty("S");
}

}  // namespace ini_test
