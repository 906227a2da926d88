#pragma once

// A map's [Tags]: each tag's repeat mode, name and trigger.

#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>

namespace rules::ini_parser {
class IniFile;
}  // namespace rules::ini_parser

namespace map::tags {

struct MapTag {
  std::string name;  // at most 48 characters; empty when absent
  std::optional<std::string> trigger;
  std::int32_t repeat = 0;  // the number at the start of the value

  friend bool operator==(const MapTag&, const MapTag&) = default;
};

// Keyed by the entry's key as written; iteration order means nothing.
using TagMap = std::unordered_map<std::string, MapTag>;

// Empty without [Tags]; a repeated key keeps the last record.
TagMap parse_tags(const rules::ini_parser::IniFile& ini);

}  // namespace map::tags
