// The map's receivers of damage on the tank field: trees, rocks and
// tiberium trees hit by a blast, craters and scorch marks placed in the
// world's smudge grid, and a fight whose shells damage a tree the same way
// at every worker count.

#include "sim/combat/world_receiver.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "forced_workers.h"
#include "map/resolved_terrain/grid.h"
#include "rules/ini_parser.h"
#include "rules/rules_type_references.h"
#include "rules/ruleset/rule_set.h"
#include "rules/smudge_type.h"
#include "rules/terrain_object_type.h"
#include "rules/warhead_type.h"
#include "sim/combat/damage_area.h"
#include "sim/combat/detonation_anim.h"
#include "sim/combat/receiver_run.h"
#include "sim/combat/smudge_dispatch.h"
#include "sim/game_entity/combat/attack_target.h"
#include "sim/terrain/smudge_place.h"
#include "sim/terrain/terrain_object.h"
#include "sim/world/map_stores.h"
#include "tank_field_support.h"

namespace {

namespace wr = sim::combat::world_receiver;
namespace sr = sim::combat::smudge_request;
namespace to = sim::terrain_object;
using sim::smudge_grid::SmudgeGrid;

using tank_field::centre;

class RecordingEffects final : public sim::combat::detonation_anim::ExplosionEffects {
 public:
  void spawn(sim::world::Simulation&, const sim::combat::detonation_anim::PlacedEffect& effect) override {
    placed.push_back(effect);
  }
  std::vector<sim::combat::detonation_anim::PlacedEffect> placed;
};

// Reduces the tiberium the test asks it to, answering its follow-up.
class Tiberium final : public sim::combat::smudge_dispatch::SmudgeNeighbours {
 public:
  // The call is recorded before it is answered. A value in answer is a follow-up, which stops the
  // crater from being placed; no value lets the placement go on.
  std::optional<std::int32_t> reduce_tiberium(std::uint16_t x, std::uint16_t y, std::int32_t amount) override {
    reduced.push_back({x, y, amount});
    return answer;
  }
  void queue_follow_up(std::int32_t value) override { follow_ups.push_back(value); }

  std::optional<std::int32_t> answer;
  std::vector<std::array<std::int32_t, 3>> reduced;
  std::vector<std::int32_t> follow_ups;
};

// Treats a house as allied only with itself and drops the deletions it is asked to queue. The
// explosion effects and the tiberium go to the two recorders, whose pointers stay good as long as
// this object lives.
class Neighbours final : public sim::combat::damage_area::AreaDamageNeighbours {
 public:
  bool allied(const sim::world::Simulation&, sim::intern::InternedId a, sim::intern::InternedId b) override {
    return a == b;
  }
  void queue_deletion(sim::world::Simulation&, std::uint8_t, std::uint64_t) override {}
  sim::combat::detonation_anim::ExplosionEffects* explosion_effects() override { return &effects; }
  sim::combat::smudge_dispatch::SmudgeNeighbours* smudge_neighbours() override { return &tiberium; }

