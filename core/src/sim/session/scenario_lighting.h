#pragma once

// The scenario's global light: the map's three light profiles, the ambient
// level in force and its target, the selected profile, the pacing of ambient
// steps, the nuke flash and the trigger and superweapon overrides, with the
// operations that change it and its saved and JSON forms.

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "sim/components/timer.h"
#include "util/error.h"
#include "util/native_x87.h"
#include "util/save_codec/forms.h"
#include "util/save_codec/native_float_forms.h"

namespace rules::ruleset::general {
struct AmbientChangeTerms;
}
namespace rules::superweapon_type {
struct OnyxSuperWeaponLighting;
}

namespace sim::session {

// Ambient and colours in hundredths (100 = 1.0), ground and level in
// thousandths.
struct ScenarioLightProfileUnits {
  static constexpr std::string_view kSavedName = "ScenarioLightProfileUnits";
  std::int32_t ambient_percent = 100;
  std::int32_t red_percent = 100;
  std::int32_t green_percent = 100;
  std::int32_t blue_percent = 100;
  std::int32_t ground_units = 0;
  std::int32_t level_units = 0;

  template <class V>
  void fields(V& v) {
    v.field("ambient_percent", ambient_percent);
    v.field("red_percent", red_percent);
    v.field("green_percent", green_percent);
    v.field("blue_percent", blue_percent);
    v.field("ground_units", ground_units);
    v.field("level_units", level_units);
  }
  friend bool operator==(const ScenarioLightProfileUnits&, const ScenarioLightProfileUnits&) = default;
};

enum class ScenarioLightingProfile : std::uint8_t { Normal = 0, Ion = 1, Dominator = 2, Nuke = 3 };
enum class NukeFlashStatus : std::uint8_t { Off = 0, FadingIn = 1, FadingOut = 2 };

struct NukeFlash {
  static constexpr std::string_view kSavedName = "NukeFlash";
  NukeFlashStatus status = NukeFlashStatus::Off;
  // Both -1 until a flash first runs.
  std::int32_t start = -1;
  std::int32_t duration = -1;

  template <class V>
  void fields(V& v) {
    v.field("status", status);
    v.field("start", start);
    v.field("duration", duration);
  }
  friend bool operator==(const NukeFlash&, const NukeFlash&) = default;
};

inline constexpr ScenarioLightProfileUnits kNukeLightProfile{200, 175, 150, 125, 100, 100};
inline constexpr std::int32_t kNukeFlashFrames = 30;
inline constexpr std::int32_t kNukeFadeOutFrames = 15;

// The map's [Lighting] values as the map reader gives them.
struct MapLighting {
  ScenarioLightProfileUnits normal{100, 100, 100, 100, 50, 8};
  ScenarioLightProfileUnits ion{87, 30, 40, 75, 0, 0};
  ScenarioLightProfileUnits dominator{150, 85, 20, 30, 0, 0};
  std::int32_t dominator_change_rate = 1;
  std::int32_t nuke_change_rate = 1;
};

// The pacing of ambient steps in force for one frame.
struct AmbientPacing {
  std::int32_t frames = 0;
  bool enabled = false;
  std::int32_t step = 0;
  friend bool operator==(const AmbientPacing&, const AmbientPacing&) = default;
};

// What else lights the scenario this frame, read from the superweapons and
// the weather by the caller.
struct LightSituation {
  bool chrono_screen_active = false;
  // The psychic dominator's status is anything but idle.
  bool dominator_busy = false;
  // Started, rising, struck or ending.
  bool dominator_lighting = false;
  const rules::superweapon_type::OnyxSuperWeaponLighting* dominator_onyx = nullptr;
  bool lightning_storm = false;
  // The Onyx lighting of the first active storm that has one.
  const rules::superweapon_type::OnyxSuperWeaponLighting* storm_onyx = nullptr;
};

using LightTint = std::array<std::int32_t, 3>;
using OnyxLight = std::array<std::optional<std::int32_t>, 4>;

struct ScenarioLightingState {
  static constexpr std::string_view kSavedName = "ScenarioLightingState";
  ScenarioLightProfileUnits normal{100, 100, 100, 100, 50, 8};
  ScenarioLightProfileUnits ion{87, 30, 40, 75, 0, 0};
  ScenarioLightProfileUnits dominator{150, 85, 20, 30, 0, 0};
  std::int32_t dominator_change_rate = 1;
  std::int32_t current_ambient = 100;
  std::int32_t target_ambient = 100;
  ScenarioLightingProfile selected_profile = ScenarioLightingProfile::Normal;
  timer::CdTimer transition_timer{0, 0};
  std::int32_t nuke_change_rate = 1;
  NukeFlash nuke_flash{};
  // Element 0 replaces the rules' ambient change rate (minutes), element 1
  // their step (fraction of full light).
  std::array<std::optional<util::native_x87::NativeF64Bits>, 2> ambient_change_overrides{};
  // Ambient, red, green, blue of the Onyx superweapon whose lighting is in force.
  std::optional<OnyxLight> onyx_light;

