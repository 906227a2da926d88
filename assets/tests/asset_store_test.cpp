/*
 * Checks how an AssetStore finds, orders and mounts .mix archives, both as plain files in a game
 * folder and nested inside other archives. A test lays out files before it opens the store that
 * should see them, because the startup search order is settled on opening. Lookups then take a
 * name from the first archive in that order that holds it. Failures come back as AssetError
 * values, and some tests also read the captured log, which take() empties.
 */
#include "assets/asset_manager/asset_store.h"

#include <gtest/gtest.h>

#include "store_test_support.h"

namespace {

using assets::AssetError;
using assets::asset_manager::AssetStore;
using assets::asset_manager::MediaArchiveMode;
using store_test::as_text;
using store_test::mix;
using store_test::text;
using Strings = std::vector<std::string>;
using util::onyx_launch::OnyxSetting;

class AssetStoreTest : public store_test::StoreTest {};

TEST_F(AssetStoreTest, RetailExpansionInstallMountsInTheRetailOrder) {
  retail_install();
  archive("langmd.mix", {{"lang.txt", text("md")}});
  archive("language.mix", {{"lang.txt", text("base")}});
  archive("expandmd01.mix", {{"rulesmd.ini", text("expansion 01")}});
  archive("expandmd05.mix", {{"rulesmd.ini", text("expansion 05")}});
  archive("audiomd.mix", {{"audio.idx", text("idx")}});
  // cachemd.mix only inside du2md.mix; audio.mix only inside du2.mix.
  std::filesystem::remove(root_ / "cachemd.mix");
  // du2md.mix carries its own rulesmd.ini, so together with the two expansions three archives
  // offer that name, and the lookup below has to choose by position.
  archive("du2md.mix", {{"cachemd.mix", mix({{"palette.pal", text("pal")}})}, {"rulesmd.ini", text("du2md")}});
  archive("du2.mix", {{"audio.mix", mix({{"audio.idx", text("old idx")}})}});

  AssetStore store = open();
  // The order to keep: language archives, numbered expansions from high to low, du2md.mix before
  // du2.mix, and then the remaining groups, where the md archive precedes its plain counterpart. A
  // nested archive takes the same slot its loose file would have, so cachemd.mix still comes ahead
  // of cache.mix.
  EXPECT_EQ(names(store.archives()),
            (Strings{"langmd.mix", "language.mix", "expandmd05.mix", "expandmd01.mix", "du2md.mix", "du2.mix",
                     "du2md.mix -> cachemd.mix", "cache.mix", "localmd.mix", "local.mix", "audiomd.mix", "conqmd.mix",
                     "conquer.mix", "cameomd.mix", "cameo.mix"}));
  // A nested archive outside the startup order is catalogued but not searched. audio.mix in
  // du2.mix stays here, although audiomd.mix is mounted.
  EXPECT_EQ(names(store.unregistered_archives()), Strings{"du2.mix -> audio.mix"});
  EXPECT_TRUE(store.deferred_md_archives().empty());
  EXPECT_EQ(as_text(*store.get_ref("rulesmd.ini")), "expansion 05");
  // The entry was stored as palette.pal, so this also proves that lookups ignore case and reach
  // through a nested archive.
  EXPECT_EQ(as_text(*store.get_ref("PALETTE.PAL")), "pal");
  // The priority is the position in archives(), counted from zero: expandmd05.mix stands third,
  // hence 2. The smaller number wins.
  EXPECT_EQ(store.id_index().find(assets::mix_hash::mix_id("rulesmd.ini"))->priority, 2u);

  // A later archive never shadows what an earlier one supplies.
  store.append_registered_archive(
      {"late.mix", *assets::mix_archive::MixArchive::from_bytes(mix({{"rulesmd.ini", text("late")}}))});
  EXPECT_EQ(as_text(*store.get_ref("rulesmd.ini")), "expansion 05");

  // Asking for an archive that is mounted under a nested identifier mounts nothing.
  const std::size_t count = store.archives().size();
  // The result holds a bool on success. True means the archive is mounted, whether by this call or
  // earlier, so the unchanged count below is what shows that nothing was added.
  EXPECT_EQ(store.mount_named_archive("CACHEMD.MIX", true), true);
  EXPECT_EQ(store.archives().size(), count);

  bool logged_order = false;
  bool logged_first = false;
  for (const auto& line : test_log::capture().take()) {
    // The listing says 15 although late.mix has been appended by now, because it was logged while
    // the store was being opened. Flags are collected with |= since other lines may surround these
    // two.
    logged_order |= line.message == "Retail archive search order (15 registered archives, first match wins):";
    logged_first |= line.message == "  [ 0] langmd.mix (1 entries)";
  }
  EXPECT_TRUE(logged_order);
  EXPECT_TRUE(logged_first);
}

TEST(MediaArchiveMode, DebugForm) {
  EXPECT_EQ(MediaArchiveMode::cd_wildcard().debug(), "CdWildcard");
  EXPECT_EQ(MediaArchiveMode::numbered(2).debug(), "Numbered { media_index: 2 }");
}

TEST_F(AssetStoreTest, LooseArchiveReplacesTheCatalogueUnlessPinned) {
  retail_install();
  archive("du2.mix", {{"sidec01.mix", mix({{"side.shp", text("nested")}})}});
  archive("sidec01.mix", {{"side.shp", text("loose")}});
  {
    AssetStore store = open();
    EXPECT_EQ(names(store.unregistered_archives()), Strings{"du2.mix -> sidec01.mix"});
    ASSERT_EQ(store.mount_named_archive("sidec01.mix", true), true);
    EXPECT_EQ(store.archives().back().name, "sidec01.mix");
    // Mounting the loose file also drops the nested namesake from the catalogue, so the name
    // cannot be mounted a second time from there.
    EXPECT_TRUE(store.unregistered_archives().empty());
    EXPECT_EQ(as_text(*store.get_ref("side.shp")), "loose");
  }
  AssetStore store = open();
  const std::vector<std::string_view> pinned = {"sidec01.mix"};
  // Pins must be in place before the mount call, which is where the choice between the loose and
  // the nested copy is made.
  store.set_pinned_names(assets::asset_manager::PinnedNames(pinned, {}));
  ASSERT_EQ(store.mount_named_archive("sidec01.mix", true), true);
  EXPECT_EQ(store.archives().back().name, "du2.mix -> sidec01.mix");
}

TEST_F(AssetStoreTest, NestedEntriesThatAreNoArchives) {
  retail_install();
  mix_test::Layout layout = mix_test::pack({{"bogus.mix", text("not an archive")}});
  // Adds an index record with no data behind it: 1000 and 50 reach far past the few bytes that
  // were packed. The archive itself still opens, and only mounting this entry fails.
  layout.index.push_back({assets::mix_hash::mix_id("outside.mix"), 1000, 50});
  store_test::write_file(root_ / "du2.mix", mix_test::write(layout));
  AssetStore store = open();

  // The second argument tells whether absence is an error. Even with false, an entry that exists
  // but cannot be parsed is reported and not treated as missing.
  auto bogus = store.mount_named_archive("bogus.mix", false);
  ASSERT_FALSE(bogus);
  EXPECT_TRUE(bogus.error().is<AssetError::InvalidMixHeader>()) << bogus.error().message();
  auto outside = store.mount_named_archive("outside.mix", false);
  ASSERT_FALSE(outside);
  EXPECT_EQ(outside.error().message(), "Asset not found: outside.mix");
  // Only a name found nowhere honours the flag: false gives a successful result holding false,
  // true gives an error. The broken index record above fails in spite of the same flag.
  EXPECT_EQ(store.mount_named_archive("absent.mix", false), false);
  EXPECT_EQ(store.mount_named_archive("absent.mix", true).error().message(), "Asset not found: absent.mix");
}

// Inspection succeeds even when nothing can be mounted and returns the store together with its
// issues. The comparison covers order as well: the required archives first, then the three that
// are only reported.
TEST_F(AssetStoreTest, InspectingAnEmptyFolderListsEveryProblem) {
  auto numbered = AssetStore::inspect_install(root_, MediaArchiveMode::numbered(2));
  ASSERT_TRUE(numbered) << numbered.error().message();
  EXPECT_TRUE(numbered->first.archives().empty());
  std::vector<assets::asset_manager::ArchiveIssue> expected;
  for (const std::string& name : store_test::required_archives())
    expected.push_back({name, "Asset not found: " + name, true});
  std::vector<assets::asset_manager::ArchiveIssue> numbered_issues = expected;
  // Media index 2 gives file number 03, so the index counts from zero. The final false marks the
  // issue as not required.
  for (const char* name : {"mapsmd03.mix", "multimd.mix", "movies03.mix"}) {
    numbered_issues.push_back({name, std::string("Asset not found: ") + name, false});
  }
  EXPECT_EQ(numbered->second, numbered_issues);

  auto wildcard = AssetStore::inspect_install(root_, MediaArchiveMode::cd_wildcard());
  ASSERT_TRUE(wildcard);
  std::vector<assets::asset_manager::ArchiveIssue> wildcard_issues = expected;
  // In wildcard mode the issue names the pattern itself when no file matches it. multimd.mix has
  // no number and is reported the same way in both modes.
  wildcard_issues.push_back({"MAPSMD*.MIX", "Asset not found: MAPSMD*.MIX", false});
  wildcard_issues.push_back({"multimd.mix", "Asset not found: multimd.mix", false});
  wildcard_issues.push_back({"MOVMD*.MIX", "Asset not found: MOVMD*.MIX", false});
  EXPECT_EQ(wildcard->second, wildcard_issues);

  auto failed = AssetStore::create(root_, MediaArchiveMode::numbered(2));
  ASSERT_FALSE(failed);
  // Unlike inspection, create stops at the first required archive it cannot mount, and so names
  // only du2md.mix.
  EXPECT_EQ(failed.error().message(), "Asset not found: du2md.mix");
  auto unreadable = AssetStore::create(base_ / "missing", MediaArchiveMode::numbered(2));
  ASSERT_FALSE(unreadable);
  // A folder that cannot be read at all is an Io error, distinct from a readable folder that lacks
  // archives.
  EXPECT_TRUE(unreadable.error().is<AssetError::Io>());
}

TEST_F(AssetStoreTest, UnreadableArchivesByKind) {
  retail_install();
  loose("genermd.mix", "broken");  // optional
  loose("multimd.mix", "broken");  // reported
  AssetStore store = open();
  EXPECT_FALSE(store.archive_is_known("genermd.mix"));
  std::vector<std::string> warnings;
  for (const auto& line : test_log::capture().take()) {
    if (line.level == util::log::Level::Warn) warnings.push_back(line.message);
  }
  // Only the first two warnings are fixed, because further ones may follow. They come in mount
  // order, and a broken file and an absent one share the same prefix but differ in the cause after
  // the colon.
  ASSERT_GE(warnings.size(), 2u);
  EXPECT_TRUE(warnings[0].starts_with("Skipping unavailable optional archive genermd.mix: Invalid MIX archive: "))
      << warnings[0];
  EXPECT_TRUE(warnings[1].starts_with("Skipping unavailable optional archive mapsmd03.mix: Asset not found"))
      << warnings[1];

  loose("cameo.mix", "broken");  // required
  auto failed = AssetStore::create(root_, MediaArchiveMode::numbered(2));
  ASSERT_FALSE(failed);
  EXPECT_TRUE(failed.error().is<AssetError::InvalidMixHeader>());
  auto inspected = AssetStore::inspect_install(root_, MediaArchiveMode::numbered(2));
  ASSERT_TRUE(inspected);
  // Here the issues follow the order in which archives are tried, so the optional genermd.mix
  // precedes the required cameo.mix. A caller has to read the required flag and not rely on
  // position.
  EXPECT_EQ(inspected->second.front().name, "genermd.mix");
  EXPECT_FALSE(inspected->second.front().required);
  EXPECT_EQ(inspected->second[1].name, "cameo.mix");
  EXPECT_TRUE(inspected->second[1].required);
}

TEST_F(AssetStoreTest, ArchiveNamesAreCheckedAndTheBaseGameNamesWin) {
  retail_install();
  util::archive_names::ArchiveNames bad;
  bad.theme = "../theme.mix";
  auto refused = AssetStore::open_startup_archives(root_, std::nullopt, MediaArchiveMode::numbered(2),
                                                   OnyxSetting::Auto, bad, nullptr);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().message(),
            "Parse error in archive names file: archive theme must be a plain .mix filename of ASCII letters, digits, "
            "_ or -");

