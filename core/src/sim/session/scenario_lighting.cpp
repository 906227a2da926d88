/*
 * Drives the scenario's global light through one shared ScenarioLightingState. Light sources set a
 * selected profile and a target ambient, and advance_ambient then walks the current ambient toward
 * that target in timed steps, so a change of light is a fade and not a jump. In a frame,
 * ambient_pacing gives the step settings advance_ambient needs, while select_light ranks the
 * active sources and its result fits the arguments of select_onyx. A nuke bypasses that ranking at
 * impact through strike_nuke_flash, and age_nuke_flash reports when the ranking has to be run
 * again. The closing functions turn the state into JSON or bytes and back.
 */
#include "sim/session/scenario_lighting.h"

#include <algorithm>

#include "rules/ruleset/general.h"
#include "rules/superweapon_type.h"
#include "util/panic.h"
#include "util/save_codec/json.h"
#include "util/save_codec/save_codec.h"

namespace sim::session {

namespace {

using util::native_x87::NativeF64Bits;

// The nuke light is a constant and not a map value, so its ambient is 200 on every map.
std::int32_t ambient_of(const ScenarioLightingState& s, ScenarioLightingProfile kind) {
  return kind == ScenarioLightingProfile::Nuke ? kNukeLightProfile.ambient_percent
                                               : s.profile_units(kind).ambient_percent;
}

// Steps 2 and 3 of the Onyx selection: an enabled lighting shapes the kind,
// a disabled one falls back to the normal light.
void apply_onyx_lighting(ScenarioLightingState& s, ScenarioLightingProfile kind,
                         const rules::superweapon_type::OnyxSuperWeaponLighting& onyx) {
  // Disabled settings select Normal whatever kind was asked for, unlike a null pointer in
  // select_onyx, which keeps the kind. Dropping onyx_light stops an earlier superweapon's colours
  // from tinting later profiles.
  if (!onyx.enabled()) {
    s.selected_profile = ScenarioLightingProfile::Normal;
    s.target_ambient = s.normal.ambient_percent;
    s.onyx_light.reset();
    return;
  }
  s.selected_profile = kind;
  s.target_ambient = ambient_of(s, kind);
  s.onyx_light = onyx.overrides();
  // Only the ambient override acts here; alternate_rgb applies the three colour entries when it is
  // asked for the tint.
  if ((*s.onyx_light)[0]) s.target_ambient = *(*s.onyx_light)[0];
}

}  // namespace

// Current and target ambient both start at the map's normal value, so advance_ambient has nothing
// to fade at the start. Timer, flash, overrides and selection keep their defaults.
ScenarioLightingState ScenarioLightingState::from_map(const MapLighting& map) {
  ScenarioLightingState s;
  s.normal = map.normal;
  s.ion = map.ion;
  s.dominator = map.dominator;
  s.dominator_change_rate = map.dominator_change_rate;
  s.nuke_change_rate = map.nuke_change_rate;
  s.current_ambient = map.normal.ambient_percent;
  s.target_ambient = map.normal.ambient_percent;
  return s;
}

// The reference points into this state for the three map profiles and to the shared constant for
// Nuke, so it must not outlive the state.
const ScenarioLightProfileUnits& ScenarioLightingState::profile_units(ScenarioLightingProfile kind) const {
  switch (kind) {
    case ScenarioLightingProfile::Normal:
      return normal;
    case ScenarioLightingProfile::Ion:
      return ion;
    case ScenarioLightingProfile::Dominator:
      return dominator;
    case ScenarioLightingProfile::Nuke:
      break;
  }
  return kNukeLightProfile;
}

// The dominator profile carries its own level_units, but they have no effect here: its level is
// the fixed 100, as for Nuke.
std::int32_t ScenarioLightingState::relight_top_level(ScenarioLightingProfile kind) const {
  switch (kind) {
    case ScenarioLightingProfile::Normal:
      return normal.level_units;
    case ScenarioLightingProfile::Ion:
      return ion.level_units;
    case ScenarioLightingProfile::Dominator:
    case ScenarioLightingProfile::Nuke:
      break;
  }
  return 100;
}

// Starts from the selected profile's colours, lets each Onyx colour that is present replace its
// own channel, then scales by ten. Default Ion colours 30, 40, 75 give 300, 400, 750; with a green
// override of 60 they give 300, 600, 750.
std::optional<LightTint> ScenarioLightingState::alternate_rgb() const {
  if (selected_profile == ScenarioLightingProfile::Normal) return std::nullopt;
  const ScenarioLightProfileUnits& p = profile_units(selected_profile);
  LightTint rgb{p.red_percent, p.green_percent, p.blue_percent};
  if (onyx_light) {
    for (std::size_t i = 0; i < 3; ++i) {
      // Element 0 of onyx_light is the ambient, so colour i sits at i + 1.
      if ((*onyx_light)[i + 1]) rgb[i] = *(*onyx_light)[i + 1];
    }
  }
  // Wrapping, as the 32-bit multiply does.
  for (std::int32_t& c : rgb) c = static_cast<std::int32_t>(static_cast<std::uint32_t>(c) * 10u);
  return rgb;
}

void ScenarioLightingState::select_onyx(ScenarioLightingProfile kind,
                                        const rules::superweapon_type::OnyxSuperWeaponLighting* onyx) {
  // Without Onyx settings the kind is taken as it is. The old overrides must go, or alternate_rgb
  // would mix them into the new profile.
  if (onyx == nullptr) {
    selected_profile = kind;
    target_ambient = ambient_of(*this, kind);
    onyx_light.reset();
    return;
  }
  apply_onyx_lighting(*this, kind, *onyx);
}

// Changes the stored normal profile, so the new colour also lasts through later profile changes
// and saves. All three channels are returned, not just the one changed.
LightTint ScenarioLightingState::retint_normal_component(std::uint32_t component, std::int32_t value) {
  switch (component) {
    case 0:
      normal.red_percent = value;
      break;
    case 1:
      normal.green_percent = value;
      break;
    case 2:
      normal.blue_percent = value;
      break;
    default:
      util::invariant_failed("RGB component comes from action142..=144");
  }
  const auto times10 = [](std::int32_t c) { return static_cast<std::int32_t>(static_cast<std::uint32_t>(c) * 10u); };
  return {times10(normal.red_percent), times10(normal.green_percent), times10(normal.blue_percent)};
}

void ScenarioLightingState::set_ambient_change_input(bool rate, util::native_x87::NativeF32Bits value) {
  ambient_change_overrides[rate ? 0 : 1] = util::native_x87::widen_f32_to_f64(value);
}

AmbientPacing ambient_pacing(const ScenarioLightingState& state,
                             const rules::ruleset::general::AmbientChangeTerms& rules_terms) {
  // Element 0 is the rate and element 1 the step, the same order set_ambient_change_input writes.
  const auto& [rate, step] = state.ambient_change_overrides;
  AmbientPacing pacing{rules_terms.frames, rules_terms.active, rules_terms.step_hundredths};
  if (!rate && !step) return pacing;
  // The conversion takes both terms at once, so zero fills in for a missing one. What comes out of
  // that zero is dropped below, where each override replaces only its own part of the rules'
  // pacing.
  const NativeF64Bits zero = NativeF64Bits::from_bits(0);
  const rules::ruleset::general::AmbientChangeTerms converted =
      rules::ruleset::general::ambient_change_terms(rate.value_or(zero), step.value_or(zero));
  if (rate) {
    // The rate decides both the interval and whether stepping is enabled at all; a step override
    // alone leaves both to the rules.
    pacing.frames = converted.frames;
    pacing.enabled = converted.active;
  }
  if (step) pacing.step = converted.step_hundredths;
  return pacing;
}

bool advance_ambient(ScenarioLightingState& s, std::int32_t now, const AmbientPacing& pacing,
                     const LightSituation& situation) {
  std::int32_t interval = pacing.frames;
  // A flash in either fading phase or the chrono screen takes precedence over the dominator's
  // rate. These rates replace only the interval; the step size and the enabled switch still come
  // from the pacing.
  if (s.nuke_flash.status != NukeFlashStatus::Off || situation.chrono_screen_active) {
    interval = s.nuke_change_rate;
  } else if (situation.dominator_busy) {
    interval = s.dominator_change_rate;
  }
  // Leaves the timer alone when there is nothing to do, so if it has already run out, the first
  // step toward a new target comes at once.
  if (!pacing.enabled || s.current_ambient == s.target_ambient) return false;
  if (s.transition_timer.time_left(now) > 0) return false;
  s.transition_timer = timer::CdTimer::started(now, interval);
  // A negative target is raised to 0 before the step, so the ambient never heads below darkness.
  if (s.target_ambient < 0) s.target_ambient = 0;
  // 64-bit sums: a step near the 32-bit range cannot wrap past the target.
  const std::int64_t current = s.current_ambient;
  const std::int64_t target = s.target_ambient;
  if (current < target) {
    // The last step is cut short to land on the target: from 100 to 200 with a step of 30 the
    // ambient goes 130, 160, 190, 200.
    s.current_ambient = static_cast<std::int32_t>(std::min(current + pacing.step, target));
  } else {
    s.current_ambient = static_cast<std::int32_t>(std::max(current - pacing.step, target));
  }
  return true;
}

// The order of the tests is the priority: nuke or chrono screen, then storm, then dominator, then
// normal. A flash that is fading out no longer counts, so the light beneath it returns during the
// fade.
LightSelection select_light(const ScenarioLightingState& state, const LightSituation& situation) {
  if (state.nuke_flash_fading_in() || situation.chrono_screen_active) return {ScenarioLightingProfile::Nuke, nullptr};
  if (situation.lightning_storm) return {ScenarioLightingProfile::Ion, situation.storm_onyx};
  if (situation.dominator_lighting) return {ScenarioLightingProfile::Dominator, situation.dominator_onyx};
  return {ScenarioLightingProfile::Normal, nullptr};
}

bool strike_nuke_flash(ScenarioLightingState& s, std::int32_t now, const std::optional<NukeFlashSettings>& onyx) {
  // Leaves the state untouched, including a flash that is already running.
  if (onyx && !onyx->flash) return false;
  s.nuke_flash = NukeFlash{NukeFlashStatus::FadingIn, now, onyx ? onyx->duration : kNukeFlashFrames};
  // Replaces whatever wait is left from earlier pacing, so the flash starts to brighten after one
  // frame.
  s.transition_timer = timer::CdTimer::started(now, 1);
  s.selected_profile = ScenarioLightingProfile::Nuke;
  s.target_ambient = kNukeLightProfile.ambient_percent;
  // Old overrides are cleared first, since the line below sets new ones only if the nuke has
  // lighting settings. If those settings are disabled, the light falls back to Normal while the
  // flash itself still runs.
  s.onyx_light.reset();
  if (onyx && onyx->lighting != nullptr) apply_onyx_lighting(s, ScenarioLightingProfile::Nuke, *onyx->lighting);
  return true;
}

// A phase ends on the first frame past start plus duration. A flash struck at frame 100 for 30
// frames is still fading in at 130, turns to fading out at 131 and, 15 frames being allowed for
// that, is off at 147. A negative duration never runs out.
bool age_nuke_flash(ScenarioLightingState& s, std::int32_t now) {
  NukeFlash& f = s.nuke_flash;
  if (f.status == NukeFlashStatus::Off || f.duration < 0) return false;
  // 64-bit sum: a start and duration near the range do not wrap.
  if (static_cast<std::int64_t>(f.start) + f.duration >= now) return false;
  if (f.status == NukeFlashStatus::FadingIn) {
    f = NukeFlash{NukeFlashStatus::FadingOut, now, kNukeFadeOutFrames};
    return true;
  }
  // Returns false because select_light already ignored the flash while it faded out, so its end
  // changes no selection.
  f.status = NukeFlashStatus::Off;
  return false;
}

// The current ambient is not touched; advance_ambient fades to the new value. During a storm only
// the stored profile changes, and the storm's target stays in force.
void set_normal_ambient(ScenarioLightingState& s, std::int32_t value, bool lightning_storm) {
  s.normal.ambient_percent = value;
  if (!lightning_storm) s.target_ambient = value;
}

util::Result<std::string> lighting_to_json(const ScenarioLightingState& state) {
  // A failure keeps the codec's error and adds what was being written.
  auto text = util::save_codec::to_json_text(state);
  if (!text) return std::unexpected(util::Error(text.error()).context("cannot write the scenario lighting"));
  return std::move(*text);
}

util::Result<ScenarioLightingState> lighting_from_json(std::string_view text) {
  auto read = util::save_codec::from_json_text<ScenarioLightingState>(text);
  if (!read) return std::unexpected(util::Error(read.error().message()).context("cannot read the scenario lighting"));
  return std::move(*read);
}

util::Result<std::vector<std::uint8_t>> lighting_to_bytes(const ScenarioLightingState& state) {
  auto bytes = util::save_codec::serialize(state);
  if (!bytes) return std::unexpected(util::Error(bytes.error()).context("cannot save the scenario lighting"));
  return std::move(*bytes);
}

util::Result<ScenarioLightingState> lighting_from_bytes(std::span<const std::uint8_t> bytes) {
  constexpr std::string_view kContext = "cannot restore the scenario lighting";
  auto read = util::save_codec::deserialize<ScenarioLightingState>(bytes);
  if (!read) return std::unexpected(util::Error(read.error()).context(std::string(kContext)));
  // Leftover bytes mean the input is not exactly one lighting record, so the restore fails rather
  // than ignoring them.
  if (!read->rest.empty()) {
    return std::unexpected(util::Error(std::to_string(read->rest.size()) + " bytes follow the scenario lighting")
                               .context(std::string(kContext)));
  }
  return std::move(read->value);
}

}  // namespace sim::session
