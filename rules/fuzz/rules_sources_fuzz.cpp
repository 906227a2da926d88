// Runs the rules sources that read loaded INI data over arbitrary bytes read
// as an INI file: no crash, no undefined behaviour, and what they answer
// holds together.
//
// The first byte chooses the family: 0 the campaign loading metadata, 1 the
// country loading screens, 2 the campaign registry's battle INI, 3 the
// shipped INI names; bit 3 reads the file in the Onyx syntax.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "rules/campaign_loading.h"
#include "rules/campaigns.h"
#include "rules/country_loading.h"
#include "rules/ini_parser.h"
#include "rules/onyx_switch.h"
#include "rules/retail_sources/shipped_inis.h"

namespace {

using rules::ini_parser::IniFile;
using rules::ini_parser::IniSection;

void require(bool holds) {
  if (!holds) std::abort();
}

// Applies each section to two fresh metadata objects and compares them, so a result that depends
// on anything but the file and the section name is caught.
void campaign_loading(const IniFile& file) {
  for (const IniSection& section : file.sections()) {
    rules::campaign_loading::CampaignLoadingMetadata metadata;
    metadata.apply_ini(file, section.name());
    rules::campaign_loading::CampaignLoadingMetadata again;
    again.apply_ini(file, section.name());
    require(metadata == again);
    const auto key = rules::campaign_loading::briefing_key(file, section.name());
    const std::string restated = rules::campaign_loading::restate_briefing_key(file, section.name());
    // Only a key that was found is compared; without one, the restated text may be anything.
    require(!key || restated == *key);
  }
}

void country_loading(const IniFile& file) {
  std::vector<std::string> schemes;
  for (const IniSection& section : file.sections()) schemes.push_back(section.name());
  std::int32_t side = 0;
  for (const IniSection& section : file.sections()) {
    auto loading = rules::country_loading::OnyxCountryLoading::for_country_id(section.name());
    // Sides cycle through 0, 1, 2, 3 in section order, so the fifth section gets 0 again. The
    // file's own section names serve as color schemes, which lets fuzzed values match them.
    loading.initialize_color(side++ % 4, schemes);
    loading.read_primary(section);
    loading.read_color(section, schemes);
    // Checked after both the initial color and the section's own have been applied; -1 is the
    // lowest value allowed.
    require(loading.color >= -1);
    for (std::string_view key : section.keys()) {
      const auto value = section.get(key);
      (void)rules::country_loading::OnyxCountryLoading::background_file(*value, false);
      (void)rules::country_loading::OnyxCountryLoading::background_file(*value, true);
    }
  }
}

void campaign_registry(const IniFile& file) {
  const std::vector<std::string> movies = {"INTRO", "FINALE"};
  rules::campaigns::CampaignRegistry registry;
  registry.apply_ini(file, movies);
  const std::size_t count = registry.iter().size();
  registry.apply_ini(file, movies);  // a second read updates, never appends
  require(registry.iter().size() == count);
  // Each index below count must give an entry, and that entry's id must be findable. The index
  // found is not compared with i.
  for (std::size_t i = 0; i < count; ++i) {
    require(registry.get(i) != nullptr);
    require(registry.find_index(registry.get(i)->id()).has_value());
  }
}

void shipped_names(const IniFile& file) {
  for (const IniSection& section : file.sections()) {
    for (std::string_view key : section.keys()) {
      // Dereferenced without a test because the key comes from this section's own keys().
      const std::string_view source = *section.get(key);
      const std::string_view outermost = rules::retail_sources::outermost_archive(source);
      // The archive name may be the whole source but never longer than it.
      require(outermost.size() <= source.size());
      (void)rules::retail_sources::shipped_source(source);
      (void)rules::retail_sources::game_folder_file(source);
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  namespace onyx_switch = rules::onyx_switch;
  // Must come before the parse below, which reads the bytes in the chosen syntax.
  const onyx_switch::OnyxWay way((data[0] & 8) != 0 ? onyx_switch::kOnyxWay : onyx_switch::kStockWay);
  const std::string_view bytes(reinterpret_cast<const char*>(data + 1), size - 1);
  const IniFile file = IniFile::from_bytes(bytes).value();
  // Bits 0 and 1 pick the family and bit 3 the syntax; the others are ignored. A first byte of 9
  // gives 9 & 3 = 1, the country loading screens, with the Onyx syntax. Only 3 reaches default.
  switch (data[0] & 3) {
    case 0:
      campaign_loading(file);
      break;
    case 1:
      country_loading(file);
      break;
    case 2:
      campaign_registry(file);
      break;
    default:
      shipped_names(file);
      break;
  }
  return 0;
}
