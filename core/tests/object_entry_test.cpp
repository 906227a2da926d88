/*
 * Checks how a mover's entry into a cell is decided, from the cheap shortcut to the full walk over
 * the occupants. The first tests cover the kept bits and the packed cell word; the plain step test
 * then feeds such words to the shortcut, which either answers or returns nothing. The last tests
 * build a mover, a cell and its blockers and compare the full check's move code. The cases are
 * tables of independent rows, and the helper functions share one alliance rule.
 */
#include <gtest/gtest.h>

#include <vector>

#include "sim/object_pass/object_entry/entry_facts.h"
#include "sim/object_pass/object_entry/foot_entry.h"

namespace sim::world::object_entry {
namespace {

using entry_facts::BlockerFacts;
using entry_facts::KeptBits;
using entry_facts::PlainCellInputs;

// A claim succeeds for the first caller of a slot and fails for the next until the bits are
// emptied. Emptying visits the marked slots in ascending order, not in the order of the claims:
// 4096, 3, 9999 come back as 3, 4096, 9999. Slots beyond the new length of 20 are still visited,
// so their contents can be cleared before the length shrinks. A second emptying visits nothing.
TEST(KeptBitsTest, ClaimsOnceAndEmptiesOnlyWhatWasMarked) {
  KeptBits bits(10000);
  EXPECT_TRUE(bits.claim(4096));
  EXPECT_FALSE(bits.claim(4096));
  EXPECT_TRUE(bits.claim(3));
  EXPECT_TRUE(bits.claim(9999));
  EXPECT_TRUE(bits.marked(4096));
  std::vector<std::size_t> emptied;
  bits.empty_marked(20, [&](std::size_t slot) { emptied.push_back(slot); });
  EXPECT_EQ(emptied, (std::vector<std::size_t>{3, 4096, 9999}));
  EXPECT_EQ(bits.length(), 20u);
  EXPECT_FALSE(bits.marked(3));
  emptied.clear();
  bits.empty_marked(20, [&](std::size_t slot) { emptied.push_back(slot); });
  EXPECT_TRUE(emptied.empty());
}

// The low bits of the word hold the level. Speed row n uses two bits: 8 + n says that the row is
// known, 16 + n that it is true. Row 0 is true and sets bits 8 and 16; row 2 is false and sets
// only bit 10; rows left unset add nothing.
TEST(PlainCellTest, WordsByWhatStandsOnTheCell) {
  PlainCellInputs plain{.level = 3, .in_playfield = true};
  plain.speed_rows[0] = true;
  plain.speed_rows[2] = false;
  struct Case {
    const char* name;
    void (*change)(PlainCellInputs&);
    std::uint32_t word;
  };
  // Only the plain cell carries speed bits. A bridge, an occupant, an outside cell or a wall
  // leaves just the top flags and the level, so 0xC0000000 + 3 is a level 3 cell without the flag
  // 0x20000000.
  const Case cases[] = {
      {"plain", [](PlainCellInputs&) {}, 0xE0000000u + 3 + (1u << 8) + (1u << 16) + (1u << 10)},
      {"high bridge, whatever stands on it",
       [](PlainCellInputs& c) {
         // The occupant alone would give 0xC0000000. Setting both shows that the bridge or tube
         // decides first and gives 0x80000000.
         c.high_bridge_or_tube = true;
         c.ground_occupant = true;
       },
       0x80000000u + 3},
      {"ground occupant", [](PlainCellInputs& c) { c.ground_occupant = true; }, 0xC0000000u + 3},
      {"raw infantry owner", [](PlainCellInputs& c) { c.raw_ground_taken = true; }, 0xC0000000u + 3},
      {"terrain object", [](PlainCellInputs& c) { c.terrain_object = true; }, 0xC0000000u + 3},
      {"outside the playfield", [](PlainCellInputs& c) { c.in_playfield = false; }, 0xC0000000u + 3},
      {"wall", [](PlainCellInputs& c) { c.wall_crate_or_unregistered_overlay = true; }, 0xF0000000u + 3},
  };
  for (const Case& c : cases) {
    // Each case changes its own copy, so one change does not leak into the next row.
    PlainCellInputs cell = plain;
    c.change(cell);
    EXPECT_EQ(entry_facts::plain_cell_word(cell), c.word) << c.name;
  }
}

// Codes 1 to 5 all become 1, while 6 becomes 2 and 7 becomes 3. The message prints the code as an
// int, since a std::uint8_t would be printed as a character.
TEST(InfantryMoveCodeTest, NarrowsTheMoveCode) {
  const std::uint8_t expected[] = {0, 1, 1, 1, 1, 1, 2, 3};
  for (std::uint8_t code = 0; code < 8; ++code) EXPECT_EQ(infantry_move_code(code), expected[code]) << int{code};
}

// The arguments are the cell stepped to, the direction and the source. The source must equal the
// target minus the step: direction 5 moves by (-1, +1), so (10, 10) is reached from (11, 9). The
// cell ahead and a neighbour off the line are refused.
TEST(BackstepTest, SourceMustBeTheNeighbourBehindTheStep) {
  EXPECT_TRUE(backstep_is({10, 10}, 2, {9, 10}));   // east step from the west
  EXPECT_TRUE(backstep_is({10, 10}, 0, {10, 11}));  // north step from the south
  EXPECT_TRUE(backstep_is({10, 10}, 5, {11, 9}));   // south-west step from the north-east
  EXPECT_FALSE(backstep_is({10, 10}, 2, {11, 10}));
  EXPECT_FALSE(backstep_is({10, 10}, 2, {9, 9}));
}

// An empty answer means that the shortcut cannot decide and the full check has to. It decides only
// if both words are plain, the level matches, the last argument is true and the mover has its fast
// path. Speed type 0 reads bits 8 and 16 of the first word: both set gives Clear, known but not
// passable gives Blocked.
TEST(PlainStepTest, PlainCellsDecideWithoutTheFullCheck) {
  EntryMover unit{.id = 1, .owner = 0, .speed_type = 0};
  const std::uint32_t open = 0xE0000000u + 2 + (1u << 8) + (1u << 16);
  const std::uint32_t zero_cost = 0xE0000000u + 2 + (1u << 8);
  EXPECT_EQ(plain_step_code(unit, open, open, 2, true), MoveCode::Clear);
  EXPECT_EQ(plain_step_code(unit, zero_cost, open, 2, true), MoveCode::Blocked);
  EXPECT_EQ(plain_step_code(unit, open, open, 2, false), std::nullopt);
  EXPECT_EQ(plain_step_code(unit, open, open, 3, true), std::nullopt);
  EXPECT_EQ(plain_step_code(unit, 0xC0000000u + 2, open, 2, true), std::nullopt);
  EXPECT_EQ(plain_step_code(unit, open, 0x80000000u + 2, 2, true), std::nullopt);
  unit.fast_path = false;
  EXPECT_EQ(plain_step_code(unit, open, open, 2, true), std::nullopt);
}

// Houses 0 and 1 are allied; house 2 is an enemy.
bool allied_houses(std::int32_t house) { return house == 0 || house == 1; }

// The damage alone decides whether the soldier is armed: 0 gives no weapon.
EntryMover infantry_mover(std::int32_t damage) {
  return EntryMover{.id = 1,
                    .owner = 0,
                    .is_infantry = true,
                    .has_weapon = damage > 0,
                    .weapon_damage = damage,
                    .speed_type = 0,
                    .allied = allied_houses};
}

// Speed type 1 means that the speed test below has to change row 1. The projectile flag is set
// only together with a weapon.
EntryMover unit_mover(bool crusher, bool armed) {
  return EntryMover{.id = 1,
                    .owner = 0,
                    .crusher = crusher,
                    .has_weapon = armed,
                    .weapon_damage = armed ? 50 : 0,
                    .projectile_flag = armed ? std::optional<bool>(true) : std::nullopt,
                    .speed_type = 1,
                    .allied = allied_houses};
}

// Category 1 marks infantry in these tests, 0 a vehicle and 2 a building. The blocker is
// crushable, so a crusher may pass unless a case makes it invulnerable.
BlockerFacts infantry_blocker(std::uint64_t id, std::int32_t owner, bool moving) {
  return BlockerFacts{.id = id, .owner = owner, .category = 1, .crushable = true, .moving = moving};
}

TEST(OccupantEntryTest, MoveCodesOfTheOccupantWalk) {
  // The three infantry spot bits together: 0x04, 0x08 and 0x10. The cases use 0x04 for one taken
  // spot, 0x20 for a vehicle mark and 0x80 for a building.
  constexpr std::uint8_t kFullSpots = 0x1C;
  struct Case {
    const char* name;
    EntryMover mover;
    std::uint8_t occupation;
    std::optional<std::int32_t> infantry_owner;
    std::vector<BlockerFacts> occupants;
    MoveCode code;
  };
  BlockerFacts disguised = infantry_blocker(4, 2, false);
  disguised.disguised_to_mover = true;
  BlockerFacts invulnerable = infantry_blocker(4, 2, false);
  invulnerable.invulnerable = true;
  BlockerFacts parked{.id = 5, .owner = 1, .category = 0};
  BlockerFacts driving{.id = 5, .owner = 1, .category = 0, .moving = true, .store_kind = 1};
  BlockerFacts enemy_tank{.id = 6, .owner = 2, .category = 0, .crushable = true, .store_kind = 1};
  BlockerFacts invulnerable_tank = enemy_tank;
  invulnerable_tank.invulnerable = true;
  BlockerFacts own_building{.id = 7, .owner = 0, .category = 2};
  BlockerFacts closed_gate{.id = 8, .owner = 1, .category = 2, .gate = true};
  BlockerFacts open_gate{.id = 8, .owner = 2, .category = 2, .open_gate = true, .gate = true};
  BlockerFacts cloaked{.id = 9, .owner = 2, .category = 0, .cloaked = true};
  // Has the id of the movers, so the walk must skip it and answer Clear although the vehicle mark
  // is set.
  BlockerFacts self{.id = 1, .owner = 0, .category = 0};

  // Rows come in pairs that differ in one fact, so a changed code points to its rule. An
  // invulnerable soldier is Destroyable for an armed crusher and Blocked for an unarmed one; one
  // allied soldier leaves room for infantry but is Temporary for a unit. The last row has no
  // occupants at all, so the enemy owner of the spots is enough to block.
  const std::vector<Case> cases{
      {"empty cell", unit_mover(false, true), 0, {}, {}, MoveCode::Clear},
      {"infantry, three allied standing infantry",
       infantry_mover(10),
       kFullSpots,
       1,
       {infantry_blocker(2, 1, false), infantry_blocker(3, 1, false), infantry_blocker(4, 0, false)},
       MoveCode::Temporary},
      {"infantry, three allied moving infantry",
       infantry_mover(10),
       kFullSpots,
       1,
       {infantry_blocker(2, 1, true), infantry_blocker(3, 1, true), infantry_blocker(4, 0, true)},
       MoveCode::MovingBlock},
      {"infantry, some spots free", infantry_mover(10), 0x04, 0, {infantry_blocker(2, 0, false)}, MoveCode::Clear},
      {"unarmed infantry, enemy infantry",
       infantry_mover(0),
       0x04,
       2,
       {infantry_blocker(4, 2, false)},
       MoveCode::Blocked},
      {"armed infantry, enemy infantry",
       infantry_mover(10),
       0x04,
       2,
       {infantry_blocker(4, 2, false)},
       MoveCode::Destroyable},
      {"armed infantry, disguised enemy", infantry_mover(10), 0x04, 2, {disguised}, MoveCode::Temporary},
      {"infantry, vehicle mark", infantry_mover(10), 0x20, {}, {driving}, MoveCode::MovingBlock},
      {"infantry, parked allied unit", infantry_mover(10), 0x20, {}, {parked}, MoveCode::Temporary},
      {"crusher, crushable enemy infantry",
       unit_mover(true, false),
       0x04,
       2,
       {infantry_blocker(4, 2, false)},
       MoveCode::Clear},
      {"armed crusher, invulnerable infantry", unit_mover(true, true), 0x04, 2, {invulnerable}, MoveCode::Destroyable},
      {"unarmed crusher, invulnerable infantry", unit_mover(true, false), 0x04, 2, {invulnerable}, MoveCode::Blocked},
      {"crusher, crushable enemy unit on a vehicle mark",
       unit_mover(true, false),
       0x20,
       {},
       {enemy_tank},
       MoveCode::Clear},
      {"armed crusher, invulnerable enemy unit",
       unit_mover(true, true),
       0x20,
       {},
       {invulnerable_tank},
       MoveCode::Destroyable},
      {"unit, parked allied unit", unit_mover(false, true), 0x20, {}, {parked}, MoveCode::Temporary},
      {"unit, allied unit driving away", unit_mover(false, true), 0x20, {}, {driving}, MoveCode::MovingBlock},
      {"unit, own building", unit_mover(false, true), 0x80, {}, {own_building}, MoveCode::Blocked},
      {"unit, closed allied gate", unit_mover(false, true), 0x80, {}, {closed_gate}, MoveCode::ClosedGate},
      {"unit, open enemy gate", unit_mover(false, true), 0x80, {}, {open_gate}, MoveCode::Clear},
      {"unit, cloaked enemy", unit_mover(false, true), 0x20, {}, {cloaked}, MoveCode::Cloaked},
      {"unit, its own mark", unit_mover(false, true), 0x20, {}, {self}, MoveCode::Clear},
      {"unit, standing allied infantry",
       unit_mover(false, true),
       0x04,
       1,
       {infantry_blocker(4, 1, false)},
       MoveCode::Temporary},
      {"unit, moving allied infantry",
       unit_mover(false, true),
       0x04,
       1,
       {infantry_blocker(4, 1, true)},
       MoveCode::MovingBlock},
      {"unarmed non-crusher, enemy infantry spots", unit_mover(false, false), 0x04, 2, {}, MoveCode::Blocked},
  };
  for (const Case& c : cases) {
    FootCell cell{.x = 5, .y = 5, .layer = {c.occupation, c.infantry_owner}, .occupants = c.occupants};
    // With every speed row passable, the terrain cannot block, and the code comes from the
    // occupants alone.
    cell.speed_rows.fill(true);
    const auto code = occupant_entry(c.mover, cell);
    // Must stop the test before the next line, because dereferencing an expected that holds an
    // error is undefined.
    ASSERT_TRUE(code.has_value()) << c.name;
    EXPECT_EQ(*code, c.code) << c.name;
  }
}

// The steps build on each other through one cell. An unset row is an error and not a block, but on
// the deck the row is not needed, so the same cell is Clear. The last mover has no speed type, so
// the row still missing raises no error and the walkable flag decides.
TEST(OccupantEntryTest, SpeedTestOfTheTarget) {
  FootCell cell{.x = 5, .y = 5};
  cell.speed_rows[1] = false;
  EXPECT_EQ(occupant_entry(unit_mover(false, true), cell), MoveCode::Blocked);
  cell.speed_rows[1] = true;
  EXPECT_EQ(occupant_entry(unit_mover(false, true), cell), MoveCode::Clear);
  cell.speed_rows[1].reset();
  const auto missing = occupant_entry(unit_mover(false, true), cell);
  ASSERT_FALSE(missing.has_value());
  EXPECT_EQ(missing.error().message(), "repair admission has no resolved speed row");
  cell.on_deck = true;
  EXPECT_EQ(occupant_entry(unit_mover(false, true), cell), MoveCode::Clear);
  EntryMover untyped = unit_mover(false, true);
  untyped.speed_type.reset();
  cell.on_deck = false;
  cell.walkable = false;
  EXPECT_EQ(occupant_entry(untyped, cell), MoveCode::Blocked) << "without a speed type the walker's answer holds";
}

}  // namespace
}  // namespace sim::world::object_entry
