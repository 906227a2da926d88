/*
 * Checks how an AssetStore mounts, swaps and reads the archives of one theater or one side, and
 * how it registers map packages. The fixture writes a game folder whose du2.mix nests those
 * archives; each test then opens its own store on that folder and activates sets by name. A nested
 * archive is listed under its whole chain, such as "du2.mix -> temperat.mix -> tem.mix", so the
 * tests compare chains when they look at what is mounted and bare names when they look at the
 * active set.
 */
#include <gtest/gtest.h>

#include "store_test_support.h"

namespace {

using assets::asset_manager::AssetStore;
using store_test::as_text;
using store_test::mix;
using store_test::text;
using Strings = std::vector<std::string>;

class TheaterSidebarTest : public store_test::StoreTest {
 protected:
  // The base SetUp must come first because it sets root_, and retail_install before the archive
  // call because it writes a plain du2.mix that the nested one then overwrites.
  void SetUp() override {
    StoreTest::SetUp();
    retail_install();
    archive("du2.mix",
            {{"temperat.mix", mix({{"clear01.tem", text("temperate")}, {"tem.mix", mix({{"t", text("t")}})}})},
             {"snow.mix", mix({{"clear01.tem", text("snow")}})},
             {"lunar.mix", text("not an archive")},
             {"sidec01.mix", mix({{"SIDEBAR.PAL", text("side one")}})},
             {"sidenc01.mix", mix({{"side.shp", text("nc")}})},
             {"sidec02md.mix", mix({{"SIDEBAR.PAL", text("side two")}})},
             {"sidec03.mix", mix({{"SIDEBAR.PAL", text("side three")}})}});
  }
};

// Names a theater may use, in mount order. The fixture holds just temperat.mix and tem.mix of this
// list and snow.mix of the next; a name found nowhere is left out of the active set without
// failing the call.
const Strings kTemperate = {"temperat.mix", "tem.mix", "isotemmd.mix", "isotemp.mix"};
const Strings kSnow = {"snowmd.mix", "snow.mix", "sno.mix", "isosnomd.mix", "isosnow.mix"};

// Matches the full chain, not the bare file name. The result points into the store's own list, so
// look it up again after an activation has changed that list.
const assets::asset_manager::NamedArchive* mounted(const AssetStore& store, std::string_view name) {
  for (const auto& archive : store.archives()) {
    if (archive.name == name) return &archive;
  }
  return nullptr;
}

TEST_F(TheaterSidebarTest, TheaterSetsReplaceEachOther) {
  AssetStore store = open();
  const std::size_t base = store.archives().size();
  store.activate_theater_archives("TEMPERATE", kTemperate);
  // tem.mix is found inside temperat.mix once that one is mounted.
  EXPECT_EQ(store.theater_archives(), (Strings{"temperat.mix", "tem.mix"}));
  EXPECT_EQ(store.active_theater(), "TEMPERATE");
  EXPECT_EQ(names(store.archives()).back(), "du2.mix -> temperat.mix -> tem.mix");
  EXPECT_EQ(as_text(*store.get_ref("clear01.tem")), "temperate");
  ASSERT_NE(mounted(store, "du2.mix -> temperat.mix"), nullptr);
  // Address of the archive's data, compared after the theater has been left and entered again.
  const std::uint8_t* bytes = mounted(store, "du2.mix -> temperat.mix")->archive.data().data();

  // With an empty list, a store that took this for a new theater would end up with no theater
  // archives at all.
  store.activate_theater_archives("temperate", {});  // the same theater, any case: nothing changes
  EXPECT_EQ(store.theater_archives(), (Strings{"temperat.mix", "tem.mix"}));

  store.activate_theater_archives("SNOW", kSnow);
  // Both temperate archives have left and one of the five snow names exists, hence one above the
  // base count.
  EXPECT_EQ(store.archives().size(), base + 1);
  EXPECT_EQ(as_text(*store.get_ref("clear01.tem")), "snow");
  // An archive that was unmounted is still known by name, which lets a later activation bring it
  // back.
  EXPECT_TRUE(store.archive_is_known("temperat.mix"));
  EXPECT_EQ(mounted(store, "du2.mix -> temperat.mix"), nullptr);

  store.activate_theater_archives("TEMPERATE", kTemperate);
  ASSERT_NE(mounted(store, "du2.mix -> temperat.mix"), nullptr);
  EXPECT_EQ(mounted(store, "du2.mix -> temperat.mix")->archive.data().data(), bytes);  // moved back, never read again
  EXPECT_EQ(store.archives().size(), base + 2);
  EXPECT_EQ(names(store.unregistered_archives()).back(), "du2.mix -> snow.mix");
  EXPECT_EQ(as_text(*store.get_ref("clear01.tem")), "temperate");

  // A listed archive that was mounted at start leaves at the next change; a
  // damaged one is reported and skipped.
  test_log::capture().take();
  // Three different cases in one list: cache.mix is already mounted as a loose file, lunar.mix
  // holds plain text instead of an archive, and lun.mix does not exist. The log was emptied just
  // before, so the warning found below comes from this call.
  store.activate_theater_archives("LUNAR", Strings{"cache.mix", "lunar.mix", "lun.mix"});
  EXPECT_EQ(store.theater_archives(), Strings{"cache.mix"});
  bool warned = false;
  for (const auto& line : test_log::capture().take()) {
    warned |= line.message.starts_with("Theater LUNAR: skipping optional archive lunar.mix: Invalid MIX archive");
  }
  EXPECT_TRUE(warned);
  store.activate_theater_archives("SNOW", kSnow);
  EXPECT_TRUE(std::none_of(store.archives().begin(), store.archives().end(),
                           [](const auto& a) { return a.name == "cache.mix"; }));
}

TEST_F(TheaterSidebarTest, TheaterArchivesOpenedWithoutMounting) {
  archive("urban.mix", {{"u.tem", text("u")}});
  AssetStore store = open();
  const std::size_t mounted = store.archives().size();
  // Five names give three entries: cache.mix is already mounted and none.mix does not exist.
  // tem.mix is found although its parent temperat.mix is not mounted either.
  const auto list =
      store.theater_archives_unmounted(Strings{"temperat.mix", "tem.mix", "urban.mix", "cache.mix", "none.mix"});
  ASSERT_EQ(list.size(), 3u);
  EXPECT_EQ(list[0].name, "du2.mix -> temperat.mix");
  EXPECT_EQ(list[0].get(), store.archive("temperat.mix"));  // borrowed in place
  EXPECT_EQ(list[1].name, "du2.mix -> temperat.mix -> tem.mix");
  ASSERT_NE(list[1].get(), nullptr);
  EXPECT_EQ(list[2].name, "urban.mix");
  EXPECT_EQ(store.archives().size(), mounted);
  // The list has to be passed along with the name, since these archives never join the store's
  // own. The result pairs the chain of the archive that held the file with its bytes.
  EXPECT_EQ(as_text(store.resolve_ref_with_unmounted("clear01.tem", list)->second), "temperate");
  EXPECT_EQ(store.resolve_ref_with_unmounted("clear01.tem", list)->first, "du2.mix -> temperat.mix");
  EXPECT_EQ(as_text(store.resolve_ref_with_unmounted("u.tem", list)->second), "u");
}

TEST_F(TheaterSidebarTest, SidebarSets) {
  AssetStore store = open();
  EXPECT_FALSE(store.load_file_from_mix("sidebar.pal"));
  // Side 0 has no archives in the fixture, so the answer is false.
  EXPECT_EQ(store.activate_sidebar_archives(0), false);

  EXPECT_EQ(store.activate_sidebar_archives(1), true);
  EXPECT_EQ(store.sidebar_archives(), (Strings{"sidec01.mix", "sidenc01.mix"}));
  // This load puts the palette in the store's cache, which the checks for side 2 depend on.
  EXPECT_EQ(as_text(*store.load_file_from_mix("SIDEBAR.PAL")->bytes), "side one");

  // The stop name of side 2 is missing: side 1 has left, side 2's md archive
  // stays, and the cached palettes are kept.
  EXPECT_EQ(store.activate_sidebar_archives(2), false);
  EXPECT_EQ(store.sidebar_archives(), Strings{"sidec02md.mix"});
  EXPECT_TRUE(std::none_of(store.archives().begin(), store.archives().end(),
                           [](const auto& a) { return a.name == "du2.mix -> sidec01.mix"; }));
  // get_ref looks at what is mounted now, while load_file_from_mix still answers from the cache
  // filled under side 1. The two differ until an activation succeeds.
  EXPECT_EQ(as_text(*store.get_ref("SIDEBAR.PAL")), "side two");
  EXPECT_EQ(as_text(*store.load_file_from_mix("SIDEBAR.PAL")->bytes), "side one");

  // Side 3 has no md archive and still succeeds, and its success drops the cached palette.
  EXPECT_EQ(store.activate_sidebar_archives(3), true);
  EXPECT_EQ(store.sidebar_archives(), Strings{"sidec03.mix"});
  EXPECT_EQ(as_text(*store.load_file_from_mix("SIDEBAR.PAL")->bytes), "side three");
}

TEST_F(TheaterSidebarTest, MapPackageFiles) {
  // The store is opened before the package files are written, so registration has to find them on
  // disk at the time of the call.
  AssetStore store = open();
  archive("Map.MDO", {{"map.map", text("map")}}, root_ / "maps");
  loose("maps/other.mix", "x");
  loose("maps/broken.mdo", "broken");
  EXPECT_EQ(store.register_loose_mdo_archive(root_ / "maps" / "Map.MDO"), true);
  EXPECT_EQ(as_text(*store.get_ref("map.map")), "map");
  const std::size_t count = store.archives().size();
  // Registering the same package twice answers true again but mounts nothing more.
  EXPECT_EQ(store.register_loose_mdo_archive(root_ / "maps" / "Map.MDO"), true);
  EXPECT_EQ(store.archives().size(), count);
  // other.mix holds no valid archive either, yet it gives a plain false like the absent file,
  // whereas broken.mdo has the right extension and fails on its content.
  EXPECT_EQ(store.register_loose_mdo_archive(root_ / "maps" / "other.mix"), false);
  EXPECT_EQ(store.register_loose_mdo_archive(root_ / "maps" / "none.mdo"), false);
  EXPECT_FALSE(store.register_loose_mdo_archive(root_ / "maps" / "broken.mdo"));
}

}  // namespace
