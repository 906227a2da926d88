/*
 * Checks how radiation sites are laid down, decay, act on cells and survive saving. Several tests
 * drive one RadiationState through apply_detonation and then tick_decay, one frame at a time, and
 * read back site fields, cell levels and the light events that both calls append to the caller's
 * list. Two kinds of rules are used: stock rules, where a cell holds one shared level, and helios
 * rules, where a cell keeps a level for each site. Other tests fill the stores by hand to reach
 * faulty or extreme states.
 */
#include "sim/vision/radiation.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "rules/ruleset/rule_set.h"
#include "sim/vision/radiation_reach.h"
#include "util/save_codec/save_codec.h"

namespace {

namespace sc = util::save_codec;
using namespace sim::vision::radiation;

// A duration multiple of 1 makes a site last as many frames as its level: a blast of 300 lives 300
// frames and, with a level delay of 10, has 30 level steps. The pure green colour leaves one tint
// channel to check.
rules::ruleset::RuleSet stock_rules(std::int32_t level_delay = 10, std::int32_t light_delay = 10) {
  rules::ruleset::RuleSet rules;
  rules.radiation.level_delay = level_delay;
  rules.radiation.light_delay = light_delay;
  rules.radiation.duration_multiple = 1;
  rules.radiation.color = {0, 255, 0};
  return rules;
}

// The maximum of 100 lies below some of the blasts used here, such as 250, so that the cap shows
// in the results.
rules::ruleset::RuleSet helios_rules() {
  rules::ruleset::RuleSet rules = stock_rules();
  rules.helios_plays = true;
  rules.radiation.level_max = 100;
  return rules;
}

// A detonation without a type leaves the choice to the rules; under helios rules such a site ends
// up with the type "Radiation".
RadDetonation blast(std::uint16_t x, std::uint16_t y, std::int32_t level, std::int32_t spread = 1,
                    std::optional<std::string> type = std::nullopt) {
  RadDetonation d;
  d.cell = {x, y};
  d.level = level;
  d.spread = spread;
  d.rad_type = std::move(type);
  return d;
}

// Uses a fresh hasher for each call, so two results agree when the states fold alike, whatever was
// hashed before.
std::uint64_t hash_of(const RadiationState& state) {
  util::state_hasher::StateHasher hasher;
  state.hash_state(hasher);
  return hasher.finish();
}

TEST(Radiation, StockSiteSpreadsFallingOffAndReinforcesAtItsCentre) {
  const auto rules = stock_rules();
  RadiationState state;
  std::vector<RadSiteLight> lights;
  state.apply_detonation(blast(10, 10, 300), 0, "TEMPERATE", rules, nullptr, lights);
  ASSERT_EQ(state.sites().size(), 1u);
  const RadSite& site = state.sites().begin()->second;
  EXPECT_EQ(site.id, 1u);
  // Spread 1 reaches 384 leptons, a cell and a half at 256 to the cell. A side neighbour lies 256
  // away and a corner about 362, so both get some level; the cell two over lies 512 away and gets
  // none.
  EXPECT_EQ(site.radius_leptons, 384);
  EXPECT_EQ(site.duration, 300);
  EXPECT_EQ(site.level_steps, 30);
  EXPECT_EQ(state.damaging_level(10, 10, 1000), 300);
  // The third argument caps the answer: the 300 at the centre is reported as 120.
  EXPECT_EQ(state.damaging_level(10, 10, 120), 120);
  const std::int32_t side = state.damaging_level(11, 10, 1000);
  const std::int32_t corner = state.damaging_level(11, 11, 1000);
  EXPECT_GT(side, corner);
  EXPECT_GT(corner, 0);
  EXPECT_EQ(state.damaging_level(12, 10, 1000), 0);
  // Stock sites keep no level per site, so this list is empty although the cell is radiated.
  EXPECT_TRUE(state.cell_site_levels(10, 10).empty());
  ASSERT_EQ(lights.size(), 1u);
  ASSERT_TRUE(lights[0].light.has_value());
  // Light factor 6554 / 65536 of 300; green 255 gives 1000.
  EXPECT_EQ(lights[0].light->intensity, 30);
  EXPECT_EQ(lights[0].light->tint, (map::lighting::Rgb{0, 1000, 0}));

  // A second blast at the centre reinforces: its level plus what is left.
  for (std::int32_t frame = 1; frame <= 100; ++frame) state.tick_decay(frame, rules, nullptr, lights);
  const std::int32_t remaining = state.sites().begin()->second.remaining;
  EXPECT_EQ(remaining, 200);
  state.apply_detonation(blast(10, 10, 50), 100, "TEMPERATE", rules, nullptr, lights);
  ASSERT_EQ(state.sites().size(), 1u);
  // The old site gives its level scaled by the time left, 300 * 200 / 300 = 200, so site 1 goes on
  // at 250 and no second site appears.
  EXPECT_EQ(state.sites().begin()->second.level, 50 + 300 * 200 / 300);
  // Two detonations make 2; the 100 ticks between them do not count.
  EXPECT_EQ(state.revision, 2u);

  // Outside the map nothing changes.
  const RadiationState before = state;
  const std::size_t events = lights.size();
  state.apply_detonation(blast(512, 3, 50), 100, "TEMPERATE", rules, nullptr, lights);
  EXPECT_EQ(state, before);
  EXPECT_EQ(state.revision, 2u);
  EXPECT_EQ(lights.size(), events);
}

TEST(Radiation, DecaysOnTheLevelDelayAndDiesWithALastLightlessEvent) {
  // The level and light delays differ so that the two timers can be told apart.
  const auto rules = stock_rules(10, 25);
  RadiationState state;
  std::vector<RadSiteLight> lights;
  state.apply_detonation(blast(5, 5, 50, 0), 0, "TEMPERATE", rules, nullptr, lights);
  // Drops the event of the detonation, so that the counts below cover decay alone.
  lights.clear();
  struct Step {
    std::int32_t frame;
    std::int32_t centre;
  };
  // 50 frames, 5 steps of 10 each, the first 10 frames after activation.
  const std::vector<Step> table = {{9, 50}, {10, 40}, {19, 40}, {20, 30}, {40, 10}, {49, 10}};
  std::int32_t frame = 0;
  // The ticks run through the frames between the entries too, as a step is taken on its own due
  // frame. The pairs 9 and 10, 19 and 20 pin both sides of such a frame.
  for (const Step& step : table) {
    while (frame < step.frame) state.tick_decay(++frame, rules, nullptr, lights);
    EXPECT_EQ(state.damaging_level(5, 5, 1000), step.centre) << "frame " << step.frame;
  }
  // The light fades every 25 frames by 2 (5 over 50 / 25), its tint with the
  // time left; the last frame takes its steps, then the site dies.
  ASSERT_EQ(lights.size(), 1u);
  // Frame 25 takes the light from 5 to 3. With 25 of 50 frames left, the green tint is half of
  // 1000.
  EXPECT_EQ(lights[0].light->intensity, 3);
  EXPECT_EQ(lights[0].light->tint, (map::lighting::Rgb{0, 500, 0}));
  state.tick_decay(50, rules, nullptr, lights);
  EXPECT_TRUE(state.sites().empty());
  EXPECT_TRUE(state.creation_order_by_id.empty());
  EXPECT_EQ(state.damaging_level(5, 5, 1000), 0);
  EXPECT_TRUE(state.cells.empty());
  // Frame 50 adds two events: the light step from 3 to 1, then one without a light, which marks
  // the end of site 1.
  ASSERT_EQ(lights.size(), 3u);
  EXPECT_EQ(lights[1].light->intensity, 1);
  EXPECT_EQ(lights[2], (RadSiteLight{1, {5, 5}, std::nullopt}));
}

TEST(Radiation, HeliosKeepsPerSiteLevelsCappedAndSitesApartByTypeAndSpread) {
  auto rules = helios_rules();
  RadiationState state;
  std::vector<RadSiteLight> lights;
  state.apply_detonation(blast(8, 8, 250, 1), 0, "TEMPERATE", rules, nullptr, lights);
  // The centre is the same but the spread is not, so this becomes site 2 instead of reinforcing
  // site 1.
  state.apply_detonation(blast(8, 8, 40, 2), 0, "TEMPERATE", rules, nullptr, lights);
  ASSERT_EQ(state.sites().size(), 2u);
  // The blast of 250 is cut to the maximum of 100.
  EXPECT_EQ(state.site(1)->level, 100);
  EXPECT_EQ(state.site(1)->rad_type, std::optional<std::string>("Radiation"));
  // Under helios rules the levels live in site_cells, and the shared store per cell stays empty.
  EXPECT_TRUE(state.cells.empty());
  const auto centre = state.cell_site_levels(8, 8);
  ASSERT_EQ(centre.size(), 2u);
  EXPECT_EQ(centre[0], (std::pair<RadSiteId, std::int32_t>{1, 100}));
  EXPECT_EQ(centre[1], (std::pair<RadSiteId, std::int32_t>{2, 40}));
  // Overlapping sites add up: 100 + 40.
  EXPECT_EQ(state.damaging_level(8, 8, 1000), 140);
  // Asking for spread 2 picks site 2, not the stronger site 1 in the same cell.
  EXPECT_EQ(state.deployment_site_level(8, 8, 2, std::nullopt, rules), 40);
  // Reinforcing a capped site adds nothing above the maximum.
  state.apply_detonation(blast(8, 8, 30, 1), 0, "TEMPERATE", rules, nullptr, lights);
  EXPECT_EQ(state.sites().size(), 2u);
  EXPECT_EQ(state.site(1)->level, 100);

  // Death clears the site from every cell it covered.
  for (std::int32_t frame = 1; frame <= 40; ++frame) state.tick_decay(frame, rules, nullptr, lights);
  // Site 2 has level 40 and so lives 40 frames; the last tick above ends it.
  EXPECT_EQ(state.site(2), nullptr);
  // An id left behind would still count in the summed level of its cell.
  for (const auto& [cell, levels] : state.site_cells) EXPECT_FALSE(levels.contains(2)) << cell.first;
}

TEST(Radiation, SavedFormsRoundTripAndSitesSharingACentreSurvive) {
  const auto rules = stock_rules();
  RadiationState stock;
  std::vector<RadSiteLight> lights;
  stock.apply_detonation(blast(3, 3, 90), 0, "TEMPERATE", rules, nullptr, lights);
  stock.apply_detonation(blast(20, 4, 60), 0, "TEMPERATE", rules, nullptr, lights);
  stock.tick_decay(10, rules, nullptr, lights);
  // The wire form depends on the content: stock sites with distinct centres are written keyed by
  // centre, and the store by id stays empty.
  const RadiationStateWire wire = stock.to_wire();
  EXPECT_EQ(wire.sites.size(), 2u);
  EXPECT_TRUE(wire.sites_by_id.empty());

  // Helios sites are written by id instead, as two of them may share a centre.
  RadiationState helios;
  helios.apply_detonation(blast(3, 3, 90, 1, "Radiation"), 0, "TEMPERATE", helios_rules(), nullptr, lights);
  EXPECT_EQ(helios.to_wire().sites_by_id.size(), 1u);

  // Two stock sites at one centre are kept by the current form.
  RadiationState shared = stock;
  // The copy under id 7 has the centre of site 1, so a map keyed by centre could hold just one of
  // the two.
  RadSite twin = shared.sites_by_id.at(1);
  twin.id = 7;
  shared.sites_by_id.emplace(7, twin);
  // The order list and the next id must follow the new site. from_wire appends unlisted ids and
  // raises a next id that is too low, so a state left out of step would not come back equal.
  shared.creation_order_by_id.push_back(7);
  shared.next_site_id = 8;
  EXPECT_TRUE(shared.to_wire().sites.empty());

  for (const RadiationState* state : {&stock, &helios, &shared}) {
    const auto bytes = sc::serialize(*state);
    ASSERT_TRUE(bytes.has_value());
    const auto read = sc::deserialize<RadiationState>(*bytes);
    ASSERT_TRUE(read.has_value());
    EXPECT_EQ(read->value, *state);
    EXPECT_EQ(hash_of(read->value), hash_of(*state));
  }
}

TEST(Radiation, ReadingRepairsOrdersAndNumbersOlderSites) {
  RadSite site;
  site.duration = site.remaining = 10;
  // Makes a site at (x, 0). An id of 0 stands for a site that was not numbered when saved.
  auto at = [&](std::uint16_t x, RadSiteId id) {
    RadSite s = site;
    s.center = {x, 0};
    s.id = id;
    return s;
  };
  {
    // Older form: ids from 1 in creation order, then the unlisted in centre order.
    RadiationStateWire wire;
    wire.sites = {{{1, 0}, at(1, 0)}, {{2, 0}, at(2, 0)}, {{3, 0}, at(3, 0)}};
    // Centre (9, 0) has no site and is skipped. (3, 0) becomes 1 and (1, 0) becomes 2, then the
    // unlisted (2, 0) gets 3.
    wire.creation_order = {{3, 0}, {9, 0}, {1, 0}};
    const RadiationState state = RadiationState::from_wire(wire);
    EXPECT_EQ(state.creation_order_by_id, (std::vector<RadSiteId>{1, 2, 3}));
    EXPECT_EQ(state.site(1)->center, (RadCell{3, 0}));
    EXPECT_EQ(state.site(3)->center, (RadCell{2, 0}));
    EXPECT_EQ(state.next_site_id, 4u);
  }
  {
    // Current form: a duplicate kept once, a stray dropped, a missing one appended.
    RadiationStateWire wire;
    wire.sites_by_id = {{4, at(1, 4)}, {6, at(2, 6)}, {9, at(3, 0)}};
    // 6 is listed twice and 5 has no site, so 6 and 4 remain in that order and 9 goes to the end.
    wire.creation_order_by_id = {6, 6, 5, 4};
    wire.next_site_id = 2;
    const RadiationState state = RadiationState::from_wire(wire);
    EXPECT_EQ(state.creation_order_by_id, (std::vector<RadSiteId>{6, 4, 9}));
    // This site was stored with id 0 and takes the id of its key.
    EXPECT_EQ(state.site(9)->id, 9u);
    // Starting from the saved 2 would run into ids in use, so the number is raised to one past the
    // highest, 9 + 1.
    EXPECT_EQ(state.next_site_id, 10u);
    EXPECT_EQ(validate_site_order(state), std::nullopt);
  }
  {
    RadiationStateWire wire;
    // With no sites to count from, the saved number is kept, so ids given out earlier are not used
    // again.
    wire.next_site_id = 33;
    const RadiationState state = RadiationState::from_wire(wire);
    EXPECT_TRUE(state.sites().empty());
    EXPECT_EQ(state.next_site_id, 33u);
  }
}

TEST(Radiation, OrderCheckNamesEachFault) {
  RadSite site;
  site.id = 1;
  struct Case {
    std::vector<RadSiteId> order;
    RadSiteId stored_id;
    std::optional<std::string> fault;
  };
  // The store holds one site under key 1. In the fourth case the order names 1, but the site there
  // carries id 5, which counts as no match.
  const std::vector<Case> cases = {
      {{1}, 1, std::nullopt},
      {{1, 1}, 1, "duplicate radiation site in update order"},
      {{2}, 1, "radiation update order has no matching site"},
      {{1}, 5, "radiation update order has no matching site"},
      {{}, 1, "radiation site is missing from update order"},
  };
  for (const Case& c : cases) {
    RadiationState state;
    RadSite stored = site;
    stored.id = c.stored_id;
    state.sites_by_id.emplace(1, stored);
    state.creation_order_by_id = c.order;
    EXPECT_EQ(validate_site_order(state), c.fault);
  }
  EXPECT_EQ(validate_site_order(RadiationState{}), std::nullopt);
}

TEST(Radiation, NegativeDurationsAndZeroStepsStayDefinedAndFinite) {
  // A negative duration multiple gives a negative duration: no light, and the
  // site dies at once.
  auto rules = stock_rules();
  // Level 20 times -1 gives a duration of -20.
  rules.radiation.duration_multiple = -1;
  RadiationState state;
  std::vector<RadSiteLight> lights;
  state.apply_detonation(blast(4, 4, 20), 0, "TEMPERATE", rules, nullptr, lights);
  EXPECT_FALSE(state.site(1)->light.source.has_value());
  state.tick_decay(1, rules, nullptr, lights);
  EXPECT_TRUE(state.sites().empty());

  // The i32 minimum left with a duration of -1: the tint division and the
  // countdown stay defined.
  RadiationState extreme;
  RadSite site;
  site.id = 1;
  site.duration = -1;
  // Neither this value less one nor this value divided by -1 fits in 32 bits, so plain signed
  // arithmetic would overflow in both places.
  site.remaining = std::numeric_limits<std::int32_t>::min();
  site.light.base_tint = {1, 1, 1};
  // With a light source set, the tick has a tint to work out as well.
  site.light.source = map::lighting::PointLight{};
  extreme.sites_by_id.emplace(1, site);
  extreme.creation_order_by_id = {1};
  extreme.tick_decay(0, stock_rules(), nullptr, lights);
  EXPECT_TRUE(extreme.sites().empty());

  // Fewer frames than a level delay give no level steps; a level step after
  // a load then takes the level off whole instead of storing not-a-number.
  RadiationState short_lived;
  // A site of 30 frames gets 30 / 90 = 0 level steps, so sharing its level out over the steps
  // would divide by zero.
  const auto slow = stock_rules(90, 90);
  short_lived.apply_detonation(blast(6, 6, 30), 0, "TEMPERATE", slow, nullptr, lights);
  EXPECT_EQ(short_lived.site(1)->level_steps, 0);
  // Makes a level step due at frame 5, long before the delay of 90 would bring one.
  short_lived.restart_timers_after_load(5);
  short_lived.tick_decay(5, slow, nullptr, lights);
  for (const auto& [cell, level] : short_lived.cells) {
    // load_f64 refuses a not-a-number, so a bad quotient stored in a cell would show up here.
    EXPECT_TRUE(util::native_x87::X87Chop53::load_f64(level.bits()).has_value());
  }
  EXPECT_EQ(short_lived.damaging_level(6, 6, 1000), 0);
}

// An empty state folds a single zero word, with no count or marker for the absent sites. Folding
// anything more for it changes the hash and fails here.
TEST(Radiation, AnEmptyStoreFoldsAsTheNextIdAlone) {
  util::state_hasher::StateHasher expected;
  expected.write_u64(0);
  EXPECT_EQ(hash_of(RadiationState{}), expected.finish());
}

TEST(Radiation, HeliosAdoptsStockSitesWithLevelsFromTheirTimeLeft) {
  const auto stock = stock_rules();
  RadiationState state;
  std::vector<RadSiteLight> lights;
  state.apply_detonation(blast(9, 9, 80, 1), 0, "TEMPERATE", stock, nullptr, lights);
  for (std::int32_t frame = 1; frame <= 40; ++frame) state.tick_decay(frame, stock, nullptr, lights);
  // The change of rules moves the levels from the shared store into entries per site and gives the
  // site a type.
  state.adopt_stock_fields_for_helios(helios_rules(), nullptr);
  EXPECT_TRUE(state.cells.empty());
  EXPECT_EQ(state.site(1)->rad_type, std::optional<std::string>("Radiation"));
  // 40 of 80 frames left: half the level at the centre.
  EXPECT_EQ(state.cell_site_levels(9, 9), (std::vector<std::pair<RadSiteId, std::int32_t>>{{1, 40}}));
  // One for the detonation and one for the adoption; the 40 ticks add nothing.
  EXPECT_EQ(state.revision, 2u);
}

}  // namespace