  RecordingEffects effects;
  Tiberium tiberium;
};

// The pointer table has no keys of its own: a pointer is found by the position of its key in
// kPointers, so the row found there is the index to write. The key has to be present in that
// table.
void point_c4_at(rules::ruleset::RuleSet& rules, std::string_view warhead) {
  const auto& rows = rules::rules_type_references::kPointers;
  const auto row = std::find_if(rows.begin(), rows.end(), [](const auto& r) { return r.key == "C4Warhead"; });
  rules.type_references.pointers[static_cast<std::size_t>(row - rows.begin())] = std::string(warhead);
}

// The name is entered before the warhead is pushed, because its handle is the index the warhead is
// about to get, which is the present size. The move comes last since the name is read from the
// same object.
void add_warhead(rules::ruleset::RuleSet& rules, rules::warhead_type::WarheadType warhead) {
  rules.warhead_names.insert_or_assign(
      warhead.name, rules.issue<rules::ruleset::WarheadHandle>(static_cast<std::uint32_t>(rules.warheads.size())));
  rules.warheads.push_back(std::move(warhead));
}

// The field with trees, rocks and tiberium trees, the smudge types CR1 (a
// crater), CR2 (a crater of 2 x 2) and SC1 (a scorch mark), the "AP"
// cannon warhead without Wood and the "Axe" warhead with it.
class MapReceiverTest : public tank_field::TankFieldTest {
 protected:
  // The edit runs after the field's own rules are in place, so it can change the Axe warhead added
  // here as well as the ones that were there before.
  void build_field(bool onyx = false, const std::function<void(rules::ruleset::RuleSet&)>& edit = {}) {
    build({}, [&](rules::ruleset::RuleSet& rules) {
      rules.onyx_plays = onyx;
      // The order of the list gives the type ids that the tests compare with: CR1 is 0, CR2 is 1
      // and SC1 is 2.
      rules.smudges = rules::smudge_type::SmudgeTypeRegistry::from_rules_ini(rules::ini_parser::IniFile::load_plain(
          "[SmudgeTypes]\n0=CR1\n1=CR2\n2=SC1\n[CR1]\nCrater=yes\n[CR2]\nCrater=yes\nWidth=2\nHeight=2\n"
          "[SC1]\nBurn=yes\n"));
      // The three types share wood armour and a strength of 100, so they differ only in whether
      // they are immune and whether they spawn tiberium. Those that spawn it are not flammable,
      // which the fire test relies on.
      const auto terrain = [&](std::string name, bool tiberium, bool immune) {
        rules::terrain_object_type::TerrainObjectType type;
        type.name = std::move(name);
        type.armor = rules::armor::kWood;
        type.strength = 100;
        type.spawns_tiberium = tiberium;
        type.immune = immune;
        type.is_flammable = !tiberium;
        rules.install_map_terrain_type(std::move(type));
      };
      terrain("TREE", false, false);
      terrain("TIBTREE", true, false);
      terrain("ROCK", false, true);
      rules::warhead_type::WarheadType axe;
      axe.name = "Axe";
      axe.wood = true;
      axe.sparky = true;
      axe.anim_list = {"chips"};
      add_warhead(rules, axe);
      // A destroyed tiberium tree explodes with the warhead this pointer names, so the explosion
      // can fell trees and shows the "chips" animation.
      point_c4_at(rules, "Axe");
      if (edit) edit(rules);
    });
    // Starts the native id counter afresh, so that the first smudge a test places gets native id
    // 1.
    world().native_unique_ids.emplace();
    for (int y = 0; y < 24; ++y) {
      for (int x = 0; x < 24; ++x) {
        // Opens each cell found to smudges, so a test that wants a refusal has to close its cell
        // itself.
        if (auto* cell = world().resolved_terrain->cell_mut(x, y)) cell->accepts_smudge = true;
      }
    }
  }

  sim::world::Simulation& world() { return match_->world(); }
  to::TerrainObjectStore& store() { return world().map_stores->terrain_objects; }
  SmudgeGrid& smudges() { return *world().map_stores->smudge_grid; }

  // Writes the object straight into the store, keeping the three records that must agree: the
  // object, its cell's list and the tiberium cells. New objects go to the head of the list, so
  // planting 101 and then 102 in one cell gives 102 first with 101 behind it.
  void plant(std::uint64_t id, int x, int y, std::string_view type, std::int32_t health = 100) {
    to::TerrainObjectState object;
    object.stable_id = id;
    object.type_ref = world().interner.intern(type);
    const to::Cell cell{static_cast<std::uint16_t>(x), static_cast<std::uint16_t>(y)};
    object.location = to::CenteredLocation{cell, 0};
    object.health = health;
    object.max_health = 100;
    object.spawns_tiberium = type == "TIBTREE";
    if (object.spawns_tiberium) store().tiberium_spawning_cells.insert(cell);
    auto& heads = store().cells.write();
    // The old head must be read before it is overwritten, or the objects already in the cell would
    // drop out of the list.
    if (const auto head = heads.find(cell); head != heads.end()) object.next_in_cell = head->second;
    heads[cell] = id;
    store().objects.write()[id] = object;
  }

