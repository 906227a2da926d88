/*
 * Exercises the navigation state of a game object and the functions that work on it.
 * NavigationState holds the current target and path data directly, while the queue, the list, the
 * auxiliary and suspended targets and the loop flag sit in an overflow that a new state lacks. The
 * first group of tests pins down when that overflow appears and goes, and that equality, saved
 * bytes and hash do not reveal one that is back at its defaults. The later groups publish and
 * adjust destinations, stop trains car by car and pass destinations to Drive layers, with small
 * fake hosts that record the calls made on them.
 */
#include "sim/game_entity/motion/navcom.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <functional>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "entity_store_test_support.h"
#include "map/resolved_terrain/grid.h"
#include "path_grid_support.h"
#include "sim/entity_store/entity_store.h"
#include "sim/game_entity/game_entity.h"
#include "sim/snapshot/saved_ids.h"
#include "util/save_codec/save_codec.h"

namespace {

using sim::movement::navcom::NavigationState;
using sim::movement::navcom::NavOverflow;
using sim::movement::navcom::NavTargetRef;
using Targets = std::vector<NavTargetRef>;

// The samples mix two cells with one object, so comparing a queue or list checks the kind of each
// target as well as its numbers.
const NavTargetRef kA = NavTargetRef::cell(1, 2);
const NavTargetRef kB = NavTargetRef::object(7);
const NavTargetRef kC = NavTargetRef::cell(3, 4);

// Copies into a vector because std::span has no operator==, so the accessors' results could not be
// compared with EXPECT_EQ directly.
Targets of(std::span<const NavTargetRef> targets) { return {targets.begin(), targets.end()}; }

// An overflow with the fields the setter gives.
template <class Set>
NavOverflow overflow(Set set) {
  // Starting from a default overflow lets each caller name just the fields its test is about.
  NavOverflow o;
  set(o);
  return o;
}

// A 5 × 5 grid; anything outside it has no cell.
struct SquareGrid {
  // Both bounds have to be checked before the index is formed: (5, 0) would otherwise give 0 * 5 +
  // 5 = 5, which is the index of (0, 1). A 65535 can arrive here only narrowed to int16 as -1, and
  // the x < 0 test turns it away.
  std::optional<std::uint32_t> native_fixed_cell_index(std::int16_t x, std::int16_t y) const {
    if (x < 0 || y < 0 || x >= 5 || y >= 5) return std::nullopt;
    return static_cast<std::uint32_t>(y * 5 + x);
  }
};

// The filled state shared by the assignment, save, JSON and hash tests. The expected JSON text
// spells out these values, and the hash cases count on them differing from what each case writes,
// so a change here has to be carried into both.
NavigationState busy_state() {
  NavigationState s;
  // Both this cell and the reference cell below lie outside SquareGrid on purpose or not, yet the
  // map check accepts the state: it concerns navigation targets, not these two.
  s.neighbor_state.cell = {-3, 9};
  s.path_runtime.retries_left = 4;
  s.path_replay.directions = {2, 3, 255};
  s.path_replay.cursor = 1;
  s.path_replay.reference_cell = std::pair<std::int16_t, std::int16_t>{5, -6};
  s.nav_com = kB;
  s.pending_destination_setter = true;
  // The bit pattern of the double 0.5. The JSON form writes the same bits as one unsigned integer,
  // 4602678819172646912.
  s.threat_avoidance_coefficient = util::native_x87::NativeF64Bits::from_bits(0x3FE0000000000000);
  // Fills each overflow field these tests use, so losing one of them in a copy or a save shows up
  // as inequality.
  s.store_overflow(overflow([](NavOverflow& o) {
    o.nav_queue = {kC};
    o.nav_list = {kA, kB};
    o.nav_com_aux = kC;
    o.suspended_nav_com = kA;
    o.nav_list_loops = true;
  }));
  return s;
}

// The accessors have to answer with empty lists, no target and a false flag while there is no
// overflow to read from.
TEST(NavigationState, NewStateReadsTheDefaultWithoutOverflow) {
  const NavigationState s;
  EXPECT_FALSE(s.has_overflow());
  EXPECT_TRUE(s.nav_queue().empty());
  EXPECT_TRUE(s.nav_list().empty());
  EXPECT_FALSE(s.suspended_nav_com());
  EXPECT_FALSE(s.nav_com_aux());
  EXPECT_FALSE(s.nav_list_loops());
  EXPECT_FALSE(s.nav_com);
}

// Closing means asking the list to loop rather than to grow. Each case replays its steps on a
// fresh state and compares both the targets and the flag.
TEST(NavigationState, QueueNavList) {
  struct Step {
    NavTargetRef target;
    // True asks to close the list with this target; false plainly appends it.
    bool close;
  };
  struct Case {
    const char* name;
    std::vector<Step> steps;
    Targets list;
    bool loops;
  };
  // In the first case kA and kB are appended, and closing with kC sets the flag but does not store
  // kC. With an empty list there is nothing to loop back to, so the closing target is appended and
  // the flag stays false. In the third, closing with kB makes {kA} loop, and the later kC is still
  // appended, giving {kA, kC}.
  const std::vector<Case> cases = {
      {"closing a built list loops without adding", {{kA, false}, {kB, false}, {kC, true}}, {kA, kB}, true},
      {"closing an empty list appends", {{kA, true}}, {kA}, false},
      {"a looping list keeps growing and looping", {{kA, false}, {kB, true}, {kC, false}}, {kA, kC}, true},
  };
  for (const Case& c : cases) {
    NavigationState s;
    for (const Step& step : c.steps) s.queue_nav_list(step.target, step.close);
    EXPECT_EQ(of(s.nav_list()), c.list) << c.name;
    EXPECT_EQ(s.nav_list_loops(), c.loops) << c.name;
  }
}

// Appending to an empty list resets the loop flag, so a flag left from an earlier list does not
// make the new one loop.
TEST(NavigationState, EmptiedLoopingListStartsAgainWithoutLoop) {
  NavigationState s;
  // The flag is set straight through the overflow because queue_nav_list cannot close a list that
  // is empty. A set flag differs from the default, so the overflow is kept.
  s.store_overflow(overflow([](NavOverflow& o) { o.nav_list_loops = true; }));
  ASSERT_TRUE(s.nav_list_loops());
  s.queue_nav_list(kC, false);
  EXPECT_EQ(of(s.nav_list()), Targets{kC});
  EXPECT_FALSE(s.nav_list_loops());
}

TEST(NavigationState, FrontInsertionsAndPop) {
  NavigationState s;
  // Popping a state that has no overflow gives no target and must not create the overflow either.
  EXPECT_FALSE(s.pop_nav_queue_front());
  EXPECT_FALSE(s.has_overflow());

  // Each push goes before the earlier ones, so the order kC, kB, kA reads back as kA, kB, kC.
  s.push_nav_queue_front(kC);
  s.push_nav_queue_front(kB);
  s.push_nav_queue_front(kA);
  EXPECT_EQ(of(s.nav_queue()), (Targets{kA, kB, kC}));
  EXPECT_EQ(s.pop_nav_queue_front(), kA);
  EXPECT_EQ(of(s.nav_queue()), (Targets{kB, kC}));

  // The list is separate from the queue: it starts out empty here although the queue still holds
  // kB and kC.
  s.queue_nav_list(kB, false);
  s.prepend_nav_list(kA);
  EXPECT_EQ(of(s.nav_list()), (Targets{kA, kB}));

  // Popped empty again, the overflow stays.
  s.pop_nav_queue_front();
  // The second of two pops, taking kC after kB. The next pop finds the queue empty and returns no
  // target.
  s.pop_nav_queue_front();
  EXPECT_FALSE(s.pop_nav_queue_front());
  EXPECT_TRUE(s.has_overflow());
}

// Storing an overflow as a whole compares it with the default and drops it if equal, whereas
// single writes leave it allocated. Code that asks has_overflow() therefore learns about storage,
// not about whether any target is set.
TEST(NavigationState, WholesaleStoresDropADefaultOverflow) {
  NavigationState s;
  s.store_overflow(NavOverflow{});
  EXPECT_FALSE(s.has_overflow());
  s.store_overflow(overflow([](NavOverflow& o) { o.suspended_nav_com = kA; }));
  EXPECT_TRUE(s.has_overflow());
  EXPECT_EQ(s.suspended_nav_com(), kA);

  // A written overflow back at its default stays until the state is copied.
  NavigationState written;
  // A push followed by a pop leaves every field at its default but the overflow allocated, which
  // is the state the rest of this test needs.
  written.push_nav_queue_front(kA);
  written.pop_nav_queue_front();
  ASSERT_TRUE(written.has_overflow());
  const NavigationState copy = written;
  EXPECT_FALSE(copy.has_overflow());
  // Equality goes by what the accessors would read, so an absent overflow equals an allocated
  // default one.
  EXPECT_EQ(copy, written);
  // Assignment follows the same rule as copying, even when the state assigned to already has an
  // overflow of its own.
  NavigationState assigned = busy_state();
  assigned = written;
  EXPECT_FALSE(assigned.has_overflow());
}

TEST(NavigationState, AssignmentCopiesEveryFieldIntoTheStorageItHolds) {
  NavigationState target;
  // Room for 16 directions is made first, so the three from busy_state() fit without a new
  // allocation.
  target.path_replay.directions.assign(16, 1);
  // The address is kept for comparison after the assignment. An assignment that built a new vector
  // and swapped it in would change the address and fail the check below.
  const auto* storage = target.path_replay.directions.data();
  const NavigationState source = busy_state();
  target = source;
  EXPECT_EQ(target, source);
  EXPECT_EQ(target.suspended_nav_com(), kA);
  EXPECT_EQ(target.path_replay.directions.data(), storage);
  // And back to a state without an overflow.
  target = NavigationState{};
  EXPECT_FALSE(target.has_overflow());
  EXPECT_EQ(target, NavigationState{});
}

// Clearing the auxiliary target on a state without an overflow has nothing to do, so it must not
// create one. On a filled state it removes that one target and leaves the suspended one alone.
TEST(NavigationState, ClearNavComAuxNeverAllocates) {
  NavigationState s;
  s.clear_nav_com_aux();
  EXPECT_FALSE(s.has_overflow());
  s = busy_state();
  s.clear_nav_com_aux();
  EXPECT_FALSE(s.nav_com_aux());
  EXPECT_EQ(s.suspended_nav_com(), kA);
}

// Runs once without and once with an overflow, since the two take different routes through the
// storage but share one saved form.
TEST(NavigationState, SavedFormRoundTrips) {
  for (const NavigationState& state : {NavigationState{}, busy_state()}) {
    const auto bytes = util::save_codec::serialize(state);
    ASSERT_TRUE(bytes);
    const auto back = util::save_codec::deserialize<NavigationState>(*bytes);
    ASSERT_TRUE(back);
    // No bytes may be left over: a reader that stopped short would still return a value, and the
    // next record would then start at the wrong place.
    EXPECT_TRUE(back->rest.empty());
    EXPECT_EQ(back->value, state);
    EXPECT_EQ(back->value.has_overflow(), state.has_overflow());
    // Saving the loaded state again has to give the same bytes, so a save and load cycle does not
    // drift.
    EXPECT_EQ(util::save_codec::serialize(back->value), bytes);
  }
}

// The saved bytes must depend on the values alone. Two states that compare equal would otherwise
// give different saves merely because one had been written to and emptied.
TEST(NavigationState, SavedFormHidesAnAllocatedDefaultOverflow) {
  NavigationState written;
  written.push_nav_queue_front(kA);
  written.pop_nav_queue_front();
  ASSERT_TRUE(written.has_overflow());
  const auto bytes = util::save_codec::serialize(written);
  EXPECT_EQ(bytes, util::save_codec::serialize(NavigationState{}));
  const auto back = util::save_codec::deserialize<NavigationState>(*bytes);
  ASSERT_TRUE(back);
  EXPECT_FALSE(back->value.has_overflow());
}

TEST(NavigationState, ThreatCoefficientKeepsEveryBit) {
  // In order these are negative zero, positive infinity, a quiet NaN with a payload and a
  // signalling NaN. Handling them as ordinary floating-point values could quiet the last one.
  const std::uint64_t patterns[] = {0x8000000000000000, 0x7FF0000000000000, 0xFFF8000000000001, 0x7FF0000000000001};
  for (const std::uint64_t bits : patterns) {
    NavigationState s;
    s.threat_avoidance_coefficient = util::native_x87::NativeF64Bits::from_bits(bits);
    const auto bytes = util::save_codec::serialize(s);
    ASSERT_TRUE(bytes);
    const auto back = util::save_codec::deserialize<NavigationState>(*bytes);
    ASSERT_TRUE(back);
    // Compares bits rather than doubles, because a NaN is unequal to itself and negative zero
    // equals positive zero.
    EXPECT_EQ(back->value.threat_avoidance_coefficient.bits(), bits);
  }
}

// Fixes names, order and shape of the JSON form. The overflow does not appear as an object of its
// own: its fields stand among the direct ones, with nav_com_aux ahead of nav_com and the queue,
// list and loop flag behind it.
TEST(NavigationState, JsonFormNamesTheFieldsInOrder) {
  const auto text = util::save_codec::to_json_text(busy_state());
  ASSERT_TRUE(text);
  EXPECT_EQ(*text,
            R"({"neighbor_state":{"cell":[-3,9]},)"
            R"("path_runtime":{"movement_timer":{"start_frame":-1,"duration":0},)"
            R"("blocked_timer":{"start_frame":-1,"duration":0},"path_blocked":false,"retries_left":4,"scold_latch":0},)"
            R"("path_replay":{"directions":[2,3,255],"cursor":1,"reference_cell":[5,-6]},)"
            R"("nav_com_aux":{"Cell":{"rx":3,"ry":4}},"nav_com":{"Object":{"id":7}},)"
            R"("suspended_nav_com":{"Cell":{"rx":1,"ry":2}},"nav_queue":[{"Cell":{"rx":3,"ry":4}}],)"
            R"("nav_list":[{"Cell":{"rx":1,"ry":2}},{"Object":{"id":7}}],"nav_list_loops":true,)"
            R"("pending_destination_setter":true,"threat_avoidance_coefficient":4602678819172646912})");
  // The text also has to load back to an equal state, so the reader accepts exactly the names the
  // writer gives.
  const auto back = util::save_codec::from_json_text<NavigationState>(*text);
  ASSERT_TRUE(back);
  EXPECT_EQ(*back, busy_state());
}

TEST(NavigationState, AbsentFieldsAreLeftOut) {
  // These are the first three fields in saved order, which is what lets the test below expect a
  // plain tail of the full form.
  static constexpr std::string_view kAbsent[] = {"neighbor_state", "path_runtime", "path_replay"};
  const util::save_codec::FieldList lists[] = {{"NavigationState", kAbsent}};
  const NavigationState s = busy_state();
  // Writes the state as if the type did not have the listed fields yet.
  const auto older = util::save_codec::serialize_older(s, lists);
  const auto full = util::save_codec::serialize(s);
  ASSERT_TRUE(older && full);
  // The fields are encoded one after the other with nothing between them, so the sizes of the
  // three, each saved on its own, add up to the offset at which the remaining fields begin.
  const std::size_t leading = util::save_codec::serialize(s.neighbor_state)->size() +
                              util::save_codec::serialize(s.path_runtime)->size() +
                              util::save_codec::serialize(s.path_replay)->size();
  // Guards the iterator arithmetic in the next check, which would run past the end if the sum were
  // larger than the full form.
  ASSERT_LT(leading, full->size());
  EXPECT_EQ(*older, std::vector<std::uint8_t>(full->begin() + static_cast<std::ptrdiff_t>(leading), full->end()));
}

// The filled state has object targets as well as cells, in both nav_com and the list, and the walk
// has to get through all of it without an error.
TEST(NavigationState, SavedIdWalkVisitsTheRecord) {
  sim::snapshot::saved_ids::Walk walk(0);
  EXPECT_TRUE(walk.value(busy_state()));
}

// Folds one state into a fresh hasher, so two digests can differ only through what fold_hash
// writes.
std::uint64_t digest(const NavigationState& s) {
  util::state_hasher::StateHasher h;
  s.fold_hash(h);
  return h.finish();
}

// Each case changes one thing in the filled state and says whether the digest has to move. Adding
// a field to the hash, or taking one out, therefore means changing a row here.
TEST(NavigationState, HashFoldsPathTargetsAndLists) {
  const std::uint64_t base = digest(busy_state());
  using Change = std::function<void(NavigationState&)>;
  struct Case {
    const char* name;
    Change change;
    bool changes;
  };
  // The kind case turns object 7 into cell (7, 0), so the same number under another kind must not
  // collide. The last three cases expect an equal digest: path runtime, pending setter and threat
  // coefficient are not part of the hash.
  const std::vector<Case> cases = {
      {"neighbour cell", [](NavigationState& s) { s.neighbor_state.cell.first = 0; }, true},
      {"path direction", [](NavigationState& s) { s.path_replay.directions[0] = 1; }, true},
      {"cursor", [](NavigationState& s) { s.path_replay.cursor = 0; }, true},
      {"reference cell", [](NavigationState& s) { s.path_replay.reference_cell.reset(); }, true},
      {"NavCom", [](NavigationState& s) { s.nav_com = NavTargetRef::object(8); }, true},
      {"NavCom kind", [](NavigationState& s) { s.nav_com = NavTargetRef::cell(7, 0); }, true},
      {"auxiliary target", [](NavigationState& s) { s.clear_nav_com_aux(); }, true},
      {"queue", [](NavigationState& s) { s.pop_nav_queue_front(); }, true},
      {"list", [](NavigationState& s) { s.prepend_nav_list(kC); }, true},
      {"loop flag",
       [](NavigationState& s) {
         // Takes a copy, changes one flag and stores the whole overflow again, so the list and the
         // targets stay as they were.
         NavOverflow o = s.overflow();
         o.nav_list_loops = false;
         s.store_overflow(o);
       },
       true},
      {"path runtime", [](NavigationState& s) { s.path_runtime.retries_left = 9; }, false},
      {"pending setter", [](NavigationState& s) { s.pending_destination_setter = false; }, false},
      {"threat coefficient",
       [](NavigationState& s) { s.threat_avoidance_coefficient = util::native_x87::NativeF64Bits::from_bits(0); },
       false},
  };
  for (const Case& c : cases) {
    NavigationState s = busy_state();
    c.change(s);
    // The comparison yields a bool, so one check covers the cases that must differ and those that
    // must not.
    EXPECT_EQ(digest(s) != base, c.changes) << c.name;
  }
}

// Two states that compare equal must also hash equally, whether or not one has an allocated
// overflow.
TEST(NavigationState, HashOfTheDefaultOverflowIgnoresItsAllocation) {
  NavigationState written;
  written.push_nav_queue_front(kA);
  written.pop_nav_queue_front();
  EXPECT_EQ(digest(written), digest(NavigationState{}));

  // The pinned fold of an empty state: neighbour (0, 0), no path, cursor 0,
  // no reference cell, three absent targets and an empty queue.
  util::state_hasher::StateHasher h;
  h.write_i16(0);
  h.write_i16(0);
  // The path's length goes in ahead of its bytes, and the empty byte write follows even though
  // there is no path.
  h.write_u64(0);
  h.write(std::span<const std::uint8_t>{});
  h.write_u16(0);
  // Five zeros: one for the absent reference cell, three for the absent targets and one for the
  // length of the empty queue. The empty list and its unset flag add nothing here.
  for (int i = 0; i < 5; ++i) h.write_u64(0);
  EXPECT_EQ(digest(NavigationState{}), h.finish());
}

// The list part is written only when there is something to say, and a set loop flag is enough for
// that even with no targets. It comes after the whole default fold, so a state with neither list
// nor flag keeps its pinned hash.
TEST(NavigationState, HashIntroducesALoopingEmptyList) {
  NavigationState looping;
  looping.store_overflow(overflow([](NavOverflow& o) { o.nav_list_loops = true; }));
  util::state_hasher::StateHasher h;
  NavigationState{}.fold_hash(h);
  h.write_u32(1452);
  h.write_u64(0);
  h.write_u8(1);
  EXPECT_EQ(digest(looping), h.finish());
}

TEST(NavigationState, ObjectWritersSetTheChangeMark) {
  using Write = std::function<void(sim::game_entity::GameEntity&)>;
  // The pop runs on an entity whose queue is empty, so the mark is set by the call itself and does
  // not depend on a target having been removed.
  const std::vector<Write> writes = {
      [](auto& e) { sim::movement::navcom::queue_nav_list(e, kA, false); },
      [](auto& e) { sim::movement::navcom::prepend_nav_list(e, kA); },
      [](auto& e) { sim::movement::navcom::push_nav_queue_front(e, kA); },
      [](auto& e) { sim::movement::navcom::pop_nav_queue_front(e); },
  };
  for (const Write& write : writes) {
    sim::game_entity::GameEntity e;
    // Cleared first, so a true value afterwards can come only from the writer.
    e.names_unread = false;
    write(e);
    EXPECT_TRUE(e.names_unread);
  }
}

TEST(NavigationState, OffMapCellsAreRefused) {
  const SquareGrid grid;
  EXPECT_TRUE(sim::movement::navcom::check_target_on_map(NavTargetRef::cell(4, 4), grid));
  // An object target names no cell, so it passes whatever its id.
  EXPECT_TRUE(sim::movement::navcom::check_target_on_map(NavTargetRef::object(900), grid));
  // The first x past the right edge; (4, 4) above is the last cell still inside.
  const auto refused = sim::movement::navcom::check_target_on_map(NavTargetRef::cell(5, 0), grid);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().message(), "navigation cell (5, 0) is off the map");

