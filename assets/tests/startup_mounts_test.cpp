/*
 * Tests which archives an asset store mounts at startup and in what order, since the first archive
 * holding a name supplies the file. Each test places archives in a temporary install, opens a
 * store and inspects its archive list or looks up a file. The cases cover launching the base game,
 * disc archives by number or wildcard, the Onyx archive, and archives nested in others that are
 * registered on demand.
 */
#include <gtest/gtest.h>

#include "store_test_support.h"

namespace {

using assets::asset_manager::AssetStore;
using assets::asset_manager::MediaArchiveMode;
using store_test::as_text;
using store_test::mix;
using store_test::text;
using Strings = std::vector<std::string>;
using util::onyx_launch::OnyxSetting;

class StartupMountsTest : public store_test::StoreTest {
 protected:
  // Inspects the install and returns only the reported issues. A failed inspection is recorded as
  // a test failure and gives an empty list, because the fatal ASSERT macros cannot be used in a
  // function that returns a value.
  std::vector<assets::asset_manager::ArchiveIssue> issues_of(MediaArchiveMode media) {
    auto inspected = AssetStore::inspect_install(root_, media);
    if (!inspected) ADD_FAILURE() << inspected.error().message();
    return inspected ? inspected->second : std::vector<assets::asset_manager::ArchiveIssue>{};
  }
};

TEST_F(StartupMountsTest, BaseGameLaunchPutsTheExpansionLast) {
  retail_install();
  for (const char* name :
       {"langmd.mix", "language.mix", "audiomd.mix", "audio.mix", "genermd.mix", "generic.mix", "isogenmd.mix",
        "isogen.mix", "multi.mix", "theme.mix", "ecachemd.mix", "ecache01.mix", "expand01.mix", "expandmd01.mix"}) {
    archive(name, {});
  }
  archive("mapsmd03.mix", {});
  archive("maps03.mix", {});
  archive("movies03.mix", {});
  // The request takes no store, so it has to be made before the store is opened and its mount
  // order decided.
  util::du2_launch::request();
  AssetStore store = open();
  // The fifteen base archives come first and the nine expansion archives follow. The mapsmd03.mix,
  // expandmd01.mix and ecachemd.mix files created above do not appear at all.
  EXPECT_EQ(names(store.archives()),
            (Strings{"language.mix", "expand01.mix", "du2.mix",      "cache.mix",   "local.mix",    "audio.mix",
                     "ecache01.mix", "generic.mix",  "isogen.mix",   "conquer.mix", "cameo.mix",    "maps03.mix",
                     "multi.mix",    "theme.mix",    "movies03.mix", "langmd.mix",  "du2md.mix",    "cachemd.mix",
                     "localmd.mix",  "audiomd.mix",  "conqmd.mix",   "genermd.mix", "isogenmd.mix", "cameomd.mix"}));
  // The archives put off during startup have been mounted by now, so none is left waiting.
  EXPECT_TRUE(store.deferred_md_archives().empty());

  // A name already put off is not put off twice.
  EXPECT_EQ(store.mount_startup_archive("loadmd.mix", false, nullptr), false);
  EXPECT_EQ(store.mount_startup_archive("loadmd.mix", false, nullptr), false);
  EXPECT_EQ(store.deferred_md_archives(), Strings{"loadmd.mix"});
}

TEST_F(StartupMountsTest, NumberedDiscArchives) {
  retail_install();
  archive("mapsmd03.mix", {});
  archive("maps03.mix", {});
  archive("movies03.mix", {});
  {
    // With no movmd03.mix present, movies03.mix serves as the fallback. The two map archives are
    // no such alternatives: both are mounted.
    AssetStore store = open();
    EXPECT_TRUE(store.archive_is_known("mapsmd03.mix"));
    EXPECT_TRUE(store.archive_is_known("maps03.mix"));
    EXPECT_TRUE(store.archive_is_known("movies03.mix"));
  }
  archive("movmd03.mix", {});
  // Mounting happens on opening, so a new store is needed to see the added file. The expansion's
  // movies now shut out the base ones.
  AssetStore store = open();
  EXPECT_TRUE(store.archive_is_known("movmd03.mix"));
  EXPECT_FALSE(store.archive_is_known("movies03.mix"));
}

TEST_F(StartupMountsTest, WildcardFamilies) {
  retail_install();
  archive("expandmd05.mix", {});
  archive("expandmd01.mix", {});
  archive("ECACHE01.MIX", {{"e.txt", text("game")}});
  // Same name as the game's archive apart from case. The mod's copy must replace it, not join it.
  archive("ecache01.mix", {{"e.txt", text("mod")}}, mod_);
  archive("ecache02.mix", {});
  loose("ecache00.mix.bak", "x");
  archive("MAPSMD01.MIX", {});
  archive("MOVIES01.MIX", {}, root_ / "MIXFILES");
  AssetStore store = open_with_mod(OnyxSetting::Off, MediaArchiveMode::cd_wildcard());
  const Strings order = names(store.archives());
  // Gives the position in the search order, or the list's size for an absent name, which the
  // EXPECT_NE checks below rely on.
  const auto at = [&](std::string_view name) { return std::find(order.begin(), order.end(), name) - order.begin(); };
  // Expansion archives are mounted from the highest number down, while the ecache archives below
  // go upwards.
  EXPECT_LT(at("expandmd05.mix"), at("expandmd01.mix"));
  EXPECT_EQ(std::count(order.begin(), order.end(), "ecache01.mix"), 1);
  EXPECT_EQ(std::count(order.begin(), order.end(), "ECACHE01.MIX"), 0);
  EXPECT_EQ(as_text(*store.get_ref("e.txt")), "mod");
  EXPECT_LT(at("ecache01.mix"), at("ecache02.mix"));
  EXPECT_NE(at("MAPSMD01.MIX"), static_cast<std::ptrdiff_t>(order.size()));
  // An archive found in the subfolder is known by its path with a backslash, not by its bare file
  // name.
  EXPECT_NE(at("MIXFILES\\MOVIES01.MIX"), static_cast<std::ptrdiff_t>(order.size()));

  EXPECT_EQ(store.mount_wildcard_archives(std::nullopt, "nothing"),
            (assets::asset_manager::WildcardMount{false, false}));
  // A missing folder counts as no match, just like a pattern that matches nothing.
  EXPECT_EQ(store.mount_wildcard_archives("NOFOLDER", "x"), (assets::asset_manager::WildcardMount{false, false}));
  // Archives that startup already mounted still count as a match, so asking again reports success.
  EXPECT_EQ(store.mount_wildcard_archives(std::nullopt, "ecache"), (assets::asset_manager::WildcardMount{true, true}));
}

TEST_F(StartupMountsTest, MediaPatternsAreReported) {
  retail_install();
  // The first map archive is damaged, a later one loads: the pattern is reported anyway.
  loose("mapsmd01.mix", "broken");
  archive("mapsmd02.mix", {});
  // Only the second family of movies: mounted, so nothing is reported.
  archive("movies01.mix", {});
  const auto issues = issues_of(MediaArchiveMode::cd_wildcard());
  Strings reported;
  for (const auto& issue : issues) reported.push_back(issue.name);
  EXPECT_EQ(reported, (Strings{"MAPSMD*.MIX", "multimd.mix"}));

  // Moves the movie archive to the MIXFILES folder, which must be searched when the main folder
  // has no match.
  std::filesystem::remove(root_ / "movies01.mix");
  archive("MOVIES01.MIX", {}, root_ / "MIXFILES");
  auto store = AssetStore::inspect_install(root_, MediaArchiveMode::cd_wildcard());
  ASSERT_TRUE(store);
  EXPECT_TRUE(store->first.archive_is_known("MIXFILES\\MOVIES01.MIX"));
  // The damaged mapsmd01.mix does not keep the later archive of its pattern from being mounted.
  EXPECT_TRUE(store->first.archive_is_known("mapsmd02.mix"));
}

TEST_F(StartupMountsTest, OnyxPlacesItsArchiveBetweenTheExpansionAndTheBase) {
  retail_install();
  archive("expandmd01.mix", {});
  archive("onyx.mix", {{"rulesmd.ini", text("onyx")}});
  archive("langmd.mix", {});
  std::filesystem::create_directories(mod_);
  AssetStore store = open_with_mod(OnyxSetting::On);
  // With Onyx on, the expansion archive leads, Onyx follows, and langmd.mix moves back to position
  // 8.
  EXPECT_EQ(names(store.archives()).front(), "expandmd01.mix");
  EXPECT_EQ(names(store.archives())[1], "onyx.mix");
  EXPECT_EQ(names(store.archives())[8], "langmd.mix");

  // Auto: only a mod folder and a loose onyx.mix turn Onyx on.
  EXPECT_EQ(names(open().archives())[0], "langmd.mix");
  EXPECT_EQ(names(open_with_mod().archives())[1], "onyx.mix");
}

TEST_F(StartupMountsTest, CatalogueAndOnDemandPairs) {
  retail_install();
  archive("du2md.mix", {{"loadmd.mix", mix({{"load.pcx", text("md")}})},
                        {"ntrlmd.mix", mix({{"n", text("n")}})},
                        {"isotemp.mix", mix({})}});
  archive("du2.mix", {{"load.mix", mix({{"load.pcx", text("base")}})}, {"loadmd.mix", mix({{"x", text("second")}})}});
  AssetStore store = open();
  // Each name comes from the first archive holding it; empty archives are passed over.
  EXPECT_EQ(names(store.unregistered_archives()),
            (Strings{"du2md.mix -> loadmd.mix", "du2md.mix -> ntrlmd.mix", "du2.mix -> load.mix"}));
  EXPECT_EQ(store.register_loading_archives(), true);
  EXPECT_EQ(names(store.archives()).back(), "du2.mix -> load.mix");
  // Both loading archives hold load.pcx. The base one was added last, so the expansion's copy is
  // found first.
  EXPECT_EQ(as_text(*store.get_ref("load.pcx")), "md");
  // Registering again is harmless and still reports that the pair is there.
  EXPECT_EQ(store.register_loading_archives(), true);
  // ntrlmd.mix is there but neutral.mix is not.
  EXPECT_EQ(store.register_neutral_archives(), false);
  // The failed pair does not make the half that exists unavailable.
  EXPECT_TRUE(store.archive_is_known("ntrlmd.mix"));
}

}  // namespace
