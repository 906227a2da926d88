// The owner's country, side and loading-screen queries, answered from the
// registry state whatever phase holds it, and the two country operations
// that change it.

#include <algorithm>
#include <limits>

#include "rules/onyx_switch.h"
#include "rules/process_owner.h"
#include "rules/process_owner/messages.h"
#include "util/ascii.h"
#include "util/panic.h"

namespace rules::process_owner {

using native_processing::processed_type::ProcessedType;

namespace {

using namespace messages;
using native_processing::processed_type::RulesTypeFamily;
namespace type_projections = native_processing::type_projections;

// Copies the text, so an answer does not depend on the registry that the view points into. An
// absent view stays absent and does not become an empty string.
std::optional<std::string> owned(const std::optional<std::string_view>& text) {
  if (!text) return std::nullopt;
  return std::string(*text);
}

}  // namespace

// The list lives in the current registry, so the pointer is valid only until the next transition.
// An empty slot stops the program in query_registry(); null comes from family_list().
const std::vector<ProcessedType>* NativeRulesProcessOwner::family(RulesTypeFamily wanted) const {
  return native_processing::processed_type::family_list(query_registry().families, wanted);
}

const ProcessedType* NativeRulesProcessOwner::country_at(std::uint16_t country) const {
  const std::vector<ProcessedType>* countries = family(RulesTypeFamily::Country);
  // The index is the position in the Country list. With three countries, 0 to 2 are valid and 3
  // gives null.
  if (countries == nullptr || country >= countries->size()) return nullptr;
  return &(*countries)[country];
}

// Despite the name nothing is filtered here: the whole Country list is returned, and
// country_random_rows() reports the Multiplay flag of each entry.
std::span<const ProcessedType> NativeRulesProcessOwner::multiplayer_countries() const {
  const std::vector<ProcessedType>* countries = family(RulesTypeFamily::Country);
  if (countries == nullptr) return {};
  return *countries;
}

std::optional<CountryLoadingAnswer> NativeRulesProcessOwner::country_loading(std::uint16_t country) const {
  const ProcessedType* type = country_at(country);
  if (type == nullptr) return std::nullopt;
  // The side index is passed on unchecked, so a caller must test its range before using it, as
  // loading_theme_names() does.
  return CountryLoadingAnswer{type->country_veterancy.onyx.loading, type->country_side_index};
}

std::optional<std::array<std::uint8_t, 3>> NativeRulesProcessOwner::country_loading_text_hsv(
    std::uint16_t country) const {
  const ProcessedType* type = country_at(country);
  if (type == nullptr) return std::nullopt;
  // The country supplies only its colour setting; turning it into HSV needs the registry, which
  // may also answer with nothing.
  return query_registry().loading_text_hsv(type->country_veterancy.onyx.loading.color);
}

// Lists the distinct flag files in country order. The first spelling seen is kept, so "A.pcx"
// followed by "a.PCX" yields just "A.pcx".
std::vector<std::string> NativeRulesProcessOwner::country_flag_files() const {
  std::vector<std::string> files;
  for (const ProcessedType& country : multiplayer_countries()) {
    const std::optional<std::string>& flag = country.country_veterancy.onyx.presentation.flag;
    // Countries without a flag add nothing, so the fallback name used by country_flag_surface()
    // does not appear in this list on their account.
    if (!flag) continue;
    const bool known = std::any_of(files.begin(), files.end(), [&](const std::string& seen) {
      return util::ascii::equals_ignore_case(seen, *flag);
    });
    if (!known) files.push_back(*flag);
  }
  return files;
}

std::optional<std::string> NativeRulesProcessOwner::country_flag_surface(std::uint16_t country) const {
  const ProcessedType* type = country_at(country);
  if (type == nullptr) return std::nullopt;
  // The flag is read from the projected row and not from the type found above. Rows are matched by
  // name without regard to case, and the first match decides.
  for (const type_projections::CountryRow& row : type_projections::country_projection(query_registry())) {
    if (!util::ascii::equals_ignore_case(row.name, type->native_stored_id)) continue;
    const std::optional<std::string>& flag = row.country_veterancy.onyx.presentation.flag;
    // A matched country without a flag gets the fallback file. An empty answer is left for an
    // index out of range or a country with no matching row.
    return flag ? *flag : std::string("rani.pcx");
  }
  return std::nullopt;
}

std::vector<CountryRandomRow> NativeRulesProcessOwner::country_random_rows() const {
  std::vector<CountryRandomRow> rows;
  const std::span<const ProcessedType> countries = multiplayer_countries();
  rows.reserve(countries.size());
  for (std::size_t position = 0; position < countries.size(); ++position) {
    const ProcessedType& country = countries[position];
    const auto& presentation = country.country_veterancy.onyx.presentation;
    // The position is capped at 4294967295 instead of wrapping. The AI weight falls back to the
    // general one only when it is absent: a random weight of 5 with no AI weight gives 5 and 5,
    // while an AI weight of 0 stays 0.
    rows.push_back(CountryRandomRow{
        position > std::numeric_limits<std::uint32_t>::max() ? std::numeric_limits<std::uint32_t>::max()
                                                             : static_cast<std::uint32_t>(position),
        country.native_stored_id, owned(country.body.read_name("Name", 49)), country.body.read_bool("Multiplay", false),
        presentation.random_weight, presentation.ai_random_weight.value_or(presentation.random_weight)});
  }
  return rows;
}

LoadingThemeNames NativeRulesProcessOwner::loading_theme_names(std::uint16_t country) const {
  const ProcessedType* type = country_at(country);
  if (type == nullptr) return {};
  // Themes are read from the scenario root, not from the registry, so personal rules and mod rules
  // have their say here.
  const ini_cow::IniCow root = scenario_root();
  auto theme_of = [&](std::string_view section_name) -> std::optional<std::string> {
    const ini_parser::IniSection* section = root->section(section_name);
    if (section == nullptr) return std::nullopt;
    return owned(section->read_name("LoadingTheme", 128));
  };
  LoadingThemeNames names;
  const std::vector<ProcessedType>* sides = family(RulesTypeFamily::Side);
  const std::int32_t side = type->country_side_index;
  // A negative or too large side index leaves names.side empty, and the country's own theme is
  // still looked up below. The sign is tested before the cast because -1 would turn into a huge
  // unsigned value.
  if (sides != nullptr && side >= 0 && static_cast<std::size_t>(side) < sides->size()) {
    names.side = theme_of((*sides)[static_cast<std::size_t>(side)].native_stored_id);
  }
  // Both names are returned side by side; which of them wins is left to the caller.
  names.country = theme_of(type->native_stored_id);
  return names;
}

// Runs a pass that consumes the registry and hands it back in a trace. The slot always ends up as
// a Shell, so calling this on a Scenario or a preview gives up its processed layers.
std::int32_t NativeRulesProcessOwner::read_multiplayer_country(const ini_parser::IniFile& settings,
                                                               std::int32_t default_index) {
  refuse_prepared_prefix();
  auto [registry, events] = take_slot(kReentered).into_shell_state();
  // The pass gets the selected root as it stands, without the personal and mod changes that
  // scenario_root() applies.
  auto [country, trace] = neighbours_.passes->read_multiplayer_country(
      std::move(registry), sources_.selected_rules_root, settings, default_index);
  // The events taken from the slot go in front and those of this run after them, which keeps the
  // list in the order of construction.
  slot_ = NativeRulesRegistryOwner{NativeRulesRegistryOwner::Shell::after(std::move(trace), std::move(events))};
  return country;
}

void NativeRulesProcessOwner::refresh_multiplayer_country_bodies() {
  refuse_prepared_prefix();
  // The same take and restore as in read_multiplayer_country(): earlier events are kept, and the
  // events of this refresh are added behind them, so repeated calls extend the list.
  auto [registry, events] = take_slot(kReentered).into_shell_state();
  native_processing::registry_state::NativeTypeConstructionTrace trace =
      neighbours_.passes->refresh_multiplayer_country_bodies(std::move(registry), sources_.selected_rules_root);
  slot_ = NativeRulesRegistryOwner{NativeRulesRegistryOwner::Shell::after(std::move(trace), std::move(events))};
}

void NativeRulesProcessOwner::project_multiplayer_countries(ruleset::RuleSet& rules) const {
  const native_processing::registry_state::NativeRulesRegistryState& registry = query_registry();
  // way has to stay in scope through the call below, because both projections are computed while
  // its arguments are evaluated. The mode follows the registry, not the snapshot.
  const onyx_switch::OnyxWay way(onyx_switch::OnyxWay::mode_of(registry.reads_onyx_way));
  neighbours_.rule_sets->refresh_country_side_projection(rules, type_projections::country_projection(registry),
                                                         type_projections::side_projection(registry));
}

const onyx_side_extension::OnyxSideExtension* NativeRulesProcessOwner::side_extension(std::int32_t side) const {
  const std::vector<ProcessedType>* sides = family(RulesTypeFamily::Side);
  // The range test comes before the shared default, so an index beyond the list gives null however
  // large it is.
  if (sides == nullptr || side < 0 || static_cast<std::size_t>(side) >= sides->size()) return nullptr;
  const ProcessedType& type = (*sides)[static_cast<std::size_t>(side)];
  // A side's own extension wins at any index. Without one, side 1 gives null, while side 3, if it
  // is in the list, gives the shared default.
  if (type.onyx_side) return &type.onyx_side->fields_;
  // Sides past the third share one default; the stock three have none.
  if (side > 2) return &neighbours_.records->extra_side_defaults();
  return nullptr;
}

SideScoreArt NativeRulesProcessOwner::side_score_art(std::int32_t side) const {
  const onyx_side_extension::OnyxSideExtension* extension = side_extension(side);
  // No extension yields a default-constructed SideScoreArt, so callers need no separate case for a
  // missing side.
  if (extension == nullptr) return {};
  return SideScoreArt{extension->campaign_score_background,    extension->campaign_score_transition,
                      extension->campaign_score_animation,     extension->campaign_score_palette,
                      extension->multiplayer_score_background, extension->multiplayer_score_bars,
                      extension->multiplayer_score_palette};
}

std::optional<std::string> NativeRulesProcessOwner::side_score_theme(std::int32_t side, bool multiplayer,
                                                                     bool second) const {
  const onyx_side_extension::OnyxSideExtension* extension = side_extension(side);
  if (extension == nullptr) return std::nullopt;
  // second changes meaning with the mode: the losing theme in multiplayer, the over-par theme in a
  // campaign. The chosen theme may itself be absent.
  if (multiplayer) return second ? extension->multiplayer_score_lose_theme : extension->multiplayer_score_win_theme;
  return second ? extension->campaign_score_over_par_theme : extension->campaign_score_under_par_theme;
}

std::optional<std::pair<std::string, std::string>> NativeRulesProcessOwner::side_dialog_background(
    std::int32_t side) const {
  const onyx_side_extension::OnyxSideExtension* extension = side_extension(side);
  if (extension == nullptr) return std::nullopt;
  const auto& image = extension->dialog_background_image;
  const auto& palette = extension->dialog_background_palette;
  // The image and its palette are of use only as a pair, so if either is absent or empty the whole
  // answer is empty.
  if (!image || !palette || image->empty() || palette->empty()) return std::nullopt;
  return std::pair(*image, *palette);
}

}  // namespace rules::process_owner