  using Place = std::function<void(NavigationState&, NavTargetRef)>;
  // One entry for each place that can hold a target: the current, the auxiliary and the suspended
  // one, the queue and the list. A new place needs an entry here, or nothing shows that the check
  // covers it.
  const std::vector<Place> places = {
      [](NavigationState& s, NavTargetRef t) { s.nav_com = t; },
      [](NavigationState& s, NavTargetRef t) {
        // Storing replaces the overflow as a whole, so the kA queued before this step is gone and
        // the auxiliary target is the sole one left to find.
        s.store_overflow(overflow([&t](NavOverflow& o) { o.nav_com_aux = t; }));
      },
      [](NavigationState& s, NavTargetRef t) {
        s.store_overflow(overflow([&t](NavOverflow& o) { o.suspended_nav_com = t; }));
      },
      [](NavigationState& s, NavTargetRef t) { s.push_nav_queue_front(t); },
      [](NavigationState& s, NavTargetRef t) { s.queue_nav_list(t, false); },
  };
  for (const Place& place : places) {
    NavigationState s;
    // A valid target goes in first, so in the list case the bad cell is second and the check has
    // to look beyond the first entry.
    s.queue_nav_list(kA, false);
    place(s, NavTargetRef::cell(65535, 1));
    const auto checked = sim::movement::navcom::check_cells_on_map(s, grid);
    ASSERT_FALSE(checked);
    EXPECT_EQ(checked.error().message(), "navigation cell (65535, 1) is off the map");
  }
  EXPECT_TRUE(sim::movement::navcom::check_cells_on_map(busy_state(), grid));
}

}  // namespace