  static ScenarioLightingState from_map(const MapLighting& map);

  const ScenarioLightProfileUnits& profile_units(ScenarioLightingProfile kind) const;
  // Dominator and Nuke 100; otherwise the profile's level_units.
  std::int32_t relight_top_level(ScenarioLightingProfile kind) const;
  bool nuke_flash_fading_in() const { return nuke_flash.status == NukeFlashStatus::FadingIn; }
  // Tenths of a percent; absent while Normal is selected.
  std::optional<LightTint> alternate_rgb() const;

  void select_onyx(ScenarioLightingProfile kind, const rules::superweapon_type::OnyxSuperWeaponLighting* onyx);
  // Component 0 red, 1 green, 2 blue of the normal profile; returns the
  // normal red, green and blue times 10.
  LightTint retint_normal_component(std::uint32_t component, std::int32_t value);
  // The single is widened exactly; the rate switch picks the rate override.
  void set_ambient_change_input(bool rate, util::native_x87::NativeF32Bits value);

  template <class V>
  void fields(V& v) {
    v.field("normal", normal);
    v.field("ion", ion);
    v.field("dominator", dominator);
    v.field("dominator_change_rate", dominator_change_rate);
    v.field("current_ambient", current_ambient);
    v.field("target_ambient", target_ambient);
    v.field("selected_profile", selected_profile);
    v.field("transition_timer", transition_timer);
    v.field("nuke_change_rate", nuke_change_rate);
    v.field("nuke_flash", nuke_flash);
    v.field("ambient_change_overrides", ambient_change_overrides);
    v.field("onyx_light", onyx_light, util::save_codec::kJsonDefault);
  }
  friend bool operator==(const ScenarioLightingState&, const ScenarioLightingState&) = default;
};

// The rules' pacing, with the trigger overrides converted in the x87
// emulation where present.
AmbientPacing ambient_pacing(const ScenarioLightingState& state,
                             const rules::ruleset::general::AmbientChangeTerms& rules_terms);

// The frame's lighting step: one ambient step toward the target when the
// pacing allows and the transition timer has run out. True when the ambient
// changed (the caller publishes the lighting event).
bool advance_ambient(ScenarioLightingState& state, std::int32_t now, const AmbientPacing& pacing,
                     const LightSituation& situation);

// The profile the situation selects, with its Onyx lighting.
struct LightSelection {
  ScenarioLightingProfile kind = ScenarioLightingProfile::Normal;
  const rules::superweapon_type::OnyxSuperWeaponLighting* onyx = nullptr;
};
LightSelection select_light(const ScenarioLightingState& state, const LightSituation& situation);

// The Onyx settings of a nuke that has them.
struct NukeFlashSettings {
  bool flash = true;
  std::int32_t duration = kNukeFlashFrames;
  // The lighting settings of its superweapon type, when it has any.
  const rules::superweapon_type::OnyxSuperWeaponLighting* lighting = nullptr;
};

// A nuclear strike at impact. False when the settings allow no flash.
bool strike_nuke_flash(ScenarioLightingState& state, std::int32_t now,
                       const std::optional<NukeFlashSettings>& onyx = std::nullopt);

// Ages the flash once per frame. True when it turned to fading out (the
// caller then re-evaluates the light situation).
bool age_nuke_flash(ScenarioLightingState& state, std::int32_t now);

// Trigger action 73: the normal ambient, and the target unless a storm rages.
void set_normal_ambient(ScenarioLightingState& state, std::int32_t value, bool lightning_storm);

util::Result<std::string> lighting_to_json(const ScenarioLightingState& state);
util::Result<ScenarioLightingState> lighting_from_json(std::string_view text);
util::Result<std::vector<std::uint8_t>> lighting_to_bytes(const ScenarioLightingState& state);
util::Result<ScenarioLightingState> lighting_from_bytes(std::span<const std::uint8_t> bytes);

}  // namespace sim::session

template <>
struct util::save_codec::EnumForm<sim::session::ScenarioLightingProfile> {
  static constexpr std::string_view kName = "ScenarioLightingProfile";
  static constexpr std::array<std::string_view, 4> kVariants = {"Normal", "Ion", "Dominator", "Nuke"};
};

template <>
struct util::save_codec::EnumForm<sim::session::NukeFlashStatus> {
  static constexpr std::string_view kName = "NukeFlashStatus";
  static constexpr std::array<std::string_view, 3> kVariants = {"Off", "FadingIn", "FadingOut"};
};
