/*
 * Gives a country its starting menu and observer presentation, then lets INI sections and a parent
 * country change it. for_country_id fills the record from the stock table or from fixed defaults,
 * and the two read methods overlay keys on whatever is stored. inherit_from overwrites most
 * fields, so keys read before it are lost while keys read after it win.
 */
#include "rules/onyx_country_presentation.h"

#include "rules/country_loading.h"
#include "rules/ini_value.h"
#include "rules/onyx_switch.h"
#include "util/ascii.h"

namespace rules::onyx_country_presentation {

OnyxCountryPresentation for_country_id(std::string_view id) {
  OnyxCountryPresentation presentation;
  // A null row means the identifier names no stock country; the else branch then leaves the
  // observer files unset.
  if (const country_loading::CountryLoadingDefaults* row = country_loading::stock_country_by_id(id)) {
    presentation.flag = std::string(row->flag);
    presentation.status = std::string(row->side_label);
    presentation.taunt = std::string(row->taunts);
    // Marker 2 would mean a stock country without observer parts.
    if (row->zudo != 2) {
      presentation.observer_background = std::string(row->observer);
      presentation.observer_flag = std::string(row->icon);
      // Only marker 1 selects the alternative palette; for marker 2 the whole block is skipped and
      // the switch stays false.
      presentation.observer_flag_alt_palette = row->zudo == 1;
    }
  } else {
    presentation.flag = "rani.pcx";
    presentation.status = "GUI:Unknown";
    presentation.taunt = "taunts\\tauam%02i.wav";
  }
  presentation.list_index = 100;
  presentation.random_weight = 1;
  presentation.ai_random_weight.reset();
  return presentation;
}

namespace {

bool is_none(std::string_view text) {
  return util::ascii::equals_ignore_case(text, "none") || util::ascii::equals_ignore_case(text, "<none>");
}

}  // namespace

void OnyxCountryPresentation::read_primary(const ini_parser::IniSection& section) {
  onyx_switch::OnyxReads onyx;
  // Three outcomes: an absent key keeps the stored flag, "none" unsets it, and a file name
  // replaces it.
  if (auto file = section.read_onyx_pcx_filename("File.Flag")) {
    if (is_none(*file)) {
      flag.reset();
    } else {
      flag = std::move(*file);
    }
  }
  // Pairing each key with a pointer to its member lets one loop apply the same rules to all three
  // files.
  for (auto [key, field] :
       {std::pair{"File.ObserverFlag", &observer_flag}, std::pair{"File.ObserverBackground", &observer_background},
        std::pair{"File.Taunt", &taunt}}) {
    const auto value = section.read_name(key, 2048);
    if (!value) continue;
    // The comparison sees the full value and ignores case, so "None" and "<NONE>" both unset the
    // file; other text is cut to 31 bytes before it is stored.
    if (is_none(*value)) {
      field->reset();
    } else {
      *field = std::string(ini_value::truncate_native_bytes(*value, 31));
    }
  }
  // Unlike the files, the status has no "none" case: that word would be stored as the label text.
  if (const auto value = section.read_name("MenuText.Status", 2048)) {
    status = std::string(ini_value::truncate_native_bytes(*value, 31));
  }
  observer_flag_alt_palette = section.read_onyx_bool("File.ObserverFlagAltPalette", observer_flag_alt_palette);
}

void OnyxCountryPresentation::read_common(const ini_parser::IniSection& section) {
  onyx_switch::OnyxReads onyx;
  random_weight = section.read_onyx_int("RandomSelectionWeight", random_weight);
  ai_random_weight = section.read_onyx_nullable_int("AIRandomSelectionWeight", ai_random_weight);
  list_index = section.read_onyx_int("ListIndex", list_index);
}

void OnyxCountryPresentation::inherit_from(const OnyxCountryPresentation& parent) {
  flag = parent.flag;
  status = parent.status;
  taunt = parent.taunt;
  observer_background = parent.observer_background;
  observer_flag = parent.observer_flag;
  observer_flag_alt_palette = parent.observer_flag_alt_palette;
  random_weight = parent.random_weight;
  // The addition is done unsigned so that the largest index wraps instead of overflowing a signed
  // integer. A parent at 100 gives its child 101.
  list_index = static_cast<std::int32_t>(static_cast<std::uint32_t>(parent.list_index) + 1u);
}

}  // namespace rules::onyx_country_presentation
