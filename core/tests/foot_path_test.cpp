/*
 * Tests the foot path request from its smallest rules up to a whole foot_find_path call, with
 * fakes standing in for the game world. The earlier tests check single steps against hand-computed
 * answers: chains of movers ahead of a cell, step codes, zone costs, redirects, failure handling
 * and deferral to a path batch. The later ones put one mover on small text maps, where World plays
 * nearly all roles at once over real terrain, path and zone grids, so the searches really run.
 * Fakes note calls in logs or counters, and the tests compare those, so the order of side effects
 * is checked along with the results. A fake keeps its state between calls, which is why table
 * tests build a fresh scene for a case unless they overwrite what matters.
 */
#include "sim/movement/foot_path.h"

#include <gtest/gtest.h>

#include <bit>
#include <map>
#include <set>
#include <vector>

#include "path_grid_support.h"
#include "sim/locomotion/movement_tick.h"
#include "sim/movement/path_batch.h"
#include "sim/movement/path_finishing.h"
#include "sim/pathfinding/search_loop.h"
#include "util/native_x87/sqrt_approx.h"
#include "walk_test_support.h"

namespace {

using namespace sim::movement::foot_path;
using sim::movement::locomotor::MovementLayer;
using sim::occupancy::OccupancyGrid;
using sim::pathfinding::core::SearchStep;

// Keeps the exact bit pattern of the double, so 0.0 and -0.0 reach the tested code as different
// values.
NativeF64Bits f64(double value) { return NativeF64Bits::from_bits(std::bit_cast<std::uint64_t>(value)); }

// Answers chain questions from two plain containers. An id that is missing from members reads as
// an object that no longer exists, even if an occupancy list still names it.
class FakeChainWorld final : public Code2ChainWorld {
 public:
  // The entity slot is ignored; the id alone finds the member.
  std::optional<ChainMember> member(std::uint64_t id, std::optional<sim::entity_store::EntitySlot>) const override {
    const auto it = members.find(id);
    if (it == members.end()) return std::nullopt;
    return it->second;
  }
  bool terrain_objects_at(std::uint16_t x, std::uint16_t y) const override { return terrain.contains({x, y}); }

  std::map<std::uint64_t, ChainMember> members;
  std::set<std::pair<std::uint16_t, std::uint16_t>> terrain;
};

// A moving unit at (x, 0) facing east.
ChainMember mover(std::int16_t x) { return ChainMember{true, f64(1.5), 2, std::nullopt, x, 0, false}; }

// A 16 x 2 open map and a row of objects along y = 0.
struct ChainScene {
  ChainScene() : terrain(path_grid_support::grid_from_rows({"................", "................"})) {}

  // Writes to both sides that a chain reads: the occupancy lists say who is in a cell, the world
  // says what that object is and where it heads. The two must agree, so tests go through put
  // unless they want a mismatch or a different layer.
  void put(std::uint64_t id, ChainMember member, bool building = false) {
    // The layer follows the member's own on_bridge flag. Cell coordinates are cast to unsigned, so
    // they have to be non-negative.
    occupancy.add(static_cast<std::uint16_t>(member.cell_x), static_cast<std::uint16_t>(member.cell_y), id,
                  member.on_bridge ? MovementLayer::Bridge : MovementLayer::Ground, std::nullopt, building);
    world.members[id] = member;
  }
  // Starts a chain at (x, 0). Layer 0 is the ground and 1 the bridge deck; skip is the id of a
  // requester whose own entries are to be passed over.
  util::Result<Code2Chain> chain(std::uint16_t x, std::uint8_t layer = 0,
                                 std::optional<std::uint64_t> skip = std::nullopt) const {
    return astar_code2_chain(Code2ChainQuery{&terrain, &occupancy, &world, skip}, x, 0, layer);
  }

  map::resolved_terrain::grid::ResolvedTerrainGrid terrain;
  OccupancyGrid occupancy;
  FakeChainWorld world;
};

// Builds the id set a chain is expected to report, one bit for each id modulo 62. Id 100 gives 100
// - 62 = 38, so bit 38; id 7 gives bit 7. Ids that fold together leave a single bit, so the mask
// cannot count members.
std::uint64_t mask_of(std::initializer_list<std::uint64_t> ids) {
  std::uint64_t mask = 0;
  // The shifted one must be 64 bits wide, since the bit number goes up to 61.
  for (const auto id : ids) mask |= std::uint64_t{1} << (id % 62);
  return mask;
}

// The movers stand side by side and all face east, so the chain goes from one to the next. Nine of
// them lead to the empty cell (9, 0) and the chain ends there without a jam; the tenth member is
// what turns the result into a jam.
TEST(FootCode2Chain, TenMoversInARowJamButNineDoNot) {
  for (const std::size_t count : {9u, 10u}) {
    ChainScene scene;
    for (std::size_t i = 0; i < count; ++i) scene.put(100 + i, mover(static_cast<std::int16_t>(i)));
    const auto chain = scene.chain(0);
    ASSERT_TRUE(chain.has_value());
    EXPECT_EQ(chain->jams, count == 10) << count;
    EXPECT_TRUE(chain->memoizable);
  }
  // The mask folds ids modulo 62: 100 and 162 share a bit.
  ChainScene scene;
  scene.put(100, mover(0));
  scene.put(162, mover(1));
  scene.put(7, mover(2));
  // Three movers were walked but two bits are expected: 38 for both 100 and 162, and 7 for the
  // last.
  EXPECT_EQ(scene.chain(0)->ids, mask_of({100, 7}));
}

// Each row sets up the cell at (0, 0) and what lies beyond it, then states how the chain from
// there must end. A jam and the right to memoize are separate answers: in this table only the
// mover that heads off the map gives one that may not be kept.
TEST(FootCode2Chain, WhereAChainEnds) {
  struct Case {
    const char* name;
    // A plain function pointer, so the setup lambdas cannot capture anything and act only on the
    // scene they are given.
    void (*setup)(ChainScene&);
    bool jams;
    bool memoizable;
  };
  const std::vector<Case> cases = {
      {"empty cell", [](ChainScene&) {}, false, true},
      {"empty cell with a terrain object",
       [](ChainScene& s) {
         // No object is put here, so the terrain object alone makes the otherwise empty cell a
         // jam.
         s.world.terrain.insert({0, 0});
       },
       true, true},
      {"stationary, nothing pending",
       [](ChainScene& s) {
         auto unit = mover(0);
         unit.foot_speed = f64(0.0);
         s.put(1, unit);
       },
       false, true},
      {"negative speed follows the pending direction into a building",
       [](ChainScene& s) {
         auto unit = mover(0);
         unit.foot_speed = f64(-1.0);
         // Facing 6 is west, which from (0, 0) leads off the map and would give the last row's
         // answer. Reaching the building at (1, 0) therefore shows that the pending direction was
         // used and not the facing.
         unit.facing = 6;
         unit.first_pending = 10;  // masked to 2, east
         s.put(1, unit);
         s.put(2, ChainMember{false, f64(0.0), 0, std::nullopt, 1, 0, false}, true);
       },
       true, true},
      {"NaN speed with nothing pending",
       [](ChainScene& s) {
         auto unit = mover(0);
         // A NaN is neither above, below nor equal to zero, so any ordered comparison on the speed
         // is false for it. The chain must still end without a jam.
         unit.foot_speed = NativeF64Bits::from_bits(0x7FF8000000000000);
         s.put(1, unit);
       },
       false, true},
      {"a building",
       [](ChainScene& s) {
         s.put(1, ChainMember{false, f64(0.0), 0, std::nullopt, 0, 0, false}, true);
       },
       true, true},
      {"heading off the map",
       [](ChainScene& s) {
         auto unit = mover(0);
         unit.facing = 0;  // north, to (0, -1)
         s.put(1, unit);
       },
       false, false},
  };
  for (const auto& c : cases) {
    ChainScene scene;
    c.setup(scene);
    const auto chain = scene.chain(0);
    ASSERT_TRUE(chain.has_value()) << c.name;
    EXPECT_EQ(chain->jams, c.jams) << c.name;
    EXPECT_EQ(chain->memoizable, c.memoizable) << c.name;
  }
}

// Both answers jam, so the id mask is what tells which check ended the chain. A mask of 0 means
// the terrain object was seen before the building's bit was set; with the terrain cleared, bit 5
// appears.
TEST(FootCode2Chain, ABuildingOnTerrainObjectsJamsBeforeItIsCounted) {
  ChainScene scene;
  scene.put(5, ChainMember{false, f64(0.0), 0, std::nullopt, 0, 0, false}, true);
  scene.world.terrain.insert({0, 0});
  EXPECT_EQ(scene.chain(0), (Code2Chain{true, true, 0}));
  // Without terrain objects the building is counted, then jams.
  scene.world.terrain.clear();
  EXPECT_EQ(scene.chain(0), (Code2Chain{true, true, mask_of({5})}));
}

TEST(FootCode2Chain, TheBridgeLayer) {
  ChainScene scene;
  // Nothing on the deck: no jam, whatever stands below.
  scene.put(1, ChainMember{false, f64(0.0), 0, std::nullopt, 0, 0, false}, true);
  // The building was put with on_bridge false, so it is in the ground list and a chain on layer 1
  // does not meet it. From layer 0 the same cell jams.
  EXPECT_EQ(scene.chain(0, 1), (Code2Chain{false, true, 0}));
  // A terrain object under an empty deck does not jam either.
  scene.world.terrain.insert({3, 0});
  EXPECT_EQ(scene.chain(3, 1), (Code2Chain{false, true, 0}));
}

// A chain that steps into a bridge cell must pick the deck or the ground below. A mover already on
// a bridge goes to the deck; one on the ground gets there from level 3 but not from level 2 or 0.
// The only object in the next cell is on the deck, so a jam means the deck was chosen.
TEST(FootCode2Chain, BridgeCellsAheadChooseTheLayer) {
  // Cell (1, 0) carries a bridge; the mover at (0, 0) heads into it.
  struct Case {
    bool on_bridge;
    std::uint8_t own_level;
    bool reaches_deck;  // the deck holds the only other object
  };
  for (const Case c : {Case{true, 0, true}, Case{false, 0, false}, Case{false, 3, true}, Case{false, 2, false}}) {
    // The cells are edited before the grid is made from them, so the scene's default terrain is
    // replaced as a whole.
    auto cells = path_grid_support::open_cells(16, 2);
    cells[1].bridge_facts.raw_flags = 0x100;
    cells[0].level = c.own_level;
    ChainScene scene;
    scene.terrain = map::resolved_terrain::grid::ResolvedTerrainGrid::from_cells(16, 2, cells);
    auto unit = mover(0);
    unit.on_bridge = c.on_bridge;
    // Added by hand because put would file a mover with on_bridge set under the Bridge layer. The
    // chain starts on layer 0 and would then find an empty cell instead of this mover.
    scene.occupancy.add(0, 0, 1, MovementLayer::Ground, std::nullopt, false);
    scene.world.members[1] = unit;
    // Not marked as a building, but its first field is false where a mover's is true, and meeting
    // it still counts as a jam.
    scene.put(2, ChainMember{false, f64(0.0), 0, std::nullopt, 1, 0, true});
    const auto chain = scene.chain(0);
    ASSERT_TRUE(chain.has_value());
    EXPECT_EQ(chain->jams, c.reaches_deck) << c.on_bridge << " " << int{c.own_level};
  }
}

// Two movers share the first cell and both face the building at (1, 0), so either one leads to the
// same jam. Only the mask and the memo flag show which of them was followed.
TEST(FootCode2Chain, TheRequesterIsPassedOverWhileItsMarksStand) {
  ChainScene scene;
  scene.put(1, mover(0));
  scene.put(2, mover(0));  // newest first: 2 before 1
  scene.put(3, ChainMember{false, f64(0.0), 0, std::nullopt, 1, 0, false}, true);
  // Mover 2 heads the list but is skipped, so mover 1 is counted and followed. That answer depends
  // on who asked, hence memoizable is false; the next call, without a requester to skip, may be
  // kept.
  EXPECT_EQ(scene.chain(0, 0, 2), (Code2Chain{true, false, mask_of({1, 3})}));
  EXPECT_EQ(scene.chain(0), (Code2Chain{true, true, mask_of({2, 3})}));
}

TEST(FootCode2Chain, Errors) {
  ChainScene scene;
  // Goes into the occupancy alone, so the world has no member 9 and the chain must report an error
  // and not treat the cell as empty.
  scene.occupancy.add(0, 0, 9, MovementLayer::Ground, std::nullopt, false);
  EXPECT_EQ(scene.chain(0), util::fail("a cell list names a retired object"));
  EXPECT_EQ(astar_code2_chain(Code2ChainQuery{nullptr, &scene.occupancy, &scene.world, {}}, 0, 0, 0),
            util::fail("the code-2 chain requires map cells"));
}

// Gives the same answers for any id: a switch for the team's avoidance and the member's own
// coefficient.
class FakeThreat final : public FootThreatWorld {
 public:
  bool member_avoids_threats(std::uint64_t) const override { return avoids; }
  std::optional<NativeF64Bits> threat_avoidance_coefficient(std::uint64_t) const override { return own; }
  bool avoids = false;
  std::optional<NativeF64Bits> own = f64(0.25);
};

// The member's own 0.25 is still in place when the team switch turns on, so getting 1.0 shows that
// the team's answer takes precedence over it.
TEST(FootThreatCoefficient, TeamsThatAvoidThreatsUseOne) {
  FakeThreat threat;
  EXPECT_EQ(foot_path_threat_coefficient(threat, 4), f64(0.25));
  threat.avoids = true;
  EXPECT_EQ(foot_path_threat_coefficient(threat, 4), f64(1.0));
}

// Each step question has its own fixed code, 3 for the classified step and 5 for the full
// evaluation, so a returned code tells which route produced it. The counters are mutable because
// the interface methods are const.
class FakeReceiver final : public FootEntryReceiver {
 public:
  util::Result<std::uint8_t> classify_foot_entry_step(NativeCellIdentity, NativeCellIdentity,
                                                      const SearchStep&) const override {
    ++classified;
    return std::uint8_t{3};
  }
  util::Result<std::uint8_t> full_foot_entry(bool, std::uint32_t, const SearchStep&) const override {
    ++full;
    return std::uint8_t{5};
  }
  util::Result<std::int32_t> hierarchy_house_threat(std::int32_t zone, NativeF64Bits) const override {
    return zone * 2;
  }
  util::Result<std::int32_t> house_threat_at_cell(std::uint16_t, std::uint16_t) const override {
    ++threat_lookups;
    return 40;
  }
  EntryFactSwitches fact_switches() const override {
    // Counted so that a test can tell one read for a whole search from a read at every step.
    ++switch_reads;
    return switches;
  }

