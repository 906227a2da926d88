// Whole-file edits: merge, source merge, projection, replacement and
// differing sections.

#include <gtest/gtest.h>

#include "crc_forge.h"
#include "rules/ini_parser.h"

namespace {

using rules::ini_parser::IniFile;
using rules::ini_parser::IniSection;
using Views = std::vector<std::string_view>;

IniFile parse(std::string_view text) { return IniFile::load_plain(text); }

// Four sections in, two handled: the source's first [General] adds b to the target's, its second
// one is passed over, and [New] is appended as it stands.
TEST(IniMerge, OnlyTheFirstSectionOfANameIsMerged) {
  IniFile target = parse("[General]\na=1\n");
  target.merge(parse("[General]\nb=2\n[General]\nc=3\n[New]\nd=4\nd=5\n"));
  const IniSection& general = *target.section("General");
  EXPECT_EQ(general.keys().to_vector(), (Views{"a", "b"}));
  EXPECT_EQ(general.get("c"), std::nullopt);
  // Adding lines leaves both the file and the touched section without an index, so later lookups
  // compare names.
  EXPECT_FALSE(target.is_indexed());
  EXPECT_FALSE(general.is_indexed());
  // An appended section keeps its duplicate lines but not its index.
  const IniSection& added = *target.section("New");
  EXPECT_FALSE(added.is_indexed());
  EXPECT_EQ(added.physical_keys(), (Views{"d", "d"}));
}

TEST(IniMerge, KeysOfAnotherCaseAreNewKeys) {
  IniFile target = parse("[S]\nSpeed=1\n");
  // Keys are matched byte for byte, so SPEED is appended behind Speed and the old value 1 stays.
  target.merge(parse("[S]\nSPEED=2\n"));
  EXPECT_EQ(target.section("S")->keys().to_vector(), (Views{"Speed", "SPEED"}));
  EXPECT_EQ(target.section("S")->get("Speed"), "1");
}

// The two names differ but share one CRC. An indexed lookup of the second therefore lands on the
// line of the first: the value becomes 2 while the key keeps its old name.
TEST(IniMergeSource, CrcCollisionsReplaceTheExistingKey) {
  const auto [first, second] = rules_test::colliding_ascii_names();
  IniFile target = parse("[S]\n" + first + "=1\n");
  target.merge_source_sections(parse("[S]\n" + second + "=2\n"), true);
  const IniSection& s = *target.section("S");
  EXPECT_TRUE(target.is_indexed());
  EXPECT_TRUE(s.is_indexed());
  EXPECT_EQ(s.keys().to_vector(), (Views{first}));
  EXPECT_EQ(s.get(first), "2");
}

TEST(IniMergeSource, NewKeysAndSectionsAreFoundThroughTheIndexes) {
  IniFile target = parse("[S]\na=1\na=2\n[T]\nx=1\n");
  // With true, a section that the target lacks is appended; the call with false further down
  // leaves [V] out.
  target.merge_source_sections(parse("[S]\nb=3\na=4\n[U]\ny=5\n"), true);
  const IniSection& s = *target.section("S");
  EXPECT_TRUE(s.is_indexed());
  EXPECT_EQ(s.get("b"), "3");
  // The lookup of "a" hits the line the index answers (two lines: the first).
  EXPECT_EQ(s.get("a"), "4");
  // Three lines remain: the two old lines of a, one of them rewritten to 4, and the new b.
  EXPECT_EQ(s.physical_entries().size(), 3u);
  ASSERT_NE(target.section("U"), nullptr);
  EXPECT_EQ(target.section("U")->get("y"), "5");
  EXPECT_TRUE(target.is_indexed());
  IniFile without = parse("[S]\na=1\n");
  without.merge_source_sections(parse("[V]\nz=1\n"), false);
  EXPECT_EQ(without.section("V"), nullptr);
}

TEST(IniMergeSource, IndexInsertionKeepsEveryLookup) {
  using Pair = rules::ini_parser::CrcPair<std::uint32_t>;
  // The run of three equal CRCs must shrink to one entry on insertion. The survivor has to be the
  // one a lookup answered before, or the same name would suddenly find another line. Its payload
  // is read first because the insertion changes the vector.
  std::vector<Pair> index = {{1, 10}, {3, 11}, {3, 12}, {3, 13}, {7, 14}};
  const auto before = rules::ini_parser::find_crc(std::span<const Pair>(index), 3);
  const std::uint32_t answered = index[*before].payload;
  rules::ini_parser::insert_source_index(index, 5, 99u);
  EXPECT_EQ(index, (std::vector<Pair>{{1, 10}, {3, answered}, {5, 99}, {7, 14}}));
}

TEST(IniReplace, FromSectionsKeepsThePlaceOfTheFirstName) {
  IniSection a1("A");
  a1.set("k", "1");
  IniSection b("B");
  b.set("k", "2");
  IniSection a2("A");
  a2.set("k", "3");
  // The later A supplies the content but takes the place of the earlier one, so the order stays A,
  // B.
  const IniFile file = IniFile::from_sections({a1, b, a2});
  EXPECT_EQ(file.section_names(), (Views{"A", "B"}));
  EXPECT_EQ(file.section("A")->get("k"), "3");

  IniFile twice = parse("[A]\nk=1\n[A]\nk=2\n");
  twice.replace_first_section(b);
  IniSection replacement("A");
  replacement.set("k", "9");
  twice.replace_first_section(replacement);
  // Only the first of the two A sections is replaced; the second keeps its 2.
  EXPECT_EQ(twice.section_at(0).get("k"), "9");
  EXPECT_EQ(twice.section_at(1).get("k"), "2");
  EXPECT_FALSE(twice.is_indexed());
}

TEST(IniDiffering, LeftOutKeysAndOrderDecide) {
  const std::string_view skip[] = {"Picture"};
  const IniFile base = parse("[A]\nx=1\nPicture=p\n[B]\ny=2\nz=3\n");
  EXPECT_TRUE(IniFile::differing_sections_without(base, parse("[A]\nx=1\nPicture=q\n[B]\ny=2\nz=3\n"), skip).empty());
  // The keys of B are the same but their order is z, y instead of y, z, which is enough to report
  // it. A lacks Picture here and still counts as equal, because that key is left out on both
  // sides.
  EXPECT_EQ(IniFile::differing_sections_without(base, parse("[A]\nx=1\n[B]\nz=3\ny=2\n"), skip),
            (std::vector<std::string>{"B"}));
  EXPECT_EQ(IniFile::differing_sections_without(base, parse("[A]\nx=1\n[C]\nw=1\n[B]\ny=2\nz=3\n"), skip),
            (std::vector<std::string>{"C"}));
  // A section whose keys are all left out is absent; one with no entries
  // at all is present with an empty list.
  IniFile only_skipped = parse("[A]\nPicture=1\n");
  IniFile empty_section = IniFile::from_sections({IniSection("A")});
  EXPECT_EQ(IniFile::differing_sections_without(only_skipped, empty_section, skip), (std::vector<std::string>{"A"}));
}

TEST(IniRebuild, FirstSectionsWin) {
  IniFile file = parse("[A]\nk=1\n[A]\nk=2\n");
  // The rebuilt file starts from a plain list of sections, so the position of A depends on the
  // rebuild alone.
  IniFile by_name = IniFile::from_saved({file.sections().begin(), file.sections().end()});
  by_name.rebuild_first_sections();
  EXPECT_EQ(by_name.section_position("A"), 0u);
}

}  // namespace
