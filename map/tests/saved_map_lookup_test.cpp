/*
 * Checks how the source recorded in a saved game leads back to its map file. The two lookup
 * functions turn a source into a name and an optional folder to search, and reread_saved_map_ini
 * loads the map and compares it with the recorded size and hash. The fixture lays out four known
 * folders under one scratch folder, plus a separate asset folder for the store. Tests write real
 * files there and describe them with loose_source, which can also describe a file that is gone or
 * has other contents.
 */
#include "map/source/saved_map_lookup.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "assets/asset_manager/asset_store.h"
#include "assets/client_install.h"
#include "map_file_test_writer.h"
#include "probe_store.h"
#include "scratch_folder.h"
#include "test_support/temp_dir.h"
#include "util/sha256.h"

namespace map::source::saved_map_lookup {
namespace {

namespace fs = std::filesystem;

// Records the path, size and hash without touching the disk, so the bytes given here need not be
// those of a file at that path.
LoadedMapSource loose_source(const fs::path& path, std::string_view bytes) {
  return LoadedMapSource{LoadedMapSource::Loose{path, bytes.size(), util::sha256::sha256_hex(bytes), {}}};
}

class SavedMapLookupTest : public testing::Test {
 protected:
  fs::path write(const fs::path& path, std::string_view bytes = "[Basic]\nName=x\n") {
    test_support::write_file(path, bytes);
    return path;
  }
  assets::asset_manager::AssetStore store() { return map_test::probe_store(assets_.path()); }