  EntryFactSwitches switches{true, false, false, false, 0};
  mutable int switch_reads = 0;
  mutable int classified = 0;
  mutable int full = 0;
  mutable int threat_lookups = 0;
};

// Holds plain facts by cell index and remembers chain answers by index and layer, as a search's
// shared fact store would.
class FakeFacts final : public SearchEntryFacts {
 public:
  // A cell without an entry reads as 0, so it has no enterable bit and no start bit and an
  // interior step cannot take the fast path over it.
  std::uint32_t plain(std::uint32_t index) const override {
    const auto it = facts.find(index);
    return it == facts.end() ? 0 : it->second;
  }
  // A stored answer wins, so compute is not called when the memo has an entry. Otherwise the chain
  // is computed, and it is returned whether or not it could be stored.
  util::Result<Code2Chain> code2_chain(std::uint32_t index, std::uint8_t layer,
                                       const std::function<util::Result<Code2Chain>()>& compute) const override {
    const auto it = memo.find({index, layer});
    if (it != memo.end()) return it->second;
    const auto answer = compute();
    // Errors and answers that depend on the requester are handed back but not kept, so a later
    // call computes them again. The check for a value has to come before reading memoizable.
    if (answer && answer->memoizable) memo[{index, layer}] = *answer;
    return answer;
  }
  std::map<std::uint32_t, std::uint32_t> facts;
  mutable std::map<std::pair<std::uint32_t, std::uint8_t>, Code2Chain> memo;
};

// Holds everything a FootSearchEntry refers to, on an 8 x 2 open map with requester 1 at (2, 1).
// With eight cells to a row, cell (x, y) has index y * 8 + x.
struct EntryScene {
  EntryScene() : terrain(path_grid_support::grid_from_rows({"........", "........"})) {
    settings.requester = 1;
    settings.cell_x = 2;
    settings.cell_y = 1;
  }

  // The entry is given pointers into this scene, so the scene has to outlive it. Tests change
  // settings before they call entry, while edits to the receiver and the facts still show through
  // the pointers afterwards.
  FootSearchEntry entry(bool with_receiver = true, bool with_terrain = true) const {
    // An absent receiver is passed as an error value and not as a null pointer, so the entry can
    // be built anyway and gives that message when a call needs the receiver.
    util::Result<const FootEntryReceiver*> held =
        with_receiver ? util::Result<const FootEntryReceiver*>(&receiver)
                      : util::fail("Foot entry requires a live Infantry or Unit receiver");
    // The chain query carries no terrain of its own. A chain without terrain is an error, yet
    // chain lookups through the entry succeed, so the entry has to supply the terrain it was
    // given.
    return FootSearchEntry(held, with_terrain ? &terrain : nullptr, &facts,
                           Code2ChainQuery{nullptr, &chains.occupancy, &chains.world, {}}, settings);
  }

