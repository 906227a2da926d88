/*
 * Checks that preparing a saved game on an asset store is all or nothing. A callback changes the
 * store and returns a value or an error; after an error the store must look as it did before, and
 * after a value the changes stay. The test records the archive order first, lets one callback fail
 * early and another fail after many changes, then compares the store and finally runs one that
 * succeeds.
 */
#include <gtest/gtest.h>

#include "store_test_support.h"

namespace {

using assets::asset_manager::AssetStore;
using store_test::as_text;
using store_test::mix;
using store_test::text;
using Strings = std::vector<std::string>;
using Prepared = std::expected<int, std::string>;

class SavedLoadTest : public store_test::StoreTest {
 protected:
  void SetUp() override {
    StoreTest::SetUp();
    retail_install();
    archive("du2.mix", {{"temperat.mix", mix({{"clear01.tem", text("temperate")}})},
                        {"snow.mix", mix({{"clear01.tem", text("snow")}})},
                        {"sidec01.mix", mix({{"MDII.PAL", text("side one")}})}});
    // Both archives hold shared.ini, so the copy that is found reveals which archive comes first
    // in the search order.
    archive("cache.mix", {{"SIDEBAR.PAL", text("cache")}, {"shared.ini", text("cache copy")}});
    archive("local.mix", {{"shared.ini", text("local copy")}});
  }
};

TEST_F(SavedLoadTest, AFailedPreparationPutsTheStoreBack) {
  AssetStore store = open();
  store.activate_theater_archives("TEMPERATE", Strings{"temperat.mix"});
  // Caches a palette before the attempt, so that the test can tell restored cache entries from
  // discarded ones.
  store.load_file_from_mix("sidebar.pal");
  const Strings order = names(store.archives());
  const Strings unregistered = names(store.unregistered_archives());

  const Prepared untouched = store.prepare_saved_load([](AssetStore&) -> Prepared { return std::unexpected("early"); });
  EXPECT_EQ(untouched.error(), "early");
  EXPECT_EQ(names(store.archives()), order);
  EXPECT_EQ(names(store.unregistered_archives()), unregistered);

  // Touches the theater, sidebar, palette cache, pinned names and archive list before failing, so
  // each has something to undo.
  const Prepared failed = store.prepare_saved_load([](AssetStore& s) -> Prepared {
    s.activate_theater_archives("SNOW", Strings{"snow.mix"});
    EXPECT_EQ(s.activate_sidebar_archives(1), true);
    s.load_file_from_mix("MDII.PAL");
    s.set_pinned_names(assets::asset_manager::PinnedNames(std::vector<std::string_view>{"clear01.tem"}, {}));
    s.append_registered_archive({"extra.mix", *assets::mix_archive::MixArchive::from_bytes(mix({}))});
    return std::unexpected("broken save");
  });
  EXPECT_EQ(failed.error(), "broken save");
  EXPECT_EQ(names(store.archives()), order);
  EXPECT_EQ(store.active_theater(), "TEMPERATE");
  EXPECT_EQ(store.theater_archives(), Strings{"temperat.mix"});
  EXPECT_TRUE(store.sidebar_archives().empty());
  EXPECT_FALSE(store.pinned_names());
  const Strings now_unregistered = names(store.unregistered_archives());
  // Archives opened by the failed attempt are not thrown away: they move to the unregistered list,
  // once each.
  for (const char* name : {"du2.mix -> snow.mix", "du2.mix -> sidec01.mix", "extra.mix"}) {
    EXPECT_EQ(std::count(now_unregistered.begin(), now_unregistered.end(), name), 1) << name;
  }
  // This one is still registered for the restored theater, so it must not be listed as
  // unregistered too.
  EXPECT_EQ(std::count(now_unregistered.begin(), now_unregistered.end(), "du2.mix -> temperat.mix"), 0);
  // Both theater archives hold clear01.tem, so the text proves that the snow archive is no longer
  // searched.
  EXPECT_EQ(as_text(*store.get_ref("clear01.tem")), "temperate");
  EXPECT_EQ(as_text(*store.get_ref("shared.ini")), "cache copy");
  // The palette cached before is back; the one cached by the attempt is gone.
  EXPECT_EQ(as_text(*store.load_file_from_mix("SIDEBAR.PAL")->bytes), "cache");
  EXPECT_FALSE(store.load_file_from_mix("MDII.PAL"));

  // A successful callback's value is passed through and its theater change is kept.
  const Prepared done = store.prepare_saved_load([](AssetStore& s) -> Prepared {
    s.activate_theater_archives("SNOW", Strings{"snow.mix"});
    return 7;
  });
  EXPECT_EQ(done, 7);
  EXPECT_EQ(store.active_theater(), "SNOW");
}

}  // namespace
