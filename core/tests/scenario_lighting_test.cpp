// The scenario's global light: profile selection, ambient steps, the nuke
// flash and the lighting record's saved and JSON forms.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>

#include "rules/ruleset/general.h"
#include "rules/superweapon_type.h"
#include "sim/session/scenario_lighting.h"

namespace {

using namespace sim::session;
using util::native_x87::NativeF32Bits;

// Only the ambient and red slots can be given; the others keep their defaults, so a test sees
// which values fall back to the profile.
rules::superweapon_type::OnyxSuperWeaponLighting onyx(bool enabled, std::optional<std::int32_t> ambient,
                                                      std::optional<std::int32_t> red = std::nullopt) {
  rules::superweapon_type::OnyxSuperWeaponLighting o;
  o.enabled_ = enabled;
  o.ambient = ambient;
  o.red = red;
  return o;
}

TEST(ScenarioLighting, FromMapAndDefaults) {
  EXPECT_EQ(ScenarioLightingState::from_map(MapLighting{}), ScenarioLightingState{});
  MapLighting map;
  // The map's ambient fills both the current and the target value, so a new scenario starts with
  // no transition pending.
  map.normal.ambient_percent = 50;
  map.nuke_change_rate = 4;
  const ScenarioLightingState s = ScenarioLightingState::from_map(map);
  EXPECT_EQ(s.current_ambient, 50);
  EXPECT_EQ(s.target_ambient, 50);
  EXPECT_EQ(s.nuke_change_rate, 4);
  EXPECT_EQ(s.relight_top_level(ScenarioLightingProfile::Normal), 8);
  EXPECT_EQ(s.relight_top_level(ScenarioLightingProfile::Dominator), 100);
  EXPECT_EQ(s.relight_top_level(ScenarioLightingProfile::Nuke), 100);
}

TEST(ScenarioLighting, SelectOnyxAndTint) {
  ScenarioLightingState s;
  // The overrides are written directly while Normal is still selected, a pairing used to show that
  // the profile is checked before the overrides.
  s.onyx_light = OnyxLight{std::nullopt, 5, 6, 7};
  EXPECT_FALSE(s.alternate_rgb()) << "Normal selected has no tint, whatever the overrides";

  // With no onyx lighting the Nuke profile's own ambient of 200 becomes the target, and the
  // override left from above is cleared.
  s.select_onyx(ScenarioLightingProfile::Nuke, nullptr);
  EXPECT_EQ(s.target_ambient, 200);
  EXPECT_FALSE(s.onyx_light);
  EXPECT_EQ(s.alternate_rgb(), (LightTint{1750, 1500, 1250}));

  // Ambient is absent here, not negative: the target falls back to the profile's 200 and slot 0
  // stays empty. Red 40 replaces the profile's red and is scaled by ten to 400, while green and
  // blue still come from the profile.
  const auto negative_ambient = onyx(true, std::nullopt, 40);
  s.select_onyx(ScenarioLightingProfile::Nuke, &negative_ambient);
  EXPECT_EQ(s.target_ambient, 200);
  ASSERT_TRUE(s.onyx_light);
  EXPECT_FALSE((*s.onyx_light)[0]);
  EXPECT_EQ(s.alternate_rgb(), (LightTint{400, 1500, 1250}));

  const auto with_ambient = onyx(true, 60);
  s.select_onyx(ScenarioLightingProfile::Ion, &with_ambient);
  EXPECT_EQ(s.selected_profile, ScenarioLightingProfile::Ion);
  EXPECT_EQ(s.target_ambient, 60);

  // A disabled lighting does not mean "use the profile as it is": the selection goes back to
  // Normal although Ion was asked for, and the ambient of 60 is ignored.
  const auto disabled = onyx(false, 60);
  s.select_onyx(ScenarioLightingProfile::Ion, &disabled);
  EXPECT_EQ(s.selected_profile, ScenarioLightingProfile::Normal);
  EXPECT_EQ(s.target_ambient, s.normal.ambient_percent);
  EXPECT_FALSE(s.onyx_light);
}

TEST(ScenarioLighting, RetintAndOverrides) {
  ScenarioLightingState s;
  // Component 1 is green: 42 percent becomes 420, and the untouched 100 percent components read
  // 1000.
  EXPECT_EQ(s.retint_normal_component(1, 42), (LightTint{1000, 420, 1000}));
  // Valid components are 0 to 2; 3 ends the process instead of writing past the colour.
  EXPECT_DEATH(s.retint_normal_component(3, 1), "RGB component comes from action142");

  float single = 0.2f;
  std::uint32_t bits = 0;
  std::memcpy(&bits, &single, sizeof bits);
  // True selects slot 0 of the overrides, false slot 1. The input is a 32-bit float, but the slot
  // stores 64-bit bits.
  s.set_ambient_change_input(true, NativeF32Bits::from_bits(bits));
  ASSERT_TRUE(s.ambient_change_overrides[0]);
  EXPECT_FALSE(s.ambient_change_overrides[1]);
  // This is the float nearest 0.2, widened without change. The double nearest 0.2 has other bits,
  // so parsing the decimal text anew instead of widening would fail the comparison.
  const double widened = 0.20000000298023224;
  std::uint64_t want = 0;
  std::memcpy(&want, &widened, sizeof want);
  EXPECT_EQ(s.ambient_change_overrides[0]->bits(), want);

  // A rate override of 0.2 minutes: 180 frames, the step from the rules.
  const rules::ruleset::general::AmbientChangeTerms rules_terms{.frames = 900, .active = true, .step_hundredths = 7};
  // 0.2 of the 900 frames in the rules gives 180. Slot 1 holds no override, so the step of 7
  // passes through; with neither slot set the rules' 900 stays too.
  EXPECT_EQ(ambient_pacing(s, rules_terms), (AmbientPacing{180, true, 7}));
  EXPECT_EQ(ambient_pacing(ScenarioLightingState{}, rules_terms), (AmbientPacing{900, true, 7}));
}

TEST(ScenarioLighting, AmbientStepsPaceAndNeverOvershoot) {
  ScenarioLightingState s;
  s.target_ambient = 95;
  const AmbientPacing pacing{60, true, 10};
  // From 100 a full step of 10 would reach 90, past the target of 95, so the step is cut to 5. The
  // timer restarts at frame 10 and runs out at 70.
  ASSERT_TRUE(advance_ambient(s, 10, pacing, {}));
  EXPECT_EQ(s.current_ambient, 95);
  EXPECT_EQ(s.transition_timer, sim::timer::CdTimer::started(10, 60));

  s.target_ambient = -5;
  EXPECT_FALSE(advance_ambient(s, 69, pacing, {})) << "the timer still runs";
  // At frame 70 the whole 60 frames have passed. The target of -5 is first raised to 0, then the
  // ambient moves one step, from 95 to 85.
  ASSERT_TRUE(advance_ambient(s, 70, pacing, {}));
  EXPECT_EQ(s.target_ambient, 0);
  EXPECT_EQ(s.current_ambient, 85);

  // The dominator paces by its own rate, the chrono screen by the nuke's.
  ASSERT_TRUE(advance_ambient(s, 200, pacing, LightSituation{.dominator_busy = true}));
  EXPECT_EQ(s.transition_timer.duration, s.dominator_change_rate);
  s.nuke_change_rate = 3;
  // With both flags set the chrono screen wins over the dominator, and its timer lasts the nuke's
  // rate of 3.
  ASSERT_TRUE(advance_ambient(s, 300, pacing, LightSituation{.chrono_screen_active = true, .dominator_busy = true}));
  EXPECT_EQ(s.transition_timer.duration, 3);
  // An inactive pacing blocks the step by itself: the timer from frame 300 has long run out and
  // the target of 0 is not yet reached.
  EXPECT_FALSE(advance_ambient(s, 400, AmbientPacing{60, false, 10}, {}));
}

TEST(ScenarioLighting, NukeFlashAges) {
  ScenarioLightingState s;
  ASSERT_TRUE(strike_nuke_flash(s, 100));
  EXPECT_EQ(s.nuke_flash, (NukeFlash{NukeFlashStatus::FadingIn, 100, 30}));
  EXPECT_EQ(s.selected_profile, ScenarioLightingProfile::Nuke);
  EXPECT_EQ(s.target_ambient, 200);
  EXPECT_EQ(select_light(s, {}).kind, ScenarioLightingProfile::Nuke);

  // A phase ends only once more frames than its duration have passed: 30 elapsed is not enough, 31
  // is. The next phase then starts at the frame that noticed it, 131.
  EXPECT_FALSE(age_nuke_flash(s, 130));
  EXPECT_TRUE(age_nuke_flash(s, 131));
  EXPECT_EQ(s.nuke_flash, (NukeFlash{NukeFlashStatus::FadingOut, 131, 15}));
  // While the flash fades out it no longer holds the light, so a lightning storm can bring in Ion.
  EXPECT_EQ(select_light(s, LightSituation{.lightning_storm = true}).kind, ScenarioLightingProfile::Ion);
  EXPECT_FALSE(age_nuke_flash(s, 146));
  // Going Off returns false, unlike the change to FadingOut, so the result cannot be read as "the
  // status changed". The start and duration of the last phase stay in the record.
  EXPECT_FALSE(age_nuke_flash(s, 147));
  EXPECT_EQ(s.nuke_flash, (NukeFlash{NukeFlashStatus::Off, 131, 15}));

  ScenarioLightingState quiet;
  // With the flash switched off the strike leaves the whole state as it was, profile and target
  // ambient included.
  EXPECT_FALSE(strike_nuke_flash(quiet, 5, NukeFlashSettings{.flash = false}));
  EXPECT_EQ(quiet, ScenarioLightingState{});
  const auto lighting = onyx(true, 120);
  ASSERT_TRUE(strike_nuke_flash(quiet, 5, NukeFlashSettings{.duration = 8, .lighting = &lighting}));
  EXPECT_EQ(quiet.nuke_flash.duration, 8);
  EXPECT_EQ(quiet.target_ambient, 120);
}

TEST(ScenarioLighting, SavedAndJsonForms) {
  ScenarioLightingState s;
  // False fills slot 1 and leaves slot 0 empty, so the saved form below holds one absent and one
  // present override.
  s.set_ambient_change_input(false, NativeF32Bits::from_bits(0x3f800000));
  s.onyx_light = OnyxLight{1, std::nullopt, 3, 4};
  strike_nuke_flash(s, 9);
  // Set again after the strike, so that the record holds these four slots whatever the strike's
  // profile selection did to them.
  s.onyx_light = OnyxLight{1, std::nullopt, 3, 4};

  auto bytes = lighting_to_bytes(s);
  ASSERT_TRUE(bytes) << bytes.error().message();
  // Three profiles, six i32, a variant index, a timer, the flash, two
  // optional u64 (one present), the optional four optional i32.
  EXPECT_EQ(bytes->size(), 72u + 12u + 4u + 8u + 4u + 12u + (1u + 1u + 8u) + (1u + 5u + 1u + 5u + 5u));
  EXPECT_EQ(lighting_from_bytes(*bytes).value(), s);
  auto short_input = *bytes;
  short_input.pop_back();
  EXPECT_FALSE(lighting_from_bytes(short_input));
  auto bad_profile = *bytes;
  // Offset 84 follows the 72 bytes of profiles and three i32 values and is the low byte of the
  // selected profile's index. Indices 0 to 3 are valid, so 4 is the first one refused.
  bad_profile[72 + 12] = 4;
  auto refused = lighting_from_bytes(bad_profile);
  ASSERT_FALSE(refused);
  EXPECT_NE(refused.error().message().find("variant index 0 <= i < 4"), std::string::npos) << refused.error().message();

  auto json = lighting_to_json(ScenarioLightingState{});
  ASSERT_TRUE(json);
  // The text is compared whole, which fixes the order of the members and the writing of empty
  // optionals as null.
  EXPECT_EQ(*json,
            R"({"normal":{"ambient_percent":100,"red_percent":100,"green_percent":100,"blue_percent":100,)"
            R"("ground_units":50,"level_units":8},"ion":{"ambient_percent":87,"red_percent":30,"green_percent":40,)"
            R"("blue_percent":75,"ground_units":0,"level_units":0},"dominator":{"ambient_percent":150,)"
            R"("red_percent":85,"green_percent":20,"blue_percent":30,"ground_units":0,"level_units":0},)"
            R"("dominator_change_rate":1,"current_ambient":100,"target_ambient":100,"selected_profile":"Normal",)"
            R"("transition_timer":{"start_frame":0,"duration":0},"nuke_change_rate":1,)"
            R"("nuke_flash":{"status":"Off","start":-1,"duration":-1},"ambient_change_overrides":[null,null],)"
            R"("onyx_light":null})");
  auto full = lighting_to_json(s);
  ASSERT_TRUE(full);
  EXPECT_EQ(lighting_from_json(*full).value(), s);

  // Without "onyx_light" it reads absent; without "nuke_flash" it fails.
  std::string without_onyx = *json;
  // The comma before the member goes with it because it is the last one; the flash below sits in
  // the middle and takes its trailing comma instead. Either way the text stays valid JSON, so only
  // the missing member is tested.
  without_onyx.erase(without_onyx.find(R"(,"onyx_light":null)"), std::string(R"(,"onyx_light":null)").size());
  EXPECT_EQ(lighting_from_json(without_onyx).value(), ScenarioLightingState{});
  std::string without_flash = *json;
  const std::string flash = R"("nuke_flash":{"status":"Off","start":-1,"duration":-1},)";
  without_flash.erase(without_flash.find(flash), flash.size());
  auto missing = lighting_from_json(without_flash);
  ASSERT_FALSE(missing);
  EXPECT_NE(missing.error().message().find("nuke_flash"), std::string::npos) << missing.error().message();

  std::string bad_name = *json;
  bad_name.replace(bad_name.find(R"("Normal")"), 8, R"("Bright")");
  EXPECT_FALSE(lighting_from_json(bad_name));
  std::string three_overrides = *json;
  // The 11 is the length of "[null,null]". The array must have exactly two entries, even if the
  // extra one is null.
  three_overrides.replace(three_overrides.find("[null,null]"), 11, "[null,null,null]");
  EXPECT_FALSE(lighting_from_json(three_overrides));
}

}  // namespace
