/*
 * Tests what the world does with sight, radiation and building lights, all of which keep their
 * state in the world's map stores. Sight is recorded for an object first and turns into visible or
 * merely revealed cells when a fog step runs, so the checks on fog come after that step. Radiation
 * and building lights both push their changes into one list of lighting events, which a frame's
 * output takes and empties. Several tests compare state hashes, since the same input has to give
 * the same world and a visible change has to alter it.
 */
#include "sim/match/world_vision.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "rules/ruleset/rule_set.h"
#include "sim/house/house_state.h"
#include "sim/house/houses.h"
#include "sim/world/map_stores.h"
#include "util/ascii.h"

namespace {

namespace world_vision = sim::match::world_vision;
using sim::game_entity::GameEntity;
using sim::intern::InternedId;
using sim::world::Simulation;

// The simulation is declared before the two house names because their initialisers use its
// interner.
struct World {
  Simulation world = Simulation::construct({});
  InternedId red = world.interner.intern("Red");
  InternedId blue = world.interner.intern("Blue");

  World() {
    // A map of 30 by 30 cells, the source of the total of 900 in the counts below.
    sim::world::map_stores::size_to_map(*world.map_stores, 30, 30, 30, 30);
    for (const InternedId house : {red, blue}) {
      EXPECT_TRUE(world.houses.register_house(sim::house::HouseState::fresh(house, 0, std::nullopt, false, 0, 10)));
    }
  }
  // Puts the object on the map without revealing anything. Its sight takes effect after
  // update_object_sight, or a move, followed by a fog step.
  void add(std::uint64_t id, InternedId owner, std::uint16_t x, std::uint16_t y, std::int32_t sight) {
    GameEntity e;
    e.stable_id = id;
    e.owner = owner;
    e.lifecycle.object_alive = true;
    e.lifecycle.in_limbo = false;
    e.position.put_world_xy({x * 256 + 128, y * 256 + 128});
    e.seldom->sight.range = sight;
    world.substrate.store.insert_with_hot(std::move(e), sim::entity_store::HotRow{});
  }
  // The position is set before the refresh, which would otherwise work from the old cell.
  void move(std::uint64_t id, std::uint16_t x, std::uint16_t y) {
    world.substrate.store.get_mut(id)->position.put_world_xy({x * 256 + 128, y * 256 + 128});
    world_vision::refresh_object_sight(world, id);
  }
  // One frame's worth of fog work. The three calls keep this order: the frame is begun, then sight
  // not yet tracked is marked, then the cells that lost their last viewer. The WorldFog ends with
  // the call, so what must last is in the map stores.
  void fog_step() {
    world_vision::WorldFog fog(world);
    fog.begin_sight_frame();
    fog.mark_untracked_sight();
    fog.mark_cleared_cells();
  }
  const sim::vision::FogState& fog() const { return world.map_stores->fog; }
};

TEST(WorldVision, ObjectsRevealForTheirHouseAndLeaveFogBehind) {
  World w;
  w.add(1, w.red, 5, 5, 2);
  w.add(2, w.blue, 20, 20, 0);
  world_vision::update_object_sight(w.world, 1);
  world_vision::update_object_sight(w.world, 2);
  w.fog_step();
  EXPECT_TRUE(w.fog().is_cell_visible(w.red, 5, 5));
  // With a range of 2 from cell 5, cell 7 is the last one seen along the row and 8 is already
  // outside.
  EXPECT_TRUE(w.fog().is_cell_visible(w.red, 7, 5));
  EXPECT_FALSE(w.fog().is_cell_revealed(w.red, 8, 5));
  EXPECT_FALSE(w.fog().is_cell_revealed(w.blue, 5, 5));
  // An object without sight reveals nothing.
  EXPECT_FALSE(w.fog().is_cell_revealed(w.blue, 20, 20));
  const std::uint64_t seen = w.world.state_hash();

  // The new disc spans x from 10 to 14 and the old one 3 to 7. They do not overlap, so cell (5, 5)
  // has no viewer left and must fall back from visible to revealed.
  w.move(1, 12, 5);
  w.fog_step();
  EXPECT_TRUE(w.fog().is_cell_revealed(w.red, 5, 5));
  EXPECT_FALSE(w.fog().is_cell_visible(w.red, 5, 5));
  EXPECT_TRUE(w.fog().is_cell_visible(w.red, 12, 5));
  EXPECT_NE(w.world.state_hash(), seen);

  // A released object leaves only fog; the counts reach the log's host.
  world_vision::release_object_sight(w.world, 1);
  // Released cells lose their visibility by the time this step has run, while their revealed state
  // stays.
  w.fog_step();
  EXPECT_FALSE(w.fog().is_cell_visible(w.red, 12, 5));
  EXPECT_TRUE(w.fog().is_cell_revealed(w.red, 12, 5));
  const auto counts = world_vision::WorldFog(w.world).owner_counts();
  ASSERT_EQ(counts.size(), 1u);  // Blue was given no sight
  EXPECT_EQ(counts[0].owner, "Red");
  EXPECT_EQ(counts[0].visible, 0u);
  // A disc of range 2 is a five by five square without its corners, 25 - 4 = 21 cells, and the two
  // discs share none: 21 + 21 = 42.
  EXPECT_EQ(counts[0].revealed, 42u);  // two discs of 21 cells
  EXPECT_EQ(counts[0].total, 900u);
}

TEST(WorldVision, TheSameMovesGiveTheSameHashAndSurviveACopy) {
  // Builds a whole new world on each call, so equal hashes mean that nothing outside the world,
  // such as an address or leftover state, has crept into the result.
  auto run = [] {
    World w;
    w.add(1, w.red, 3, 3, 4);
    w.add(2, w.blue, 25, 25, 3);
    // The first step moves both objects to where they already are; by the last, red has reached
    // (12, 3) and blue (16, 25).
    for (std::uint16_t step = 0; step < 10; ++step) {
      w.move(1, 3 + step, 3);
      w.move(2, 25 - step, 25);
      w.fog_step();
    }
    return w.world.state_hash();
  };
  EXPECT_EQ(run(), run());
  World w;
  w.add(1, w.red, 3, 3, 4);
  world_vision::update_object_sight(w.world, 1);
  w.fog_step();
  const Simulation copy = w.world.clone();
  EXPECT_EQ(copy.state_hash(), w.world.state_hash());
  // The fog is compared cell data against cell data as well, so the check does not rest on the
  // hash alone.
  EXPECT_TRUE(copy.map_stores->fog == w.fog());
}

namespace light_sources = sim::light_sources;
namespace radiation = sim::vision::radiation;

// With these values a level of 40 lasts 40 frames, which makes the checkpoints easy to follow: 40
// at the start, 20 at frame 20 and nothing at frame 40.
rules::ruleset::RuleSet radiation_rules() {
  rules::ruleset::RuleSet rules;
  rules.radiation.level_delay = 10;
  rules.radiation.light_delay = 10;
  rules.radiation.duration_multiple = 1;
  rules.radiation.color = {0, 255, 0};
  return rules;
}

// The radiation step ages the world's sites on the frame the session counts
// and hands every light change to the lighting events, the last one a site
// that died without a light.
TEST(WorldVision, RadiationStepDecaysSitesIntoTheLightingEvents) {
  // Plays one detonation to its end and returns a hash for each frame. The events are handed out
  // through the pointer, and the second run passes null because it needs the hashes alone.
  auto run = [](std::vector<light_sources::LightingEvent>* events) {
    World w;
    const auto rules = radiation_rules();
    std::vector<radiation::RadSiteLight> born;
    radiation::RadDetonation blast;
    blast.cell = {10, 10};
    blast.level = 40;
    blast.spread = 1;
    // The site starts at frame 0, so ages and frame numbers agree. The lights reported into born
    // are not looked at; the events examined later are those in the lighting store.
    w.world.map_stores->radiation.apply_detonation(blast, 0, "TEMPERATE", rules, w.world.resolved_terrain_grid(), born);
    EXPECT_EQ(w.world.map_stores->radiation.damaging_level(10, 10, 1000), 40);
    std::vector<std::uint64_t> hashes;
    for (std::uint32_t frame = 1; frame <= 40; ++frame) {
      // The step takes its time from the session, so the frame has to be set first. Without it no
      // site would age.
      w.world.session.binary_frame = frame;
      world_vision::radiation_step(w.world, rules);
      // The hash of frame n lands at index n - 1, so the entries 38 and 39 compared below belong
      // to frames 39 and 40, the last with the site and the first without it.
      hashes.push_back(w.world.state_hash());
      if (frame == 20) {
        EXPECT_EQ(w.world.map_stores->radiation.damaging_level(10, 10, 1000), 20);
      }
    }
    EXPECT_TRUE(w.world.map_stores->radiation.sites().empty());
    EXPECT_EQ(w.world.map_stores->radiation.damaging_level(10, 10, 1000), 0);
    // Taking moves the events out and leaves the list empty, which the next line confirms.
    auto taken = w.world.map_stores->lighting.take();
    EXPECT_TRUE(w.world.map_stores->lighting.pending.empty());
    if (events != nullptr) *events = std::move(taken);
    return hashes;
  };
  std::vector<light_sources::LightingEvent> events;
  const auto hashes = run(&events);
  EXPECT_EQ(hashes, run(nullptr));
  // The site leaves the hash once it is gone, and not before.
  EXPECT_NE(hashes[38], hashes[39]);
  ASSERT_FALSE(events.empty());
  for (std::size_t i = 0; i < events.size(); ++i) {
    const auto* light = std::get_if<radiation::RadSiteLight>(&events[i]);
    ASSERT_NE(light, nullptr);
    EXPECT_EQ(light->site, 1u);
    EXPECT_EQ(light->center, (radiation::RadCell{10, 10}));
    // Holds a light for all events but the last one. The empty light at the end is how a listener
    // learns that the site is gone.
    EXPECT_EQ(light->light.has_value(), i + 1 < events.size());
  }
}

// A frame's output takes the lighting events raised since the last one, so
// they never pile up in the world.
TEST(WorldVision, TheFrameOutputTakesTheLightingEvents) {
  World w;
  // One event put in by hand; its kind does not matter, only that the first output carries it and
  // the second does not.
  w.world.map_stores->lighting.pending.push_back(light_sources::CellLevels{});
  auto output = w.world.collect_frame_output({}, sim::world::frame_effects::FrameEffects{});
  EXPECT_EQ(output.lighting_events.size(), 1u);
  EXPECT_TRUE(w.world.map_stores->lighting.pending.empty());
  EXPECT_TRUE(w.world.collect_frame_output({}, sim::world::frame_effects::FrameEffects{}).lighting_events.empty());
}

struct LitWorld : World {
  rules::ruleset::RuleSet rules;
  LitWorld() {
    auto add = [&](std::string name, rules::object_type::ObjectCategory category, std::int32_t intensity) {
      rules::object_type::ObjectType type;
      type.category = category;
      type.id = name;
      type.name = name;
      type.projected.foundation = std::uint8_t{1};  // two cells wide, one deep
      type.projected.light = {512, intensity, {100, 200, 300}};
      // Read before the push below, so the handle points at the entry that is about to be added.
      const auto index = static_cast<std::uint32_t>(rules.objects.size());
      rules.objects.push_back(std::move(type));
      // Registered under the upper-cased name, while place uses the mixed-case spelling; the
      // lookup must therefore not depend on case.
      rules.type_handles.insert_or_assign(util::ascii::uppercase(name), rules.issue<rules::ruleset::TypeHandle>(index));
    };
    add("Lamphouse", rules::object_type::ObjectCategory::Building, 250);
    add("Darkhouse", rules::object_type::ObjectCategory::Building, 0);
    add("Lamptank", rules::object_type::ObjectCategory::Vehicle, 250);
  }
  // All objects go to the middle of the same cell, (4, 6), so differences in the result come from
  // type and category, not from place.
  void place(std::uint64_t id, std::string type, sim::entity_store::EntityCategory category) {
    GameEntity e;
    e.stable_id = id;
    e.owner = red;
    e.category = category;
    e.type_ref = world.interner.intern(type);
    e.lifecycle.object_alive = true;
    e.position.put_world_xy({4 * 256 + 128, 6 * 256 + 128});
    world.substrate.store.insert_with_hot(std::move(e), sim::entity_store::HotRow{});
  }
  light_sources::LightingSources& sources() { return world.map_stores->lighting; }
};

TEST(WorldVision, BuildingsLightFromTheirTypesAndSwitchOffOnce) {
  using sim::entity_store::EntityCategory;
  LitWorld w;
  w.place(1, "Lamphouse", EntityCategory::Structure);
  w.place(2, "Darkhouse", EntityCategory::Structure);
  w.place(3, "Lamptank", EntityCategory::Unit);
  // Just one of the four may light: Darkhouse has zero intensity, Lamptank is no building, and id
  // 4 was not placed, which must pass quietly.
  for (const std::uint64_t id : {1, 2, 3, 4}) world_vision::light_building(w.world, w.rules, id);
  ASSERT_EQ(w.sources().buildings.size(), 1u);
  const map::lighting::PointLight& light = w.sources().buildings.at(1);
  // The centre of a 2 × 1 foundation whose first cell is (4, 6).
  EXPECT_EQ(light.center_x, 4 * 256 + 128 + 128);
  // The foundation is one cell deep, so y stays at the cell's middle, 1664. In x the second cell
  // shifts the centre by half a cell, from 1152 to 1280.
  EXPECT_EQ(light.center_y, 6 * 256 + 128);
  EXPECT_EQ(light.radius_leptons, 512);
  EXPECT_EQ(light.intensity, 250);
  EXPECT_EQ(light.tint, (map::lighting::Rgb{100, 200, 300}));
  EXPECT_TRUE(light.active);
  // Empties the list, so the counts that follow cover new events alone.
  auto events = w.sources().take();
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(std::get<light_sources::BuildingLight>(events[0]).structure, 1u);

  // Lighting it again raises nothing; switching off raises once.
  world_vision::light_building(w.world, w.rules, 1);
  // A building whose light is already on is left as it is, so repeated calls do not flood the
  // listeners.
  EXPECT_TRUE(w.sources().pending.empty());
  // The first call changes the state and raises an event, the second finds it unchanged. Building
  // 2 has no light on record, so switching it off raises nothing either, which leaves one event in
  // all.
  w.sources().set_building_light_active(1, false);
  w.sources().set_building_light_active(1, false);
  w.sources().set_building_light_active(2, false);
  events = w.sources().take();
  ASSERT_EQ(events.size(), 1u);
  EXPECT_FALSE(std::get<light_sources::BuildingLight>(events[0]).light.active);
  // A later grand opening switches it back on.
  world_vision::light_building(w.world, w.rules, 1);
  // The same call that did nothing for a burning light raises an event now, because the light was
  // off.
  events = w.sources().take();
  ASSERT_EQ(events.size(), 1u);
  EXPECT_TRUE(std::get<light_sources::BuildingLight>(events[0]).light.active);
}

}  // namespace
