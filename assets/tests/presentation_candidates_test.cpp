/*
 * Checks which copies of a named asset a store offers, and in what order. Each test writes loose
 * files and archives to disk, opens a store, and drains the candidates into pairs of source and
 * text. Within a scope the loose file comes first, then the archives, with expandmd02.mix ahead of
 * expandmd01.mix. The mod and base scopes are kept apart: neither falls back to the other when it
 * has no copy.
 */
#include <gtest/gtest.h>

#include "store_test_support.h"

namespace {

using assets::asset_manager::AssetStore;
using assets::asset_manager::CandidateScope;
using store_test::mix;
using store_test::text;
using Strings = std::vector<std::string>;

// 64 MiB, far above the size of the test files, so the limit plays no part unless a test passes
// its own.
constexpr std::size_t kLimit = 67108864;

// The candidates' (source, text) pairs in order.
std::vector<std::pair<std::string, std::string>> all(assets::asset_manager::AssetCandidates candidates) {
  // The candidates are used up by reading them, so each comparison asks the store for a new set.
  std::vector<std::pair<std::string, std::string>> out;
  while (auto next = candidates.next()) out.emplace_back(next->source, store_test::as_text(next->bytes));
  return out;
}

// Both archives hold the same two names with different contents, so the text tells which copy was
// found. big.shp is 11 bytes in the first and 10 in the second, so that a limit of 10 can tell
// them apart.
class PresentationCandidatesTest : public store_test::StoreTest {
 protected:
  void SetUp() override {
    StoreTest::SetUp();
    retail_install();
    archive("expandmd02.mix", {{"mouse.shp", text("first game copy")}, {"big.shp", std::vector<std::uint8_t>(11, 1)}});
    archive("expandmd01.mix", {{"mouse.shp", text("second game copy")}, {"big.shp", std::vector<std::uint8_t>(10, 2)}});
  }
  // The label expected for a loose file. It is compared as a string, so `folder` must be spelled
  // the way the store spells it.
  std::string source(const std::string& loose_name, const std::filesystem::path& folder) const {
    return "loose:" + (folder / loose_name).string();
  }
};

TEST_F(PresentationCandidatesTest, WithoutAModFolder) {
  loose("mouse.shp", "game loose");
  AssetStore store = open();
  // Without a mod folder the mod scope is empty, although three base copies of this name exist.
  EXPECT_TRUE(all(store.presentation_asset_candidates("MOUSE.SHP", kLimit, CandidateScope::Mod)).empty());
  EXPECT_EQ(all(store.base_asset_candidates("mouse.shp", kLimit)),
            (std::vector<std::pair<std::string, std::string>>{{source("mouse.shp", root_), "game loose"},
                                                              {"expandmd02.mix", "first game copy"},
                                                              {"expandmd01.mix", "second game copy"}}));
  // Limits skip, never fail: the 11-byte copy is passed over for the 10-byte one.
  const auto limited = all(store.base_asset_candidates("big.shp", 10));
  ASSERT_EQ(limited.size(), 1u);
  EXPECT_EQ(limited[0].first, "expandmd01.mix");
  EXPECT_TRUE(all(store.base_asset_candidates("none.shp", kLimit)).empty());

  const std::vector<std::string_view> pinned = {"mouse.shp"};
  store.set_pinned_names(assets::asset_manager::PinnedNames(pinned, {}));
  // The same call gave three candidates before the name was pinned; the two archive copies remain.
  EXPECT_EQ(all(store.base_asset_candidates("mouse.shp", kLimit)).size(), 2u);  // no loose candidate
}

TEST_F(PresentationCandidatesTest, ModAndBaseScopes) {
  // mouse.shp exists in both scopes, cursor.shp just in the mod and banner.shp just in the game
  // folder, so a leak either way would show.
  loose("mouse.shp", "game loose");
  loose("mouse.shp", "mod loose", mod_);
  loose("cursor.shp", "mod only", mod_);
  loose("banner.shp", "game banner");
  archive("expandmd03.mix", {{"mouse.shp", text("mod archive")}}, mod_);
  AssetStore store = open_with_mod();
  // Makes sure that the mod's archive was picked up, so that a failure below points at the
  // candidates and not at the setup.
  ASSERT_TRUE(store.archive_is_known("expandmd03.mix"));
  // An archive registered from memory after opening counts as base: it comes last in the base list
  // below and is absent from the mod list.
  store.append_registered_archive(
      {"bytes.mix", *assets::mix_archive::MixArchive::from_bytes(mix({{"mouse.shp", text("from bytes")}}))});

  EXPECT_EQ(all(store.presentation_asset_candidates("mouse.shp", kLimit, CandidateScope::Mod)),
            (std::vector<std::pair<std::string, std::string>>{{source("mouse.shp", mod_), "mod loose"},
                                                              {"expandmd03.mix", "mod archive"}}));
  EXPECT_EQ(all(store.base_asset_candidates("mouse.shp", kLimit)),
            (std::vector<std::pair<std::string, std::string>>{{source("mouse.shp", root_), "game loose"},
                                                              {"expandmd02.mix", "first game copy"},
                                                              {"expandmd01.mix", "second game copy"},
                                                              {"bytes.mix", "from bytes"}}));
  // The line after this one finds the file in the mod scope, so the empty result here comes from
  // the scope and not from a missing file.
  EXPECT_TRUE(all(store.base_asset_candidates("cursor.shp", kLimit)).empty());
  EXPECT_EQ(all(store.presentation_asset_candidates("cursor.shp", kLimit, CandidateScope::Mod)).size(), 1u);
  EXPECT_TRUE(all(store.presentation_asset_candidates("banner.shp", kLimit, CandidateScope::Mod)).empty());
  EXPECT_EQ(all(store.base_asset_candidates("banner.shp", kLimit)).size(), 1u);
}

}  // namespace
