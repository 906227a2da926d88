// The owner's country, side and loading-screen queries over a registry it
// holds, and the country operations that go through it.

#include <gtest/gtest.h>

#include "owner_fakes.h"

namespace {

using namespace owner_test;
using rules::native_processing::processed_type::find_or_construct_type;
using rules::native_processing::processed_type::ProcessedType;
using rules::onyx_switch::OnyxWay;

// Finds the named type in the family or constructs it, and hands back a reference into that
// family's list. A list that grows may move its entries, so world() finishes with each reference
// before it adds another type to the same family.
ProcessedType& add(NativeRulesRegistryState& r, RulesTypeFamily family, std::string_view name) {
  ConstructionEvents events;
  const std::size_t index = find_or_construct_type(r.families, r.techno_type_order, events, family, name);
  return r.families.at(family)[index];
}

// Three sides (Allies with an extension, Soviet and Third without; a fourth
// without) and four countries.
ProcessedRulesLayers world() {
  // Keeps the switch off until the function returns, so the whole registry is built with it off;
  // the projection test at the end relies on that.
  const OnyxWay way(OnyxWay::mode_of(false));
  ProcessedRulesLayers layers;
  NativeRulesRegistryState& r = layers.registry();
  r.colors = {{"AlliedLoad", "1,2,3"}, {"SovietLoad", "40,50,60"}};
  auto& allies = add(r, RulesTypeFamily::Side, "Allies");
  allies.onyx_side.emplace();
  auto& ext = allies.onyx_side->fields_;
  ext.campaign_score_background = "bg.shp";
  ext.multiplayer_score_bars = "bars.shp";
  ext.campaign_score_under_par_theme = "UNDER";
  ext.campaign_score_over_par_theme = "OVER";
  ext.multiplayer_score_lose_theme = "LOSE";
  ext.dialog_background_image = "dlg.pcx";
  ext.dialog_background_palette = "";
  add(r, RulesTypeFamily::Side, "Soviet");
  add(r, RulesTypeFamily::Side, "Third");
  add(r, RulesTypeFamily::Side, "Fourth");

  auto& americans = add(r, RulesTypeFamily::Country, "Americans");
  americans.country_side_index = 0;
  // Counted from one: 2 picks the second colour, SovietLoad, whose text "40,50,60" is what
  // country_loading_text_hsv(0) gives.
  americans.country_veterancy.onyx.loading.color = 2;
  americans.country_veterancy.onyx.presentation.flag = "USAI.pcx";
  // Americans get a random weight but no AI weight, Russians below the reverse. The rows come out
  // as 3 and 3, and as 1 and 7: the AI weight falls back to the random weight, which itself falls
  // back to 1.
  americans.country_veterancy.onyx.presentation.random_weight = 3;
  // Longer than a row's name holds: 60 letters go in and 48 come out.
  americans.body.set("Name", std::string(60, 'N'));
  americans.body.set("Multiplay", "yes");
  auto& russians = add(r, RulesTypeFamily::Country, "Russians");
  russians.country_side_index = 1;
  russians.country_veterancy.onyx.presentation.flag = "usai.PCX";
  russians.country_veterancy.onyx.presentation.ai_random_weight = 7;
  auto& neutral = add(r, RulesTypeFamily::Country, "Neutral");
  neutral.country_side_index = -1;
  neutral.country_veterancy.onyx.presentation.flag.reset();
  auto& rebels = add(r, RulesTypeFamily::Country, "Rebels");
  // Past the last of the four sides, 0 to 3. Like the -1 above, it leaves the country without
  // loading themes.
  rebels.country_side_index = 9;
  rebels.country_veterancy.onyx.presentation.flag = "rebi.pcx";
  return layers;
}

class OwnerQueries : public ::testing::Test {
 protected:
  OwnerQueries()
      : owner_(make_owner(fakes_, sources(ini("[Soviet]\nLoadingTheme=SovTheme\n[Russians]\nLoadingTheme="
                                              "RusTheme\n[Americans]\nName=x\n")))) {
    owner_.install_saved_scenario_rules(world());
  }
  // Declared before owner_, because members are constructed in declaration order and make_owner
  // takes fakes_ in the initialiser list. It is also destroyed after the owner.
  Fakes fakes_;
  NativeRulesProcessOwner owner_;
};

TEST_F(OwnerQueries, CountryLoadingAndItsColour) {
  EXPECT_EQ(owner_.multiplayer_countries().size(), 4u);
  const auto americans = owner_.country_loading(0);
  ASSERT_TRUE(americans);
  EXPECT_EQ(americans->side_index, 0);
  EXPECT_EQ(americans->loading.color, 2);
  EXPECT_FALSE(owner_.country_loading(4));
  EXPECT_EQ(owner_.country_loading_text_hsv(0), (std::array<std::uint8_t, 3>{40, 50, 60}));
  EXPECT_FALSE(owner_.country_loading_text_hsv(1));  // colour -1
  EXPECT_FALSE(owner_.country_loading_text_hsv(4));

  // An empty country list answers nothing, even for index 0.
  Fakes fakes;
  NativeRulesProcessOwner empty = make_owner(fakes);
  empty.install_saved_scenario_rules(ProcessedRulesLayers{});
  EXPECT_TRUE(empty.multiplayer_countries().empty());
  EXPECT_FALSE(empty.country_loading(0));
  EXPECT_TRUE(empty.country_random_rows().empty());
}

TEST_F(OwnerQueries, FlagsAndRandomRows) {
  // Flags that differ in letter case only are one, written as the first.
  EXPECT_EQ(owner_.country_flag_files(), (std::vector<std::string>{"USAI.pcx", "rebi.pcx"}));
  EXPECT_EQ(owner_.country_flag_surface(0), "USAI.pcx");
  // Neutral has no flag: it adds nothing to the list of files above, yet its surface falls back to
  // a fixed name.
  EXPECT_EQ(owner_.country_flag_surface(2), "rani.pcx");
  EXPECT_FALSE(owner_.country_flag_surface(4));

  const auto rows = owner_.country_random_rows();
  ASSERT_EQ(rows.size(), 4u);
  EXPECT_EQ(rows[0], (CountryRandomRow{0, "Americans", std::string(48, 'N'), true, 3, 3}));
  EXPECT_EQ(rows[1], (CountryRandomRow{1, "Russians", std::nullopt, false, 1, 7}));
  EXPECT_EQ(rows[3].position, 3u);
}

TEST_F(OwnerQueries, LoadingThemesFromTheScenarioRoot) {
  // Country 1 is Russians, of side 1: the first name is read from [Soviet] and the second from
  // [Russians], both in the INI given to the owner and not in the registry.
  EXPECT_EQ(owner_.loading_theme_names(1), (LoadingThemeNames{"SovTheme", "RusTheme"}));
  // A section without the key, a side without a section, no side.
  EXPECT_EQ(owner_.loading_theme_names(0), (LoadingThemeNames{}));
  EXPECT_EQ(owner_.loading_theme_names(2), (LoadingThemeNames{}));
  EXPECT_EQ(owner_.loading_theme_names(3), (LoadingThemeNames{}));
  EXPECT_EQ(owner_.loading_theme_names(40), (LoadingThemeNames{}));
}

TEST_F(OwnerQueries, SideExtensionsAndTheirArt) {
  const auto* allies = owner_.side_extension(0);
  ASSERT_NE(allies, nullptr);
  EXPECT_EQ(allies->campaign_score_background, "bg.shp");
  // The stock sides without an extension have none; later ones share the
  // default of extra sides.
  EXPECT_EQ(owner_.side_extension(1), nullptr);
  EXPECT_EQ(owner_.side_extension(2), nullptr);
  ASSERT_NE(owner_.side_extension(3), nullptr);
  // Compared by address, so index 3 must give the shared record itself and not an equal copy.
  EXPECT_EQ(owner_.side_extension(3), &fakes_.records.extra_side_defaults());
  EXPECT_EQ(owner_.side_extension(4), nullptr);
  EXPECT_EQ(owner_.side_extension(-1), nullptr);

  SideScoreArt art;
  art.campaign_score_background = "bg.shp";
  art.multiplayer_score_bars = "bars.shp";
  EXPECT_EQ(owner_.side_score_art(0), art);
  EXPECT_EQ(owner_.side_score_art(1), SideScoreArt{});
  // The second argument picks multiplayer over campaign; the third picks over par in a campaign
  // and the losing theme in multiplayer. The winning theme was left unset in world(), so (0, true,
  // false) answers nothing, while side 3 gets its theme from the shared default.
  EXPECT_EQ(owner_.side_score_theme(0, false, false), "UNDER");
  EXPECT_EQ(owner_.side_score_theme(0, false, true), "OVER");
  EXPECT_EQ(owner_.side_score_theme(0, true, true), "LOSE");
  EXPECT_FALSE(owner_.side_score_theme(0, true, false));
  EXPECT_EQ(owner_.side_score_theme(3, true, false), "SCORE");
  EXPECT_FALSE(owner_.side_score_theme(1, true, false));
  // An empty palette gives no dialog background.
  EXPECT_FALSE(owner_.side_dialog_background(0));
}

TEST_F(OwnerQueries, DialogBackgroundNeedsBothNames) {
  ProcessedRulesLayers layers = world();
  auto& ext = layers.registry().families.at(RulesTypeFamily::Side)[0].onyx_side->fields_;
  ext.dialog_background_palette = "dlg.pal";
  // Installing again replaces the fixture's registry, whose empty palette would hide the
  // background.
  owner_.install_saved_scenario_rules(std::move(layers));
  EXPECT_EQ(owner_.side_dialog_background(0), std::pair(std::string("dlg.pcx"), std::string("dlg.pal")));
}

TEST_F(OwnerQueries, CountriesProjectIntoARuleSetTheRegistrysWay) {
  RuleSet rules;
  {
    // world() built the registry with the switch off, so the projection has to run with it off
    // although the caller has it on, and the caller's setting must be back afterwards.
    const OnyxWay way(OnyxWay::mode_of(true));
    owner_.project_multiplayer_countries(rules);
    EXPECT_TRUE(rules::onyx_switch::onyx_way());
  }
  EXPECT_EQ(fakes_.rule_sets.projections, (std::vector<std::pair<std::size_t, std::size_t>>{{4, 4}}));
  EXPECT_FALSE(fakes_.rule_sets.projection_onyx_way);
}

}  // namespace
