#pragma once

// A map's [Events]: the conditions of each trigger, read from its
// comma-separated line.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace rules::ini_parser {
class IniFile;
}  // namespace rules::ini_parser

namespace map::events {

struct EventCondition {
  std::int32_t kind = 0;
  std::int32_t value = 0;                // 0 where the parameter is a name
  std::optional<std::string> type_name;  // parameter form 2
  std::optional<std::string> team_name;  // parameter form 1

  friend bool operator==(const EventCondition&, const EventCondition&) = default;

  static constexpr std::string_view kSavedName = "EventCondition";
  template <class V>
  void fields(V& v) {
    v.field("kind", kind);
    v.field("value", value);
    v.field("type_name", type_name);
    v.field("team_name", team_name);
  }
};

struct MapEvent {
  std::string id;
  std::vector<std::string> fields;  // as split, empty fields dropped
  // The last condition of the line first.
  std::vector<EventCondition> conditions;

  friend bool operator==(const MapEvent&, const MapEvent&) = default;
};

// Keyed by trigger identifier as written; iteration order means nothing.
using EventMap = std::unordered_map<std::string, MapEvent>;

// The event record of one line: a count, then per condition its kind,
// parameter form and value (and a type name for form 2).
MapEvent parse_event_line(std::string id, std::string_view value);

// Empty without [Events]; a repeated key keeps the last record.
EventMap parse_events(const rules::ini_parser::IniFile& ini);

}  // namespace map::events
