#include "rules/onyx_country_presentation.h"

#include "rules/country_loading.h"

namespace rules::onyx_country_presentation {

OnyxCountryPresentation for_country_id(std::string_view id) {
  OnyxCountryPresentation presentation;
  if (const country_loading::CountryLoadingDefaults* row = country_loading::stock_country_by_id(id)) {
    presentation.flag = std::string(row->flag);
    presentation.status = std::string(row->side_label);
    presentation.taunt = std::string(row->taunts);
    // Marker 2 would mean a stock country without observer parts.
    if (row->zudo != 2) {
      presentation.observer_background = std::string(row->observer);
      presentation.observer_flag = std::string(row->icon);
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

}  // namespace rules::onyx_country_presentation