  map::resolved_terrain::grid::ResolvedTerrainGrid terrain;
  FakeReceiver receiver;
  FakeFacts facts;
  ChainScene chains;
  FootSearchEntrySettings settings;
};

// Both an absent map and an absent receiver can stop a call. Each is tried alone here, and the
// calls that need neither a receiver nor its facts must go on working without one.
TEST(FootSearchEntry, ReceiverErrorsComeAfterTheirOwnChecks) {
  EntryScene scene;
  // A non-zero coefficient is needed here: with zero, finishing_house_threat returns 0 without
  // looking anything up, and the receiver error would not appear.
  scene.settings.threat_coefficient = f64(1.0);
  // Read as: to (3, 1), direction 2 which is east, height 0, from (2, 1).
  const SearchStep step{3, 1, 2, 0, 2, 1};
  const auto no_map = scene.entry(true, false);
  EXPECT_EQ(no_map.classify(step).error().message(), "Foot search requires map cells");
  EXPECT_EQ(no_map.finishing_house_threat(3, 1).error().message(), "Foot finishing requires map cells");
  const auto no_receiver = scene.entry(false);
  const std::string text = "Foot entry requires a live Infantry or Unit receiver";
  EXPECT_EQ(no_receiver.classify(step).error().message(), text);
  // The two numbers are the cell indices of the step, from 1 * 8 + 2 = 10 to 1 * 8 + 3 = 11.
  EXPECT_EQ(no_receiver.classify_interior_step(10, 11, step).error().message(), text);
  EXPECT_EQ(no_receiver.hierarchy_house_threat(3, f64(1.0)).error().message(), text);
  EXPECT_EQ(no_receiver.finishing_house_threat(3, 1).error().message(), text);
  // Chains and markers do not need the receiver.
  EXPECT_EQ(no_receiver.code2_chain_jams(0, 0, false), false);
  EXPECT_TRUE(no_receiver.prepare_search_markers().has_value());
  // With map and receiver both present, the code 3 is the one from classify_foot_entry_step.
  EXPECT_EQ(scene.entry().classify(step), 3);
}

TEST(FootSearchEntry, AZeroThreatCoefficientSkipsTheLookup) {
  EntryScene scene;
  // Both signs of zero must count as zero. Their bit patterns differ, so a comparison of raw bits
  // with 0 would miss -0.0.
  for (const double zero : {0.0, -0.0}) {
    scene.settings.threat_coefficient = f64(zero);
    EXPECT_EQ(scene.entry().finishing_house_threat(3, 1), 0);
  }
  EXPECT_EQ(scene.receiver.threat_lookups, 0);
  scene.settings.threat_coefficient = f64(0.5);
  // The receiver's 40 comes back as it is. The coefficient 0.5 decides whether the lookup happens
  // but does not scale its result at this point.
  EXPECT_EQ(scene.entry().finishing_house_threat(3, 1), 40);
  EXPECT_EQ(scene.receiver.threat_lookups, 1);
}

TEST(FootSearchEntry, TheWatchedCellIsMarkedWhenAStepEndsOnIt) {
  EntryScene scene;
  // The requester stands at (2, 1): regular index 10 on an 8-wide map.
  for (const bool marks : {false, true}) {
    // The watch depends on the requester's marks being in place; without them the same step onto
    // the cell leaves it unmarked.
    scene.settings.marks_in_place = marks;
    const auto entry = scene.entry();
    ASSERT_TRUE(entry.classify(SearchStep{3, 1, 2, 0, 2, 1}).has_value());
    // The first step leaves (2, 1) for (3, 1). Starting on the watched cell does not count; ending
    // on it does, as the next step shows.
    EXPECT_FALSE(entry.watched_cell_reached());
    ASSERT_TRUE(entry.classify(SearchStep{2, 1, 6, 0, 3, 1}).has_value());
    EXPECT_EQ(entry.watched_cell_reached(), marks);
  }
  // An interior step marks it only on the ground layer.
  SearchStep deck{2, 1, 6, 4, 3, 1};
  deck.layer = true;
  // Still has marks_in_place set from the last pass of the loop, but it is a new entry, so its
  // watched mark starts out clear.
  const auto entry = scene.entry();
  ASSERT_TRUE(entry.classify_interior_step(11, 10, deck).has_value());
  EXPECT_FALSE(entry.watched_cell_reached());
  ASSERT_TRUE(entry.classify_interior_step(11, 10, SearchStep{2, 1, 6, 0, 3, 1}).has_value());
  EXPECT_TRUE(entry.watched_cell_reached());
}

// The fast path answers an interior step from the two cells' fact bits and the receiver's
// switches, without asking the receiver. It needs the facts switch, an enterable and unblocked
// destination, the start bit on the cell being left, and a matching level. Then either both plain
// switches allow the step with 0, or the team bit gives 0 or 7. Failing any of these, the full
// evaluation answers 5. Most rows change one condition of a row that passes.
TEST(FootSearchEntry, InteriorStepFastPath) {
  constexpr std::uint32_t kEnterable = 1u << 29;
  constexpr std::uint32_t kBlocked = 1u << 28;
  constexpr std::uint32_t kStart = 1u << 30;
  struct Case {
    const char* name;
    // Facts of the destination, index 11; the next field is for index 10, where the step starts.
    std::uint32_t to;
    std::uint32_t from;
    EntryFactSwitches switches;
    // Compared with the low byte of the destination's facts read as signed, so 0xFE is -2. In the
    // last row the wrapped team bit is bit 6 of that same byte, which makes the level 64, and the
    // step is given height 64 to match.
    std::int32_t height;
    std::uint8_t code;  // 5: the full evaluation
  };
  const std::vector<Case> cases = {
      {"both plain switches", kEnterable, kStart, {true, true, true, false, 0}, 0, 0},
      {"facts switch off", kEnterable, kStart, {false, true, true, false, 0}, 0, 5},
      {"one plain switch", kEnterable, kStart, {true, true, false, false, 0}, 0, 5},
      {"level differs", kEnterable | 0x02, kStart, {true, true, true, false, 0}, 0, 5},
      {"level -2 as a signed byte", kEnterable | 0xFE, kStart, {true, true, true, false, 0}, -2, 0},
      {"level -1 never takes the fast path", kEnterable | 0xFF, kStart, {true, true, true, false, 0}, -1, 5},
      {"blocked destination", kEnterable | kBlocked, kStart, {true, true, true, false, 0}, 0, 5},
      {"start without its bit", kEnterable, 0, {true, true, true, false, 0}, 0, 5},
      // Team bit 3: bit 11 set, bit 19 ((3 mod 32) xor 16) decides.
      {"team bit, blocked", kEnterable | 1u << 11, kStart, {true, false, false, true, 3}, 0, 7},
      {"team bit, allowed", kEnterable | 1u << 11 | 1u << 19, kStart, {true, false, false, true, 3}, 0, 0},
      {"team bit not set", kEnterable, kStart, {true, false, false, true, 3}, 0, 5},
      // Bit 30: ((30 + 8) mod 32) is 6, in the level byte; (30 xor 16) is 14.
      {"team bit 30 wraps", kEnterable | 1u << 6, kStart, {true, false, false, true, 30}, 64, 7},
  };
  for (const auto& c : cases) {
    EntryScene scene;
    scene.facts.facts = {{11, c.to}, {10, c.from}};
    scene.receiver.switches = c.switches;
    const auto entry = scene.entry();
    EXPECT_EQ(entry.classify_interior_step(10, 11, SearchStep{3, 1, 2, c.height, 2, 1}), c.code) << c.name;
  }
  // A tube step and a deck step always take the full evaluation.
  EntryScene scene;
  // The same facts and switches as the first row, which gives 0. The 5 below can thus only come
  // from the deck layer in one step and direction 8 in the other.
  scene.facts.facts = {{11, kEnterable}, {10, kStart}};
  scene.receiver.switches = {true, true, true, false, 0};
  SearchStep deck{3, 1, 2, 0, 2, 1};
  deck.layer = true;
  EXPECT_EQ(scene.entry().classify_interior_step(10, 11, deck), 5);
  EXPECT_EQ(scene.entry().classify_interior_step(10, 11, SearchStep{3, 1, 8, 0, 2, 1}), 5);
}

// A search over the entry reads the receiver's switches once and takes the
// steps, path and watched mark that reading them at every step gives: a
// wall of team-blocked cells with one team-allowed gap on an 8 x 5 map whose
// other cells take the full evaluation.
TEST(FootSearchEntry, ASearchReadsTheSwitchesOnceAndStepsAsEveryStepWould) {
  namespace core = sim::pathfinding::core;
  // Both the enterable and the start bit, because a search uses a cell first as a destination and
  // later as a start. The level byte stays 0.
  constexpr std::uint32_t kPlainCell = 1u << 29 | 1u << 30;
  constexpr std::uint32_t kTeamBit = 1u << 11;     // team bit 3
  constexpr std::uint32_t kTeamAllows = 1u << 19;  // (3 mod 32) xor 16
  // Run with and without the requester's marks, since the watched mark must come out the same for
  // both ways of reading the switches in either case.
  for (const bool marks : {false, true}) {
    EntryScene scene;
    scene.terrain = path_grid_support::grid_from_rows({"........", "........", "........", "........", "........"});
    // The facts switch is on, both plain switches are off and team bit 3 applies. A cell without
    // the team bit thus goes to the full evaluation, while the column at x = 4 is decided from the
    // facts alone.
    scene.receiver.switches = {true, false, false, true, 3};
    for (std::uint32_t y = 0; y < 5; ++y) {
      for (std::uint32_t x = 0; x < 8; ++x) {
        std::uint32_t facts = kPlainCell;
        // The column at x = 4 is closed to the team except in row 3, where bit 19 lets it through.
        // The rest of the map keeps the plain facts.
        if (x == 4) facts |= y == 3 ? kTeamBit | kTeamAllows : kTeamBit;
        scene.facts.facts[y * 8 + x] = facts;
      }
    }
    // The watched cell (3, 3) lies directly west of the gap at (4, 3), so a search on its way
    // through the gap steps onto it.
    scene.settings.cell_x = 3;
    scene.settings.cell_y = 3;
    scene.settings.marks_in_place = marks;
    const auto grid = core::PathGrid::from_resolved_terrain_with_bridges(scene.terrain, nullptr);
    const auto read_once = scene.entry();
    const auto found =
        core::find_layered_path_marker(grid, 1, 2, 0, 6, 2, nullptr, &scene.terrain, read_once, nullptr, 0);
    ASSERT_TRUE(found.has_value()) << found.error().message();
    EXPECT_EQ(scene.receiver.switch_reads, 1);
    // Saved before the counters are cleared, because both runs use the same receiver.
    const int full_once = scene.receiver.full;

    scene.receiver.switch_reads = 0;
    scene.receiver.full = 0;
    const auto every_step = scene.entry();
    const core::SearchRoute route{&every_step, nullptr, 0, nullptr, &scene.terrain};
    // The reference run. Passing the entry as the base interface gives a search that reads the
    // switches over and over, which the count below confirms.
    const auto expected = core::search_loop::run_search(grid, 1, 2, 0, 6, 2, route,
                                                        static_cast<const core::SearchFootEntry&>(every_step));
    ASSERT_TRUE(expected.has_value()) << expected.error().message();
    EXPECT_GT(scene.receiver.switch_reads, 1);
    EXPECT_EQ(*found, *expected);
    // Equal counts show that reading once did not send any more or fewer steps to the full
    // evaluation.
    EXPECT_EQ(full_once, scene.receiver.full);
    EXPECT_EQ(read_once.watched_cell_reached(), every_step.watched_cell_reached());
    EXPECT_EQ(read_once.watched_cell_reached(), marks);
    // Guards against a test that proves nothing: a path through (4, 3) had to use a step that the
    // team bit allowed.
    EXPECT_TRUE(std::ranges::any_of(*found, [](const core::LayeredPathStep& s) { return s.x == 4 && s.y == 3; }));
  }
}

// Cell (4, 1) has index 12. Its ground answer and its deck answer differ, so they need separate
// memo entries; both can be kept, which gives two.
TEST(FootSearchEntry, ChainsAreMemoizedPerCellAndLayer) {
  EntryScene scene;
  scene.chains.put(1, ChainMember{false, f64(0.0), 0, std::nullopt, 4, 1, false}, true);
  const auto entry = scene.entry();
  EXPECT_EQ(entry.code2_chain_jams(4, 1, false), true);
  EXPECT_EQ(entry.code2_chain_jams(4, 1, true), false);
  EXPECT_EQ(scene.facts.memo.size(), 2u);
  EXPECT_EQ(scene.facts.memo.at({12, 0}).jams, true);
  // The memo answers from now on.
  scene.facts.memo[{12, 0}].jams = false;
  // The building still stands there, so a chain walked again would jam. Getting the planted false
  // shows that the memo was used.
  EXPECT_EQ(entry.code2_chain_jams(4, 1, false), false);
}

// Building the markers is put off until prepare_search_markers is called. Until then the entry has
// none to show, and a second call reuses the first result, so the builder runs once.
TEST(FootSearchEntry, MarkersAreBuiltOnFirstDemand) {
  EntryScene scene;
  int builds = 0;
  scene.settings.build_markers = [&] {
    ++builds;
    sim::movement::path_markers::BridgeMarkerSearch markers;
    markers.cells = {0x00030001};
    markers.mode = 2;
    return markers;
  };
  const auto entry = scene.entry();
  EXPECT_EQ(entry.prepared_search_markers(), nullptr);
  const auto prepared = entry.prepare_search_markers();
  ASSERT_TRUE(prepared.has_value());
  EXPECT_EQ(prepared->mode, 2);
  // The returned pointer is the stored set itself, so the search and later callers look at the
  // same markers.
  EXPECT_EQ(prepared->markers, entry.prepared_search_markers());
  ASSERT_TRUE(entry.prepare_search_markers().has_value());
  EXPECT_EQ(builds, 1);
}

// With default settings there is no train pose and the search goes on, which is also the answer
// when no keep_searching callback has been given.
TEST(FootSearchEntry, TrainPosePassiveAndStopping) {
  EntryScene scene;
  EXPECT_FALSE(scene.entry().train_pose().has_value());
  EXPECT_TRUE(scene.entry().keeps_searching());
  scene.settings.train_pose = sim::pathfinding::core::TrainPose{3, 5};
  scene.settings.passive_unit = true;
  scene.settings.keep_searching = [] { return false; };
  const auto entry = scene.entry();
  EXPECT_EQ(entry.train_pose()->facing, 5);
  EXPECT_TRUE(entry.is_passive_unit());
  EXPECT_FALSE(entry.keeps_searching());
}

// Knows requester 1 and nobody else. An empty zone means that the requester exists but its mover
// type could not be resolved, which is a different error from an unknown id.
class FakeZoneCostWorld final : public ZoneCostWorld {
 public:
  std::optional<ZoneCostRequester> requester(std::uint64_t id) const override {
    if (id != 1) return std::nullopt;
    return ZoneCostRequester{zone, false, f64(0.0)};
  }
  util::Result<std::int32_t> retained_house_threat(std::uint64_t, std::int32_t) const override { return 0; }
  std::optional<rules::locomotor_type::MovementZone> zone = rules::locomotor_type::MovementZone::Normal;
};

// Builds real path and zone grids from a text map and asks for zone costs over them. A '#' is a
// wall.
struct ZoneScene {
  explicit ZoneScene(const std::vector<std::string_view>& rows)
      : terrain(path_grid_support::grid_from_rows(rows)),
        path(sim::pathfinding::core::PathGrid::from_resolved_terrain_with_bridges(terrain, nullptr)) {
    auto built =
        sim::pathfinding::zone_map::ZoneGrid::build_with_native_map_context(path, terrain, {}, std::nullopt, bounds);
    // A constructor cannot use the ASSERT macros, since they return from the function. The failure
    // is recorded instead, and zones stays in its default state.
    if (!built) ADD_FAILURE() << built.error().message();
    if (built) zones = std::move(*built);
  }
  // kOwnMovementZone makes the estimate use the movement zone of the requester, so changing
  // world.zone changes what is asked.
  util::Result<std::int32_t> cost(ZoneCostCell from, ZoneCostCell to, std::uint64_t id = 1) const {
    return estimate_zone_cost_in(world, id, &terrain, &zones, bounds, from, to, kOwnMovementZone, nullptr);
  }

