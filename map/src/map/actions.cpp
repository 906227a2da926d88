/*
 * Splits each line of a map's [Actions] into groups of fields and gives typed readings of a
 * group's text parameters. parse_actions passes each value to parse_action_line, which builds one
 * ActionEntry for each group it takes. The entry's readings work from params at every call, and
 * the form in the first parameter decides which of them applies; the kind plays no part. Only the
 * waypoint is decoded while parsing, so a later change to params leaves waypoint_index as it was.
 */
#include "map/actions.h"

#include "map/waypoints.h"
#include "rules/ini_parser/file.h"
#include "rules/ini_value.h"
#include "util/ascii.h"
#include "util/log.h"
#include "util/utf8.h"

namespace map::actions {

namespace {

using rules::ini_value::crt_atoi;

constexpr std::string_view kLogTarget = "tilmark_map::map::actions";
// One kind and seven parameters; the count at the start of the line is outside the groups.
constexpr std::size_t kGroupFields = 8;
constexpr std::size_t kLabelCharacters = 31;
constexpr std::size_t kTypeNameCharacters = 24;

// The number of parameter `at`, or 0 when the entry has fewer.
std::int32_t param_number(const std::vector<std::string>& params, std::size_t at) {
  return at < params.size() ? crt_atoi(params[at]) : 0;
}

// Forms whose seventh parameter is a number rather than a waypoint.
constexpr bool has_numeric_seventh(std::int32_t form) { return form == 5 || form == 9 || form == 11; }

}  // namespace

std::int32_t ActionEntry::form() const { return param_number(params, 0); }

// Forms 0 and 11 hold the number in the second parameter, 5 and 9 in the seventh. None differs
// from 0: trigger_anim_class_roots skips an entry with none but looks up index 0 for a 0.
std::optional<std::int32_t> ActionEntry::literal_value() const {
  if (params.empty()) return 0;
  switch (form()) {
    case 0:
    case 11:
      return param_number(params, 1);
    case 5:
    case 9:
      return param_number(params, 6);
    case 6:
    case 7:
    case 8:
      return std::nullopt;
    default:
      return 0;
  }
}

// Form 11 carries two numbers: for 11,4,0,0,0,0,9 literal_value gives 4 and this gives 9.
std::int32_t ActionEntry::auxiliary_value() const {
  if (params.empty() || form() != 11) return 0;
  return param_number(params, 6);
}

std::optional<DefinitionReference> ActionEntry::definition_reference() const {
  // A second parameter that reads as -1 stands for no reference, whatever the form.
  if (params.size() < 2 || crt_atoi(params[1]) == -1) return std::nullopt;
  DefinitionFamily family;
  switch (form()) {
    case 1:
    case 5:
      family = DefinitionFamily::Team;
      break;
    case 2:
      family = DefinitionFamily::Trigger;
      break;
    case 3:
      family = DefinitionFamily::Tag;
      break;
    default:
      return std::nullopt;
  }
  const std::string& text = params[1];
  // The length decides, not the content: "12" becomes the number 12, while "012" stays text.
  if (text.size() < 3) return DefinitionReference{family, crt_atoi(text)};
  return DefinitionReference{family, text};
}

std::string ActionEntry::csf_label() const {
  if (params.size() < 2 || form() != 4 || crt_atoi(params[1]) == -1) return {};
  // Leading blanks go before the cut, so they use up none of the 31 characters. Trailing ones go
  // after it, so a blank left at the end by the cut is removed too.
  const std::string_view cut = util::utf8::first_characters(
      util::ascii::trim_start_if(params[1], util::ascii::is_control_or_space), kLabelCharacters);
  return std::string(util::ascii::trim_end_if(cut, util::ascii::is_control_or_space));
}

std::string ActionEntry::inline_type_name() const {
  if (params.size() < 2) return {};
  const std::int32_t f = form();
  if (f != 9 && f != 10) return {};
  // The name ends at the first NUL; without one, find gives npos and substr keeps the whole text.
  // Blanks are kept, unlike in csf_label.
  const std::string_view text = std::string_view(params[1]).substr(0, params[1].find('\0'));
  return std::string(util::utf8::first_characters(text, kTypeNameCharacters));
}

MapAction parse_action_line(std::string id, std::string_view value) {
  MapAction action{.id = std::move(id), .fields = rules::ini_value::strtok(value, ",").collect_owned(), .entries = {}};
  const std::vector<std::string>& fields = action.fields;
  if (fields.empty()) return action;
  const std::int32_t count = crt_atoi(fields[0]);
  // Rounds up, so an incomplete last group still counts: 12 fields are the count and 11 more, (11
  // + 7) / 8 = 2 groups, the second with three fields. A count alone gives 0.
  const std::size_t groups = (fields.size() - 1 + kGroupFields - 1) / kGroupFields;
  // A negative count is caught before the cast, which would turn it into a huge number. A count
  // larger than the groups present is cut down to them, so fields[first] below exists.
  const std::size_t taken = count < 0 ? 0 : std::min(groups, static_cast<std::size_t>(count));
  for (std::size_t g = 0; g < taken; ++g) {
    const std::size_t first = 1 + g * kGroupFields;
    const std::size_t end = std::min(fields.size(), first + kGroupFields);
    ActionEntry entry;
    entry.kind = crt_atoi(fields[first]);
    entry.params.assign(fields.begin() + static_cast<std::ptrdiff_t>(first + 1),
                        fields.begin() + static_cast<std::ptrdiff_t>(end));
    // Only a full group has a seventh parameter, and testing that first keeps back() from an empty
    // list. Short groups and forms 5, 9 and 11 keep the default waypoint_index of 0, not none.
    if (end - first == kGroupFields && !entry.params.back().empty() && !has_numeric_seventh(entry.form())) {
      entry.waypoint_index = waypoints::decode_waypoint_token(entry.params.back());
    }
    action.entries.push_back(std::move(entry));
  }
  return action;
}

ActionMap parse_actions(const rules::ini_parser::IniFile& ini) {
  ActionMap actions;
  const rules::ini_parser::IniSection* section = ini.section("Actions");
  if (section == nullptr) return actions;
  for (std::string_view key : section->keys()) {
    const auto value = section->read_name(key, 512);
    if (!value) continue;
    MapAction action = parse_action_line(std::string(key), *value);
    // The key is a copy, since the record moved into the map must keep its own id.
    std::string id = action.id;
    actions.insert_or_assign(std::move(id), std::move(action));
  }
  if (!actions.empty()) util::log::info(kLogTarget, "Parsed {} actions from [Actions]", actions.size());
  return actions;
}

}  // namespace map::actions
