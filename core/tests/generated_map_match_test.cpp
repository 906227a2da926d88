// A skirmish of two houses launched by the composition root on a random map
// the generator wrote, with its towns, civilians and tech buildings: the
// frames give the same hashes on every run.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "assets/asset_manager/asset_store.h"
#include "clear_field_support.h"
#include "map/map_export.h"
#include "map/rmg/driver.h"
#include "map/rmg/settings.h"
#include "map/rmg/shore.h"
#include "map/rmg/tile_blocks.h"
#include "rules/overlay_types.h"
#include "rules/rules_type_references.h"
#include "rules/ruleset/rule_set.h"
#include "rules/terrain_rules.h"
#include "sim/match/match.h"
#include "sim/session/launch_descriptor.h"
#include "sim/session/launch_houses.h"
#include "sim/world/simulation.h"
#include "util/retail_trig.h"
#include "wall_field_builders.h"

namespace {

namespace driver = map::rmg::driver;
using map::rmg::tile_blocks::TheaterTileBlocks;
using map::rmg::tile_blocks::TileBlock;
using map::rmg::tile_blocks::TileBlockCell;
using sim::session::MatchLaunchDescriptor;
using sim::session::SkirmishLaunchSession;

// The generator's view of a theater: every ground set at the one clear tile,
// so that the map reads on the test theater, and one-cell shore pieces.
struct Generation {
  map::rmg::settings::RmgSettings settings;
  driver::ResolvedTheaterInputs theater;
  TheaterTileBlocks blocks;
  driver::GenerationObjects objects =
      driver::GenerationObjects::tech_only({{"CAOILD", {{0, 0}, {1, 0}, {0, 1}, {1, 1}}}}, false);

  Generation() {
    auto& t = theater.tiles;
    t.clear = 0;
    t.water_base = 100;
    t.shore = 200;
    t.green = 300;
    t.green_lat = 310;
    t.rough = 320;
    t.rough_lat = 330;
    t.sand = 340;
    t.sand_lat = 350;
    t.pave = 500;
    t.misc_pave = 560;
    t.paved_roads = 520;
    t.paved_road_ends = 540;
    for (std::int32_t p = 0; p < map::rmg::shore::kShorePieces; ++p)
      blocks.insert(200 + p, TileBlock{{TileBlockCell{}}, 1, 1});
    for (std::int32_t p = 0; p < 16; ++p)
      for (std::int32_t base : {520, 540, 560}) blocks.insert(base + p, TileBlock{{TileBlockCell{}}, 1, 1});
    theater.wheel_impassable[3] = true;
    theater.cliff_back = 2;
    theater.trig = &util::retail_trig::TrigTable::embedded();
    for (const char* name : {"CAHSE01", "CAHSE02", "CALA01"})
      settings.urban.structures.push_back({name, std::vector<map::rmg::urban_catalog::Cell>{{0, 0}, {1, 0}}});
    settings.urban.infantry = {{"CIV1", true}};
  }

  std::string map_text(std::int32_t seed) const {
    map::rmg::options::RmgOptions o;
    o.map_type = 1;
    o.seed = seed;
    o.num_players = 2;
    o.water_amount = 0;
    o.vegetation = 0;
    o.tilm_urban = true;
    o.urban_presence = 60;
    o.civilians = 1;
    o.tech_buildings = 2;
    auto run = driver::generate_map(o, settings, theater, blocks, objects);
    EXPECT_TRUE(run.has_value());
    EXPECT_EQ(run->map().markers.size(), 2u);
    return map::map_export::multiplayer_map_text(run->map().map, "Random Map", 2, 2, nullptr, nullptr);
  }
};

class GeneratedMapMatchTest : public clear_field::ClearFieldTest {
 protected:
  void SetUp() override {
    ClearFieldTest::SetUp();
    write_clear_theater();
    auto rules = std::make_shared<rules::ruleset::RuleSet>();
    rules->land = rules::terrain_rules::TerrainRules::from_ini(
        rules::ini_parser::IniFile::load_plain("[Clear]\nBuildable=yes\n"));
    rules->registry.country_names = {"Alpha", "Beta"};
    rules->registry.country_house_names.resize(2);
    auto& van = wall_field::add_type(*rules, rules::object_type::ObjectCategory::Vehicle, "BASEVAN", 1000, 4);
    van.ownership.owner = {"Alpha", "Beta"};
    van.ownership.house_masks.owner = 0b11;
    for (std::size_t row = 0; row < rules::rules_type_references::kLists.size(); ++row)
      if (rules::rules_type_references::kLists[row].key == "BaseUnit") rules->type_references.lists[row] = {"BASEVAN"};
    wall_field::add_type(*rules, rules::object_type::ObjectCategory::Infantry, "CIV1", 100, 4);
    for (const char* name : {"CAHSE01", "CAHSE02", "CALA01", "CAOILD"})
      wall_field::add_type(*rules, rules::object_type::ObjectCategory::Building, name, 400, 0);
    rules->overlays = overlays();
    rules_ = rules;
  }

