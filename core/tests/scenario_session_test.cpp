/*
 * Checks how a scenario session is folded into a hash, and how its stock rule policy and waypoints
 * are set up. The fold tests feed a second StateHasher by hand, value by value, and compare the
 * digests, so the order, width and tags of the written values are all fixed by them. Optional
 * sections add a tag and their values only when they are set, which leaves the digest of a plain
 * session untouched. The last test builds whole simulations and checks under which named owner a
 * change to the session shows up.
 */
#include "sim/session/scenario_session.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "sim/world/simulation.h"
#include "util/state_hasher.h"

namespace {

using rules::rule_policy::BootstrapRuleProfile;
using rules::rule_policy::RulePolicy;
using sim::scenario_session::ScenarioGameMode;
using sim::scenario_session::ScenarioSession;
using sim::scenario_session::stock_rule_policy_for_bootstrap;
using util::state_hasher::StateHasher;
using util::state_hasher::write_tag;

// A new hasher for each call makes the digest depend on the session and the houses alone, so two
// results can be compared directly.
std::uint64_t identity(const ScenarioSession& session, std::span<const std::uint32_t> houses = {}) {
  StateHasher h;
  session.fold_identity(houses, h);
  return h.finish();
}

void write_text(StateHasher& h, std::string_view text) {
  h.write(std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
  // The closing 255 keeps neighbouring texts apart: without it "AB" then "C" would feed the same
  // bytes as "A" then "BC". The value cannot occur in valid UTF-8 text.
  h.write_u8(255);
}

TEST(ScenarioSession, DefaultSessionFoldsOnlyItsFixedFields) {
  ScenarioSession session{
      .seed = 9, .map_name = "FIELD.MAP", .theater = "TEMPERATE", .game_mode = ScenarioGameMode::Campaign};
  session.map_width = 40;
  session.map_height = 30;
  const std::vector<std::uint32_t> houses = {2, 5};
  // From here on each write must match one made by fold_identity, in the same order and width. A
  // mismatch shows only as a different digest, so the stream has to be compared step by step to
  // find it.
  StateHasher expected;
  expected.write_u64(9);
  write_text(expected, "FIELD.MAP");
  write_text(expected, "TEMPERATE");
  expected.write_i64(0);  // Campaign
  expected.write_i64(0);  // no mode class
  expected.write_i64(0);  // no max-ahead
  expected.write_i32(4);  // co-op human start spots
  expected.write_u16(40);
  expected.write_u16(30);
  expected.write_u64(0);  // multiplayer starts
  expected.write_u64(0);  // start slot houses
  // The house list is folded as its length and then its ids in the order given, so passing the
  // same houses in another order gives another digest.
  expected.write_u64(2);
  expected.write_u32(2);
  expected.write_u32(5);
  // These are the lighting values of a session whose lighting was not touched. The
  // write_default_tail helper repeats the same run, so a changed default has to be updated in both
  // places and in the vein growth test.
  for (const std::int32_t v : {100, 100, 100, 100, 50, 8, 87, 30, 40, 75, 0, 0}) expected.write_i32(v);
  expected.write_i32(100);  // current ambient
  expected.write_i32(100);  // target ambient
  expected.write_u8(0);     // Normal
  expected.write_i32(0);    // transition timer
  expected.write_i32(0);
  EXPECT_EQ(identity(session, houses), expected.finish());

  // A present carry-over of zero bits folds as an absent one.
  ScenarioSession zero_money = session;
  zero_money.carry_over_money = util::native_x87::NativeF64Bits::from_bits(0);
  EXPECT_EQ(identity(zero_money, houses), identity(session, houses));
}

// Each change is applied alone to a default session. Several set a present value of zero, such as
// a max-ahead of 0, which must not fold like an absent one.
TEST(ScenarioSession, EachScenarioStateChangeMovesTheIdentityFold) {
  const std::vector<std::function<void(ScenarioSession&)>> changes = {
      [](ScenarioSession& s) { s.theater = "SNOW"; },
      [](ScenarioSession& s) { s.rule_policy = RulePolicy::stock_multiplayer(); },
      [](ScenarioSession& s) { s.network_max_ahead_frames = 0; },
      [](ScenarioSession& s) {
        s.network_command_timing =
            sim::command_queue::timing::NetworkCommandTiming::create(0, 2, 8, std::vector<std::int8_t>{0});
      },
      [](ScenarioSession& s) { s.coop_human_start_spots = 3; },
      [](ScenarioSession& s) { s.campaign_map_stage = 2; },
      [](ScenarioSession& s) { s.services.scenario_pause.timed = true; },
      [](ScenarioSession& s) { s.services.input_locked = true; },
      [](ScenarioSession& s) { s.services.chrono_screen.phase = 1; },
      [](ScenarioSession& s) { s.services.scenario_countdown.caption = "TXT_TIME"; },
      [](ScenarioSession& s) { s.services.shroud_growth_timer.duration = 5; },
      [](ScenarioSession& s) { s.services.fog_regrow_timer.start_frame = 5; },
      [](ScenarioSession& s) {
        // A timer holding two zeros is still present, so it has to move the digest away from that
        // of a session without one.
        s.ice_growth_timer = sim::timer::CdTimer{0, 0};
      },
      [](ScenarioSession& s) { s.carry_over_cap = 1; },
      [](ScenarioSession& s) {
        s.waypoints[3] = {4, 5};
      },
      [](ScenarioSession& s) { s.no_damage = true; },
      [](ScenarioSession& s) { s.free_radar = true; },
      [](ScenarioSession& s) { s.ignore_global_ai_triggers = true; },
      [](ScenarioSession& s) { s.train_crate = true; },
      [](ScenarioSession& s) { s.truck_crate = true; },
      [](ScenarioSession& s) { s.tiberium_death_to_visceroid = false; },
      [](ScenarioSession& s) { s.vein_growth = 0; },
      [](ScenarioSession& s) { s.ice_growth = 0; },
      [](ScenarioSession& s) { s.tiberium_grows_flag = true; },
      [](ScenarioSession& s) { s.tiberium_spreads_flag = true; },
      [](ScenarioSession& s) { s.harvester_immune = true; },
      [](ScenarioSession& s) { s.computer_slot_has_team = true; },
      [](ScenarioSession& s) { s.ruv_tournament = 1; },
      [](ScenarioSession& s) { s.fixed_alliance = true; },
      [](ScenarioSession& s) {
        s.mp_start_waypoints[0] = {1, 1};
      },
      [](ScenarioSession& s) { s.start_slot_houses[0] = 1; },
      [](ScenarioSession& s) { s.lighting.dominator_change_rate = 2; },
      [](ScenarioSession& s) { s.lighting.nuke_flash.start = 0; },
      [](ScenarioSession& s) { s.lighting.ambient_change_overrides[1] = util::native_x87::NativeF64Bits{}; },
      [](ScenarioSession& s) { s.lighting.onyx_light.emplace(); },
      [](ScenarioSession& s) { s.multiplayer_mode_class = skirmish_modes::mp_mode_class::MpModeClass::Battle; },
      [](ScenarioSession& s) {
        // The grant list is empty, yet the table itself is present and has to count.
        s.control_authority.delegated = sim::session::ControlGrantTable{{}, 2};
      },
      [](ScenarioSession& s) { s.campaign.emplace(); },
      [](ScenarioSession& s) {
        s.campaign.emplace();
        // The change before this one only creates the campaign state, so this digest must differ
        // from that one by a single global. Index 49 is the last of the 50, which would catch a
        // fold that stops early.
        s.campaign->restart_carry_over.globals[49] = true;
      },
  };
  const ScenarioSession base{};
  // The set starts with the unchanged session. An insert fails if a digest equals that one or an
  // earlier change, so the changes are told apart from each other as well as from the base.
  std::set<std::uint64_t> seen = {identity(base)};
  for (std::size_t i = 0; i < changes.size(); ++i) {
    ScenarioSession changed{};
    changes[i](changed);
    EXPECT_TRUE(seen.insert(identity(changed)).second) << "change " << i;
  }
  // Fields the identity does not fold.
  ScenarioSession unfolded{};
  // All the fields are set on one session, since a single folded one would already move the
  // digest. A failure here does not say which field it was.
  unfolded.tick = 5;
  unfolded.victory_requested = true;
  unfolded.ruv_squad_lists[0] = {"A"};
  // The game options have their own fold, fold_game_options, which a later test covers.
  unfolded.game_options.fog_of_war = true;
  unfolded.observers = {3};
  unfolded.view.current_house = 3;
  unfolded.view.watching = true;
  EXPECT_EQ(identity(unfolded), identity(base));
}

// What a default session folds after its start header: sizes, starts,
// houses and lighting.
void write_default_tail(StateHasher& h) {
  h.write_u16(0);
  h.write_u16(0);
  // The three zeros are the lengths of empty lists: multiplayer starts, start slot houses and the
  // houses passed to the fold. They are written even when there is nothing to follow them.
  h.write_u64(0);
  h.write_u64(0);
  h.write_u64(0);
  for (const std::int32_t v : {100, 100, 100, 100, 50, 8, 87, 30, 40, 75, 0, 0}) h.write_i32(v);
  h.write_i32(100);
  h.write_i32(100);
  h.write_u8(0);
  h.write_i32(0);
  h.write_i32(0);
}

TEST(ScenarioSession, TheModeClassGrantsAndCampaignStateFoldInTheirPlaces) {
  using skirmish_modes::mp_mode_class::MpModeClass;
  ScenarioSession session{.game_mode = ScenarioGameMode::Lan, .multiplayer_mode_class = MpModeClass::FreeForAll};
  // The session has to hold the stock policy of its own mode and class. The expected stream below
  // has no section for a policy that departs from it.
  session.rule_policy = stock_rule_policy_for_bootstrap(ScenarioGameMode::Lan, BootstrapRuleProfile::Multiplayer,
                                                        MpModeClass::FreeForAll);
  session.shared_house_sources = {0, 0};
  session.control_authority.delegated = sim::session::ControlGrantTable{
      {{0, 1, sim::session::ControlGrantLevel::UnitsOnly}, {1, 2, sim::session::ControlGrantLevel::FullControl}}, 2};
  session.campaign = sim::session::CampaignScenarioState{.campaign_index = 3, .mission_counter = 2};
  session.campaign->restart_carry_over.globals[1] = true;
  session.campaign->restart_carry_over.money = 700;
  StateHasher expected;
  expected.write_u64(0);
  write_text(expected, "");
  write_text(expected, "");
  expected.write_i64(1);  // Lan
  expected.write_i64(1);  // a mode class: FreeForAll, whose stock policy is held
  expected.write_i64(4);
  // The tag opens an optional section, so its values cannot be mistaken for the fields that follow
  // when the section is absent.
  write_tag(expected, "scenario-control-grants-v2");
  expected.write_u64(2);
  expected.write_u64(2);
  const std::uint8_t sources[] = {0, 0};
  expected.write(sources);
  expected.write_u64(2);
  // The grants follow their count, three values each. The first, {0, 1, UnitsOnly}, becomes 0, 1
  // and 1, and the second, {1, 2, FullControl}, becomes 1, 2 and 0.
  expected.write_i8(0);
  expected.write_u8(1);
  expected.write_i64(1);
  expected.write_i8(1);
  expected.write_u8(2);
  expected.write_i64(0);
  expected.write_i64(0);  // no max-ahead
  expected.write_i32(4);
  write_tag(expected, "scenario-campaign-startup-v1");
  expected.write_i32(3);
  expected.write_u64(50);
  // Each global takes a whole byte behind the count of 50, and only index 1, set above, is a 1.
  for (std::size_t i = 0; i < 50; ++i) expected.write_u8(i == 1 ? 1 : 0);
  expected.write_i32(1);  // Normal
  expected.write_i32(0);
  expected.write_i32(700);
  expected.write_u16(0);
  expected.write_i32(2);
  expected.write_i32(1);
  expected.write_i32(1);
  // The campaign section stands before the map size, so the default tail can follow unchanged.
  write_default_tail(expected);
  EXPECT_EQ(identity(session), expected.finish());
}

TEST(ScenarioSession, AModeClassSetsItsPolicySwitchesOverTheStockPolicy) {
  using skirmish_modes::mp_mode_class::MpModeClass;
  for (const MpModeClass mode_class : skirmish_modes::mp_mode_class::kMpModeClasses) {
    SCOPED_TRACE(static_cast<int>(mode_class));
    const auto flags = skirmish_modes::mp_mode_class::policy(mode_class);
    const RulePolicy got =
        stock_rule_policy_for_bootstrap(ScenarioGameMode::Lan, BootstrapRuleProfile::Multiplayer, mode_class);
    const RulePolicy stock = RulePolicy::stock_multiplayer().with_allows_ownerless_terrain_logic(false);
    // The class can only take map additions away: they remain when the stock policy and the class
    // both have them. The next two switches come from the class alone.
    EXPECT_EQ(got.mod_map_additions(), stock.mod_map_additions() && flags.mod_map_additions);
    EXPECT_EQ(got.shared_allied_victory(), flags.shared_allied_victory);
    EXPECT_EQ(got.skips_network_score_dialog(), flags.skips_network_score_dialog);
    // The class flag works in reverse here: a class that allows paranoid_ignores_allies loses the
    // exclusions even if the stock policy has them.
    EXPECT_EQ(got.onyx_psychic_reveal_exclusions(),
              stock.onyx_psychic_reveal_exclusions() && !flags.paranoid_ignores_allies_allowed);
  }
}

TEST(ScenarioSession, VeinGrowthSectionCarriesItsByte) {
  ScenarioSession session{};
  session.vein_growth = 0;
  StateHasher expected;
  expected.write_u64(0);
  write_text(expected, "");
  write_text(expected, "");
  for (int i = 0; i < 3; ++i) expected.write_i64(0);
  expected.write_i32(4);
  // Zero is not the default, so the section is written, between the co-op start spots and the map
  // size. Its tag is followed by the one byte.
  write_tag(expected, "scenario-vein-growth");
  expected.write_u8(0);
  expected.write_u16(0);
  expected.write_u16(0);
  for (int i = 0; i < 3; ++i) expected.write_u64(0);
  for (const std::int32_t v : {100, 100, 100, 100, 50, 8, 87, 30, 40, 75, 0, 0}) expected.write_i32(v);
  expected.write_i32(100);
  expected.write_i32(100);
  expected.write_u8(0);
  expected.write_i32(0);
  expected.write_i32(0);
  EXPECT_EQ(identity(session), expected.finish());
}

TEST(ScenarioSession, GameOptionsFoldWritesOptionalSectionsOnlyWhenSet) {
  ScenarioSession session{};
  // The lambda starts a new hasher each time, while expected below is kept and extended.
  auto fold = [](const ScenarioSession& s) {
    StateHasher h;
    s.fold_game_options(h);
    return h.finish();
  };
  StateHasher expected;
  for (const int flag : {1, 1, 1, 1, 1, 1, 1, 0, 1, 1, 0, 0}) expected.write_u8(static_cast<std::uint8_t>(flag));
  expected.write_u8(1);
  for (int i = 0; i < 4; ++i) expected.write_u8(0);
  for (const std::int32_t v : {10000, 10, 10, 1, 0, 0}) expected.write_i32(v);
  EXPECT_EQ(fold(session), expected.finish());
  session.game_options.upgrade_crate_limit = 7;
  // Calling finish only reads the digest, so the same hasher can go on. The section with the limit
  // is therefore checked as an addition at the end of the earlier stream.
  write_tag(expected, "upgrade-crate-limit-v1");
  expected.write_u16(7);
  EXPECT_EQ(fold(session), expected.finish());
}

TEST(ScenarioSession, StockRulePolicyFollowsModeAndProfile) {
  struct Case {
    ScenarioGameMode mode;
    BootstrapRuleProfile profile;
    RulePolicy expected;
  };
  const RulePolicy mp = RulePolicy::stock_multiplayer();
  // The profile picks the starting policy, the default one or mp, and the mode then adjusts it.
  // Skirmish turns ownerless terrain logic on, while Lan, Ruv and Other turn it off. Lan under the
  // campaign profile and Ruv each lose one more switch.
  const Case cases[] = {
      {ScenarioGameMode::Campaign, BootstrapRuleProfile::Campaign, RulePolicy{}},
      {ScenarioGameMode::Lan, BootstrapRuleProfile::Campaign,
       RulePolicy{}.with_allows_ownerless_terrain_logic(false).with_counts_player_control_as_human(false)},
      {ScenarioGameMode::Other, BootstrapRuleProfile::Campaign,
       RulePolicy{}.with_allows_ownerless_terrain_logic(false)},
      {ScenarioGameMode::Skirmish, BootstrapRuleProfile::Multiplayer, mp.with_allows_ownerless_terrain_logic(true)},
      {ScenarioGameMode::Ruv, BootstrapRuleProfile::Multiplayer,
       mp.with_allows_ownerless_terrain_logic(false).with_onyx_psychic_reveal_exclusions(false)},
      {ScenarioGameMode::Other, BootstrapRuleProfile::Multiplayer, mp.with_allows_ownerless_terrain_logic(false)},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(stock_rule_policy_for_bootstrap(c.mode, c.profile).flags, c.expected.flags)
        << static_cast<int>(c.mode) << " " << static_cast<int>(c.profile);
  }
}

TEST(ScenarioSession, InstallWaypointsKeepsTheLetterSlotsOnly) {
  ScenarioSession session{};
  session.waypoints[1] = {1, 1};
  // Installing replaces the old map, so waypoint 1 disappears. Names of one to three letters
  // number 26 + 676 + 17576 = 18278, which makes 18277 the last slot kept and 18278 the first
  // dropped.
  session.install_waypoints({{0, {3, 4}}, {18277, {5, 6}}, {18278, {7, 8}}});
  const std::map<std::uint32_t, std::pair<std::int16_t, std::int16_t>> expected = {{0, {3, 4}}, {18277, {5, 6}}};
  EXPECT_EQ(session.waypoints, expected);
}

TEST(ScenarioSession, WorldHashFoldsTheSessionUnderItsOwners) {
  using sim::world::Simulation;
  // All the worlds here use seed 3, so a digest can differ only through the one field that is
  // edited afterwards.
  const Simulation base = Simulation::construct(ScenarioSession{.seed = 3});
  auto owner = [](const Simulation& world, std::string_view name) {
    for (const auto& entry : world.state_hash_owners()) {
      if (entry.name == name) return entry.digest;
    }
    // An unknown name is recorded as a failure and gives 0. Without the record, two missing owners
    // would compare as equal and the EXPECT_EQ checks would pass for nothing.
    ADD_FAILURE() << name;
    return std::uint64_t{0};
  };
  Simulation options = Simulation::construct(ScenarioSession{.seed = 3});
  options.session.game_options.crates = false;
  EXPECT_NE(options.state_hash(), base.state_hash());
  EXPECT_NE(owner(options, "game_options"), owner(base, "game_options"));
  EXPECT_EQ(owner(options, "scenario_identity"), owner(base, "scenario_identity"));
  Simulation bounds = Simulation::construct(ScenarioSession{.seed = 3});
  // The bounds belong to the identity part, so this is the mirror image of the crates case: the
  // other owner must stay as it was.
  bounds.session.pixel_conversion_bounds.height = 600;
  EXPECT_NE(bounds.state_hash(), base.state_hash());
  EXPECT_NE(owner(bounds, "scenario_identity"), owner(base, "scenario_identity"));
  EXPECT_EQ(owner(bounds, "game_options"), owner(base, "game_options"));
}

}  // namespace