namespace {

TEST(Radiation, ReachIsAskedOfTheSiteWarheadAndTheApplicationDelays) {
  auto rules = helios_rules();
  RadiationState state;
  std::vector<RadSiteLight> lights;
  state.apply_detonation(blast(5, 5, 90), 0, "TEMPERATE", rules, nullptr, lights);
  // No warhead for the site to strike with.
  EXPECT_FALSE(radiation_reaches(state, 5, 5, 10, rules, false));
  rules::warhead_type::WarheadType warhead;
  warhead.name = "<RadiationDefault>";
  // The warhead goes into the list and its name is mapped to a handle, since the site finds its
  // warhead by name.
  rules.warheads.push_back(warhead);
  rules.warhead_names.insert_or_assign(warhead.name, rules.issue<rules::ruleset::WarheadHandle>(0));
  EXPECT_TRUE(radiation_reaches(state, 5, 5, 11, rules, true));
  // (9, 9) lies outside the site, so neither the warhead nor the frame matters.
  EXPECT_FALSE(radiation_reaches(state, 9, 9, 10, rules, false));

  // With delays of its own, radiation strikes on frames that the delay divides: 0 and 10 by 5, but
  // not 11. A building delay of 0 means no strike, even on frame 10, instead of a division by
  // zero.
  rules.radiation.use_global_application_delay = false;
  rules.radiation.application_delay = 5;
  rules.radiation.application_delay_building = 0;
  struct Case {
    std::uint32_t frame;
    bool building;
    bool reaches;
  };
  for (const Case& c : {Case{10, false, true}, Case{11, false, false}, Case{0, false, true}, Case{10, true, false}}) {
    EXPECT_EQ(radiation_reaches(state, 5, 5, c.frame, rules, c.building), c.reaches) << c.frame << c.building;
  }
}

TEST(Radiation, DamageTakesTheHighestLevelFirstAndEqualLevelsByAscendingId) {
  RadiationState state;
  // The cell is filled by hand so that sites 1 and 3 tie at level 10 and the id has to decide.
  state.site_cells[{1, 1}] = {{1, 10}, {2, 30}, {3, 10}, {4, 50}};
  EXPECT_EQ(levels_by_damage_order(state, 1, 1),
            (std::vector<std::pair<RadSiteId, std::int32_t>>{{4, 50}, {2, 30}, {1, 10}, {3, 10}}));
  EXPECT_TRUE(levels_by_damage_order(state, 2, 1).empty());
}

}  // namespace