  // Every overlay index the generator may write, each a plain type.
  static std::shared_ptr<const rules::overlay_types::OverlayTypeRegistry> overlays() {
    using rules::native_processing::processed_layers::OverlayTypeState;
    std::vector<rules::object_image::ObjectImageState> images(255);
    std::vector<OverlayTypeState> states;
    for (std::size_t i = 0; i < images.size(); ++i) {
      const std::string name = "OVL" + std::to_string(i);
      images[i].shp_loads.push_back({.image = name});
      states.push_back(OverlayTypeState{name, 1, false, std::nullopt, images[i], std::nullopt});
    }
    const auto ini = rules::ini_parser::IniFile::load_plain("");
    return std::make_shared<const rules::overlay_types::OverlayTypeRegistry>(
        rules::overlay_types::OverlayTypeRegistry::from_states(states, ini,
                                                               rules::terrain_rules::TerrainRules::from_ini(ini)));
  }

  util::Result<std::unique_ptr<sim::match::Match>> launch(const std::string& map) {
    sim::session::SkirmishHumanSlot ann;
    ann.raw_slot_index = 0;
    ann.name = "ann";
    ann.slot.country = {0};
    sim::session::SkirmishAiSlot bot;
    bot.raw_slot_index = 1;
    bot.country = {1};
    bot.difficulty = sim::session::AiDifficulty::Hard;
    auto descriptor =
        MatchLaunchDescriptor::from_resolved(SkirmishLaunchSession::from_rows({}, map, {ann}, 0, {bot}, {}));
    EXPECT_TRUE(descriptor) << descriptor.error().message();
    store_ = std::make_unique<assets::asset_manager::AssetStore>(open());
    return sim::match::build_match(rules_, *store_, map,
                                   {.seed = 3,
                                    .game_mode = sim::scenario_session::ScenarioGameMode::Skirmish,
                                    .record = std::make_shared<const MatchLaunchDescriptor>(std::move(*descriptor))});
  }

  // The state hash before the first frame and after each of `frames`.
  std::vector<std::uint64_t> hashes(const std::string& map, int frames) {
    auto built = launch(map);
    EXPECT_TRUE(built) << built.error().message();
    if (!built) return {};
    sim::match::Match& match = **built;
    std::vector<std::uint64_t> out{match.state_hash()};
    for (int frame = 0; frame < frames; ++frame) {
      auto ran = match.advance();
      EXPECT_TRUE(ran) << frame;
      if (!ran) break;
      out.push_back(match.state_hash());
    }
    return out;
  }

  std::shared_ptr<const rules::ruleset::RuleSet> rules_;
  std::unique_ptr<assets::asset_manager::AssetStore> store_;
};

TEST_F(GeneratedMapMatchTest, ALaunchOnAGeneratedMapRunsTheSameEveryTime) {
  const Generation generation;
  const std::string text = generation.map_text(2024);
  ASSERT_EQ(generation.map_text(2024), text);
  loose("random.map", text);
  loose("other.map", generation.map_text(7));

  const auto first = hashes("random.map", 300);
  ASSERT_EQ(first.size(), 301u);
  EXPECT_EQ(hashes("random.map", 300), first);
  // The map's objects and houses stand in the world.
  auto built = launch("random.map");
  ASSERT_TRUE(built) << built.error().message();
  EXPECT_EQ((*built)->launch_houses().houses.size(), 4u);
  std::size_t civilians = 0;
  std::size_t buildings = 0;
  for (const auto& e : (*built)->world().substrate.store.values()) {
    const std::string_view type = (*built)->world().interner.name(e.type_ref);
    civilians += type == "CIV1" ? 1 : 0;
    buildings += type == "CAHSE01" || type == "CAHSE02" || type == "CALA01" || type == "CAOILD" ? 1 : 0;
  }
  EXPECT_GT(civilians, 0u);
  EXPECT_GT(buildings, 0u);
  // Another seed, another map and another run.
  EXPECT_NE(hashes("other.map", 1), std::vector<std::uint64_t>(first.begin(), first.begin() + 2));
}

}  // namespace
