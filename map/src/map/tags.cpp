/*
 * Turns each [Tags] entry into a MapTag by splitting its value at commas, keyed by the entry's own
 * key.
 */
#include "map/tags.h"

#include "map/triggers.h"
#include "rules/ini_parser/file.h"
#include "rules/ini_value.h"
#include "util/log.h"
#include "util/utf8.h"

namespace map::tags {

namespace {
constexpr std::string_view kLogTarget = "tilmark_map::map::tags";
}  // namespace

TagMap parse_tags(const rules::ini_parser::IniFile& ini) {
  TagMap tags;
  const rules::ini_parser::IniSection* section = ini.section("Tags");
  if (section == nullptr) return tags;
  for (std::string_view key : section->keys()) {
    const auto value = section->read_name(key, 128);
    if (!value) continue;
    MapTag tag;
    // Read from the whole value, since the number parse stops at the first comma:
    // "2,Ambush,01000005" gives repeat 2, name "Ambush" and trigger "01000005".
    tag.repeat = rules::ini_value::crt_atoi(*value);
    auto fields = rules::ini_value::strtok(*value, ",");
    // Steps past the repeat field so the next two reads yield name and trigger.
    fields.next();
    if (const auto name = fields.next()) {
      tag.name = std::string(util::utf8::first_characters(*name, triggers::kNameCharacters));
    }
    if (const auto trigger = fields.next()) tag.trigger = std::string(*trigger);
    tags.insert_or_assign(std::string(key), std::move(tag));
  }
  if (!tags.empty()) util::log::info(kLogTarget, "Parsed {} tags from [Tags]", tags.size());
  return tags;
}

}  // namespace map::tags