  // From here on the base game's own names replace the ones passed in. The very same bad names are
  // therefore no longer refused, which is why the refusal has to be checked before this call.
  util::du2_launch::request();
  auto du2 = AssetStore::open_startup_archives(root_, std::nullopt, MediaArchiveMode::numbered(2), OnyxSetting::Auto,
                                               bad, nullptr);
  ASSERT_TRUE(du2) << du2.error().message();
  EXPECT_EQ(du2->archive_names(), util::archive_names::ArchiveNames::du2());
}

TEST_F(AssetStoreTest, ModSourcesOnyxWarningAndIniRoots) {
  retail_install();
  std::filesystem::create_directories(mod_);
  assets::mod_definition::ResourceConfig config;
  auto store = AssetStore::with_mod_and_onyx(root_, mod_, MediaArchiveMode::numbered(2), OnyxSetting::On, config);
  ASSERT_TRUE(store) << store.error().message();
  int warnings = 0;
  for (const auto& line : test_log::capture().take()) {
    // Adds one for each exact match, so the check below fails both when the warning is absent and
    // when it is logged twice.
    warnings += line.message ==
                "The Onyx setting is On, but no onyx.mix was found: the game reads the Onyx way without Onyx' own "
                "archive";
  }
  EXPECT_EQ(warnings, 1);
  // With Onyx on the language archives come after the base archives, even without onyx.mix.
  archive("langmd.mix", {});
  auto onyx = AssetStore::open_startup_archives(root_, std::nullopt, MediaArchiveMode::numbered(2), OnyxSetting::On, {},
                                                nullptr);
  // Without Onyx langmd.mix would be at position 0, as in the retail order test. An empty archive
  // is enough here, since only its place is checked.
  EXPECT_EQ(onyx->archives()[6].name, "langmd.mix");

  // The config names no mod folder yet, so the one given at creation stays. Once the config has a
  // folder, it replaces the earlier one.
  store->with_mod_sources(config);
  EXPECT_EQ(store->mod_folder()->path(), mod_);
  config.mod_folder = util::mod_package::ModFolder::loose(base_ / "other");
  store->with_mod_sources(config);
  EXPECT_EQ(store->mod_folder()->path(), base_ / "other");
  EXPECT_EQ(store->client_install(), nullptr);

  util::ini_roots::IniRootConfig roots;
  roots.profile = util::ini_roots::IniProfile::Auto;
  archive("expandmd01.mix", {{"rulesmd.ini", text("[General]")}, {"artmd.ini", text("[Art]")}});
  // An empty file counts as unusable just like a missing one. The other two roots come from
  // expandmd01.mix, so the error lists aimd.ini alone.
  loose("aimd.ini", "");
  AssetStore fresh = open();
  auto unusable = fresh.with_ini_roots(roots);
  ASSERT_FALSE(unusable);
  EXPECT_EQ(unusable.error().message(),
            "Parse error in INI root selection file: selected Auto INI profile has missing, unreadable or empty roots: "
            "aimd.ini; use custom with a complete triplet for other file names; no files were mixed");

  struct Room final : assets::asset_manager::RoomIniSources {
    std::optional<util::ini_roots::IniRoots> gameplay_roots() const override { return std::nullopt; }
    assets::asset_manager::RoomIniAnswer raw(std::string_view name) const override {
      // Static because the answer is built from a pointer and a length: the bytes must outlive
      // this call.
      static const std::string ai = "[AI]";
      if (name == "aimd.ini")
        return assets::asset_manager::RoomIniAnswer::with(
            {reinterpret_cast<const std::uint8_t*>(ai.data()), ai.size()});
      return assets::asset_manager::RoomIniAnswer::not_claimed();
    }
  };
  fresh.set_room_inis(std::make_shared<Room>());
  ASSERT_TRUE(fresh.with_ini_roots(roots));
  // Auto has been resolved to a concrete profile. The room's aimd.ini fills the gap left by the
  // empty file, and the other two names, which the room does not claim, still come from the store.
  EXPECT_EQ(fresh.ini_roots().profile, util::ini_roots::IniProfile::Md);
}