  std::optional<map::playfield::PlayfieldBounds> bounds = map::playfield::PlayfieldBounds{0, -100, -1, 1000, 1000};
  // Has to stay above path: members are initialised in the order of declaration, and path is built
  // from terrain.
  map::resolved_terrain::grid::ResolvedTerrainGrid terrain;
  sim::pathfinding::core::PathGrid path;
  sim::pathfinding::zone_map::ZoneGrid zones;
  FakeZoneCostWorld world;
};

// One open room of 8 x 4 cells, and the same room cut in two by a full-height wall in column 3.
const std::vector<std::string_view> kRoom = {"........", "........", "........", "........"};
const std::vector<std::string_view> kParted = {"...#....", "...#....", "...#....", "...#...."};

TEST(FootZoneCost, OneZoneCostsTheChebyshevDistance) {
  const ZoneScene scene(kRoom);
  // The larger of the two axis distances: max(3 - 1, 2 - 1) = 2.
  EXPECT_EQ(scene.cost({1, 1}, {3, 2}), 2);
  EXPECT_EQ(scene.cost({2, 2}, {2, 2}), 0);
  // Across the room the route runs through four level-0 zones: 2 x 4 - 2
  // is more than the distance of 5.
  EXPECT_EQ(scene.cost({1, 1}, {6, 3}), 6);
}

TEST(FootZoneCost, NoZoneRoute) {
  const ZoneScene scene(kParted);
  EXPECT_EQ(scene.cost({1, 1}, {6, 1}), kNoZoneRoute);
  // Both cells lie west of the wall, so a cost exists again: max(1, 2) = 2.
  EXPECT_EQ(scene.cost({1, 1}, {2, 3}), 2);
}

// One input is taken away at a time, so each message can be tied to its own check: the requester,
// the terrain, the zones and the mover type.
TEST(FootZoneCost, Errors) {
  ZoneScene scene(kRoom);
  EXPECT_EQ(scene.cost({1, 1}, {2, 2}, 9), util::fail("retired zone-cost requester"));
  EXPECT_EQ(estimate_zone_cost_in(scene.world, 1, nullptr, &scene.zones, scene.bounds, {1, 1}, {2, 2}, kOwnMovementZone,
                                  nullptr),
            util::fail("EstimateZoneCost requires map cells"));
  EXPECT_EQ(estimate_zone_cost_in(scene.world, 1, &scene.terrain, nullptr, scene.bounds, {1, 1}, {2, 2},
                                  kOwnMovementZone, nullptr),
            util::fail("EstimateZoneCost requires zone topology"));
  scene.world.zone.reset();
  EXPECT_EQ(scene.cost({1, 1}, {2, 2}), util::fail("EstimateZoneCost requires the mover type"));
}

using rules::locomotor_type::MovementZone;

// A host whose answers are public fields. With the defaults a request with entry code 6 is
// redirected, and a test edits one field to see which condition turns that off.
class FakeFootHost final : public FootPathHost {
 public:
  std::optional<FootRequester> requester(std::uint64_t id) const override {
    if (id != 1) return std::nullopt;
    return self;
  }
  // The order is CloseEnough, Stray, RelaxedStray. The requester stands about 641 leptons from the
  // goal cell's centre: past 512, so an ordinary team member is redirected, but within 900, so one
  // that uses RelaxedStray is not.
  RedirectThresholds thresholds() const override { return {close_enough, 512, 900}; }
  util::Result<bool> can_reach_navigation_cell(std::uint64_t, Cell, MovementZone, bool) const override {
    return reachable;
  }
  bool has_map_cells() const override { return map_cells; }
  util::Result<std::uint8_t> foot_can_enter_with_facts(std::uint64_t, Cell) const override { return code; }
  util::Result<std::optional<Cell>> nearby_passable_cell(std::uint64_t, Cell, MovementZone zone_class) const override {
    // Recorded on each call, so a test can check both the zone class that was asked for and
    // whether the host was asked at all.
    classes.push_back(zone_class);
    return nearby;
  }
  util::Result<std::int32_t> estimate_zone_cost(std::uint64_t, Cell, bool, Cell, bool) const override { return cost; }
  std::uint32_t raw_cell_flags(Cell) const override { return 0; }
  bool ground_building_at(Cell) const override { return building; }

  // At (10, 5)'s centre plus 641 leptons south.
  FootRequester self{10 * 256 + 128, 5 * 256 + 128 + 641, 0, false, std::nullopt, false, MovementZone::Normal};
  bool reachable = true;
  bool map_cells = true;
  std::uint8_t code = 0;
  std::optional<Cell> nearby = Cell{10, 7};
  // The highest cost that still passes: the nearby cell is 2 cells from the goal, and 2 + 6 = 8.
  std::int32_t cost = 8;
  bool building = false;
  // One lepton short of the requester's table distance from the goal cell.
  std::int32_t close_enough = util::native_x87::distance_3d_leptons({0, 641, 0}, {0, 0, 0}) - 1;
  mutable std::vector<MovementZone> classes;
};

// Deliberately off the centre of cell (10, 5). From this raw point the requester is only about 579
// leptons away (108 across, 569 down), which is within close_enough. The expected redirect
// therefore depends on measuring from the cell's centre.
constexpr Goal kGoal{10 * 256 + 20, 5 * 256 + 200, 0};

// Unwraps an answer that must not be an error. If it is one, the test fails and the caller gets no
// cell. The message is evaluated only on failure, so error() is not called on a value.
std::optional<Cell> ok(const util::Result<std::optional<Cell>>& answer) {
  EXPECT_TRUE(answer.has_value()) << answer.error().message();
  return answer ? *answer : std::nullopt;
}

TEST(FootPathRequest, ZonePrecheck) {
  FakeFootHost host;
  EXPECT_EQ(foot_path_zone_precheck(host, 1, kGoal), true);
  host.reachable = false;
  EXPECT_EQ(foot_path_zone_precheck(host, 1, kGoal), false);
  host.reachable = true;
  // Cell (0, 0) counts as no goal and is refused even though the host calls it reachable.
  EXPECT_EQ(foot_path_zone_precheck(host, 1, Goal{200, 255, 0}), false);  // cell (0, 0)
  // The Invalid zone passes the precheck before the goal cell matters, so even (0, 0) is accepted.
  // An empty zone is something else: the type is missing, and that is an error.
  host.self.type_zone = MovementZone::Invalid;
  EXPECT_EQ(foot_path_zone_precheck(host, 1, Goal{200, 255, 0}), true);
  host.self.type_zone.reset();
  EXPECT_EQ(foot_path_zone_precheck(host, 1, kGoal), util::fail("missing Foot precheck type"));
  EXPECT_EQ(foot_path_zone_precheck(host, 2, kGoal), util::fail("missing Foot precheck actor"));
}

// The zone precheck runs first and the entry code is read only for a reachable goal.
TEST(FootPathRequest, TargetAnswer) {
  FakeFootHost host;
  host.code = 6;
  EXPECT_EQ(find_path_target_answer(host, 1, kGoal), (TargetAnswer{true, 6}));
  host.map_cells = false;
  EXPECT_EQ(find_path_target_answer(host, 1, kGoal), util::fail("Find_Path goal requires map cells"));
  host.reachable = false;
  // The map cells are still missing, yet there is no error: an unreachable goal is answered with
  // code 0 before the map is needed.
  EXPECT_EQ(find_path_target_answer(host, 1, kGoal), (TargetAnswer{false, 0}));
}

// The nearby-cell search uses a simpler zone class than the mover's own: the crushing and
// destroying variants fall back to Normal, Amphibious or Infantry, and the others stay as they
// are. Invalid has no class.
TEST(FootPathRequest, NearbyCellZoneClasses) {
  using Z = MovementZone;
  const std::vector<std::pair<Z, std::optional<Z>>> cases = {
      {Z::Normal, Z::Normal},
      {Z::Crusher, Z::Normal},
      {Z::Destroyer, Z::Normal},
      {Z::CrusherAll, Z::Normal},
      {Z::AmphibiousDestroyer, Z::Amphibious},
      {Z::AmphibiousCrusher, Z::Amphibious},
      {Z::Amphibious, Z::Amphibious},
      {Z::Subterranean, Z::Subterranean},
      {Z::Infantry, Z::Infantry},
      {Z::InfantryDestroyer, Z::Infantry},
      {Z::Fly, Z::Fly},
      {Z::Water, Z::Water},
      {Z::WaterBeach, Z::WaterBeach},
      {Z::Invalid, std::nullopt},
  };
  for (const auto& [zone, expected] : cases) EXPECT_EQ(nearby_cell_zone_class(zone), expected) << int(zone);

  FakeFootHost host;
  host.self.type_zone = Z::AmphibiousCrusher;
  EXPECT_EQ(ok(find_path_nearby_cell(host, 1, {3, 3})), std::optional<Cell>(Cell{10, 7}));
  EXPECT_EQ(host.classes, (std::vector<Z>{Z::Amphibious}));
  host.nearby = Cell{0, 0};  // never a found cell
  // The host reports (0, 0) as a cell, but the caller gets no cell at all.
  EXPECT_EQ(ok(find_path_nearby_cell(host, 1, {3, 3})), std::optional<Cell>{});
  host.self.type_zone = Z::Invalid;
  EXPECT_EQ(ok(find_path_nearby_cell(host, 1, {3, 3})), std::optional<Cell>{});
  // Still two calls from the zones before: with an Invalid zone there is no class to ask for, so
  // the host was not asked.
  EXPECT_EQ(host.classes.size(), 2u);
  EXPECT_EQ(find_path_nearby_cell(host, 2, {3, 3}), util::fail("retired FNPC requester"));
}

// Entry code 6 leads to a redirect when several conditions hold together: the mover is not a
// train, it is farther from the goal than its threshold, a nearby cell exists and is nearer to the
// goal than the mover, and the zone cost from there is at most its distance plus 6. The first row
// meets them all; each later row changes a single condition or moves it to its limit.
TEST(FootPathRequest, RedirectForEntryCodeSix) {
  struct Case {
    const char* name;
    void (*edit)(FakeFootHost&);
    std::optional<Cell> expected;
  };
  const std::vector<Case> cases = {
      {"one lepton past CloseEnough", [](FakeFootHost&) {}, Cell{10, 7}},
      {"exactly at CloseEnough", [](FakeFootHost& h) { ++h.close_enough; }, std::nullopt},
      {"a team member strays up to Stray", [](FakeFootHost& h) { h.self.team_member = true; }, Cell{10, 7}},
      {"a team member at action 53 uses RelaxedStray",
       [](FakeFootHost& h) {
         h.self.team_member = true;
         h.self.team_script_action = 53;
       },
       std::nullopt},
      {"a train", [](FakeFootHost& h) { h.self.is_train = true; }, std::nullopt},
      {"no nearby cell", [](FakeFootHost& h) { h.nearby.reset(); }, std::nullopt},
      {"the nearby cell is no closer",
       [](FakeFootHost& h) {
         // Row 8 is three rows from the goal, the same as the mover's own row. A tie is not
         // closer, so there is no redirect.
         h.nearby = Cell{10, 8};
       },
       std::nullopt},
      {"zone cost at distance plus 6", [](FakeFootHost& h) { h.cost = 8; }, Cell{10, 7}},
      {"zone cost past distance plus 6", [](FakeFootHost& h) { h.cost = 9; }, std::nullopt},
      {"no zone route", [](FakeFootHost& h) { h.cost = kNoZoneRoute; }, std::nullopt},
  };
  for (const auto& c : cases) {
    FakeFootHost host;
    c.edit(host);
    EXPECT_EQ(ok(find_path_redirect(host, 1, kGoal, 6)), c.expected) << c.name;
  }
}

// Code 7 depends on a ground building in the goal cell and has none of the distance or cost limits
// of code 6.
TEST(FootPathRequest, RedirectForEntryCodeSevenAndOthers) {
  FakeFootHost host;
  EXPECT_EQ(ok(find_path_redirect(host, 1, kGoal, 7)), std::optional<Cell>{});
  host.building = true;
  EXPECT_EQ(ok(find_path_redirect(host, 1, kGoal, 7)), std::optional<Cell>(Cell{10, 7}));
  host.nearby.reset();
  // Unlike code 6, a missing nearby cell still gives a redirect here, to cell (0, 0). Callers must
  // tell that apart from no redirect.
  EXPECT_EQ(ok(find_path_redirect(host, 1, kGoal, 7)), std::optional<Cell>(Cell{0, 0}));
  for (const std::uint8_t code : {0, 2, 5, 8}) EXPECT_EQ(ok(find_path_redirect(host, 1, kGoal, code)), std::nullopt);
  EXPECT_EQ(find_path_redirect(host, 9, kGoal, 6), util::fail("retired Find_Path goal actor"));
  host.map_cells = false;
  // Missing map cells are an error even for a code that is neither 6 nor 7.
  EXPECT_EQ(find_path_redirect(host, 1, kGoal, 4), util::fail("Find_Path goal requires map cells"));
}

// Writes each action into one log, so the tests compare the order of actions as well as their
// presence. The refuse switches make a fallible action fail before anything is logged.
class FakeActions final : public FootPathActions {
 public:
  util::Result<> preflight_destination(std::uint64_t, Cell) override {
    if (refuse_destination) return util::fail("busy");
    return {};
  }
  void queue_destination_follow_up(std::uint64_t, Cell cell) override {
    log.push_back("destination " + std::to_string(cell.first) + "," + std::to_string(cell.second));
  }
  std::optional<FailureFacts> failure_facts(std::uint64_t id) const override {
    if (id != 1) return std::nullopt;
    return facts;
  }
  // An empty value means that the mover has no drive state the hold applies to, which differs from
  // a hold that is off.
  std::optional<bool> drive_hold(std::uint64_t) const override { return hold; }
  void set_drive_hold(std::uint64_t, bool value) override {
    hold = value;
    log.push_back(value ? "hold on" : "hold off");
  }
  void team_remove_member(std::uint64_t) override { log.emplace_back("leave team"); }
  void queue_failure_tail_follow_up(std::uint64_t, bool team_member) override {
    log.push_back(team_member ? "tail team" : "tail");
  }
  void assign_null_destination(std::uint64_t) override { log.emplace_back("null destination"); }
  util::Result<> preflight_target_clear(std::uint64_t) override {
    if (refuse_target) return util::fail("no");
    return {};
  }
  void queue_target_clear_follow_up(std::uint64_t) override { log.emplace_back("clear target"); }
  bool owner_counts_as_human(std::uint64_t) const override { return human; }
  void mission_queue_exact(std::uint64_t, rules::mission_data::MissionType mission) override {
    // Any mission other than Guard is logged as AreaGuard, so the log does not tell further
    // missions apart.
    log.push_back(mission == rules::mission_data::MissionType::Guard ? "Guard" : "AreaGuard");
  }
  bool game_mode_nonzero() const override { return game_mode; }
  std::optional<Cell> house_return_cell(std::uint64_t) const override { return home; }
  util::Result<> leave_destination(std::uint64_t, Cell) override {
    if (refuse_leave) return util::fail("held");
    log.emplace_back("leave destination");
    return {};
  }

