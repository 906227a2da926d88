#pragma once

// The Onyx house state that the rules passes keep on countries and sides.

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "rules/country_loading.h"
#include "rules/onyx_country_paradrop.h"
#include "rules/onyx_country_presentation.h"
#include "rules/onyx_side_extension.h"
#include "rules/onyx_switch.h"
#include "rules/superweapon_type.h"
#include "util/lookup_hasher.h"
#include "util/native_x87.h"
#include "util/state_hasher.h"

namespace rules::sound_ini {
class EvaRegistry;
}
namespace rules::native_processing::pass_processor {
class RulesPassProcessor;
}
namespace rules::native_processing::processed_type {
enum class RulesTypeFamily : std::uint32_t;
struct ProcessedType;
}  // namespace rules::native_processing::processed_type

namespace rules::native_processing::onyx_house_state {

// A type reference that may be unset (nothing read), none, or a registered
// name.
using TypeRef = std::optional<std::optional<std::string>>;

struct SideRegisteredTypes;

// A side's extension state.
struct OnyxSideState {
  std::int32_t phase = 0;
  onyx_side_extension::OnyxSideExtension fields_;

  static constexpr std::string_view kSavedName = "OnyxSideState";
  template <class V>
  void fields(V& v) {
    v.field("phase", phase);
    v.field("fields", fields_);
  }
  friend bool operator==(const OnyxSideState&, const OnyxSideState&) = default;

  // The name- and index-dependent defaults.
  static void initialize_defaults(OnyxSideState& state, std::string_view side_name, std::int32_t side_index,
                                  const SideRegisteredTypes& types);
  // One pass over the side's section; a phase other than 0, 1 or 2 freezes
  // the state.
  static void read_pass(OnyxSideState& state, std::string_view side_name, std::int32_t side_index,
                        const ini_parser::IniFile& pass, const sound_ini::EvaRegistry& eva,
                        const SideRegisteredTypes& types, const pass_processor::RulesPassProcessor& processor);
};

// The loading and presentation of the empty country identifier, computed
// once.
inline const country_loading::OnyxCountryLoading& unknown_country_loading() {
  static const country_loading::OnyxCountryLoading loading = country_loading::OnyxCountryLoading::for_country_id("");
  return loading;
}
inline const onyx_country_presentation::OnyxCountryPresentation& unknown_country_presentation() {
  static const onyx_country_presentation::OnyxCountryPresentation presentation =
      onyx_country_presentation::for_country_id("");
  return presentation;
}

// The loading and presentation records of stock country 0, computed once.
inline const country_loading::OnyxCountryLoading& first_country_loading() {
  static const country_loading::OnyxCountryLoading loading =
      country_loading::OnyxCountryLoading::for_country_id(country_loading::kStockCountries[0].id);
  return loading;
}
inline const onyx_country_presentation::OnyxCountryPresentation& first_country_presentation() {
  static const onyx_country_presentation::OnyxCountryPresentation presentation =
      onyx_country_presentation::for_country_id(country_loading::kStockCountries[0].id);
  return presentation;
}

// A country's extension state; its loading and presentation start as those
// of stock country 0, not of the empty country identifier.
struct OnyxCountryState {
  std::int32_t phase = 0;
  bool parent_initialized = false;
  std::vector<std::string> buildings;
  country_loading::OnyxCountryLoading loading = first_country_loading();
  onyx_country_presentation::OnyxCountryPresentation presentation = first_country_presentation();
  onyx_country_paradrop::OnyxCountryParadrop paradrop;
  std::vector<std::string> power_plants;
  std::optional<bool> degrades;
  std::optional<bool> can_be_driven;
  bool gives_bounty = true;
  bool start_in_multiplayer_with_const = false;
  std::optional<std::vector<superweapon_type::TechnoTypeReference>> start_in_multiplayer_types;

  static constexpr std::string_view kSavedName = "OnyxCountryState";
  template <class V>
  void fields(V& v) {
    v.field("phase", phase);
    v.field("parent_initialized", parent_initialized);
    v.field("buildings", buildings);
    v.field("loading", loading);
    v.field("presentation", presentation);
    v.field("paradrop", paradrop);
    v.field("power_plants", power_plants);
    v.field("degrades", degrades);
    v.field("can_be_driven", can_be_driven);
    v.field("gives_bounty", gives_bounty);
    v.field("start_in_multiplayer_with_const", start_in_multiplayer_with_const);
    v.field("start_in_multiplayer_types", start_in_multiplayer_types);
  }
  friend bool operator==(const OnyxCountryState&, const OnyxCountryState&) = default;
};

// A country's veteran type names and its extension state.
struct CountryVeterancyState {
  std::vector<std::string> infantry;
  std::vector<std::string> units;
  std::vector<std::string> aircraft;
  OnyxCountryState onyx;