TEST_F(AssetStoreTest, RetailArchiveListingOffersTheSearchOrder) {
  retail_install();
  archive("du2.mix", {{"local.mix", mix({{"x", text("x")}})}});
  AssetStore store = open();
  // Shows both kinds of record: one that points at an archive the store owns, and one that holds a
  // nested archive of its own. Returning nothing leaves an archive out of the listing.
  struct Sources final : assets::asset_manager::RetailArchiveSources {
    std::optional<assets::asset_manager::RetailArchiveRecord> retail_archive(
        const AssetStore&, std::string_view identifier, const assets::mix_archive::MixArchive& archive) const override {
      if (identifier == "du2.mix") {
        return assets::asset_manager::RetailArchiveRecord{
            "du2", "local.mix", *assets::asset_manager::nested_archive(archive, assets::mix_hash::mix_id("local.mix"))};
      }
      if (identifier == "du2md.mix") return assets::asset_manager::RetailArchiveRecord{"du2md", std::nullopt, &archive};
      return std::nullopt;
    }
  };
  const auto records = store.retail_archive_listing(Sources{});
  ASSERT_EQ(records.size(), 2u);
  EXPECT_EQ(records[0].source, "du2md");
  // The addresses match, so this record borrows from the store and is valid only while the store
  // keeps that archive in place. With no language archive or expansion installed, du2md.mix is at
  // position 0.
  EXPECT_EQ(&records[0].get(), &store.archives()[0].archive);
  EXPECT_EQ(records[1].source, "du2");
  EXPECT_EQ(records[1].get().entry_count(), 1u);
}

}  // namespace
