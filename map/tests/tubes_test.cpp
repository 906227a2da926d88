/*
 * Follows map tubes from INI text to finished objects: a section is read into raw records, each
 * record is parsed into a tube with a native id, and the resulting list is handed over through a
 * holder that gives it out once. Rows are built in order, and the first failure stops the run but
 * keeps the tubes already built. The helpers replace the allocation check and the id source with
 * callbacks, so tests can refuse a row and see which ids were used.
 */
#include "map/tubes.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "rules/ini_parser/file.h"

namespace {

using map::tube_facts::TubeFact;
using map::tube_facts::TubeSource;
using namespace map::tubes;

// Ordinals count from 0 in list order; they are the numbers that error messages call source rows.
RawTubeSection rows(std::vector<std::string> texts) {
  RawTubeSection section;
  for (std::size_t i = 0; i < texts.size(); ++i) section.records.push_back({texts[i], i});
  return section;
}

// Constructs with every allocation granted and ids counting up from 100.
struct Construction {
  std::vector<ConstructedMapTube> tubes;
  std::expected<void, TubeConstructionError> result;
  std::int32_t next_id = 100;
};

// The default of SIZE_MAX matches no row in these short sections, so nothing is refused unless a
// test names an ordinal.
Construction construct(const RawTubeSection& section, std::size_t refuse_ordinal = SIZE_MAX) {
  Construction run;
  run.result = construct_raw_tube_section(
      section, run.tubes, [&](std::size_t ordinal) { return ordinal != refuse_ordinal; },
      [&] { return run.next_id++; });
  return run;
}

std::string path_row(std::size_t steps, bool terminated) {
  std::string text = "1,2,3,4,5";
  // The remainder keeps each step between 0 and 7, so no step can be mistaken for the -1 that ends
  // a path.
  for (std::size_t i = 0; i < steps; ++i) text += "," + std::to_string(i % 8);
  if (terminated) text += ",-1";
  return text;
}

TEST(Tubes, ConstructsRows) {
  struct Case {
    std::string text;
    std::pair<std::uint16_t, std::uint16_t> entry, exit;
    std::int32_t direction;
    std::vector<std::int32_t> path;
  };
  // The fields are entry x and y, direction, exit x and y, then path steps up to -1; the 5 after
  // -1 is ignored. Empty fields drop out, spaces are skipped and 2x reads as 2. Coordinates keep
  // their low 16 bits: 70000 - 65536 = 4464, and -1 becomes 65535. Direction and steps stay signed
  // and are not range checked.
  const std::vector<Case> cases = {
      {"5,6,2,9,6,-1", {5, 6}, {9, 6}, 2, {}},
      {"5,,6,2,9,6,1,-1", {5, 6}, {9, 6}, 2, {1}},
      {"70000,-1,-7,3,4,8,0,7,12,-1,5", {4464, 65535}, {3, 4}, -7, {8, 0, 7, 12}},
      {" 5 , 6,2,9,6 ,2x,-1", {5, 6}, {9, 6}, 2, {2}},
  };
  for (const Case& c : cases) {
    const Construction run = construct(rows({c.text}));
    ASSERT_TRUE(run.result) << c.text << ": " << run.result.error().message();
    ASSERT_EQ(run.tubes.size(), 1u);
    const TubeFact& fact = run.tubes[0].fact;
    EXPECT_EQ(fact.entry, c.entry) << c.text;
    EXPECT_EQ(fact.exit, c.exit) << c.text;
    EXPECT_EQ(fact.direction, c.direction) << c.text;
    EXPECT_EQ(fact.path_steps, c.path) << c.text;
    EXPECT_EQ(fact.source, TubeSource::ExplicitMap);
    EXPECT_EQ(run.tubes[0].native_unique_id, 100);
  }
}

TEST(Tubes, PathBound) {
  // The hundredth path token ends the path unread.
  EXPECT_EQ(construct(rows({path_row(110, false)})).tubes.at(0).fact.path_len(), 99u);
  EXPECT_EQ(construct(rows({path_row(100, false)})).tubes.at(0).fact.path_len(), 99u);
  EXPECT_EQ(construct(rows({path_row(98, true)})).tubes.at(0).fact.path_len(), 98u);
  // Here the hundredth token is the -1 itself. With 99 steps and no -1, as in the next check,
  // there is no hundredth token, so the row fails.
  EXPECT_EQ(construct(rows({path_row(99, true)})).tubes.at(0).fact.path_len(), 99u);
  EXPECT_FALSE(construct(rows({path_row(99, false)})).result);
}

TEST(Tubes, RowErrors) {
  struct Case {
    std::string text;
    std::string message;
  };
  const std::vector<Case> cases = {
      {"5,6,2,9,6",
       "[Tubes] source row 1 failed after native ID 101: path runs out of fields before -1 or the native 100-iteration "
       "bound"},
      {"5,6,2,9",
       "[Tubes] source row 1 failed after native ID 101: row has 4 fields; at least 5 are required before "
       "the path"},
      {"",
       "[Tubes] source row 1 failed after native ID 101: row has 0 fields; at least 5 are required before the "
       "path"},
      {",,,",
       "[Tubes] source row 1 failed after native ID 101: row has 0 fields; at least 5 are required before the "
       "path"},
  };
  for (const Case& c : cases) {
    // The bad row sits between two good ones: the first shows what is kept, and the last, which is
    // never built, shows that construction stops at the failure.
    const Construction run = construct(rows({"1,1,1,1,1,-1", c.text, "2,2,2,2,2,-1"}));
    ASSERT_FALSE(run.result) << c.text;
    EXPECT_EQ(run.result.error().message(), c.message);
    // The row before stays; the id of the failing row is consumed.
    EXPECT_EQ(run.tubes.size(), 1u);
    // Ids 100 and 101 were handed out. The id is drawn before the row is parsed, so a row that
    // fails to parse still uses one.
    EXPECT_EQ(run.next_id, 102);
  }
  // Allocation is asked for before the id is drawn, so a refusal at row 1 leaves 101 unused.
  const Construction refused = construct(rows({"1,1,1,1,1,-1", "1,1,1,1,1,-1"}), 1);
  ASSERT_FALSE(refused.result);
  EXPECT_EQ(refused.result.error().message(),
            "[Tubes] source row 1 allocation returned null before native ID assignment");
  EXPECT_EQ(refused.next_id, 101);  // no id for the refused row
  EXPECT_EQ(refused.tubes.size(), 1u);
}

TEST(Tubes, SectionFromIni) {
  const std::string long_value(600, '7');
  const auto ini = rules::ini_parser::IniFile::from_str("[Tubes]\n0=5,6,2,9,6,-1\n1=  1,2,3,4,5,-1  \n2=" + long_value +
                                                        "\n[Other]\nx=1\n");
  ASSERT_TRUE(ini);
  const RawTubeSection section = RawTubeSection::from_ini(*ini);
  ASSERT_EQ(section.records.size(), 3u);
  EXPECT_EQ(section.records[0], (RawTubeRecord{"5,6,2,9,6,-1", 0}));
  EXPECT_EQ(section.records[1], (RawTubeRecord{"1,2,3,4,5,-1", 1}));
  EXPECT_EQ(section.records[2].ordinal, 2u);
  // A value set past the file reader's line limit is cut to 511 bytes.
  auto edited = *ini;
  edited.section_mut("Tubes")->set("2", long_value);
  EXPECT_EQ(RawTubeSection::from_ini(edited).records[2].text, std::string(511, '7'));
  const auto empty = rules::ini_parser::IniFile::from_str("[Map]\nSize=0,0,1,1\n");
  ASSERT_TRUE(empty);
  EXPECT_TRUE(RawTubeSection::from_ini(*empty).records.empty());
}

TEST(Tubes, ReceiptLifecycle) {
  NativeMapTubes holder;
  EXPECT_TRUE(holder.is_unconstructed());
  // A failed take must leave the holder unconstructed, so that the list can still be installed
  // afterwards.
  EXPECT_EQ(holder.take_receipt().error(), TubeReceiptError::NotConstructed);
  EXPECT_TRUE(holder.is_unconstructed());
  // The reference points at the list inside the holder. Construction fills it in place, so it has
  // to finish before the receipt is taken.
  std::vector<ConstructedMapTube>& list = holder.install_receipt();
  EXPECT_FALSE(holder.is_unconstructed());
  ASSERT_TRUE(construct_raw_tube_section(
      rows({"5,6,2,9,6,-1"}), list, [](std::size_t) { return true; }, [] { return 7; }));
  const auto taken = holder.take_receipt();
  ASSERT_TRUE(taken);
  EXPECT_EQ(taken->size(), 1u);
  // Taking the list does not reset the holder: a second take has its own error, and a new install
  // is still fatal.
  EXPECT_EQ(holder.take_receipt().error(), TubeReceiptError::AlreadyTaken);
  EXPECT_DEATH(holder.install_receipt(), "one \\[Tubes\\] receipt per map read");
}

}  // namespace