  // Looks the object up anew on each call and gives null once it has been destroyed, so a test
  // should not keep the pointer over a hit.
  const to::TerrainObjectState* tree(std::uint64_t id) {
    const auto found = store().objects->find(id);
    return found == store().objects->end() ? nullptr : &found->second;
  }

  // The blast lies at distance 0, so no damage is lost on the way. The cell is not looked up from
  // the object: an object planted elsewhere than (8, 8) needs its cell passed in. The warhead's
  // name is interned even when the rules hold no such warhead, which one case below uses.
  wr::TerrainCommit hit(std::uint64_t id, std::string_view warhead, std::int32_t damage, int x = 8, int y = 8) {
    sim::combat::receiver_run::ReceiverRun run;
    return wr::commit_terrain(world(), run,
                              {.terrain_object = id,
                               .damage = damage,
                               .distance = 0,
                               .warhead = world().interner.intern(warhead),
                               .cell_x = static_cast<std::uint16_t>(x),
                               .cell_y = static_cast<std::uint16_t>(y)},
                              match_->rules(), neighbours_);
  }

  // Cells are stored row by row, 24 to a row: (10, 11) is entry 11 × 24 + 10 = 274. Both
  // coordinates must lie within the field.
  std::optional<std::uint16_t> smudge_at(int x, int y) { return smudges().cells[std::size_t(y) * 24 + x].type_id; }

  std::optional<std::int32_t> dispatch(const sr::SmudgeRequest& request) {
    // The placement works on the world's own generator and id counters, not on copies, so a
    // request that draws or places moves them on. The tests read these before and after a dispatch
    // to see whether it did anything.
    sim::smudge_grid::Placement placement{.types = match_->rules().smudges,
                                          .terrain = *world().resolved_terrain,
                                          .overlays = &*world().map_stores->overlay_grid,
                                          .occupancy = world().substrate.occupancy,
                                          .rng = world().scenario_rng,
                                          .next_stable_id = world().substrate.next_stable_object_id,
                                          .native_ids = world().native_unique_ids};
    return sim::combat::smudge_dispatch::dispatch_smudge_request(request, smudges(), placement, neighbours_.tiberium);
  }

  // Both limits are 10, small enough that the plain 1 x 1 crater is taken. Tests that want another
  // choice change the returned request.
  static sr::PointSmudge crater_at(int x, int y) {
    return {.x = centre(x), .y = centre(y), .limit_a = 10, .limit_b = 10, .crater = true};
  }