  // At (10, 10), off a bridge and in a team. That is five rows from the goal cell (10, 5), too far
  // for a quiet finish.
  FailureFacts facts{Cell{10, 10}, false, true};
  std::optional<bool> hold = true;
  bool refuse_destination = false;
  bool refuse_target = false;
  bool refuse_leave = false;
  bool human = false;
  bool game_mode = true;
  std::optional<Cell> home = Cell{3, 4};
  std::vector<std::string> log;
};

// A redirect changes the goal in two steps: the new destination is checked first, and its
// follow-up is queued only if that succeeds. The search then aims for the centre of the cell, 7 *
// 256 + 128 = 1920 in y. Without a redirect the caller's exact coordinate is kept.
TEST(FootPathRequest, GoalForTheAnswer) {
  FakeFootHost host;
  FakeActions actions;
  // A redirect queues the destination follow-up and searches for the cell's centre.
  EXPECT_EQ(find_path_goal_for_answer(host, actions, 1, kGoal, 6), (Goal{10 * 256 + 128, 7 * 256 + 128, 0}));
  EXPECT_EQ(actions.log, (std::vector<std::string>{"destination 10,7"}));
  EXPECT_EQ(find_path_goal_for_answer(host, actions, 1, kGoal, 0), kGoal);
  actions.refuse_destination = true;
  EXPECT_EQ(find_path_goal_for_answer(host, actions, 1, kGoal, 6),
            std::unexpected(util::Error("busy").context("Find_Path redirect")));
  // The refused redirect added nothing; the single entry is from the first call.
  EXPECT_EQ(actions.log.size(), 1u);
}

// Far from the goal, a team member has its drive hold released, leaves the team and gets the
// failure tail, in that order. Without a team only the tail is queued, and the hold is left as it
// was. Within one cell of the goal, diagonals included, nothing is done in these cases.
TEST(FootPathRequest, FinishingAFailure) {
  struct Case {
    const char* name;
    void (*edit)(FakeFootHost&, FakeActions&);
    std::vector<std::string> log;
  };
  const std::vector<Case> cases = {
      {"a team member far from the goal", [](FakeFootHost&, FakeActions&) {}, {"hold off", "leave team", "tail team"}},
      {"no team", [](FakeFootHost&, FakeActions& a) { a.facts.team_member = false; }, {"tail"}},
      {"no qualifying drive state", [](FakeFootHost&, FakeActions& a) { a.hold.reset(); }, {"leave team", "tail team"}},
      {"within one cell, on a bridge",
       [](FakeFootHost&, FakeActions& a) {
         a.facts.cell = Cell{10, 6};
         a.facts.on_bridge = true;
       },
       {}},
      {"within one cell of a goal without a bridge",
       [](FakeFootHost&, FakeActions& a) {
         a.facts.cell = Cell{9, 4};
       },
       {}},
  };
  for (const auto& c : cases) {
    FakeFootHost host;
    FakeActions actions;
    c.edit(host, actions);
    ASSERT_TRUE(finish_find_path_failure(host, actions, 1, kGoal).has_value()) << c.name;
    EXPECT_EQ(actions.log, c.log) << c.name;
  }
  FakeFootHost host;
  FakeActions actions;
  EXPECT_EQ(finish_find_path_failure(host, actions, 2, kGoal), util::fail("retired failed Find_Path actor"));
  // Stands on the goal cell itself, so this would be a quiet finish; without map cells it ends in
  // an error instead.
  actions.facts.cell = Cell{10, 5};
  host.map_cells = false;
  EXPECT_EQ(finish_find_path_failure(host, actions, 1, kGoal), util::fail("Find_Path failure requires map cells"));
}

// The tail clears the destination and then the target, and queues a mission last. A team member
// first gets its hold back. A human owner means Guard, others AreaGuard. Going home needs a
// computer owner, a non-zero game mode and a return cell all at once, so each of the last three
// rows takes one of them away.
TEST(FootPathRequest, FailureTail) {
  struct Case {
    const char* name;
    void (*edit)(FakeActions&);
    bool team;
    std::vector<std::string> log;
  };
  const std::vector<Case> cases = {
      {"a computer house sends it home",
       [](FakeActions&) {},
       true,
       {"hold on", "null destination", "clear target", "AreaGuard", "leave destination"}},
      {"a human house guards",
       [](FakeActions& a) { a.human = true; },
       false,
       {"null destination", "clear target", "Guard"}},
      {"the default game mode stays",
       [](FakeActions& a) { a.game_mode = false; },
       false,
       {"null destination", "clear target", "AreaGuard"}},
      {"no return cell",
       [](FakeActions& a) { a.home.reset(); },
       false,
       {"null destination", "clear target", "AreaGuard"}},
  };
  for (const auto& c : cases) {
    FakeActions actions;
    c.edit(actions);
    ASSERT_TRUE(find_path_failure_tail(actions, 1, c.team).has_value()) << c.name;
    EXPECT_EQ(actions.log, c.log) << c.name;
  }
  FakeActions actions;
  // Leaving the destination is the last step, so its error comes back with added context after the
  // other actions have been done.
  actions.refuse_leave = true;
  EXPECT_EQ(find_path_failure_tail(actions, 1, false),
            std::unexpected(util::Error("held").context("Find_Path failure post")));
  actions.refuse_target = true;
  // The target is cleared before the destination is left, so this refusal is met first although
  // refuse_leave is still set. Its own text is replaced by the retired-actor message, the same one
  // an unknown id gives.
  EXPECT_EQ(find_path_failure_tail(actions, 1, false), util::fail("retired failed Find_Path actor"));
  EXPECT_EQ(find_path_failure_tail(actions, 2, false), util::fail("retired failed Find_Path actor"));
}

// Knows only id 1 and keeps the value last set, so a test can see whether deferring a request
// changed it.
class FakeDeferral final : public FootDeferralWorld {
 public:
  bool exists(std::uint64_t id) const override { return id == 1; }
  std::optional<std::int8_t> infantry_doing(std::uint64_t) const override { return doing; }
  void set_doing(std::uint64_t, std::int8_t value) override { doing = value; }
  std::optional<std::int8_t> doing;
};

// A batch host that offers no search to run, so requests stay pending. It gives the same default
// key for any mover, which equals the key in the ready slots that the test below puts in by hand.
class NoSearchHost final : public sim::movement::path_batch::PathBatchHost {
 public:
  bool heads_for_own_cell(std::uint64_t, std::uint8_t) const override { return false; }
  std::optional<sim::movement::path_batch::FootSearchKey> foot_search_key(std::uint64_t) const override {
    return sim::movement::path_batch::FootSearchKey{};
  }
  std::optional<sim::movement::path_batch::BatchedSearch> batched_search(
      std::uint64_t, const sim::movement::path_batch::WaitingRequest&, std::uint64_t) const override {
    return std::nullopt;
  }
  void start_blocked_timer(std::uint64_t) override {}
};

// The result is true when the request should run at once and false when it has been put into the
// batch.
TEST(FootPathRequest, DeferralToThePathBatch) {
  namespace pb = sim::movement::path_batch;
  NoSearchHost host;
  FakeDeferral world;
  bool flag = false;
  // Batching off: the request runs now.
  EXPECT_EQ(foot_path_request_runs(nullptr, &host, world, 1, flag), true);

  pb::PathBatch batch;
  // Deferring resets the values 3, 6 and 17 to -1 and leaves others alone, for which 5 stands as
  // the example.
  for (const std::int8_t doing : {3, 6, 17, 5}) {
    world.doing = doing;
    EXPECT_EQ(foot_path_request_runs(&batch, &host, world, 1, flag), false);
    EXPECT_EQ(*world.doing, doing == 5 ? 5 : -1) << int{doing};
  }
  // The flag decides the kind of the waiting request: RetryRecursion while it is false, NoQueue
  // once it is true.
  EXPECT_TRUE(std::holds_alternative<pb::RetryRecursion>(batch.pending.back().second));
  flag = true;
  ASSERT_EQ(foot_path_request_runs(&batch, &host, world, 1, flag), false);
  EXPECT_TRUE(std::holds_alternative<pb::NoQueue>(batch.pending.back().second));

  // An unclaimed ready answer of kind 2 runs now and clears the flag.
  batch.ready[1] = pb::ReadySlot{pb::FootSearchKey{}, pb::Route{2}, pb::kRetryRecursion, 0, false};
  EXPECT_EQ(foot_path_request_runs(&batch, &host, world, 1, flag), true);
  EXPECT_FALSE(flag);
  // Another kind keeps it.
  flag = true;
  // The same slot with the NoQueue kind. The request runs at once again, but the flag must
  // survive, so it was set anew just before.
  batch.ready[1] = pb::ReadySlot{pb::FootSearchKey{}, pb::Route{2}, pb::kNoQueue, 0, false};
  EXPECT_EQ(foot_path_request_runs(&batch, &host, world, 1, flag), true);
  EXPECT_TRUE(flag);
  EXPECT_EQ(foot_path_request_runs(&batch, &host, world, 2, flag), util::fail("retired Walk owner"));
}

// --- Reachability, the core search and Find_Path over real grids -----------

using map::entities::EntityCategory;
using rules::mission_data::MissionType;
using sim::components::DriveCoord;

// A cell is 256 leptons wide, so its centre is 128 past its edge: cell 6 gives 6 * 256 + 128 =
// 1664.
std::int32_t centre(std::int16_t cell) { return std::int32_t{cell} * 256 + 128; }
Goal goal_at(Cell cell) { return Goal{centre(cell.first), centre(cell.second), 0}; }

// One foot mover (id 1) on a small generated map, with every role of a
// Find_Path answered from the map's own grids where they exist.
class World final : public FootPathHost,
                    public FootReachWorld,
                    public FootCoreSearchWorld,
                    public FootThreatWorld,
                    public FootEntryReceiver,
                    public FootPathActions,
                    public FindPathWorld {
 public:
  // Builds the path and zone grids from the text map and places the mover at the centre of its
  // cell. If the zones cannot be built, the test is marked as failed and zones stays in its
  // default state.
  explicit World(const std::vector<std::string_view>& rows, Cell at)
      : rows(rows),
        terrain(path_grid_support::grid_from_rows(rows)),
        path(sim::pathfinding::core::PathGrid::from_resolved_terrain_with_bridges(terrain, nullptr)),
        at(DriveCoord{centre(at.first), centre(at.second), 0}) {
    auto built =
        sim::pathfinding::zone_map::ZoneGrid::build_with_native_map_context(path, terrain, {}, std::nullopt, bounds);
    if (!built) ADD_FAILURE() << built.error().message();
    if (built) zones = std::move(*built);
    // In this body a plain at is the Cell parameter; this->at is the member coordinate that the
    // walker needs.
    walk_fake::insert(store, walk_fake::walker(1, rules::locomotor_type::LocomotorKind::Walk, this->at));
    // Points at this object's own grids, so a World must stay where it was constructed: a copy
    // would keep pointing at the first one's grids.
    context = sim::movement::path_finishing::SearchContext{&path, &zones, &terrain, bounds, nullptr};
  }

  // A square map's zones read natively as a square of its width.
  ReachabilityViews views() const {
    return ReachabilityViews{&terrain, &zones, bounds, std::pair<std::int32_t, std::int32_t>(terrain.width, 0)};
  }

  // FootPathHost and FootReachWorld.
  std::optional<FootRequester> requester(std::uint64_t id) const override {
    if (id != 1 || retired) return std::nullopt;
    return FootRequester{at.x, at.y, 0, false, std::nullopt, train, zone};
  }
  RedirectThresholds thresholds() const override { return {256, 512, 900}; }
  // Goes to the real reachability code, with this World again answering as the reach world. The
  // precheck in foot_find_path thus depends on the walls of the text map.
  util::Result<bool> can_reach_navigation_cell(std::uint64_t id, Cell goal, MovementZone z,
                                               bool is_train) const override {
    return actor_can_reach_navigation_cell(*this, views(), id, goal, z, is_train);
  }
  bool has_map_cells() const override { return true; }
  util::Result<std::uint8_t> foot_can_enter_with_facts(std::uint64_t, Cell cell) const override {
    // The chosen entry code belongs to one cell. Other cells answer 0, so a request that does not
    // set coded_cell is not redirected.
    return cell == coded_cell ? goal_code : std::uint8_t{0};
  }
  util::Result<std::optional<Cell>> nearby_passable_cell(std::uint64_t, Cell, MovementZone) const override {
    return nearby;
  }
  util::Result<std::int32_t> estimate_zone_cost(std::uint64_t id, Cell from, bool from_layer, Cell to,
                                                bool to_layer) const override {
    return estimate_zone_cost_in(costs, id, &terrain, &zones, bounds, {from.first, from.second, from_layer},
                                 {to.first, to.second, to_layer}, kOwnMovementZone, nullptr);
  }
  std::uint32_t raw_cell_flags(Cell cell) const override {
    return terrain.cellclass_projection_view(cell.first, cell.second).second;
  }
  bool ground_building_at(Cell cell) const override { return cell == building; }

  std::optional<EdgeFacts> edge_facts(std::uint64_t id) const override {
    if (id != 1 || retired) return std::nullopt;
    return edge;
  }
  bool member_team_is_moving_outside_playfield(std::uint64_t) const override { return team_moving_out; }
  util::Result<DriveCoord> navigation_coordinate(std::uint64_t id) const override {
    // Object 7 exists only as a coordinate at (6, 1), for tests that ask about the zone of another
    // object. Other unknown ids are errors.
    if (id == 7) return DriveCoord{centre(6), centre(1), 0};
    if (id != 1) return util::fail("no navigation coordinate");
    return at;
  }
  util::Result<bool> navigation_should_be_on_bridge(std::uint64_t, const DriveCoord&) const override { return false; }

  // FootCoreSearchWorld.
  std::optional<CoreSearchRequester> core_requester(std::uint64_t id, std::int32_t) const override {
    if (id != 1 || retired) return std::nullopt;
    CoreSearchRequester r;
    r.category = category_;
    r.type_resolved = type_resolved;
    r.is_train = train;
    r.cell_x = static_cast<std::int16_t>(at.x / 256);
    r.cell_y = static_cast<std::int16_t>(at.y / 256);
    return r;
  }
  const FootEntryReceiver& entry_receiver(std::uint64_t) const override { return *this; }
  std::function<sim::movement::path_markers::BridgeMarkerSearch()> bridge_markers(std::uint64_t) const override {
    return {};
  }
  const FootThreatWorld& threat_world() const override { return *this; }
  const FootReachWorld& reach_world() const override { return *this; }
  std::optional<DriveCoord> search_start(const sim::game_entity::GameEntity&) const override { return at; }

  bool member_avoids_threats(std::uint64_t) const override { return false; }
  // A zero coefficient, so finishing a path skips the house-threat lookups.
  std::optional<NativeF64Bits> threat_avoidance_coefficient(std::uint64_t) const override { return f64(0.0); }

  // FootEntryReceiver: open cells enterable unless the receiver blocks all.
  std::uint8_t entry_code(const SearchStep& step) const {
    const bool wall = step.y >= rows.size() || step.x >= rows[0].size() || rows[step.y][step.x] == '#';
    return blocks_all || wall ? std::uint8_t{7} : std::uint8_t{0};
  }
  util::Result<std::uint8_t> classify_foot_entry_step(NativeCellIdentity, NativeCellIdentity,
                                                      const SearchStep& step) const override {
    return entry_code(step);
  }
  // The same rule as for a classified step, so the walls are the same whichever of the two routes
  // a step takes.
  util::Result<std::uint8_t> full_foot_entry(bool, std::uint32_t, const SearchStep& step) const override {
    return entry_code(step);
  }
  util::Result<std::int32_t> hierarchy_house_threat(std::int32_t, NativeF64Bits) const override { return 0; }
  util::Result<std::int32_t> house_threat_at_cell(std::uint16_t, std::uint16_t) const override { return 0; }
  EntryFactSwitches fact_switches() const override { return {}; }

  // FootPathActions.
  util::Result<> preflight_destination(std::uint64_t, Cell) override { return {}; }
  void queue_destination_follow_up(std::uint64_t, Cell cell) override {
    log("destination " + std::to_string(cell.first) + "," + std::to_string(cell.second));
  }
  std::optional<FailureFacts> failure_facts(std::uint64_t id) const override {
    if (id != 1 || retired) return std::nullopt;
    return FailureFacts{coord_cell(at.x, at.y), false, false};
  }
  std::optional<bool> drive_hold(std::uint64_t) const override { return std::nullopt; }
  void set_drive_hold(std::uint64_t, bool) override { log("hold"); }
  void team_remove_member(std::uint64_t) override { log("leave team"); }
  // Only noted, not carried out. The actions of the tail itself therefore do not appear in the
  // event list of a foot_find_path run.
  void queue_failure_tail_follow_up(std::uint64_t, bool) override { log("failure tail"); }
  void assign_null_destination(std::uint64_t) override {}
  util::Result<> preflight_target_clear(std::uint64_t) override { return {}; }
  void queue_target_clear_follow_up(std::uint64_t) override {}
  bool owner_counts_as_human(std::uint64_t) const override { return true; }
  void mission_queue_exact(std::uint64_t, MissionType) override {}
  bool game_mode_nonzero() const override { return false; }
  std::optional<Cell> house_return_cell(std::uint64_t) const override { return std::nullopt; }
  util::Result<> leave_destination(std::uint64_t, Cell) override { return {}; }

  // FindPathWorld.
  std::optional<EntityCategory> category(std::uint64_t id) const override {
    if (id != 1 || retired) return std::nullopt;
    return category_;
  }
  void infantry_stop_driver(std::uint64_t) override { log("stop driver"); }
  void locomotor_stop_moving(std::uint64_t) override { log("stop moving"); }
  void put_stop_marker(std::uint64_t) override { log("stop marker"); }
  void apply_follow_ups() override { log("apply"); }
  void lift_marks(std::uint64_t) override { log("lift"); }
  void put_marks(std::uint64_t) override { log("put"); }
  std::optional<std::vector<std::int32_t>> take_ready_answer(std::uint64_t) override {
    // Hands the answer over once and leaves none behind, so the next request has to search.
    return std::exchange(ready, std::nullopt);
  }
  // Logs the goal's cell before searching, which lets a test see whether a redirect replaced the
  // goal that was asked for.
  FootSearchResult core_search(std::uint64_t id, Goal goal) override {
    log("search " + std::to_string(goal.x / 256) + "," + std::to_string(goal.y / 256));
    return search(id, goal);
  }
  void install_path(std::uint64_t, const std::vector<std::int32_t>& directions) override {
    log("install");
    stored = directions;
  }
  void follower_paths(std::uint64_t) override { log("followers"); }
  void start_path_timer(std::uint64_t) override { log("timer"); }

  // The serial mover's request for the mover, in the playfield, Normal.
  FootSearchResult search(std::uint64_t id, Goal goal, CoreSearchOptions options = {}) {
    sim::movement::movement_tick::FootPathRequest request;
    request.mover = id;
    request.plan.snapshot[2] = in_playfield_snapshot;
    request.plan.snapshot[6] = static_cast<std::uint8_t>(zone);
    return foot_core_search(*this, request, goal, 10, options, CoreSearchViews{&store, &context});
  }
  void log(std::string event) { events.push_back(std::move(event)); }

  // The cell the directions lead to from the mover's cell, and whether they
  // stay on open cells.
  std::pair<Cell, bool> walk(const std::vector<std::int32_t>& directions) const {
    Cell cell = coord_cell(at.x, at.y);
    bool open = true;
    for (const std::int32_t d : directions) {
      const auto [dx, dy] = sim::components::FootPathQueue::kDirectionOffsets[static_cast<std::size_t>(d)];
      cell = {static_cast<std::int16_t>(cell.first + dx), static_cast<std::int16_t>(cell.second + dy)};
      // The range checks must come before the lookup in rows. Once one cell fails, open stays
      // false for the rest of the path.
      open = open && cell.second >= 0 && static_cast<std::size_t>(cell.second) < rows.size() && cell.first >= 0 &&
             static_cast<std::size_t>(cell.first) < rows[0].size() && rows[cell.second][cell.first] != '#';
    }
    return {cell, open};
  }

  std::optional<map::playfield::PlayfieldBounds> bounds = map::playfield::PlayfieldBounds{0, -100, -1, 1000, 1000};
  std::vector<std::string_view> rows;
  map::resolved_terrain::grid::ResolvedTerrainGrid terrain;
  sim::pathfinding::core::PathGrid path;
  sim::pathfinding::zone_map::ZoneGrid zones;
  sim::movement::path_finishing::SearchContext context;
  sim::entity_store::EntityStore store;
  FakeZoneCostWorld costs;
  DriveCoord at;

  MovementZone zone = MovementZone::Normal;
  bool train = false;
  bool retired = false;
  EntityCategory category_ = EntityCategory::Infantry;
  bool type_resolved = true;
  bool blocks_all = false;
  std::uint8_t in_playfield_snapshot = 1;
  // In the playfield, not arriving, with no current or queued mission: by default the mover is not
  // allowed outside.
  EdgeFacts edge{true, false, std::nullopt, std::nullopt};
  bool team_moving_out = false;
  std::optional<Cell> coded_cell;
  std::uint8_t goal_code = 0;
  std::optional<Cell> building;
  std::optional<Cell> nearby;
  std::optional<std::vector<std::int32_t>> ready;

  std::vector<std::string> events;
  std::optional<std::vector<std::int32_t>> stored;
};

// Square maps: a wall down column 3, and one with a gap in row 2.
const std::vector<std::string_view> kWalled = {"...#....", "...#....", "...#....", "...#....",
                                               "...#....", "...#....", "...#....", "...#...."};
const std::vector<std::string_view> kGapped = {"...#....", "...#....", "........", "...#....",
                                               "...#....", "...#....", "...#....", "...#...."};

// A mover in the playfield may leave it for any one of these reasons: the caller waives the limit,
// it is arriving, it is retreating, or its team is moving out. The first row has nearly all of
// them together and is still refused, because the mover is already off the playfield.
TEST(FootReach, OutsidePlayfieldAllowance) {
  World world(kRoom, {1, 1});
  struct Case {
    EdgeFacts edge;
    bool team_moving_out;
    bool waive;
    bool allowed;
  };
  const std::optional<MissionType> none;
  for (const Case& c : {
           Case{{false, true, MissionType::Retreat, none}, true, true, false},  // off the playfield: never
           Case{{true, false, none, none}, false, false, false},
           Case{{true, false, none, none}, false, true, true},
           Case{{true, true, none, none}, false, false, true},
           Case{{true, false, MissionType::Retreat, none}, false, false, true},
           Case{{true, false, none, MissionType::Retreat}, false, false, true},
           // The current mission hides the queued one.
           Case{{true, false, MissionType::Guard, MissionType::Retreat}, false, false, false},
           Case{{true, false, none, none}, true, false, true},
       }) {
    world.edge = c.edge;
    world.team_moving_out = c.team_moving_out;
    EXPECT_EQ(foot_allows_outside_playfield(world, 1, c.waive), c.allowed)
        << c.edge.in_playfield << c.edge.arrival << c.team_moving_out << c.waive;
  }
  EXPECT_EQ(foot_allows_outside_playfield(world, 2, true), util::fail("missing Foot edge receiver"));
}

// The wall in column 3 puts (2, 3) on the mover's side and (6, 1) on the other. The first function
// takes the zone and train flag from the caller; foot_can_reach_navigation_cell gets them from the
// requester.
TEST(FootReach, NavigationCellsOverTheZoneGrids) {
  World world(kWalled, {1, 1});
  const auto same = actor_can_reach_navigation_cell(world, world.views(), 1, {2, 3}, MovementZone::Normal, false);
  ASSERT_TRUE(same.has_value()) << same.error().message();
  EXPECT_TRUE(*same);
  EXPECT_EQ(actor_can_reach_navigation_cell(world, world.views(), 1, {6, 1}, MovementZone::Normal, false), false);
  // Across the wall, but with the Invalid zone and the train flag the answer is true without
  // regard to the zones.
  EXPECT_EQ(actor_can_reach_navigation_cell(world, world.views(), 1, {6, 1}, MovementZone::Invalid, true), true);
  EXPECT_EQ(foot_can_reach_navigation_cell(world, world.views(), 1, goal_at({2, 0})), true);
  EXPECT_EQ(foot_can_reach_navigation_cell(world, world.views(), 1, goal_at({5, 0})), false);

  // Each case takes one view out of a complete set, so its message must come from the check for
  // that view.
  struct Case {
    std::function<void(ReachabilityViews&)> change;
    std::string error;
  };
  for (const Case& c : {
           Case{[](ReachabilityViews& v) { v.terrain = nullptr; }, "Foot precheck requires map cells"},
           Case{[](ReachabilityViews& v) { v.zones = nullptr; }, "Foot precheck requires zone topology"},
           Case{[](ReachabilityViews& v) { v.bounds.reset(); }, "Foot precheck requires playfield bounds"},
           Case{[](ReachabilityViews& v) { v.original_map_size.reset(); }, "Foot precheck requires original Map Size"},
       }) {
    auto views = world.views();
    c.change(views);
    EXPECT_EQ(actor_can_reach_navigation_cell(world, views, 1, {2, 3}, MovementZone::Normal, false),
              std::unexpected(util::Error(c.error)));
  }
  // The navigation coordinate and the edge receiver come first.
  ReachabilityViews nothing;
  EXPECT_EQ(actor_can_reach_navigation_cell(world, nothing, 3, {2, 3}, MovementZone::Normal, false),
            util::fail("no navigation coordinate"));
  world.retired = true;
  EXPECT_EQ(foot_can_reach_navigation_cell(world, world.views(), 1, goal_at({2, 0})),
            util::fail("missing Foot navigation reachability actor"));
  world.retired = false;
  // World always fills in a movement zone for a mover it knows. This variant returns a requester
  // without one, to reach the missing-type error, and passes the other questions on.
  class Untyped final : public FootReachWorld {
   public:
    explicit Untyped(const World& w) : w_(w) {}
    std::optional<FootRequester> requester(std::uint64_t) const override { return FootRequester{}; }
    std::optional<EdgeFacts> edge_facts(std::uint64_t id) const override { return w_.edge_facts(id); }
    bool member_team_is_moving_outside_playfield(std::uint64_t) const override { return false; }
    util::Result<DriveCoord> navigation_coordinate(std::uint64_t id) const override {
      return w_.navigation_coordinate(id);
    }
    util::Result<bool> navigation_should_be_on_bridge(std::uint64_t, const DriveCoord&) const override { return false; }

   private:
    const World& w_;
  };
  EXPECT_EQ(foot_can_reach_navigation_cell(Untyped(world), world.views(), 1, goal_at({2, 0})),
            util::fail("missing Foot navigation reachability type"));
}

// The target may be a cell or an object's id; an id is turned into a place through its navigation
// coordinate.
TEST(FootReach, SameZoneAsACellOrAnObject) {
  World world(kWalled, {1, 1});
  EXPECT_EQ(foot_is_in_same_zone_as(world, world, 1, Cell{2, 3}), true);
  EXPECT_EQ(foot_is_in_same_zone_as(world, world, 1, Cell{6, 3}), false);
  // Cell (0, 0) is on the mover's own side of the wall but counts as no cell, so the answer is
  // false.
  EXPECT_EQ(foot_is_in_same_zone_as(world, world, 1, Cell{0, 0}), false);
  // Object 7 stands at (6, 1), across the wall.
  EXPECT_EQ(foot_is_in_same_zone_as(world, world, 1, std::uint64_t{7}), false);
  EXPECT_EQ(foot_is_in_same_zone_as(world, world, 1, std::uint64_t{9}), util::fail("no navigation coordinate"));
  // The same object and mover on the map with the gap: both sides now belong together.
  const World open(kGapped, {1, 1});
  EXPECT_EQ(foot_is_in_same_zone_as(open, open, 1, std::uint64_t{7}), true);
}

TEST(FootCoreSearch, FindsAPathThroughTheGap) {
  World world(kGapped, {1, 1});
  const auto found = world.search(1, goal_at({6, 1}));
  ASSERT_TRUE(found.has_value()) << found.error().message();
  // The route has to pass row 2, the only opening in column 3, because a path straight east from
  // (1, 1) would meet the wall at (3, 1).
  EXPECT_EQ(world.walk(*found), std::pair(Cell{6, 1}, true));
  // Without a path grid the request's own search refuses with its value.
  world.context.path_grid = nullptr;
  EXPECT_EQ(world.search(1, goal_at({6, 1})),
            std::unexpected(PathSearchFailure::of(PathSearchFailure::Kind::NoPathGrid)));
}

TEST(FootCoreSearch, TheSearchKeepsToThePlayfieldUnlessAllowedOut) {
  // Without playfield bounds a search kept to the playfield checks the zones
  // and finds the goal unreachable; a free one searches and finds nothing.
  using Kind = PathSearchFailure::Kind;
  struct Case {
    std::uint8_t snapshot_in_playfield;
    bool train;
    bool arrival;
    Kind kind;
  };
  for (const Case& c : {
           Case{1, false, false, Kind::Unreachable},
           Case{1, false, true, Kind::NoPath},   // allowed out
           Case{0, false, false, Kind::NoPath},  // outside by its snapshot
           Case{1, true, false, Kind::NoPath},
       }) {
    World world(kWalled, {1, 1});
    // Removes the bounds from the search context alone; the world's own bounds, used by views(),
    // stay.
    world.context.bounds.reset();
    world.in_playfield_snapshot = c.snapshot_in_playfield;
    world.train = c.train;
    world.edge.arrival = c.arrival;
    const auto found = world.search(1, goal_at({6, 1}));
    ASSERT_FALSE(found.has_value());
    EXPECT_EQ(found.error().kind, c.kind) << int{c.snapshot_in_playfield} << c.train << c.arrival;
  }
}

// The map has a route through the gap, so the failure can only come from the entry. Its error is
// expected as the message of the search failure, not as a plain missing path.
TEST(FootCoreSearch, AnEntryWithoutAMoverFailsEveryStep) {
  struct Case {
    EntityCategory category;
    bool type_resolved;
    std::string error;
  };
  for (const Case& c : {
           Case{EntityCategory::Structure, true, "Foot entry requires a live Infantry or Unit receiver"},
           Case{EntityCategory::Aircraft, true, "Foot entry requires a live Infantry or Unit receiver"},
           Case{EntityCategory::Unit, false, "repair admission missing ObjectType"},
       }) {
    World world(kGapped, {1, 1});
    world.category_ = c.category;
    world.type_resolved = c.type_resolved;
    EXPECT_EQ(world.search(1, goal_at({6, 1})), std::unexpected(PathSearchFailure::with_message(c.error)));
  }
}

// Infantry has its own way to stop, units and aircraft stop through the locomotor, and a structure
// gives an error without any event.
TEST(FootStopDriver, ByCategory) {
  struct Case {
    EntityCategory category;
    util::Result<> result;
    std::vector<std::string> events;
  };
  for (const Case& c : {
           Case{EntityCategory::Infantry, {}, {"stop driver"}},
           Case{EntityCategory::Unit, {}, {"stop moving"}},
           Case{EntityCategory::Aircraft, {}, {"stop moving"}},
           Case{EntityCategory::Structure, util::fail("Foot +0x500 receiver for this class is not represented"), {}},
       }) {
    World world(kRoom, {1, 1});
    world.category_ = c.category;
    EXPECT_EQ(foot_stop_driver(world, 1), c.result);
    EXPECT_EQ(world.events, c.events);
  }
  World world(kRoom, {1, 1});
  world.retired = true;
  EXPECT_EQ(foot_stop_driver(world, 1), util::fail("retired Foot Stop_Driver receiver"));
}

// Follow-ups are applied first. The mover's marks are then lifted for the search and put back
// after the path is installed, and the followers come last.
TEST(FootFindPath, WalksARequestThroughToAStoredPath) {
  World world(kGapped, {1, 1});
  EXPECT_EQ(foot_find_path(world, world, world, 1, goal_at({6, 1})), FindPathOutcome::Found);
  EXPECT_EQ(world.events, (std::vector<std::string>{"apply", "lift", "search 6,1", "install", "put", "followers"}));
  ASSERT_TRUE(world.stored);
  EXPECT_EQ(world.walk(*world.stored), std::pair(Cell{6, 1}, true));
  // The same search run directly gives the same directions, so the path was stored unchanged.
  EXPECT_EQ(world.stored, world.search(1, goal_at({6, 1})));

  // A ready answer of the path batch is installed without a search.
  world.events.clear();
  world.ready = std::vector<std::int32_t>{2, 2};
  EXPECT_EQ(foot_find_path(world, world, world, 1, goal_at({6, 1})), FindPathOutcome::Found);
  EXPECT_EQ(world.events, (std::vector<std::string>{"apply", "lift", "install", "put", "followers"}));
  // Two steps east from (1, 1) end in the wall at (3, 1). A search would not return that, so these
  // directions can only be the ready answer, installed as given.
  EXPECT_EQ(world.stored, (std::vector<std::int32_t>{2, 2}));
}

// The precheck ends the request before any follow-up is applied or any mark is lifted, so the stop
// marker is the sole event.
TEST(FootFindPath, AnUnreachableGoalGetsTheStopMarker) {
  World world(kWalled, {1, 1});
  EXPECT_EQ(foot_find_path(world, world, world, 1, goal_at({6, 1})), FindPathOutcome::Unreachable);
  EXPECT_EQ(world.events, std::vector<std::string>{"stop marker"});
  world.retired = true;
  EXPECT_EQ(foot_find_path(world, world, world, 1, goal_at({6, 1})), util::fail("missing Foot precheck actor"));
}

TEST(FootFindPath, RedirectsSearchTowardTheNearbyCell) {
  struct Case {
    const std::vector<std::string_view>* rows;
    Cell at;
    std::uint8_t code;
    std::optional<Cell> building;
    Cell goal;
    std::optional<Cell> nearby;
    std::vector<std::string> events;
  };
  // Most of these cases turn on distances. With CloseEnough at 256, one cell's width, a goal in
  // the next cell is not past it. For the goal (6, 1) the nearby cell (0, 2) is 6 cells off and
  // the mover 5. In the last case the nearby cell (2, 0) is closer than the mover, 2 cells against
  // 3, but lies behind the wall.
  for (const Case& c : {
           // A building on the goal cell: the nearby passable cell.
           Case{
               &kGapped, {1, 1}, 7, Cell{6, 1}, {6, 1}, Cell{5, 1}, {"destination 5,1", "apply", "lift", "search 5,1"}},
           // No nearby cell for entry code 7: the redirect names (0, 0).
           Case{&kGapped,
                {1, 1},
                7,
                Cell{6, 1},
                {6, 1},
                std::nullopt,
                {"destination 0,0", "apply", "lift", "search 0,0"}},
           // Entry code 7 without a building: no redirect.
           Case{&kGapped, {1, 1}, 7, std::nullopt, {6, 1}, Cell{5, 1}, {"apply", "lift", "search 6,1"}},
           // Entry code 6 far enough away, with a cheap nearby cell.
           Case{&kGapped,
                {1, 1},
                6,
                std::nullopt,
                {6, 0},
                Cell{6, 1},
                {"destination 6,1", "apply", "lift", "search 6,1"}},
           // Entry code 6 with the nearby cell no nearer than the mover.
           Case{&kGapped, {1, 1}, 6, std::nullopt, {6, 1}, Cell{0, 2}, {"apply", "lift", "search 6,1"}},
           // Entry code 6 within the threshold of the goal.
           Case{&kGapped, {1, 1}, 6, std::nullopt, {2, 1}, Cell{2, 2}, {"apply", "lift", "search 2,1"}},
           // Entry code 6 with no zone route from the nearby cell to the goal.
           Case{&kWalled, {7, 3}, 6, std::nullopt, {4, 0}, Cell{2, 0}, {"apply", "lift", "search 4,0"}},
       }) {
    World world(*c.rows, c.at);
    // Tied to the goal first asked for, so a redirected goal elsewhere would not meet the same
    // code.
    world.coded_cell = c.goal;
    world.goal_code = c.code;
    world.building = c.building;
    world.nearby = c.nearby;
    EXPECT_EQ(foot_find_path(world, world, world, 1, goal_at(c.goal)), FindPathOutcome::Found) << int{c.code};
    // Only the events up to the search are compared. Taking the smaller size keeps a list that is
    // too short from being filled up with empty strings.
    world.events.resize(std::min<std::size_t>(world.events.size(), c.events.size()));
    EXPECT_EQ(world.events, c.events) << int{c.code} << " " << c.goal.first << "," << c.goal.second;
  }
}

// A refused search still puts the marks back before anything else, then starts the timer and stops
// the driver. Follow-ups are applied once before the failure is finished and once after it, so
// whatever the tail queued is applied in the same call.
TEST(FootFindPath, ARefusalFinishesTheFailure) {
  World world(kGapped, {1, 1});
  world.blocks_all = true;
  EXPECT_EQ(foot_find_path(world, world, world, 1, goal_at({6, 1})), FindPathOutcome::Refused);
  EXPECT_EQ(world.events, (std::vector<std::string>{"apply", "lift", "search 6,1", "put", "timer", "stop driver",
                                                    "apply", "failure tail", "apply"}));
  EXPECT_FALSE(world.stored);

  // Within a cell of the goal off a bridge the failure ends quietly.
  World near(kGapped, {1, 1});
  near.blocks_all = true;
  // From (1, 1) to (2, 2) is one diagonal step, which counts as within a cell, so no tail is
  // queued between the two applies.
  EXPECT_EQ(foot_find_path(near, near, near, 1, goal_at({2, 2})), FindPathOutcome::Refused);
  EXPECT_EQ(near.events,
            (std::vector<std::string>{"apply", "lift", "search 2,2", "put", "timer", "stop driver", "apply", "apply"}));

  // The failure is finished against the goal searched for: a redirect next
  // to the mover ends quietly although the first goal is far.
  World redirected(kGapped, {1, 1});
  redirected.blocks_all = true;
  redirected.coded_cell = Cell{6, 1};
  redirected.goal_code = 7;
  redirected.building = Cell{6, 1};
  // Next to the mover at (1, 1), while the first goal (6, 1) is five cells away and would have led
  // to the tail.
  redirected.nearby = Cell{2, 2};
  EXPECT_EQ(foot_find_path(redirected, redirected, redirected, 1, goal_at({6, 1})), FindPathOutcome::Refused);
  EXPECT_EQ(redirected.events, (std::vector<std::string>{"destination 2,2", "apply", "lift", "search 2,2", "put",
                                                         "timer", "stop driver", "apply", "apply"}));

  // A structure cannot stop its driver: the error ends Find_Path.
  World building(kGapped, {1, 1});
  building.blocks_all = true;
  // A structure has no entry receiver either, so its search fails in any case. The error that
  // comes back is the one from stopping the driver.
  building.category_ = EntityCategory::Structure;
  EXPECT_EQ(foot_find_path(building, building, building, 1, goal_at({6, 1})),
            util::fail("Foot +0x500 receiver for this class is not represented"));
}

}  // namespace