  map_test::ScratchFolder scratch_;
  // Members are initialised in the order they are declared: scratch_ must come before the four
  // paths built from it, and those before folders_, which copies them.
  fs::path preferred_ = scratch_ / "preferred";
  fs::path mod_ = scratch_ / "mod";
  fs::path root_ = scratch_ / "root";
  fs::path downloaded_ = scratch_ / "downloaded";
  KnownFolders folders_{preferred_, mod_, root_, downloaded_};
  test_support::TempDir assets_;
};

TEST_F(SavedMapLookupTest, OtherSourcesGiveNoLookup) {
  const LoadedMapSource sources[] = {
      {LoadedMapSource::Mix{"a.map", "maps.mix", 7, 3, std::string(64, 'a')}},
      {LoadedMapSource::Bundled{"tilm-ice-lake.map", 3, std::string(64, 'a')}},
      {LoadedMapSource::Generated{"x.sed", std::nullopt}},
      {LoadedMapSource::LegacyFallback{"label"}},
  };
  // Only loose sources are looked up by path. The others give a lookup with neither name nor
  // folder, which is still a value and not the nullopt of a refused campaign file.
  for (const auto& source : sources) {
    EXPECT_EQ(restored_loose_lookup_in(source, folders_), SavedMapLookup{}) << source.debug_text();
    EXPECT_EQ(restored_campaign_lookup_in(source, folders_, nullptr, std::nullopt, "a.map"), SavedMapLookup{});
  }
  const auto assets = store();
  // Generated and legacy sources have no file to read again, so the call succeeds but holds
  // nothing. Mix and bundled sources are left out here because they do get read or refused.
  for (const auto& source : {sources[2], sources[3]}) {
    const auto reread = reread_saved_map_ini(source, root_, std::nullopt, assets);
    ASSERT_TRUE(reread) << reread.error().message();
    EXPECT_FALSE(*reread);
  }
}

TEST_F(SavedMapLookupTest, LooseSourcesPlacedInTheKnownFolders) {
  const fs::path in_preferred = write(preferred_ / "sub" / "a.map");
  const fs::path in_root = write(root_ / "b.map");
  const fs::path in_downloaded = write(downloaded_ / "c.map");
  const fs::path outside = write(scratch_ / "elsewhere" / "d.map");
  const fs::path reserved = write(scratch_ / "elsewhere" / "con.map");
  struct Case {
    fs::path saved;
    std::optional<std::string> name;
    std::optional<fs::path> folder;
  };
  // An existing file under a known folder gives its full path and that folder, even from a
  // subfolder: preferred/sub/a.map gives preferred. Otherwise only the file name is left to search
  // for, as with gone.map. A path with ".." counts as outside although it leads to an existing
  // file in root, and con.map, a reserved device name on Windows, gives no name at all.
  const Case cases[] = {
      {in_preferred, in_preferred.string(), preferred_},
      {in_root, in_root.string(), root_},
      {in_downloaded, in_downloaded.string(), downloaded_},
      {root_ / "gone.map", "gone.map", std::nullopt},
      {outside, "d.map", std::nullopt},
      {reserved, std::nullopt, std::nullopt},
      {root_ / ".." / "root" / "b.map", "b.map", std::nullopt},
      {root_, "root", std::nullopt},  // a folder, not a file
  };
  for (const Case& c : cases) {
    // The recorded contents "x" match none of the files, which shows that this lookup goes by
    // place and leaves the comparison of bytes to the reread.
    const auto lookup = restored_loose_lookup_in(loose_source(c.saved, "x"), folders_);
    EXPECT_EQ(lookup.name, c.name) << c.saved;
    EXPECT_EQ(lookup.folder, c.folder) << c.saved;
  }

  // The bare root never holds a saved map.
  const auto rooted = restored_loose_lookup_in(loose_source(outside, "x"), KnownFolders{fs::path("/"), {}, {}, {}});
  // Each absolute path lies under "/", so accepting it as a known folder would let the file
  // outside keep its full path.
  EXPECT_EQ(rooted, (SavedMapLookup{"d.map", std::nullopt}));

  // A path that is not UTF-8 is searched for by its file name.
  const fs::path raw = write(root_ / "\xff" / "e.map");
  // The folder is the direct parent of the file and not root_, because the file name alone would
  // not be found from root_.
  EXPECT_EQ(restored_loose_lookup_in(loose_source(raw, "x"), folders_), (SavedMapLookup{"e.map", raw.parent_path()}));
  EXPECT_EQ(restored_loose_lookup_in(loose_source(raw, "x"), KnownFolders{raw.parent_path(), {}, {}, {}}),
            (SavedMapLookup{"e.map", raw.parent_path()}));
}

TEST_F(SavedMapLookupTest, CampaignMapFoundAtItsExpectedPath) {
  const std::string bytes = "[Basic]\nName=camp\n";
  const fs::path client_folder = scratch_ / "client";
  const fs::path expected = write(client_folder / "Maps" / "Camp.map", bytes);
  assets::client_install::ClientInstall client;
  assets::client_install::ClientCampaign campaign;
  campaign.scenario = "Maps/Camp.map";
  campaign.loose = true;
  client.campaigns = std::vector{campaign};
  // The campaign is asked for with a backslash and other letter case than its scenario, and must
  // still match. The result keeps the client's own spelling.
  const auto lookup = [&](const LoadedMapSource& source) {
    return restored_campaign_lookup_in(source, folders_, &client, client_folder, "maps\\camp.MAP");
  };
  const SavedMapLookup listed{"Maps/Camp.map", std::nullopt};

  // The expected path itself is not read.
  EXPECT_EQ(lookup(loose_source(expected, "other bytes")), listed);
  // Saved elsewhere and gone: the expected file must hold the saved bytes.
  const fs::path gone = scratch_ / "old" / "Camp.map";
  EXPECT_EQ(lookup(loose_source(gone, bytes)), listed);
  // The expected file holds 18 bytes, while this source and the next each describe 17. The answer
  // is then no lookup at all, not the plain file name, which might lead to a different map.
  EXPECT_EQ(lookup(loose_source(gone, "[Basic]\nName=cam\n")), std::nullopt);
  EXPECT_EQ(lookup(loose_source(gone, bytes.substr(0, bytes.size() - 1))), std::nullopt);
  // Saved in a known folder that still holds it: the plain lookup.
  const fs::path kept = write(root_ / "Camp.map", bytes);
  // The file in root_ wins although the campaign file holds the same bytes.
  EXPECT_EQ(lookup(loose_source(kept, bytes)), (SavedMapLookup{kept.string(), root_}));
  // No such campaign, no client, no folder: the plain lookup.
  const auto source = loose_source(gone, bytes);
  const SavedMapLookup plain{"Camp.map", std::nullopt};
  // Each of these calls takes away one thing the campaign lookup needs, and the search by file
  // name takes its place.
  EXPECT_EQ(restored_campaign_lookup_in(source, folders_, &client, client_folder, "Maps/Other.map"), plain);
  EXPECT_EQ(restored_campaign_lookup_in(source, folders_, nullptr, client_folder, "Maps/Camp.map"), plain);
  EXPECT_EQ(restored_campaign_lookup_in(source, folders_, &client, std::nullopt, "Maps/Camp.map"), plain);
  campaign.loose = false;
  // The list holds a copy of campaign, so it has to be built again before the changed flag is
  // seen.
  client.campaigns = std::vector{campaign};
  EXPECT_EQ(lookup(source), plain);
}

TEST_F(SavedMapLookupTest, RereadChecksTheSavedBytes) {
  const auto assets = store();
  const std::string bytes = map_file_test::map_text();
  const fs::path path = write(root_ / "saved.map", bytes);
  const auto source = loose_source(path, bytes);

  const auto same = reread_saved_map_ini(source, root_, std::nullopt, assets);
  ASSERT_TRUE(same) << same.error().message();
  // The outer check says that nothing failed, the inner one that a map was really loaded.
  ASSERT_TRUE(*same);
  EXPECT_TRUE((*same)->ini.section("Map"));
  EXPECT_EQ((*same)->source, source);

  const std::string not_the_one = "the map file " + path.string() + " is not the one the game was saved on";
  // One text is a byte longer, one a byte shorter, and the last has the saved length with another
  // first byte, so only the hash can tell it apart.
  for (const std::string& changed : {bytes + "\n", bytes.substr(1), "x" + bytes.substr(1)}) {
    write(path, changed);
    const auto reread = reread_saved_map_ini(source, root_, std::nullopt, assets);
    ASSERT_FALSE(reread);
    EXPECT_EQ(reread.error().message(), not_the_one);
  }

  // Moved to a folder no longer known: found again by its file name.
  write(path, bytes);
  const auto moved =
      reread_saved_map_ini(loose_source(scratch_ / "gone" / "saved.map", bytes), root_, std::nullopt, assets);
  ASSERT_TRUE(moved) << moved.error().message();
  ASSERT_TRUE(*moved);

  // "nul" is a reserved device name, so no usable file name is left and the call fails before any
  // search.
  const auto nameless =
      reread_saved_map_ini(loose_source(scratch_ / "gone" / "nul", bytes), root_, std::nullopt, assets);
  ASSERT_FALSE(nameless);
  EXPECT_EQ(nameless.error().message(), "the saved map path has no file name");

  // A saved archive name never becomes a path outside the searched folders.
  test_support::write_file(scratch_ / "outside.map", bytes);
  // One name is absolute and the other climbs out of root_. The file they lead to holds exactly
  // the saved bytes, so size and hash would pass and the name alone must cause the refusal.
  for (const std::string& name : {(scratch_ / "outside.map").string(), std::string("../outside.map")}) {
    const LoadedMapSource mix{LoadedMapSource::Mix{name, "maps.mix", 1, bytes.size(), util::sha256::sha256_hex(bytes)}};
    const auto refused = reread_saved_map_ini(mix, root_, std::nullopt, assets);
    ASSERT_FALSE(refused) << name;
    EXPECT_EQ(refused.error().message(), "the saved map name " + name + " is not a logical map name");
  }

  const auto built_in = map::map_lookup::bundled_map_bytes(map::map_lookup::kBuiltInMapName);
  const std::string_view built_in_text(reinterpret_cast<const char*>(built_in->data()), built_in->size());
  const LoadedMapSource bundled{
      LoadedMapSource::Bundled{"tilm-ice-lake.map", built_in->size(), util::sha256::sha256_hex(built_in_text)}};
  const auto reread_built_in = reread_saved_map_ini(bundled, root_, std::nullopt, assets);
  ASSERT_TRUE(reread_built_in) << reread_built_in.error().message();
  EXPECT_TRUE(*reread_built_in);
  // Only the hash differs in this copy; a correct name and size are not enough for the built-in
  // map either.
  LoadedMapSource other_built_in = bundled;
  std::get<LoadedMapSource::Bundled>(other_built_in.value).source_sha256 = std::string(64, '0');
  const auto differs = reread_saved_map_ini(other_built_in, root_, std::nullopt, assets);
  ASSERT_FALSE(differs);
  EXPECT_EQ(differs.error().message(), "the map file tilm-ice-lake.map is not the one the game was saved on");
}

}  // namespace
}  // namespace map::source::saved_map_lookup
