/*
 * Builds and updates the ordered list of campaigns that the menus draw on. A registry starts
 * either from a client's catalog or empty, and apply_ini then layers a battle INI over whatever it
 * holds, so values from earlier passes serve as fallbacks for later ones. Ids tie the two sources
 * together: a listed id that is already present is updated in place, any other is appended. Movie
 * names are resolved to list positions while loading, whereas description keys are looked up only
 * when the text is requested.
 */
#include "rules/campaigns.h"

#include "i18n/catalog.h"
#include "rules/ini_value.h"
#include "rules/onyx_switch.h"
#include "util/ascii.h"

namespace rules::campaigns {
namespace {

// The description shown has fewer than this many UTF-16 code units.
constexpr std::size_t kDescriptionUnits = 128;

std::int32_t movie_index(std::string_view name, std::span<const std::string> movies) {
  if (name.empty() || util::ascii::equals_ignore_case(name, "<none>")) return -1;
  for (std::size_t i = 0; i < movies.size(); ++i) {
    if (util::ascii::equals_ignore_case(movies[i], name)) return static_cast<std::int32_t>(i);
  }
  return -1;
}

// Ids without a stock sound give an empty string, not nullopt, so the setting counts as made and
// later passes leave it alone.
std::optional<std::string> default_hover_sound(std::string_view id) {
  if (util::ascii::equals_ignore_case(id, "ALL1")) return "AlliedCampaignSelect";
  if (util::ascii::equals_ignore_case(id, "SOV1")) return "SovietCampaignSelect";
  if (util::ascii::equals_ignore_case(id, "TUT1")) return "BootCampSelect";
  return std::string();
}

// The text's leading characters while they take fewer than `limit` UTF-16
// code units (two for a character beyond the basic plane).
std::string cut_to_units(std::string text, std::size_t limit) {
  std::size_t units = 0;
  std::size_t at = 0;
  while (at < text.size()) {
    const auto lead = static_cast<unsigned char>(text[at]);
    const std::size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
    const std::size_t needed = length == 4 ? 2 : 1;
    // Stopping at equality keeps the result strictly below the limit. With 128, 127 ASCII
    // characters fit; after 126 units a four-byte character, which needs two, is left out whole.
    if (units + needed >= limit) break;
    units += needed;
    // A sequence cut off at the end of the text advances only to the end, so the resize below
    // can't lengthen the string.
    at += std::min(length, text.size() - at);
  }
  text.resize(at);
  return text;
}

}  // namespace

std::string CampaignDefinition::description(const assets::csf_file::CsfFile* strings) const {
  switch (description_.kind()) {
    case Description::Kind::None:
      return {};
    case Description::Kind::Key:
      return cut_to_units(i18n::label(strings, description_.value(), description_.value()), kDescriptionUnits);
    case Description::Kind::Text:
      return cut_to_units(description_.value(), kDescriptionUnits);
  }
  return {};
}

CampaignRegistry CampaignRegistry::from_client(std::span<const ClientCampaign> campaigns,
                                               std::span<const std::string> movies) {
  CampaignRegistry registry;
  registry.client_catalog_ = true;
  for (const ClientCampaign& client : campaigns) {
    CampaignDefinition definition;
    // The client's views are copied into owned strings, so the registry doesn't depend on the
    // catalog's storage.
    definition.id_ = std::string(client.id);
    definition.scenario_ = std::string(client.scenario);
    definition.cd_ = client.cd;
    definition.enabled_ = client.enabled;
    definition.final_movie_ = movie_index(client.final_movie, movies);
    registry.definitions_.push_back(std::move(definition));
  }
  return registry;
}

void CampaignRegistry::apply_ini(const ini_parser::IniFile& battle, std::span<const std::string> movies) {
  const ini_parser::IniSection* battles = battle.section("Battles");
  if (battles == nullptr) return;
  for (std::string_view key : battles->keys()) {
    const std::string value = battles->read_string(key, "", 32);
    // Matched by the id the value gives (its first 24 characters), so a
    // longer value finds the definition it made before.
    const std::string id(ini_value::truncate_native_bytes(value, kIdChars));
    auto found = find_index(id);
    if (!found) {
      CampaignDefinition definition;
      definition.id_ = id;
      definitions_.push_back(std::move(definition));
      found = definitions_.size() - 1;
    }
    // Taken only after the possible push_back, which may reallocate the vector and invalidate
    // earlier references.
    CampaignDefinition& definition = definitions_[*found];
    const ini_parser::IniSection* section = battle.section(definition.id_);
    // A listed campaign without a section of its own still stays in the registry, with the values
    // it already had.
    if (section == nullptr) continue;
    definition.cd_ = section->read_int("CD", definition.cd_);
    definition.final_movie_ = section->read_movie("FinalMovie", definition.final_movie_, movies);
    definition.scenario_ = util::ascii::uppercase(section->read_string("Scenario", definition.scenario_, 512));
    definition.debug_only_ = section->read_onyx_bool("DebugOnly", definition.debug_only_);
    {
      // The menu texts are no extension keys.
      const onyx_switch::NotOnyxReads plain;
      // Fills the stock sound only while nothing has been set, so a sound from an earlier pass
      // survives a section without HoverSound.
      if (!definition.hover_sound_) definition.hover_sound_ = default_hover_sound(definition.id_);
      if (const auto sound = section->read_name("HoverSound", 32)) {
        // A none name is stored as an empty string rather than as unset, which also keeps the
        // stock default from returning.
        definition.hover_sound_ = ini_parser::is_native_none_type_name(*sound) ? std::string() : std::string(*sound);
      }
      if (const auto summary = section->read_name("Summary", 2048)) {
        definition.summary_ = std::string(ini_value::truncate_native_bytes(*summary, 31));
      }
    }
    // Read separately from debug_only_ and with a false fallback, so only this section's own key
    // decides on the suffix, not a flag kept from an earlier pass.
    const bool debug = section->read_bool("DebugOnly", false);
    std::string text = section->read_string("Description", "", 1024);
    definition.description_ =
        debug ? Description::text(std::move(text) + " - for debug/testing") : Description::key(std::move(text));
  }
}

std::optional<std::size_t> CampaignRegistry::find_index(std::string_view id) const {
  for (std::size_t i = 0; i < definitions_.size(); ++i) {
    if (util::ascii::equals_ignore_case(definitions_[i].id_, id)) return i;
  }
  return std::nullopt;
}

// Null past the end. The pointer lasts only until the registry grows, as apply_ini may append.
const CampaignDefinition* CampaignRegistry::get(std::size_t index) const {
  return index < definitions_.size() ? &definitions_[index] : nullptr;
}

}  // namespace rules::campaigns
