#pragma once

// The buildings, props and trees a generated map may receive, resolved from
// the rules, the art and the theater before a generation: the tech building
// types with their foundations, the classic catalog of the settings' name
// lists, and the own catalog picked from a compiled-in survey of the town
// buildings each theater's authored maps use.

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "map/rmg/extras.h"
#include "map/rmg/urban_catalog.h"

namespace rules::ini_parser {
class IniFile;
}
namespace rules::ruleset {
class RuleSet;
}
namespace rules::native_processing::processed_layers {
class ProcessedRulesLayers;
}
namespace map::rmg::settings {
struct RmgSettings;
}

namespace map::rmg::tech_catalog {

using urban_catalog::Cell;
using urban_catalog::TechType;
using urban_catalog::UrbanCatalog;
using urban_catalog::UrbanStructure;

// The cells of the type's foundation (its art section's Foundation, "1x1"
// without one), row by row; "0x0" gives none.
std::vector<Cell> footprint_for(const rules::ini_parser::IniFile& art, std::string_view name);

// The names of the survey section "[KEY]" (the key upper-cased), or nothing
// without such a section.
std::optional<std::vector<std::string>> surveyed_urban_names(std::string_view key);
// The theater's names whose art there is not a whole building; empty for none.
std::vector<std::string> excluded_urban_names(std::string_view theater);
// The theater's street furniture; empty for none.
std::vector<std::string> surveyed_prop_names(std::string_view theater);

// TREE20..TREE28 on snow, TREE31..TREE36 on desert, TREE01..TREE12 elsewhere.
std::vector<std::string> street_trees(std::string_view theater);

// One tech type per name, in order.
std::vector<TechType> resolve(std::span<const std::string> names, const rules::ini_parser::IniFile& art);

// The classic catalog: the settings' [Urban] lists, each entry marked by
// whether the processed rules register it with that kind.
UrbanCatalog resolve_onyx_urban(const settings::RmgSettings& settings,
                                const rules::native_processing::processed_layers::ProcessedRulesLayers& layers,
                                const rules::ini_parser::IniFile& art);

// Town buildings of one name family (the upper-cased name without its
// trailing digits), in the rule set's building order.
struct Family {
  std::string key;
  std::vector<UrbanStructure> structures;
  friend bool operator==(const Family&, const Family&) = default;
};

// Whether a building's body art can be found (its declared picture, else
// one of its body SHP candidates).
using ArtExists = std::function<bool(std::string_view type_name)>;

struct SurveyResult {
  std::vector<UrbanStructure> surveyed;  // one-cell props
  std::vector<Family> families;          // in order of first appearance
};

// The props and the town-building families of the rule set's buildings on
// the theater.
SurveyResult survey_buildings(const rules::ruleset::RuleSet& rules, const rules::ini_parser::IniFile& art,
                              std::span<const TechType> tech_types, std::string_view theater,
                              const ArtExists& art_exists);

// Whole families drawn from `families` (which loses them) with the seed's
// own generator: first one of at least three members (else any), then more
// until twelve structures are held or none is left.
std::vector<UrbanStructure> draw_town_structures(std::vector<Family>& families, std::uint16_t seed);

// The extras' building list resolved against the rule set: names excluded on
// the theater, unknown to the rules, without a record or without art are
// left out; each kept name is spelled as the rule set writes it.
std::vector<UrbanStructure> resolve_named_buildings(const rules::ruleset::RuleSet& rules,
                                                    const rules::ini_parser::IniFile& art,
                                                    std::span<const std::string> names, std::string_view theater,
                                                    const ArtExists& art_exists);

// The own catalog's buildings, props, street trees, farms, landmarks and
// derelicts, the town's civilians and vehicles of the fixed lists that the
// rules define, and the neutral spawn lists. `rules_derelicts` stands for
// the extras' empty derelict list (the construction-yard, barracks, tech and
// war-factory types).
UrbanCatalog resolve_tilm_urban(const rules::ruleset::RuleSet& rules, const rules::ini_parser::IniFile& art,
                                std::span<const TechType> tech_types, const extras::ExtrasSettings& extras,
                                std::span<const std::string> rules_derelicts, std::string_view theater,
                                std::uint16_t seed, const ArtExists& art_exists);

}  // namespace map::rmg::tech_catalog