  Neighbours neighbours_;
};

// The damage reported back is cut to the object's health only when the hit fells it: 500 on a tree
// of 100 gives 100. A tree or rock that is not affected still reports the full 50, so the health
// has to be checked separately.
TEST_F(MapReceiverTest, OnlyAWoodWarheadDamagesATreeAndAnImmuneRockTakesNothing) {
  build_field();
  struct Case {
    const char* what;
    const char* type;
    const char* warhead;
    std::int32_t damage;
    std::int32_t dealt;
    // Health left; none when the object is gone.
    std::optional<std::int32_t> left;
  };
  const std::vector<Case> cases = {
      {"no Wood", "TREE", "AP", 50, 50, 100},
      {"Wood", "TREE", "Axe", 30, 30, 70},
      {"Wood, more than the tree holds", "TREE", "Axe", 500, 100, std::nullopt},
      {"an immune rock", "ROCK", "Axe", 50, 50, 100},
      {"a warhead the rules do not hold", "TREE", "Saw", 50, 50, 100},
      {"a heal", "TREE", "Axe", -10, -10, 100},
  };
  std::uint64_t id = 100;
  for (const Case& c : cases) {
    ++id;
    // The heal has to start below full strength to show anything: 90 with a damage of -10 ends at
    // 100. The other objects start at 100.
    plant(id, 8, 8, c.type, c.left == 100 && c.damage < 0 ? 90 : 100);
    const wr::TerrainCommit commit = hit(id, c.warhead, c.damage);
    EXPECT_EQ(commit.damage, c.dealt) << c.what;
    EXPECT_TRUE(commit.death.empty()) << c.what;
    if (!c.left) {
      EXPECT_EQ(tree(id), nullptr) << c.what;
      // The felled object was the head of its cell, so the head must have moved on to another
      // object. An empty cell counts as 0, which is not an id used here.
      EXPECT_NE(store().cells->count({8, 8}) == 1 ? store().cells->at({8, 8}) : 0, id) << c.what;
      continue;
    }
    ASSERT_NE(tree(id), nullptr) << c.what;
    EXPECT_EQ(tree(id)->health, *c.left) << c.what;
    EXPECT_FALSE(tree(id)->on_fire) << c.what << ": no Onyx, no fire";
  }
  // The trees still standing keep their list: the felled one left it.
  std::vector<std::uint64_t> listed;
  // Follows the cell's list from its head. The six cases used the ids 101 to 106 in the same cell,
  // and the third, 103, was felled, so 104 must now lead on to 102.
  for (std::optional<std::uint64_t> at = store().cells->at({8, 8}); at; at = tree(*at)->next_in_cell) {
    listed.push_back(*at);
  }
  EXPECT_EQ(listed, (std::vector<std::uint64_t>{106, 105, 104, 102, 101}));
}

// The generator's state shows whether the fire animation was drawn. A draw in a case that starts
// no fire would shift the later random numbers of a match, so the state is compared as well as the
// flag.
TEST_F(MapReceiverTest, ASparkyWarheadSetsATreeOnFireUnderOnyxWhenItDealtDamage) {
  build_field(true);
  plant(1, 8, 8, "TREE");
  plant(2, 9, 8, "TREE");
  plant(3, 10, 8, "TIBTREE");
  const std::uint64_t before = world().scenario_rng.state();
  // The AP warhead has no Wood, so tree 2 loses no health and the 40 asked for does not count as
  // damage dealt.
  hit(2, "AP", 40, 9, 8);
  EXPECT_FALSE(tree(2)->on_fire) << "not affected";
  EXPECT_EQ(world().scenario_rng.state(), before);
  hit(1, "Axe", 40);
  EXPECT_TRUE(tree(1)->on_fire);
  EXPECT_NE(world().scenario_rng.state(), before) << "the fire animation's pick";
  const std::uint64_t burning = world().scenario_rng.state();
  // The second hit still takes health, but a tree that burns already must not draw another
  // animation.
  hit(1, "Axe", 10);
  EXPECT_EQ(world().scenario_rng.state(), burning) << "already burning";
  hit(3, "Axe", 10, 10, 8);
  EXPECT_FALSE(tree(3)->on_fire) << "a tiberium tree does not burn";
}

// One hit sets off a chain: the tiberium tree dies, its explosion spreads damage with the C4
// warhead and that damage reaches the map's objects and the tanks alike. The spread of one cell is
// what lets it reach the tree next door.
TEST_F(MapReceiverTest, ADestroyedTiberiumTreeExplodesWithTheC4Warhead) {
  build_field(false, [](rules::ruleset::RuleSet& rules) {
    for (auto& w : rules.warheads) {
      if (w.name == "Axe") w.cell_spread = tank_field::real(1.0);
    }
  });
  // With 10 health left, a hit of 50 is reported as 10 and destroys the tree.
  plant(1, 8, 8, "TIBTREE", 10);
  plant(2, 9, 8, "TREE");
  tank(20, {8, 8}, "Beta");
  // Makes sure the cell was listed to begin with; otherwise finding the set empty at the end would
  // prove nothing.
  ASSERT_FALSE(store().tiberium_spawning_cells.empty());
  const wr::TerrainCommit commit = hit(1, "Axe", 50);
  EXPECT_EQ(commit.damage, 10);
  EXPECT_EQ(tree(1), nullptr);
  // Area damage 100 around the cell centre: the tank standing there, and
  // the tree a cell away falls.
  EXPECT_LT(world().substrate.store.get(20)->health.current, 300);
  EXPECT_EQ(tree(2), nullptr);
  // The neighbouring tree falls too but is no tiberium tree, so there is one explosion and not
  // two.
  ASSERT_EQ(neighbours_.effects.placed.size(), 1u);
  const auto& effect = neighbours_.effects.placed[0];
  // The rules give the animation as "chips", while the interned name reads back in capitals.
  EXPECT_EQ(world().interner.name(effect.anim), "CHIPS");
  EXPECT_EQ(effect.cell_x, 8);
  // The effect sits at the middle of the cell: 128 of its 256 units, with 16 bits below the unit.
  EXPECT_EQ(effect.fraction_x, 128 * 65536);
  EXPECT_TRUE(store().tiberium_spawning_cells.empty());
}

TEST_F(MapReceiverTest, ACraterTakesAFreshSmudgeOfItsKindAndTheSizeItPrefers) {
  build_field();
  // Read before the request, because placing the smudge takes this id and moves the counter on by
  // one.
  const std::uint64_t stable = world().substrate.next_stable_object_id;
  EXPECT_FALSE(dispatch(crater_at(5, 5)));
  EXPECT_EQ(smudge_at(5, 5), 0) << "CR1: without the strict flag the 1 x 1 crater";
  ASSERT_EQ(smudges().objects->size(), 1u);
  const auto& object = smudges().objects->begin()->second;
  EXPECT_EQ(object.stable_id, stable);
  EXPECT_EQ(object.native_unique_id, 1);
  EXPECT_EQ(object.location, (sim::smudge_grid::SimCoord{centre(5), centre(5), 0}));
  EXPECT_EQ(world().substrate.next_stable_object_id, stable + 1);

  // Big craters: the 2 x 2 type, footprint offsets row by row.
  auto big = crater_at(10, 10);
  big.force_big_craters = true;
  dispatch(big);
  // The offset is the column plus twice the row within the footprint, so (11, 11) has 1 + 2 × 1 =
  // 3. The four cells share one smudge object, which is why two objects are counted below although
  // five cells are covered.
  for (const auto& [x, y, offset] :
       std::vector<std::array<int, 3>>{{10, 10, 0}, {11, 10, 1}, {10, 11, 2}, {11, 11, 3}}) {
    EXPECT_EQ(smudge_at(x, y), 1);
    EXPECT_EQ(smudges().cells[std::size_t(y) * 24 + x].frame_offset, offset);
  }
  // A large frame lets every crater type be drawn; here the cell holds a
  // smudge already, so nothing fits and nothing is drawn.
  const std::uint64_t before = world().scenario_rng.state();
  auto again = crater_at(5, 5);
  again.limit_a = 61;
  again.limit_b = 51;
  dispatch(again);
  // An unchanged state shows that the search for fitting types comes before the draw: with none
  // left, no random number is used up.
  EXPECT_EQ(world().scenario_rng.state(), before);
  EXPECT_EQ(smudges().objects->size(), 2u);

  // Never anchored at cell (0, 0); never where smudges are not accepted.
  dispatch(crater_at(0, 0));
  // Closes one cell that build_field had opened. The request is then dropped quietly, with no
  // object and no type written to the cell.
  world().resolved_terrain->cell_mut(3, 3)->accepts_smudge = false;
  dispatch(crater_at(3, 3));
  EXPECT_EQ(smudge_at(0, 0), std::nullopt);
  EXPECT_EQ(smudge_at(3, 3), std::nullopt);
  EXPECT_EQ(smudges().objects->size(), 2u);
}

TEST_F(MapReceiverTest, ACraterFirstDigsAwayItsCellsTiberium) {
  build_field();
  neighbours_.tiberium.answer = 9;
  EXPECT_EQ(dispatch(crater_at(6, 7)), 9);
  EXPECT_EQ(smudge_at(6, 7), std::nullopt) << "the reduction asked for a follow-up";
  ASSERT_EQ(neighbours_.tiberium.reduced.size(), 1u);
  // The record holds the column 6, the row 7 and the amount 6; the last number is not the column
  // again.
  EXPECT_EQ(neighbours_.tiberium.reduced[0], (std::array<std::int32_t, 3>{6, 7, 6}));

  neighbours_.tiberium.answer.reset();
  // With no follow-up the same request goes through. It asks for the reduction a second time, so
  // two records are expected from here on.
  EXPECT_FALSE(dispatch(crater_at(6, 7)));
  EXPECT_EQ(smudge_at(6, 7), 0);
  // A scorch reduces nothing; a crater off the map asks nothing.
  dispatch(sr::PointSmudge{.x = centre(4), .y = centre(4), .scorch = true});
  // The column lies left of the map, so the request ends before the tiberium is asked.
  dispatch(sr::PointSmudge{.x = -256, .y = centre(4), .crater = true});
  EXPECT_EQ(neighbours_.tiberium.reduced.size(), 2u);
  EXPECT_EQ(smudge_at(4, 4), 2) << "SC1";
}

TEST_F(MapReceiverTest, ScorchOrCraterFollowsTheDrawWhenBothAreAsked) {
  build_field();
  int scorches = 0;
  int craters = 0;
  // The 22 requests go to different cells of one row, so no earlier smudge can block a later one
  // and a missing smudge cannot be mistaken for the other kind.
  for (int x = 1; x < 23; ++x) {
    // A copy of the generator foretells the draw without using it up. It is taken anew each time
    // round, because the dispatch moves the real one on.
    sim::rng::SimRng expected = world().scenario_rng;
    // The draw runs from 0 to 2^31 - 2 and a value below 2^30 means a scorch, so the two kinds are
    // about equally likely.
    const bool scorch = expected.next_range_u32_inclusive(0, 2'147'483'646) < (1u << 30);
    dispatch(sr::PointSmudge{.x = centre(x), .y = centre(2), .scorch = true, .crater = true});
    EXPECT_EQ(smudge_at(x, 2), scorch ? 2 : 0) << x;
    (scorch ? scorches : craters)++;
  }
  // Makes sure that both outcomes came up, or one side of the choice would have gone untested.
  EXPECT_GT(scorches, 0);
  EXPECT_GT(craters, 0);
  // Neither asked: nothing drawn, nothing placed.
  const std::uint64_t before = world().scenario_rng.state();
  dispatch(sr::PointSmudge{.x = centre(3), .y = centre(3)});
  EXPECT_EQ(world().scenario_rng.state(), before);
  EXPECT_EQ(smudge_at(3, 3), std::nullopt);
}

TEST_F(MapReceiverTest, AFootprintOrCellRequestPlacesAtCellCentres) {
  build_field();
  const std::uint64_t before = world().scenario_rng.state();
  // One side of 3 is not enough: the width of 1 alone rules the footprint out.
  dispatch(sr::FootprintSmudge{.x = 4, .y = 4, .width = 1, .height = 3});
  EXPECT_EQ(world().scenario_rng.state(), before) << "below 2 x 2: no draw";
  EXPECT_TRUE(smudges().objects->empty());

  sim::rng::SimRng expected = world().scenario_rng;
  // The dispatch draws from 0 to 1 before it chooses the kind. The value does not matter to this
  // test, but the draw has to be taken so that the next one matches.
  expected.next_range_u32_inclusive(0, 1);
  // Half of the hundred values, 50 to 99, give a crater and the rest a scorch.
  const bool crater = expected.next_range_u32_inclusive(0, 99) > 49;
  dispatch(sr::FootprintSmudge{.x = 4, .y = 4, .width = 3, .height = 2});
  ASSERT_EQ(smudges().objects->size(), 1u);
  // The smudge is anchored at the request's own cell, not at the middle of the 3 x 2 footprint.
  EXPECT_EQ(smudges().objects->begin()->second.location, (sim::smudge_grid::SimCoord{centre(4), centre(4), 0}));
  // The strict flag prefers the big crater.
  EXPECT_EQ(smudge_at(4, 4), crater ? 1 : 2);

  // The field has 24 columns and rows, so cell 30 does not exist and the request is dropped.
  dispatch(sr::CellSmudge{.x = 30, .y = 30});
  EXPECT_EQ(smudges().objects->size(), 1u) << "no such cell";
  dispatch(sr::CellSmudge{.x = 15, .y = 15});
  ASSERT_EQ(smudges().objects->size(), 2u);
  // The last entry is read as the newer smudge, which relies on later smudges sorting after
  // earlier ones.
  const auto& placed = smudges().objects->rbegin()->second.location;
  // A cell request may scatter its smudge, so the exact cell is not fixed. It has to be a cell
  // centre no more than one cell away on either axis, here columns and rows 14 to 16.
  EXPECT_EQ((placed.x - 128) % 256, 0);
  EXPECT_EQ((placed.y - 128) % 256, 0);
  EXPECT_LE(std::abs(placed.x - centre(15)), 256);
  EXPECT_LE(std::abs(placed.y - centre(15)), 256);
  EXPECT_EQ(placed.z, 0);
}

TEST_F(MapReceiverTest, CommittedSmudgesGoToTheWorldsGridAndTheirFollowUpsAreQueued) {
  build_field();
  // An empty list must leave both the grid and the queue of follow-ups untouched.
  wr::commit_smudges(world(), match_->rules(), {}, neighbours_);
  EXPECT_TRUE(smudges().objects->empty());
  EXPECT_TRUE(neighbours_.tiberium.follow_ups.empty());

  // The answer stops the crater and its value goes to the queue. The scorch behind it in the list
  // asks for no reduction, so it is still placed: one request that ends in a follow-up does not
  // hold up the rest.
  neighbours_.tiberium.answer = 4;
  wr::commit_smudges(world(), match_->rules(),
                     {crater_at(7, 7), sr::PointSmudge{.x = centre(8), .y = centre(8), .scorch = true}}, neighbours_);
  EXPECT_EQ(neighbours_.tiberium.follow_ups, (std::vector<std::int32_t>{4}));
  EXPECT_EQ(smudge_at(7, 7), std::nullopt);
  EXPECT_EQ(smudge_at(8, 8), 2);
}

// The Alpha tank shells a Beta tank standing among trees; the "AP" shells
// fell wood here, with a spread of one cell.
class TreeFightTest : public MapReceiverTest {
 protected:
  // Runs the same fight from a newly built field and returns the state hash after each of 120
  // frames, so a difference shows at the frame where it began. The tree's health goes out through
  // the pointer, with 0 for a tree that was felled.
  std::vector<std::uint64_t> fight(std::size_t workers, std::int32_t* tree_health) {
    build_field(false, [](rules::ruleset::RuleSet& rules) {
      for (auto& w : rules.warheads) {
        if (w.name == "AP") {
          w.wood = true;
          w.cell_spread = tank_field::real(1.0);
        }
      }
    });
    // Holds the worker count for the rest of this function, so the frames below run under it.
    const ForcedWorkers use(workers);
    // The tree shares its cell with the target, so shells aimed at the tank reach the tree too.
    plant(50, 12, 10, "TREE");
    tank(3, {12, 10}, "Beta");
    auto& alpha = tank(4, {12, 13}, "Alpha");
    alpha.attack_target.target = sim::combat::attack_target::EntityTarget{3};
    // Attacking, inside the playfield, in the logic order.
    alpha.mission.current = 1;
    alpha.in_playfield.value = true;
    // The attacker must be in the logic order for the frames to step it; without that it would
    // never fire.
    world().logic.join(4);
    std::vector<std::uint64_t> hashes;
    for (int i = 0; i < 120; ++i) {
      auto advanced = world().advance_app_frame({}, match_->rules(), 0, false, {});
      EXPECT_TRUE(advanced) << advanced.error().message();
      hashes.push_back(world().state_hash());
    }
    *tree_health = tree(50) != nullptr ? tree(50)->health : 0;

    return hashes;
  }
};

TEST_F(TreeFightTest, ShellsDamageATreeTheSameWayAtEveryWorkerCount) {
  std::int32_t health = 0;
  // The run without extra workers is the yardstick for the others.
  const std::vector<std::uint64_t> serial = fight(0, &health);
  // Guards against an empty success: if no shell had hurt the tree, equal hashes would say nothing
  // about the damage.
  EXPECT_LT(health, 100);
  for (const std::size_t workers : {1u, 3u}) {
    std::int32_t again = 0;
    EXPECT_EQ(fight(workers, &again), serial) << workers << " workers";
    EXPECT_EQ(again, health);
  }
}

}  // namespace
