/*
 * Checks what houses know of the map: which cells a sight radius reveals, how a unit's sight is
 * counted into and out of a house's plane, and how that state is journaled, hashed and saved. A
 * source's sight is held as an admission, which has to be released before the source can give
 * sight from a new place. Plane writes may wait, so they are settled before a plane is read. Most
 * tests drive FogState directly; sight_frame() runs the full order of a frame.
 */
#include "sim/vision/fog_state.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "sim/vision/object_sight.h"
#include "util/save_codec/save_codec.h"

namespace {

namespace sc = util::save_codec;
namespace object_sight = sim::vision::object_sight;
using sim::vision::Cell;
using sim::vision::CellHeights;
using sim::vision::FogState;
using sim::vision::InternedId;
using sim::vision::SightAdmission;
using sim::vision::SightGeometry;

const InternedId kRed{1};
const InternedId kBlue{2};

std::uint64_t fog_hash(const FogState& fog) {
  // The planes go in as digests taken beforehand, so the writes must be settled by then; reading
  // digests while writes wait stops the program.
  util::state_hasher::StateHasher hasher;
  fog.hash_state(fog.plane_digests(), hasher);
  return hasher.finish();
}

std::vector<Cell> reveal_cells(std::uint16_t x, std::uint16_t y, std::int32_t radius, std::uint16_t size = 40,
                               std::optional<CellHeights> heights = std::nullopt) {
  std::vector<Cell> cells;
  // The function appends to the list it is given, so it starts from an empty one. Both sides of
  // the map are the same size here.
  sim::vision::extend_reveal_cells(cells, x, y, radius, 0, heights, size, size);
  return cells;
}

// Stands for houses without allies: a unit's sight reaches its own house and no other.
bool owner_only(InternedId viewer, InternedId owner) { return viewer == owner; }

// A frame of sight for one unit: release, update for both houses, settle,
// then the fog refresh.
void sight_frame(FogState& fog, std::uint64_t unit, std::uint16_t x, std::uint16_t y, bool release = true) {
  const std::vector<InternedId> viewers = {kRed, kBlue};
  // Skipped on a unit's first frame, when it holds no sight yet. On later frames the update below
  // would do nothing without it, because the source is still latched.
  if (release) object_sight::release_sight_event(fog, unit, viewers, owner_only, std::nullopt);
  object_sight::update_sight_for_viewers(fog, unit, SightGeometry{{x, y, 0}, kRed, 2}, viewers, owner_only,
                                         std::nullopt);
  fog.settle_plane_writes();
  fog.mark_untracked_sight(fog.begin_sight_frame({}, std::nullopt));
}

TEST(FogState, RevealCellsFollowThePattern) {
  EXPECT_EQ(reveal_cells(10, 10, 1),
            (std::vector<Cell>{{10, 10}, {11, 9}, {10, 9}, {9, 9}, {9, 10}, {11, 10}, {9, 11}, {10, 11}, {11, 11}}));
  for (const Cell& cell : reveal_cells(0, 0, 2)) EXPECT_TRUE(cell.first < 3 && cell.second < 3);
  // Cells off the map are dropped. From the corner, eight of the nine cells with x and y below 3
  // remain, as the pattern leaves out the far diagonal one.
  EXPECT_EQ(reveal_cells(0, 0, 2).size(), 8u);
  // The radius is capped at 10, so 14 reveals the same 309 cells. Radius 0 reveals nothing, not
  // even the viewer's own cell.
  EXPECT_EQ(reveal_cells(20, 20, 14), reveal_cells(20, 20, 10));
  EXPECT_EQ(reveal_cells(20, 20, 10).size(), 309u);
  EXPECT_TRUE(reveal_cells(20, 20, 0).empty());

  // With heights, a blocker 4 levels above the viewer hides its cell; 3
  // levels do not. The blocker of an offset is two cells down-right of the
  // offset stepped back: every radius 1 cell of (10, 10) has (12, 12), and
  // (-1, -2), (0, -2), (1, -2) have (12, 11).
  std::vector<std::int8_t> levels(40 * 40, 0);
  // Levels are stored row by row, so y * 40 + x puts this at cell (12, 12).
  levels[12 * 40 + 12] = 3;
  EXPECT_EQ(reveal_cells(10, 10, 1, 40, CellHeights{levels}).size(), 9u);
  levels[12 * 40 + 12] = 4;
  EXPECT_TRUE(reveal_cells(10, 10, 1, 40, CellHeights{levels}).empty());
  levels[12 * 40 + 12] = 0;
  levels[11 * 40 + 12] = 4;
  const auto blocked = reveal_cells(10, 10, 2, 40, CellHeights{levels});
  // Radius 2 reveals 21 cells in the open; the blocker hides the three that depend on (12, 11),
  // which leaves 18.
  EXPECT_EQ(blocked.size(), 18u);
  for (const Cell& hidden : {Cell{9, 8}, Cell{10, 8}, Cell{11, 8}}) {
    EXPECT_EQ(std::find(blocked.begin(), blocked.end(), hidden), blocked.end());
  }

  EXPECT_EQ(sim::vision::sight_radius(10, 0, 0), 10);
  // In both raised cases the gain is a fifth of the radius: 208 over 104 turns 10 into 12, and
  // 1000 over 400 turns 5 into 6. A value of -399 over 400 takes nothing off, and a zero third
  // argument must not be divided by.
  EXPECT_EQ(sim::vision::sight_radius(10, 208, 104), 12);
  EXPECT_EQ(sim::vision::sight_radius(5, 1000, 400), 6);
  EXPECT_EQ(sim::vision::sight_radius(5, -399, 400), 5);
  EXPECT_EQ(sim::vision::sight_radius(5, 1000, 0), 5);
}

TEST(FogState, UnsizedFogAnswersFalseAndSizesOnTheFirstFrame) {
  FogState fog;
  EXPECT_FALSE(fog.is_cell_revealed(kRed, 0, 0));
  EXPECT_FALSE(sim::vision::sight_admission(fog, SightGeometry{{1, 1, 0}, kRed, 3}, std::nullopt));
  // With neither objects nor terrain there is nothing to take a size from, so the fog stays
  // unsized and no house is reported.
  EXPECT_TRUE(fog.begin_sight_frame({}, std::nullopt).empty());
  EXPECT_EQ(fog.width, 0);
  const std::vector<Cell> objects = {{4, 9}, {12, 2}};
  fog.begin_sight_frame(objects, std::nullopt);
  // The size is the highest coordinate plus one: x up to 12 gives 13, y up to 9 gives 10.
  EXPECT_EQ(fog.width, 13);
  EXPECT_EQ(fog.height, 10);
  // A terrain's size wins over the objects'; a size change empties every
  // record in one frame.
  fog.retain_sight_admission(7, kRed, SightAdmission{false, kRed, {}, 1, {{1, 1}}}, false);
  // The terrain has the size the objects already gave, so the admission's plane is kept.
  fog.begin_sight_frame(objects, std::pair<std::uint16_t, std::uint16_t>{13, 10});
  EXPECT_EQ(fog.by_owner.size(), 1u);
  FogState other(30, 20);
  other.retain_sight_admission(7, kRed, SightAdmission{false, kRed, {}, 1, {{1, 1}}}, false);
  // Changed by hand after the admission is stored, so that the next frame sees a size different
  // from the terrain's and empties the records.
  other.height = 0;
  other.begin_sight_frame({}, std::pair<std::uint16_t, std::uint16_t>{30, 20});
  EXPECT_EQ(other.height, 20);
  EXPECT_TRUE(other.by_owner.empty());
  EXPECT_TRUE(other.sight_admissions.empty());
}

TEST(FogState, UnitRevealsForItsHouseAndLeavesFogBehind) {
  FogState fog(40, 40);
  sight_frame(fog, 5, 10, 10, false);
  for (const Cell& cell : reveal_cells(10, 10, 2)) {
    EXPECT_TRUE(fog.is_cell_visible(kRed, cell.first, cell.second));
    EXPECT_TRUE(fog.has_ground_bits(kRed, cell.first, cell.second));
    EXPECT_FALSE(fog.is_cell_revealed(kBlue, cell.first, cell.second));
  }
  EXPECT_FALSE(fog.is_cell_revealed(kRed, 13, 10));
  // The other house holds a source but no admission.
  EXPECT_TRUE(fog.source_sight(5, kBlue));
  EXPECT_FALSE(fog.sight_admissions.contains({5, kBlue}));
  EXPECT_TRUE(fog.shows_objects_to(kRed, 10, 10, true));

  // Moving away: the old cells stay revealed under fog, the new ones are
  // visible.
  sight_frame(fog, 5, 20, 20);
  EXPECT_TRUE(fog.is_cell_revealed(kRed, 10, 10));
  EXPECT_FALSE(fog.is_cell_visible(kRed, 10, 10));
  EXPECT_FALSE(fog.shows_objects_to(kRed, 10, 10, true));
  EXPECT_TRUE(fog.shows_objects_to(kRed, 10, 10, false));
  EXPECT_TRUE(fog.is_cell_visible(kRed, 20, 20));
  // The release took the count at the old place back to zero; the cell stays revealed because that
  // knowledge is kept apart from the count.
  EXPECT_EQ(fog.by_owner.get(kRed)->shroud_knowledge[10 * 40 + 10].local_sources, 0u);
  EXPECT_EQ(fog.by_owner.get(kRed)->shroud_knowledge[20 * 40 + 20].local_sources, 1u);

  // Updating while the sources are latched changes nothing.
  const std::uint64_t before = fog_hash(fog);
  // There is no release first, so the new place (30, 30) is ignored and the hash must stay the
  // same.
  object_sight::update_sight_for_viewers(fog, 5, SightGeometry{{30, 30, 0}, kRed, 2},
                                         std::vector<InternedId>{kRed, kBlue}, owner_only, std::nullopt);
  fog.settle_plane_writes();
  EXPECT_EQ(fog_hash(fog), before);
}

TEST(FogState, AdmissionsLatchAndBalance) {
  FogState fog(16, 16);
  const SightAdmission admission{false, kRed, {3, 3, 0}, 1, reveal_cells(3, 3, 1, 16)};
  // Taking from a source that holds nothing must not create a plane for the house as a side
  // effect.
  EXPECT_FALSE(fog.take_sight_admission(9, kRed, false));
  EXPECT_TRUE(fog.by_owner.empty());
  fog.retain_sight_admission(9, kRed, admission, false);
  EXPECT_TRUE(fog.sight_admissions.at({9, kRed}).latched);
  // The death check runs in a child process, so the fog used below is unchanged by it.
  EXPECT_DEATH(fog.retain_sight_admission(9, kRed, admission, false), "source already retained");
  const auto taken = fog.take_sight_admission(9, kRed, false);
  ASSERT_TRUE(taken);
  EXPECT_EQ(taken->cells.size(), 9u);
  // A take hands over the cells and leaves the record in place, empty and unlatched. The same
  // source can then be retained again, and a second take gives nothing.
  EXPECT_FALSE(fog.sight_admissions.at({9, kRed}).latched);
  EXPECT_TRUE(fog.sight_admissions.at({9, kRed}).cells.empty());
  EXPECT_FALSE(fog.take_sight_admission(9, kRed, false));
  // An ally's admission counts as allied sight.
  fog.retain_sight_admission(9, kBlue, admission, true);
  EXPECT_EQ(fog.by_owner.get(kBlue)->shroud_knowledge[3 * 16 + 3].allied_sources, 1u);
  EXPECT_TRUE(fog.take_sight_admission(9, kBlue, true));
  EXPECT_FALSE(fog.alternate_sight_admissions.contains({9, kBlue}));
  // Red's emptied record is still there until the source itself is forgotten.
  fog.forget_sight_source(9);
  EXPECT_TRUE(fog.sight_admissions.empty());
}

TEST(FogState, JournalNotesFirstStates) {
  FogState fog(8, 8);
  fog.gap_sources[kRed].insert({1, kRed, 2, 2, 3});
  fog.note_map(kRed);  // closed: nothing
  fog.journal();
  EXPECT_DEATH(fog.journal(), "fog journals do not nest");
  fog.note_map(kRed);
  // The map state changes between two notes for the same house. If the second note replaced the
  // first, the journal would show a revealed map and no gap source.
  fog.gap_sources.clear();
  fog.whole_map_revealed_owners.insert(kRed);
  fog.note_map(kRed);
  fog.note_map(kBlue);
  fog.retain_sight_admission(3, kRed, SightAdmission{false, kRed, {}, 1, {{1, 1}}}, false);
  const auto end = fog.end_journal();
  EXPECT_FALSE(end.journal.map_states.at(kRed).whole_map_revealed);
  EXPECT_EQ(end.journal.map_states.at(kRed).gap_sources->size(), 1u);
  EXPECT_FALSE(end.journal.map_states.at(kBlue).gap_sources);
  // The source had no admission before the journal opened, so the record notes its absence, which
  // is not the same as having no note.
  EXPECT_FALSE(end.journal.sight_records.at({3, kRed}).admission);
  EXPECT_EQ(end.plane_changes, (std::vector<std::pair<InternedId, bool>>{{kRed, true}}));
  // Ending closes the journal, so a second end has nothing to close and stops.
  EXPECT_DEATH(fog.end_journal(), "journaling");
}

TEST(FogState, QueriesOfCloaksAndSensors) {
  FogState fog(4, 4);
  fog.cloaked_by_houses.assign(16, 0);
  // Index 5 in a map four wide is cell (1, 1), and 0b10 is the bit of house 1. Reducing 33 to the
  // mask's 32 bits would give house 1 by mistake.
  fog.cloaked_by_houses[5] = 0b10;
  // House 33 is past the mask: it does not read house 1's bit.
  EXPECT_FALSE(fog.is_cloaked_by_house(33, 1, 1));
  EXPECT_TRUE(fog.is_cloaked_by_house(1, 1, 1));
  EXPECT_FALSE(fog.is_cloaked_by_house(2, 1, 1));
  // Column 4 is past the last one, so the answer is false without reading a cell of the next row.
  EXPECT_FALSE(fog.is_cloaked_by_house(1, 4, 1));
  fog.sensors_by_house[kRed].assign(16, 0);
  // Index 6 is cell (2, 1). Blue has no sensor list, which answers false like a zero count.
  fog.sensors_by_house[kRed][6] = 1;
  EXPECT_TRUE(fog.has_sensor_for_house(kRed, 2, 1));
  EXPECT_FALSE(fog.has_sensor_for_house(kRed, 1, 1));
  EXPECT_FALSE(fog.has_sensor_for_house(kBlue, 2, 1));
}

TEST(FogState, HashFoldsInOrderAndIgnoresSensorCentres) {
  auto build = [] {
    FogState fog(24, 24);
    sight_frame(fog, 5, 6, 6, false);
    sight_frame(fog, 5, 7, 6);
    return fog;
  };
  const FogState a = build();
  FogState b = build();
  EXPECT_EQ(fog_hash(a), fog_hash(b));
  // Blue sees nothing of the unit, so red's plane is the one digest.
  EXPECT_EQ(a.plane_digests().size(), 1u);
  b.unit_sensor_centers[4] = {1, 1};
  EXPECT_EQ(fog_hash(a), fog_hash(b));
  // Each tagged or counted part moves the hash.
  std::vector<std::uint64_t> seen = {fog_hash(a)};
  // Compares with the hashes seen so far, not just the last, so two different changes cannot share
  // a hash unnoticed. The changes to c pile up from one check to the next.
  auto expect_new = [&](const FogState& fog) {
    const std::uint64_t h = fog_hash(fog);
    for (const std::uint64_t other : seen) EXPECT_NE(h, other);
    seen.push_back(h);
  };
  FogState c = a;
  c.fogged_live_objects.insert({kRed, 4});
  expect_new(c);
  c.npatch_sensor_deposits[3] = {kRed, {1, 2}, 4, std::nullopt};
  expect_new(c);
  c.whole_map_revealed_owners.insert(kBlue);
  expect_new(c);
  c.cloaked_by_houses.assign(24 * 24, 0);
  expect_new(c);
  c.alternate_sight_admissions[{1, kRed}] = SightAdmission{true, kRed, {}, 1, {{2, 2}}};
  expect_new(c);
  // Digests in house order: a plane under another house id moves the hash.
  FogState d = a;
  // The plane is the same as red's, so only the house id it is stored under can tell the two
  // digests apart.
  d.by_owner.insert(kBlue, *a.by_owner.get(kRed));
  expect_new(d);
}

TEST(FogState, SavedFormRoundTripsAndRefusesMismatchedLists) {
  FogState fog(24, 24);
  sight_frame(fog, 5, 6, 6, false);
  fog.fogged_objects[1] = {1, kRed, 99, {{3, 3}}, sim::vision::FrozenBuilding{kRed, {1, 2, 3}, 0, true, {{}}}};
  fog.unit_sensor_centers[5] = {6, 6};
  const auto bytes = sc::serialize(fog);
  ASSERT_TRUE(bytes) << bytes.error().message();
  auto read = sc::deserialize<FogState>(*bytes);
  // Equality and hash are checked separately, since the hash leaves out the sensor centres, which
  // the saved form must still carry.
  ASSERT_TRUE(read) << read.error().message();
  EXPECT_TRUE(read->value == fog);
  EXPECT_EQ(fog_hash(read->value), fog_hash(fog));
  // A loaded plane is rebuilt in full by its first frame and then agrees.
  EXPECT_EQ(read->value.begin_sight_frame({}, std::nullopt), (std::set<InternedId>{kRed}));

  struct Case {
    void (*spoil)(sim::vision::FogStateFields&);
    std::string error;
  };
  // Sizes are checked against the fog's 24 by 24 cells, so a list needs 576 entries. Row 24 is the
  // first past the end, the last being 23.
  const Case cases[] = {
      {[](sim::vision::FogStateFields& f) { f.width = 23; }, "a fog of 23 by 24 cells holds a sight plane of 24 by 24"},
      {[](sim::vision::FogStateFields& f) { f.sensors_by_house[InternedId{1}].assign(3, 0); },
       "holds 3 sensor counts for house 1"},
      {[](sim::vision::FogStateFields& f) { f.disguise_detect_by_house[InternedId{2}].assign(3, 0); },
       "holds 3 disguise detection counts for house 2"},
      {[](sim::vision::FogStateFields& f) { f.cloaked_by_houses.assign(5, 0); }, "holds 5 cloak masks"},
      {[](sim::vision::FogStateFields& f) {
         f.fogged_object_cells[{InternedId{1}, 3, 24}] = {1};
       },
       "holds fogged objects at (3, 24)"},
  };
  for (const Case& c : cases) {
    FogState spoiled = fog;
    c.spoil(spoiled);
    // Written through the fields type, which holds the saved members, and then read back as a
    // whole FogState, whose loading makes the checks.
    const auto written = sc::serialize(static_cast<const sim::vision::FogStateFields&>(spoiled));
    ASSERT_TRUE(written);
    const auto refused = sc::deserialize<FogState>(*written);
    ASSERT_FALSE(refused);
    EXPECT_NE(refused.error().message().find(c.error), std::string::npos) << refused.error().message();
  }
  // A saved draw kind beyond the two is refused.
  auto kind = sc::serialize(sim::vision::FoggedDrawRecord{});
  ASSERT_TRUE(kind);
  (*kind)[0] = 2;
  EXPECT_FALSE(sc::deserialize<sim::vision::FoggedDrawRecord>(*kind));
}

TEST(FogState, SavingWaitingPlanesStops) {
  FogState fog(8, 8);
  // With no house excepted, red's plane write waits. There is no settle after the retain, so both
  // ways of reading the plane must stop rather than give stale counts.
  fog.by_owner.defer_except({});
  fog.retain_sight_admission(1, kRed, SightAdmission{false, kRed, {}, 1, {{2, 2}}}, false);
  EXPECT_DEATH((void)sc::serialize(fog), "a sight plane read while its writes wait");
  EXPECT_DEATH((void)fog.plane_digests(), "a sight plane read while its writes wait");
}

}  // namespace