namespace {

using sim::components::DriveCoord;
using sim::game_entity::GameEntity;

// Publishing a new target replaces the current one, drops the auxiliary target, the pending setter
// and the fire particle system's id, and marks the entity. The suspended target survives, so it
// can still be taken up later.
TEST(NavCom, PublishClearsTheAuxiliaryAndThePendingSetter) {
  GameEntity e;
  e.names_unread = false;
  e.navigation.store_overflow(overflow([](NavOverflow& o) {
    o.nav_com_aux = kA;
    o.suspended_nav_com = kC;
  }));
  e.navigation.pending_destination_setter = true;
  e.seldom->fire_particle_system.write().id = 12;
  sim::movement::navcom::publish_nav_com(e, kB);
  EXPECT_TRUE(e.names_unread);
  EXPECT_EQ(e.navigation.nav_com, kB);
  EXPECT_FALSE(e.navigation.nav_com_aux());
  EXPECT_EQ(e.navigation.suspended_nav_com(), kC);
  EXPECT_FALSE(e.navigation.pending_destination_setter);
  EXPECT_FALSE(e.seldom->fire_particle_system->id);
}

TEST(NavCom, AdjustedDestination) {
  // A 4 × 1 row of level 1: cell 1 a high bridge without a deck owner, cell
  // 2 a high bridge owning a deck at level 6.
  auto cells = path_grid_support::open_cells(4, 1);
  // Ground at level 1 rather than 0 makes the ground's share of the height visible: a deck height
  // counted from zero would come out 104 too high.
  for (auto& cell : cells) cell.level = 1;
  cells[1].bridge_facts.raw_flags = map::bridge_facts::kStructuralBridgeFlag;
  cells[2].bridge_facts.raw_flags = map::bridge_facts::kStructuralBridgeFlag | map::bridge_facts::kDeckOwnerFlag;
  cells[2].bridge_facts.fixed_deck_level = 6;
  // Cells are 256 units wide, so x = 300 lies in cell 1 and x = 600 in cell 2, while y = 900 falls
  // in row 3 of a grid with one row.
  const auto terrain = map::resolved_terrain::grid::ResolvedTerrainGrid::from_cells(4, 1, std::move(cells));
  struct Case {
    const char* name;
    DriveCoord destination;
    const map::resolved_terrain::grid::ResolvedTerrainGrid* terrain;
    // No value means that the zero coordinate gave no destination.
    std::optional<DriveCoord> expected;
  };
  // A bridge without its own deck adds a fixed 416, so 5 becomes 421. With a deck at level 6 the
  // rise is 6 * 104 = 624 less the ground's 1 * 104, so 5 becomes 525. Without terrain, or off the
  // grid, the height is left as it is.
  const std::vector<Case> cases = {
      {"zero", {}, &terrain, std::nullopt},
      {"no terrain", {400, 100, 5}, nullptr, DriveCoord{400, 100, 5}},
      {"plain cell", {100, 100, 5}, &terrain, DriveCoord{100, 100, 5}},
      {"bridge without a deck rises 416", {300, 100, 5}, &terrain, DriveCoord{300, 100, 421}},
      {"corrected deck: six levels less the ground", {600, 100, 5}, &terrain, DriveCoord{600, 100, 5 + 624 - 104}},
      {"off the grid", {300, 900, 5}, &terrain, DriveCoord{300, 900, 5}},
  };
  for (const Case& c : cases) {
    // A copy, because the function also writes the adjusted height back into its argument, and the
    // case's own value must stay as given.
    DriveCoord destination = c.destination;
    EXPECT_EQ(sim::movement::navcom::adjusted_destination(destination, c.terrain), c.expected) << c.name;
    if (c.expected) {
      EXPECT_EQ(destination, *c.expected) << c.name;
    }
  }
}

// Trains: objects of type_ref 1 are trains; stops are recorded in order.
class FakeStops : public sim::movement::navcom::StopHost {
 public:
  bool is_train(const GameEntity& object) override { return object.type_ref.value == 1; }
  util::Result<void> stop_active_locomotor(std::uint64_t id) override {
    // Recorded before the failure is returned, so a car whose stop failed still appears in the
    // list.
    stopped.push_back(id);
    if (id == failing) return util::fail("retired Walk blocker");
    return {};
  }
  std::vector<std::uint64_t> stopped;
  // The cars in these tests have ids above zero, so 0 makes no stop fail.
  std::uint64_t failing = 0;
};

// An engine or car on a drive track with a head, following `follower`.
void put_car(sim::entity_store::EntityStore& store, std::uint64_t id, std::optional<std::uint64_t> follower,
             bool is_follower, bool train = true) {
  GameEntity e = store_test::entity(id);
  e.type_ref = sim::intern::InternedId{train ? 1u : 2u};
  sim::movement::locomotor::LocomotorState loco{
      .kind = rules::locomotor_type::LocomotorKind::Drive,
      .runtime_payload = sim::locomotion::runtime_payload::LocomotorRuntimePayload::for_kind(
          rules::locomotor_type::LocomotorKind::Drive, 0)};
  sim::locomotion::drive_locomotion::DriveLocomotionRuntime track;
  // The head is what makes the train count as moving; without one the walk along the cars gives
  // nothing.
  track.head_to = DriveCoord{300, 300, 0};
  // get_if yields a null pointer when the payload is of another kind, so the payload above has to
  // be made for Drive.
  loco.runtime_payload.get_if<sim::locomotion::drive_locomotion::DriveRuntime>()->retained = track;
  e.locomotor = std::move(loco);
  e.seldom->unit_follower = follower;
  e.seldom->is_unit_follower = is_follower;
  store.insert_with_hot(std::move(e), store_test::HotRow{});
}

TEST(NavCom, StoppingATrainStopsEachCarOnceAndTheEngineLast) {
  struct Car {
    std::uint64_t id;
    std::optional<std::uint64_t> follower;
    bool is_follower;
  };
  struct Case {
    const char* name;
    std::vector<Car> cars;
    std::vector<std::uint64_t> stopped;
  };
  // The walk follows the followers from engine 9, stops each car when it is first reached and
  // leaves the engine for the end. In 9, 1, 2, 3, 2 the second visit to car 2 ends it, giving 1,
  // 2, 3, 9. A follower that is not in the store, such as 5, ends it as well, and an object that
  // is itself a follower stops alone.
  const std::vector<Case> cases = {
      {"chain E, A, B, C", {{9, 1, false}, {1, 2, true}, {2, 3, true}, {3, std::nullopt, true}}, {1, 2, 3, 9}},
      {"loop back to the second car", {{9, 1, false}, {1, 2, true}, {2, 3, true}, {3, 2, true}}, {1, 2, 3, 9}},
      {"loop back to the first car", {{9, 1, false}, {1, 2, true}, {2, 1, true}}, {1, 2, 9}},
      {"loop back to the engine", {{9, 1, false}, {1, 9, true}}, {1, 9}},
      {"a car following itself", {{9, 1, false}, {1, 1, true}}, {1, 9}},
      {"a missing follower ends the chain", {{9, 1, false}, {1, 5, true}}, {1, 9}},
      {"a follower is no engine", {{9, 1, true}, {1, std::nullopt, true}}, {9}},
      {"no follower: the object alone", {{9, std::nullopt, false}}, {9}},
  };
  for (const Case& c : cases) {
    sim::entity_store::EntityStore store;
    for (const Car& car : c.cars) put_car(store, car.id, car.follower, car.is_follower);
    FakeStops host;
    EXPECT_TRUE(sim::movement::navcom::locomotor_stop_moving(store, host, 9)) << c.name;
    EXPECT_EQ(host.stopped, c.stopped) << c.name;
  }
}

TEST(NavCom, TrainWalkNeedsAMovingTrainAndEndsAtTheFirstFailure) {
  sim::entity_store::EntityStore store;
  put_car(store, 9, 1, false, /*train=*/false);
  put_car(store, 1, 2, true);
  put_car(store, 2, std::nullopt, true);
  FakeStops host;
  // Refused because the object is not a train, although it has a follower and a head. The next
  // call asks for an id that the store does not hold.
  EXPECT_FALSE(sim::movement::navcom::train_cars_to_stop(store, host, 9));
  EXPECT_FALSE(sim::movement::navcom::train_cars_to_stop(store, host, 77));

  sim::entity_store::EntityStore train;
  put_car(train, 9, 1, false);
  put_car(train, 1, 2, true);
  put_car(train, 2, std::nullopt, true);
  // Takes the head away from an otherwise complete train, so the missing head is the one reason
  // for the refusal.
  train.get_mut(9)
      ->locomotor->runtime_payload.get_if<sim::locomotion::drive_locomotion::DriveRuntime>()
      ->retained->head_to.reset();
  EXPECT_FALSE(sim::movement::navcom::train_cars_to_stop(train, host, 9));

  sim::entity_store::EntityStore failing;
  put_car(failing, 9, 1, false);
  put_car(failing, 1, 2, true);
  put_car(failing, 2, std::nullopt, true);
  // The first car fails, so the error has to come back unchanged and neither car 2 nor engine 9
  // may be stopped.
  host.failing = 1;
  const auto stopped = sim::movement::navcom::locomotor_stop_moving(failing, host, 9);
  ASSERT_FALSE(stopped);
  EXPECT_EQ(stopped.error().message(), "retired Walk blocker");
  // The same host served the refused calls above, so this also shows that train_cars_to_stop
  // itself stops nothing.
  EXPECT_EQ(host.stopped, (std::vector<std::uint64_t>{1}));
}

}  // namespace

