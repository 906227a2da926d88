#pragma once

// The Onyx house state that the rules passes keep on countries and sides.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "rules/country_loading.h"
#include "rules/onyx_country_paradrop.h"
#include "rules/onyx_country_presentation.h"
#include "rules/onyx_side_extension.h"
#include "rules/superweapon_type.h"
#include "util/native_x87.h"

namespace rules::native_processing::onyx_house_state {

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

// A country's extension state; its loading and presentation start as those
// of the empty country identifier.
struct OnyxCountryState {
  std::int32_t phase = 0;
  bool parent_initialized = false;
  std::vector<std::string> buildings;
  country_loading::OnyxCountryLoading loading = unknown_country_loading();
  onyx_country_presentation::OnyxCountryPresentation presentation = unknown_country_presentation();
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
};

// The iron-curtain and force-shield modifiers of a new type: 1.0 and 1.0.
constexpr std::array<util::native_x87::NativeF64Bits, 2> default_curtain_modifiers() {
  return {util::native_x87::NativeF64Bits::from_bits(0x3FF0000000000000ull),
          util::native_x87::NativeF64Bits::from_bits(0x3FF0000000000000ull)};
}

}  // namespace rules::native_processing::onyx_house_state
