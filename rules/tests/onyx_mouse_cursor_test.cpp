/*
 * Checks the mouse cursor table and the records that refer to it by index. The table starts with
 * built-in entries, and a [MouseCursors] pass overrides them in place or appends new ones, so
 * existing indices stay valid. Techno, weapon and super weapon records then turn cursor names into
 * indices through that table, which means the table has to be read before them. An index of -1
 * stands for no cursor, and looking it up yields nothing.
 */
#include "rules/onyx_mouse_cursor.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "rules/ini_parser.h"
#include "rules/onyx_switch.h"
#include "saved_bytes.h"
#include "util/save_codec/save_codec.h"

namespace {

namespace sc = util::save_codec;
using rules::ini_parser::IniFile;
using rules::ini_parser::IniSection;
using namespace rules::onyx_mouse_cursor;

IniSection section(std::string_view body) {
  return IniFile::load_plain("[S]\n" + std::string(body)).section_or_empty("S");
}
// Puts the body under the section name that the table's own pass looks for.
IniFile cursors(std::string_view body) { return IniFile::load_plain("[MouseCursors]\n" + std::string(body)); }

TEST(MouseCursors, TheBuiltInTable) {
  const MouseCursors table;
  ASSERT_EQ(table.iter().size(), 95u);
  struct Case {
    std::int32_t index;
    std::string_view name;
    MouseCursor cursor;
  };
  for (const Case& c : std::vector<Case>{
           {0, "Default", {0, 1, 0, 1, 1, kHotLeft, kHotLeft}},
           {4, "MoveSE", {5, 1, 0, -1, -1, kHotRight, kHotRight}},
           {14, "NoMoveSW", {15, 1, 0, -1, -1, kHotLeft, kHotRight}},
           {18, "Move", {31, 10, 4, 42, 10, kHotCenter, kHotCenter}},
           {60, "CUR_3C", {384, 1, 0, -1, -1, kHotCenter, kHotCenter}},
           {69, "ScrollES", {393, 1, 0, -1, -1, kHotCenter, kHotCenter}},
           {86, "Tote", {329, 10, 4, -1, -1, kHotCenter, kHotCenter}},  // as CUR_36
           {94, "RepairTrench", {150, 20, 4, -1, -1, kHotCenter, kHotCenter}},
       }) {
    EXPECT_EQ(table.iter()[static_cast<std::size_t>(c.index)].name, c.name);
    EXPECT_EQ(table.get(c.index), c.cursor) << c.name;
  }
  // With 95 entries the last valid index is 94; one past the end and a negative index both give an
  // empty result instead of a cursor.
  EXPECT_FALSE(table.get(95));
  EXPECT_FALSE(table.get(-1));
}

TEST(MouseCursors, ASectionChangesAndExtendsTheTable) {
  MouseCursors table;
  const auto reads = rules::onyx_switch::record([&] {
    // Slots for new names are handed out in key order before the values are applied: Zap becomes
    // 95 and Later 96. Had values been applied first, Attack could not have found Later.
    table.read_pass(
        cursors("move=1\nMove=100,5\nNoMove=7,,9\nZap=Attack\nAttack=Later\nLater=1,2,3,4,5,right,bottom,9\n"
                "Select=x,2,4,-1,-1,top,left\n"));
  });
  EXPECT_TRUE(reads.contains(rules::onyx_switch::ReadKind::Onyx, "MouseCursors", "Zap"));
  // "move" names the built-in entry, so it adds none; values are looked up
  // by the entry's own spelling.
  ASSERT_EQ(table.iter().size(), 97u);
  EXPECT_EQ(table.get(18), (MouseCursor{100, 5, 4, 42, 10, kHotCenter, kHotCenter}));
  // The empty item in "7,,9" is skipped and does not hold a place, so 9 lands in the second field
  // and the third keeps its 0.
  EXPECT_EQ(table.get(19), (MouseCursor{7, 9, 0, 52, 1, kHotCenter, kHotCenter}));
  // "Select": an unparsable frame and hot-spot words of the other axis keep
  // their fields.
  EXPECT_EQ(table.get(17), (MouseCursor{18, 2, 4, -1, -1, kHotCenter, kHotCenter}));
  // "Attack" is read before "Later", so it copies the new-entry cursor; "Zap"
  // is read after "Attack" and copies that.
  EXPECT_EQ(table.iter()[95].name, "Zap");
  EXPECT_EQ(table.get(20), MouseCursor{});
  EXPECT_EQ(table.get(95), MouseCursor{});
  // "bottom" on the vertical axis has the same value as "right" on the horizontal one, and the
  // surplus eighth item is ignored.
  EXPECT_EQ(table.get(96), (MouseCursor{1, 2, 3, 4, 5, kHotRight, kHotRight}));

  EXPECT_EQ(table.find_or_allocate("ZAP"), 95);
  // A new name is cut to 31 characters when stored. Lookup ignores case, so "ZAP" above finds slot
  // 95 and does not add another.
  EXPECT_EQ(table.find_or_allocate(std::string(40, 'c')), 97);
  EXPECT_EQ(table.iter()[97].name, std::string(31, 'c'));

  auto read = sc::deserialize<MouseCursors>(saved_test::bytes_of(table));
  ASSERT_TRUE(read);
  EXPECT_EQ(read->value, table);
}

TEST(MouseCursors, TypeRecordsNameCursors) {
  MouseCursors table;
  table.read_pass(cursors("Zap=Attack\n"));
  TechnoCursors techno;
  techno.read_techno_pass(section("Cursor.Deploy=none\nCursor.Enter=zap\nCursor.Move=Nowhere\nCursor.Spy=Sell\n"),
                          table);
  EXPECT_EQ(techno.deploy, -1);
  EXPECT_FALSE(table.get(techno.deploy));
  EXPECT_EQ(techno.enter, 95);
  EXPECT_EQ(techno.move_, 18);
  EXPECT_EQ(techno.spy, 25);  // only buildings read it
  techno.read_building_pass(section("Cursor.Spy=Sell\n"), table);
  EXPECT_EQ(techno.spy, 30);

  WeaponCursors weapon;
  weapon.read_pass(section("Cursor.Attack=<none>\nCursor.AttackOutOfRange=Nuke\n"), table);
  EXPECT_EQ(weapon, (WeaponCursors{-1, 53}));

  struct Case {
    std::optional<std::string_view> kind;
    SuperWeaponCursors cursors;
  };
  // Each kind picks a pair of defaults, matched without regard to case; a missing or unknown kind
  // falls back to {20, 60}.
  for (const Case& c : std::vector<Case>{{std::nullopt, {20, 60}},
                                         {"ParaDrop", {47, 60}},
                                         {"forceshield", {79, 80}},
                                         {"EMPulse", {20, 21}},
                                         {"ChronoWarp", {58, 60}},
                                         {"Nonsense", {20, 60}}}) {
    SuperWeaponCursors cursors;
    cursors.initialize_for_kind(c.kind);
    EXPECT_EQ(cursors, c.cursors) << c.kind.value_or("(none)");
  }
  SuperWeaponCursors super;
  // Zap resolves to its appended slot 95, while the unknown name leaves the second index at its
  // default of 60.
  super.read_pass(section("Cursor=Zap\nNoCursor=Unknown\n"), table);
  EXPECT_EQ(super, (SuperWeaponCursors{95, 60}));
}

}  // namespace
