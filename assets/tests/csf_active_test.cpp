/*
 * Loads the active string table from in-memory files and checks which other tables are laid over
 * it. A map of names to bytes stands behind the fetch callback, so each test chooses exactly which
 * tables exist. The launch mode selects the main table, and the flag given to load_active turns
 * the supplements on. The main table must load, while a damaged optional one costs no more than a
 * warning. Launch mode and log capture are shared by the whole process, so the fixture resets
 * them.
 */
#include <gtest/gtest.h>

#include <map>

#include "assets/csf_file.h"
#include "csf_test_writer.h"
#include "test_support/capture_log.h"
#include "util/du2_launch.h"

namespace {

using assets::csf_file::CsfFile;
using csf_test::table;
using Files = std::map<std::string, csf_test::Bytes, std::less<>>;
using Strings = std::vector<std::string>;

// Holds the map by reference and hands out spans into its byte arrays, so the map must outlive the
// callback and the spans. Later changes to the map are seen by new fetches.
CsfFile::Fetch fetch_from(const Files& files) {
  return [&files](std::string_view name) -> std::optional<std::span<const std::uint8_t>> {
    auto it = files.find(name);
    if (it == files.end()) return std::nullopt;
    return std::span<const std::uint8_t>(it->second);
  };
}

// The mode is cleared before and after each test, since a request left in place would change the
// main table for the next one.
class CsfActiveTest : public ::testing::Test {
 protected:
  void SetUp() override {
    util::du2_launch::configure({});
    test_log::capture().take();
  }
  void TearDown() override { util::du2_launch::configure({}); }
};

TEST_F(CsfActiveTest, ExpansionTableAlone) {
  EXPECT_EQ(CsfFile::active_csf_name(), "du2md.csf");
  // onyx.csf is present but must stay unused, because the flag passed below is false.
  Files files = {{"du2md.csf", table(3, 0, {{"GUI:OK", {u"OK"}}})}, {"onyx.csf", table(3, 0, {{"GUI:OK", {u"x"}}})}};
  auto active = CsfFile::load_active(fetch_from(files), false);
  ASSERT_TRUE(active) << active.error().message();
  EXPECT_TRUE(active->applied.empty());
  EXPECT_EQ(active->table.text("gui:ok"), "OK");
  EXPECT_FALSE(active->table.table().ordered());

  Files none;
  // A missing main table and an unreadable one are told apart: the first names the asset, the
  // second is a parse error.
  EXPECT_EQ(CsfFile::load_active(fetch_from(none), false).error().message(), "Asset not found: du2md.csf");
  Files broken = {{"du2md.csf", {1, 2, 3}}};
  EXPECT_TRUE(CsfFile::load_active(fetch_from(broken), false).error().is<assets::AssetError::ParseError>());
}

TEST_F(CsfActiveTest, BaseGameBorrowsMissingLabels) {
  util::du2_launch::request();
  EXPECT_EQ(CsfFile::active_csf_name(), "du2.csf");
  // GUI:OK exists in both tables and keeps the base text; GUI:NEW and GUI:TWO are missing from the
  // base, which gives the 2 adopted labels in the log.
  Files files = {{"du2.csf", table(3, 0, {{"GUI:OK", {u"base ok"}}})},
                 {"du2md.csf", table(3, 0, {{"GUI:OK", {u"md ok"}}, {"GUI:NEW", {u"md new"}}, {"GUI:TWO", {u"2"}}})}};
  auto active = CsfFile::load_active(fetch_from(files), false);
  ASSERT_TRUE(active);
  EXPECT_EQ(active->applied, Strings{"du2md.csf"});
  EXPECT_EQ(active->table.text("GUI:OK"), "base ok");
  EXPECT_EQ(active->table.text("GUI:NEW"), "md new");
  bool logged = false;
  // Searches all captured lines, since loading may log others as well.
  for (const auto& line : test_log::capture().take()) {
    logged |= line.message == "DU2 CSF fallback: adopted 2 labels from du2md.csf";
  }
  EXPECT_TRUE(logged);

  files["du2md.csf"] = table(3, 0, {{"GUI:OK", {u"md ok"}}});
  // A fallback that adds no label is not listed as applied.
  auto nothing_new = CsfFile::load_active(fetch_from(files), false);
  EXPECT_TRUE(nothing_new->applied.empty());
  // Even an unreadable fallback leaves the load successful, because the base table stands on its
  // own.
  files["du2md.csf"] = {9, 9};
  EXPECT_TRUE(CsfFile::load_active(fetch_from(files), false));
}

// The warnings of the capture, in order.
Strings warnings() {
  Strings out;
  // Taking the lines empties the capture, so a second call in one test reports just what came
  // later.
  for (const auto& line : test_log::capture().take()) {
    if (line.level == util::log::Level::Warn) out.push_back(line.message);
  }
  return out;
}

// Cuts the last byte, which damages the final string while the records before it stay whole.
csf_test::Bytes truncated(csf_test::Bytes bytes) {
  bytes.pop_back();
  return bytes;
}

TEST_F(CsfActiveTest, DamagedOptionalTablesAreSkippedWithAWarning) {
  // In stringtable01.csf the GUI:A record is intact and GUI:C is the damaged one. The file is
  // still dropped as a whole, so GUI:A keeps "table", GUI:C stays missing, and the next numbered
  // file is applied as usual.
  Files files = {{"du2md.csf", table(3, 0, {{"GUI:A", {u"table"}}})},
                 {"onyx.csf", table(3, 0, {{"GUI:B", {u"onyx"}}})},
                 {"stringtable01.csf", truncated(table(3, 0, {{"GUI:A", {u"damaged"}}, {"GUI:C", {u"c"}}}))},
                 {"stringtable02.csf", table(3, 0, {{"GUI:D", {u"d"}}})}};
  auto active = CsfFile::load_active(fetch_from(files), true);
  ASSERT_TRUE(active);
  EXPECT_EQ(active->applied, (Strings{"onyx.csf", "stringtable02.csf"}));
  EXPECT_EQ(active->table.text("GUI:A"), "table");
  EXPECT_EQ(active->table.text("GUI:C"), "MISSING:'GUI:C'");
  EXPECT_EQ(active->table.text("GUI:D"), "d");
  // Label GUI:A takes 12 + 5 bytes from 24, its string 8 + 14; GUI:C's string starts at 63 + 17.
  EXPECT_EQ(warnings(), Strings{"CSF supplement stringtable01.csf skipped: Parse error in CSF file: damaged string "
                                "record at offset 80 (label at offset 63)"});

  util::du2_launch::request();
  Files base = {{"du2.csf", table(3, 0, {{"GUI:OK", {u"base ok"}}})},
                {"du2md.csf", truncated(table(3, 0, {{"GUI:NEW", {u"md new"}}}))}};
  auto fallback = CsfFile::load_active(fetch_from(base), false);
  ASSERT_TRUE(fallback);
  EXPECT_TRUE(fallback->applied.empty());
  // The label starts at 24 and takes 12 + 7 bytes for GUI:NEW, so its string starts at 43.
  EXPECT_EQ(warnings(), Strings{"DU2 CSF fallback skipped: Parse error in CSF file: damaged string record at offset "
                                "43 (label at offset 24)"});
}

TEST_F(CsfActiveTest, OnyxSupplementsInCandidateOrder) {
  // The second argument of table decides which files count. The main table has 2, so onyx_us.csf
  // with 0 and stringtable03.csf with 5 are passed over, while 0xFFFFFFFF is accepted. onyx.csf is
  // applied even with 7.
  Files files = {{"du2md.csf", table(3, 2, {{"GUI:A", {u"table"}}, {"GUI:B", {u"b"}}})},
                 {"onyx.csf", table(3, 7, {{"GUI:A", {u"onyx"}}, {"GUI:C", {u"c"}}})},
                 {"onyx_ge.csf", table(3, 2, {{"GUI:B", {u"german"}}})},
                 {"onyx_us.csf", table(3, 0, {{"GUI:B", {u"english"}}})},
                 {"stringtable00.csf", table(3, 0xFFFFFFFF, {{"GUI:D", {u"d"}}})},
                 {"stringtable03.csf", table(3, 5, {{"GUI:A", {u"wrong language"}}})},
                 {"stringtable05.csf", table(3, 2, {{"GUI:A", {u"numbered"}}})}};
  auto active = CsfFile::load_active(fetch_from(files), true);
  ASSERT_TRUE(active);
  EXPECT_EQ(active->applied, (Strings{"onyx.csf", "onyx_ge.csf", "stringtable00.csf", "stringtable05.csf"}));
  EXPECT_TRUE(active->table.table().ordered());
  // Later tables overwrite earlier ones: GUI:A goes from "table" to "onyx" to "numbered", and
  // GUI:B from "b" to "german".
  EXPECT_EQ(active->table.text("GUI:A"), "numbered");
  EXPECT_EQ(active->table.text("GUI:B"), "german");
  EXPECT_EQ(active->table.text("GUI:C"), "c");
  EXPECT_EQ(active->table.text("GUI:D"), "d");
}

}  // namespace
