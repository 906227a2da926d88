/*
 * Reads a map's trigger conditions into records keyed by identifier. parse_events hands each key
 * and its line to parse_event_line, which reads a count and then groups of three or four fields.
 * Nothing marks where a group ends, so each one must consume exactly its own fields for the next
 * to line up.
 */
#include "map/events.h"

#include <algorithm>

#include "rules/ini_parser/file.h"
#include "rules/ini_value.h"
#include "util/log.h"
#include "util/utf8.h"

namespace map::events {

namespace {

using rules::ini_value::crt_atoi;

constexpr std::string_view kLogTarget = "tilmark_map::map::events";
// The type-name buffer of a form 2 condition, in bytes.
constexpr std::size_t kTypeNameBytes = 24;

}  // namespace

MapEvent parse_event_line(std::string id, std::string_view value) {
  MapEvent event{.id = std::move(id), .fields = rules::ini_value::strtok(value, ",").collect_owned(), .conditions = {}};
  const std::vector<std::string>& fields = event.fields;
  if (fields.empty()) return event;
  const std::int32_t count = crt_atoi(fields[0]);
  std::size_t at = 1;
  // The count is only an upper limit: a line with count 5 but six more fields of form 0 yields two
  // conditions. A zero or negative count yields none.
  for (std::int32_t n = 0; n < count && at + 3 <= fields.size(); ++n) {
    EventCondition condition;
    condition.kind = crt_atoi(fields[at]);
    const std::int32_t form = crt_atoi(fields[at + 1]);
    const std::string& parameter = fields[at + 2];
    at += 3;
    switch (form) {
      case 0:
        condition.value = crt_atoi(parameter);
        break;
      case 1:
        condition.team_name = parameter;
        break;
      case 2:
        condition.value = crt_atoi(parameter);
        // Form 2 takes a fourth field. If the line ends before it, the condition is kept without a
        // type name.
        if (at < fields.size()) {
          const std::string& name = fields[at++];
          // The cut is by bytes and may fall inside a multi-byte character, hence the lossy
          // decoding.
          condition.type_name = util::utf8::decode_lossy(std::string_view(name).substr(0, kTypeNameBytes));
        }
        break;
      default:
        break;
    }
    event.conditions.push_back(std::move(condition));
  }
  std::ranges::reverse(event.conditions);
  return event;
}

EventMap parse_events(const rules::ini_parser::IniFile& ini) {
  EventMap events;
  const rules::ini_parser::IniSection* section = ini.section("Events");
  if (section == nullptr) return events;
  for (std::string_view key : section->keys()) {
    MapEvent event = parse_event_line(std::string(key), section->read_string(key, "", 512));
    // Copied first, because the event that holds the identifier is moved in the same call.
    std::string id = event.id;
    events.insert_or_assign(std::move(id), std::move(event));
  }
  if (!events.empty()) util::log::info(kLogTarget, "Parsed {} events from [Events]", events.size());
  return events;
}

}  // namespace map::events
