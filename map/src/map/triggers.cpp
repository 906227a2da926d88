/*
 * Turns each non-empty [Triggers] entry into a trigger record keyed by its id. The value is split
 * at commas, and the constructor derives the typed members from the fields by position, keeping
 * the raw fields as well.
 */
#include "map/triggers.h"

#include "rules/ini_parser/file.h"
#include "rules/ini_value.h"
#include "util/ascii.h"
#include "util/log.h"
#include "util/utf8.h"

namespace map::triggers {

namespace {

using rules::ini_value::crt_atoi;

constexpr std::string_view kLogTarget = "tilmark_map::map::triggers";

// An absent field counts as zero, so short rows read as false here.
bool nonzero_at(const std::vector<std::string>& fields, std::size_t at) {
  return fields.size() > at && crt_atoi(fields[at]) != 0;
}

}  // namespace

MapTrigger::MapTrigger(std::string id, std::vector<std::string> fields)
    : id_(std::move(id)), fields_(std::move(fields)) {
  // Positions count the fields left after splitting. As empty ones are dropped, "A,,B" puts B at
  // position 1.
  if (!fields_.empty()) owner_ = fields_[0];
  if (fields_.size() > 1 && !util::ascii::equals_ignore_case(fields_[1], "none") &&
      !util::ascii::equals_ignore_case(fields_[1], "<none>")) {
    linked_trigger_id_ = fields_[1];
  }
  if (fields_.size() > 2) name_ = std::string(util::utf8::first_characters(fields_[2], kNameCharacters));
  // The field works as a disabled flag, but a row too short to have it is not enabled. Negating
  // nonzero_at would turn such rows on.
  enabled_ = fields_.size() > 3 && crt_atoi(fields_[3]) == 0;
  difficulty_ = {nonzero_at(fields_, 4), nonzero_at(fields_, 5), nonzero_at(fields_, 6)};
}

bool MapTrigger::transfer_on_capture() const { return nonzero_at(fields_, 7); }

TriggerMap parse_triggers(const rules::ini_parser::IniFile& ini) {
  TriggerMap triggers;
  const rules::ini_parser::IniSection* section = ini.section("Triggers");
  if (section == nullptr) return triggers;
  for (std::string_view key : section->keys()) {
    const std::string value = section->read_string(key, "", 512);
    if (value.empty()) continue;
    MapTrigger trigger(std::string(key), rules::ini_value::strtok(value, ",").collect_owned());
    triggers.insert_or_assign(trigger.id(), std::move(trigger));
  }
  if (!triggers.empty()) util::log::info(kLogTarget, "Parsed {} triggers from [Triggers]", triggers.size());
  return triggers;
}

}  // namespace map::triggers
