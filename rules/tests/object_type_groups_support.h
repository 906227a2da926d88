#pragma once

// Sections and field probes for the tests of the techno type's key groups.

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "rules/ini_parser.h"

namespace group_test {

using Entries = std::vector<std::pair<std::string, std::string>>;

// One section [Type] holding the entries.
inline rules::ini_parser::IniSection section_of(const Entries& entries) {
  rules::ini_parser::IniSection section("Type");
  for (const auto& [key, value] : entries) section.set(key, value);
  return section;
}

// A section [Type] laid over by one rules pass per entry list.
inline rules::ini_parser::IniSection layered_of(const std::vector<Entries>& passes) {
  rules::ini_parser::IniFile projection;
  for (const Entries& entries : passes) {
    projection.merge_rules_projection(rules::ini_parser::IniFile::from_sections({section_of(entries)}));
  }
  return projection.section_or_empty("Type");
}

// A field read as a number, for tables of key cases.
template <class Keys>
using Probe = std::function<std::int64_t(const Keys&)>;

}  // namespace group_test
