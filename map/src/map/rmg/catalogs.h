#pragma once

// What the application resolves before a generation, in its fixed order:
// the tech building types of the processed rules, the classic catalog when
// the rules are read the Onyx way (handed beside the settings), and the own
// catalog when the options want it (stored into the settings, so that their
// digest covers it). The settings are loaded by the caller.

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "map/rmg/driver.h"
#include "map/rmg/tech_catalog.h"
#include "map/rmg/urban_catalog.h"

namespace map::rmg::catalogs {

struct Catalogs {
  std::vector<urban_catalog::TechType> tech;
  std::optional<urban_catalog::UrbanCatalog> classic;  // the outside catalog, Onyx rules only
  bool urban_enabled = false;
  // The settings' multiplayer digest, with the [Urban] lists when the
  // classic catalog is in play.
  std::string digest;

  // The objects of a generation; they point into this record.
  driver::GenerationObjects objects() const { return {tech, classic ? &*classic : nullptr, urban_enabled}; }
};

struct CatalogInputs {
  const rules::native_processing::processed_layers::ProcessedRulesLayers& layers;
  const rules::ini_parser::IniFile& art;
  bool onyx = false;                               // the rules are read the Onyx way
  const rules::ruleset::RuleSet* rules = nullptr;  // none when no rule set could be built
  std::span<const std::string> rules_derelicts;
  std::string_view theater;
  tech_catalog::ArtExists art_exists;
};

Catalogs prepare(settings::RmgSettings& settings, const options::RmgOptions& options, const CatalogInputs& inputs);

}  // namespace map::rmg::catalogs