namespace {

using rules::locomotor_type::LocomotorKind;
using sim::components::DriveCoord;
using sim::game_entity::GameEntity;
using sim::movement::locomotor::LocomotorState;
namespace dl = sim::locomotion::drive_locomotion;

// The payload is made for the same kind, as the layer functions expect, and starts without a track
// state.
LocomotorState layer(LocomotorKind kind) {
  return LocomotorState{
      .kind = kind, .runtime_payload = sim::locomotion::runtime_payload::LocomotorRuntimePayload::for_kind(kind, 0)};
}

// The destination of the Drive track state, unset (none) or its value.
std::optional<std::optional<DriveCoord>> drive_destination(const GameEntity& e) {
  // The outer optional says whether a track state exists, the inner one whether it has a
  // destination. The argument false asks for the Drive track; the Ship checks below pass true.
  return e.locomotor->track_destination(false);
}

TEST(NavCom, RefreshDriveDestination) {
  const DriveCoord to{300, 500, 0};
  struct Case {
    const char* name;
    std::optional<std::optional<DriveCoord>> before;  // none: unset
    DriveCoord destination;
    std::int32_t paralysis = 0;
    bool warping = false;
    bool answer;
    std::optional<std::optional<DriveCoord>> after;
  };
  // The answer is true exactly when the stored destination changes. Zero stands for no
  // destination: it empties a set one, but does not create a track state where none exists.
  // Paralysis and warping leave an empty destination empty.
  const std::vector<Case> cases = {
      {"unset takes a fresh track state", std::nullopt, to, 0, false, true, std::optional<DriveCoord>(to)},
      {"empty takes it", std::optional<DriveCoord>(), to, 0, false, true, std::optional<DriveCoord>(to)},
      {"the same destination", std::optional<DriveCoord>(to), to, 0, false, false, std::optional<DriveCoord>(to)},
      {"zero empties a set one", std::optional<DriveCoord>(to), {}, 0, false, true, std::optional<DriveCoord>()},
      {"zero with nothing set", std::optional<DriveCoord>(), {}, 0, false, false, std::optional<DriveCoord>()},
      {"zero while unset", std::nullopt, {}, 0, false, false, std::nullopt},
      {"paralysed", std::optional<DriveCoord>(), to, 5, false, false, std::optional<DriveCoord>()},
      {"warping", std::optional<DriveCoord>(), to, 0, true, false, std::optional<DriveCoord>()},
  };
  for (const Case& c : cases) {
    GameEntity e;
    e.locomotor = layer(LocomotorKind::Drive);
    if (c.before) {
      e.locomotor->runtime_payload.get_if<dl::DriveRuntime>()->retained = dl::DriveLocomotionRuntime{};
      e.locomotor->store_track_destination(false, *c.before);
    }
    // The timer starts at frame 10, the frame also passed to the refresh, so its 5 frames have not
    // begun to run out.
    if (c.paralysis > 0) e.parasite.paralysis = sim::timer::CdTimer::started(10, c.paralysis);
    EXPECT_EQ(sim::movement::navcom::refresh_drive_destination_coord(e, c.destination, nullptr, 10, c.warping),
              c.answer)
        << c.name;
    EXPECT_EQ(drive_destination(e), c.after) << c.name;
  }
}

TEST(NavCom, RefreshDriveDestinationReachesTheStashedDriveLayer) {
  const DriveCoord to{300, 500, 0};
  // A hover piggybacking a Drive layer: the stashed Drive takes it.
  GameEntity carried;
  carried.locomotor = layer(LocomotorKind::Hover);
  // The stashed layer has no track state yet, so the refresh has to create it there and not on the
  // Hover layer above.
  carried.locomotor->piggyback = sim::movement::locomotor::StashedLocomotor(layer(LocomotorKind::Drive));
  EXPECT_TRUE(sim::movement::navcom::refresh_drive_destination_coord(carried, to, nullptr, 0, false));
  EXPECT_EQ(carried.locomotor->piggyback->track_destination(false), std::optional<DriveCoord>(to));

  // A Ship layer on the way down gets its reset track state.
  GameEntity ship;
  ship.locomotor = layer(LocomotorKind::Ship);
  ship.locomotor->piggyback = sim::movement::locomotor::StashedLocomotor(layer(LocomotorKind::Drive));
  EXPECT_TRUE(sim::movement::navcom::refresh_drive_destination_coord(ship, to, nullptr, 0, false));
  // The outer value is present and the inner one empty: the Ship layer has gained a track state
  // but no destination, which went to the Drive layer beneath.
  EXPECT_EQ(ship.locomotor->track_destination(true), std::make_optional(std::optional<DriveCoord>()));
  EXPECT_EQ(ship.locomotor->piggyback->track_destination(false), std::optional<DriveCoord>(to));

  // A Drive layer without its runtime, or no Drive layer at all: nothing.
  GameEntity foreign;
  foreign.locomotor = layer(LocomotorKind::Drive);
  // Gives the Drive kind a Walk payload, so a check of the kind alone would go on to use a runtime
  // that is not there.
  foreign.locomotor->runtime_payload =
      sim::locomotion::runtime_payload::LocomotorRuntimePayload::for_kind(LocomotorKind::Walk, 0);
  EXPECT_FALSE(sim::movement::navcom::refresh_drive_destination_coord(foreign, to, nullptr, 0, false));
  GameEntity lone_ship;
  lone_ship.locomotor = layer(LocomotorKind::Ship);
  EXPECT_FALSE(sim::movement::navcom::refresh_drive_destination_coord(lone_ship, to, nullptr, 0, false));
  // With no Drive layer beneath, the Ship layer must not be reset on the way either, so a refused
  // refresh leaves no trace.
  EXPECT_FALSE(lone_ship.locomotor->has_track_state(true));
  GameEntity walker;
  walker.locomotor = layer(LocomotorKind::Walk);
  EXPECT_FALSE(sim::movement::navcom::refresh_drive_destination_coord(walker, to, nullptr, 0, false));
  GameEntity bare;
  EXPECT_FALSE(sim::movement::navcom::refresh_drive_destination_coord(bare, to, nullptr, 0, false));
}

// Answers whether the object is held aboard from a plain flag and records release requests without
// carrying them out, so the test sees what was asked for.
class FakeFootDestination : public sim::movement::navcom::FootDestinationHost {
 public:
  bool held_aboard(const GameEntity&) override { return aboard; }
  void queue_lift_release(std::uint64_t id) override { released.push_back(id); }
  bool aboard = false;
  std::vector<std::uint64_t> released;
};

TEST(NavCom, BeginFootDestination) {
  struct Case {
    const char* name;
    bool setting;
    bool aboard;
    bool swapping;
    bool holds;
    bool answer;
    bool released;
  };
  // An object held aboard refuses a new destination unless a swap is active; when none is being
  // set, being held does not matter. A release is queued only for a destination that is accepted
  // while the object holds something, so the held holder is refused before it lets go.
  const std::vector<Case> cases = {
      {"free", true, false, false, false, true, false},
      {"held aboard", true, true, false, false, false, false},
      {"held aboard while swapping", true, true, true, false, true, false},
      {"held aboard, no destination being set", false, true, false, true, true, false},
      {"a holder releases what it holds", true, false, false, true, true, true},
      {"a held holder releases nothing", true, true, false, true, false, false},
  };
  for (const Case& c : cases) {
    sim::entity_store::EntityStore store;
    GameEntity e = store_test::entity(7);
    NavOverflow o;
    // Set in every case, because the auxiliary target has to be cleared even when the new
    // destination is refused.
    o.nav_com_aux = NavTargetRef::cell(1, 2);
    e.navigation.store_overflow(o);
    e.lift.write().swap_active = c.swapping;
    if (c.holds) e.lift.write().target = 9;
    store.insert_with_hot(std::move(e), store_test::HotRow{});
    FakeFootDestination host;
    host.aboard = c.aboard;
    EXPECT_EQ(sim::movement::navcom::begin_foot_destination(store, host, 7, c.setting), c.answer) << c.name;
    EXPECT_FALSE(store.get(7)->navigation.nav_com_aux()) << c.name;
    EXPECT_EQ(host.released, c.released ? std::vector<std::uint64_t>{7} : std::vector<std::uint64_t>{}) << c.name;
  }
  // An id that the store does not hold is answered with false.
  sim::entity_store::EntityStore empty;
  FakeFootDestination host;
  EXPECT_FALSE(sim::movement::navcom::begin_foot_destination(empty, host, 7, true));
}

}  // namespace