  static constexpr std::string_view kSavedName = "CountryVeterancyState";
  template <class V>
  void fields(V& v) {
    v.field("infantry", infantry);
    v.field("units", units);
    v.field("aircraft", aircraft);
    v.field("onyx", onyx);
  }
  friend bool operator==(const CountryVeterancyState&, const CountryVeterancyState&) = default;

  // The three veteran lists, then the Onyx part unless it is the default's.
  void hash(util::state_hasher::StateHasher& hasher) const;
};

// A listing of the countries' veterancy states: the tag
// "country-starting-veterancy-v1" with its byte length, the number of
// countries, then for each country in order of its ASCII upper-cased id that
// id, 255 and the country's hash. Equal ids keep the given order. This is
// not the rules configuration hash's section of that tag, which the hash
// writes by its own definition.
void write_country_veterancy_listing(
    util::state_hasher::StateHasher& hasher,
    std::span<const std::pair<std::string_view, const CountryVeterancyState*>> countries);

// The registered names of five families, by ASCII upper-cased name, as they
// stood when collected; the first of two names that differ only in case wins.
struct SideRegisteredTypes {
  using Map = util::lookup_hasher::LookupMap<std::string, std::string>;
  Map infantry;
  Map vehicle;
  Map aircraft;
  Map building;
  Map animation;

  static SideRegisteredTypes collect(
      const std::map<processed_type::RulesTypeFamily, std::vector<processed_type::ProcessedType>>& families);
  static std::optional<std::string> find(const Map& map, std::string_view name);
};

// The side extensions of one pass: every Side read the Onyx way, otherwise
// (the NPatch side features) the Sides from index 3, each in an NPatch read
// scope. A side without an extension receives the default first.
void read_side_extensions(pass_processor::RulesPassProcessor& processor, const ini_parser::IniFile& pass,
                          const sound_ini::EvaRegistry& eva, bool onyx);

// The Onyx value readers. Each runs in an Onyx read scope, reads a name with
// buffer 2048 and compares "none", "<none>" and "<default>" ignoring ASCII
// case; a value it cannot use leaves the current value.

// A name of an existing type of the family, none, or the current state.
TypeRef read_onyx_type_ref(const ini_parser::IniSection& section, std::string_view key, const TypeRef& current,
                           pass_processor::RulesPassProcessor& processor, processed_type::RulesTypeFamily family);
// A name the map registers; "none" gives absent.
std::optional<std::string> read_valueable_type(const ini_parser::IniSection& section, std::string_view key,
                                               const std::optional<std::string>& current,
                                               const SideRegisteredTypes::Map& map);
// Names each looked up in the infantry map, then the vehicle map.
std::vector<std::string> read_valueable_type_vector(const ini_parser::IniSection& section, std::string_view key,
                                                    const std::vector<std::string>& current,
                                                    const SideRegisteredTypes& types);
// "<default>" gives absent; another value its Onyx integers.
std::optional<std::vector<std::int32_t>> read_nullable_int_vector(
    const ini_parser::IniSection& section, std::string_view key,
    const std::optional<std::vector<std::int32_t>>& current);
std::vector<std::int32_t> read_valueable_int_vector(const ini_parser::IniSection& section, std::string_view key,
                                                    const std::vector<std::int32_t>& current);
// "<default>" gives absent; another value the names that `resolve` accepts.
template <class T, class Resolve>
std::optional<std::vector<T>> read_nullable_type_vector(const ini_parser::IniSection& section, std::string_view key,
                                                        const std::optional<std::vector<T>>& current,
                                                        Resolve&& resolve);

// Whether the text is "<default>", ASCII case ignored.
bool is_default_name(std::string_view text);
// The value's names: split at commas, trimmed, empty pieces dropped.
std::vector<std::string_view> split_names(std::string_view text);

template <class T, class Resolve>
std::optional<std::vector<T>> read_nullable_type_vector(const ini_parser::IniSection& section, std::string_view key,
                                                        const std::optional<std::vector<T>>& current,
                                                        Resolve&& resolve) {
  onyx_switch::OnyxReads onyx;
  const auto value = section.read_name(key, 2048);
  if (!value) return current;
  if (is_default_name(*value)) return std::nullopt;
  const std::string text(*value);
  std::vector<T> result;
  for (std::string_view name : split_names(text)) {
    if (std::optional<T> resolved = resolve(name)) result.push_back(std::move(*resolved));
  }
  return result;
}

// What an older saved layout without "gives_bounty" reads.
constexpr bool default_gives_bounty() { return true; }

// The iron-curtain and force-shield modifiers of a new type: 1.0 and 1.0.
constexpr std::array<util::native_x87::NativeF64Bits, 2> default_curtain_modifiers() {
  return {util::native_x87::NativeF64Bits::from_bits(0x3FF0000000000000ull),
          util::native_x87::NativeF64Bits::from_bits(0x3FF0000000000000ull)};
}

}  // namespace rules::native_processing::onyx_house_state
