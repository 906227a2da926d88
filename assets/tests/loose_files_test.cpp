/*
 * Checks how AssetStore treats loose files, those lying as plain files in the game folder or a mod
 * folder. The fixture's helpers write the files, then a test scans one folder or opens a store
 * over one or both. Names that differ only in case share one lowercase key, a mod's file comes
 * before the game's, and size limits refuse a read without spoiling later ones. Several tests keep
 * spellings such as rules.ini and RULES.INI side by side, so they need a case-sensitive file
 * system.
 */
#include <gtest/gtest.h>

#include "store_test_support.h"

namespace {

using assets::AssetError;
using assets::asset_manager::AssetStore;
using store_test::as_text;
using store_test::mix;
using store_test::text;
namespace fs = std::filesystem;

class LooseFilesTest : public store_test::StoreTest {};

TEST_F(LooseFilesTest, ScanKeepsTheSmallestSpellingInEitherOrder) {
  // Each order of creation gets its own folder, so the choice cannot hang on which file was
  // written first.
  for (const char* first : {"rules.ini", "RULES.INI"}) {
    const fs::path folder = base_ / first;
    loose(first, "a", folder);
    loose(std::string_view(first) == "rules.ini" ? "RULES.INI" : "rules.ini", "b", folder);
    loose("Rules.ini", "c", folder);
    loose("sub/inner.ini", "x", folder);
    fs::create_directories(folder / "folder.ini");
    // Neither the file in sub nor the directory folder.ini is counted, but a link to a regular
    // file is, which leaves two keys: rules.ini and link.ini.
    fs::create_symlink(folder / "Rules.ini", folder / "link.ini");
    auto files = AssetStore::open_loose_root(folder);
    ASSERT_TRUE(files) << files.error().message();
    ASSERT_EQ(files->size(), 2u);
    const assets::asset_manager::LooseAsset& rules = files->at("rules.ini");
    // Capitals sort before small letters in byte order: RULES.INI, Rules.ini, rules.ini.
    EXPECT_EQ(rules.path(), folder / "RULES.INI");
    EXPECT_TRUE(rules.ambiguous());
    EXPECT_FALSE(files->at("link.ini").ambiguous());
  }
  EXPECT_TRUE(AssetStore::open_loose_root(base_ / "missing").error().is<AssetError::Io>());
}

TEST_F(LooseFilesTest, ModFilesShadowGameFiles) {
  retail_install();
  loose("rules.ini", "game rules");
  loose("art.ini", "game art");
  loose("RULES.INI", "mod rules", mod_);
  loose("rules.ini", "mod rules 2", mod_);
  loose("mod.mix.txt", "x", mod_);
  archive("modarc.mix", {{"modarc.txt", text("inside")}}, mod_);
  AssetStore store = open_with_mod();

  const assets::asset_manager::LooseAsset* rules = store.loose_asset("rules.ini");
  ASSERT_NE(rules, nullptr);
  EXPECT_EQ(rules->path(), mod_ / "RULES.INI");
  ASSERT_NE(rules->shadowed(), nullptr);
  EXPECT_EQ(rules->shadowed()->path(), root_ / "rules.ini");
  EXPECT_EQ(as_text(*store.get_ref("rules.ini")), "mod rules");

  EXPECT_NE(store.mod_loose_asset("rules.ini"), nullptr);
  EXPECT_EQ(store.mod_loose_asset("art.ini"), nullptr);
  // get_ref picks the smallest spelling, while this read refuses to choose between the mod's two
  // copies.
  auto ambiguous = store.read_mod_file_bounded("rules.ini", 100);
  ASSERT_FALSE(ambiguous);
  EXPECT_EQ(ambiguous.error().message(), "The selected mod has multiple spellings of rules.ini; keep only one copy");
  // A file the mod lacks is a successful read holding nothing, not an error.
  EXPECT_FALSE(*store.read_mod_file_bounded("art.ini", 100));
  // The file holds one byte, so a limit of 0 refuses it and 1 lets it through: the limit is
  // inclusive.
  auto limited = store.read_mod_file_bounded("mod.mix.txt", 0);
  ASSERT_FALSE(limited);
  EXPECT_TRUE(limited.error().is<AssetError::ReadLimitExceeded>());
  EXPECT_EQ((**store.read_mod_file_bounded("mod.mix.txt", 1))->size(), 1u);

  EXPECT_TRUE(store.mod_supplies("rules.ini"));
  EXPECT_FALSE(store.mod_supplies("art.ini"));
  EXPECT_FALSE(store.mod_supplies("du2.mix.txt"));  // an archive of the game folder
  ASSERT_EQ(store.mount_named_archive("modarc.mix", true), true);
  EXPECT_TRUE(store.mod_supplies("modarc.txt"));
  EXPECT_FALSE(store.mod_supplies("nothing.txt"));
}

TEST_F(LooseFilesTest, BoundedReadsKeepTheCacheUsable) {
  retail_install();
  loose("ten.shp", "0123456789");
  AssetStore store = open();
  auto refused = store.resolve_file_with_limit("ten.shp", 9);
  ASSERT_FALSE(refused);
  const auto* limit = refused.error().get<AssetError::ReadLimitExceeded>();
  ASSERT_TRUE(limit);
  EXPECT_EQ(limit->maximum, 9u);
  EXPECT_EQ(limit->actual, 10u);
  // The refused read must leave nothing behind that would cut or block this one.
  EXPECT_EQ(as_text(*store.get_ref("ten.shp")), "0123456789");
  EXPECT_TRUE(*store.resolve_file_with_limit("ten.shp", 10));
}

TEST_F(LooseFilesTest, InstallFilesByRelativePath) {
  retail_install();
  loose("sounds/TAUNTS/Tau01.WAV", "game taunt");
  loose("sounds/TAUNTS/tau02.wav", "game only");
  loose("SOUNDS/taunts/TAU01.wav", "mod taunt", mod_);
  AssetStore store = open_with_mod();
  // Backslashes, doubled slashes and the case of folder names are all evened out, and the mod is
  // asked first.
  EXPECT_EQ(as_text(*store.read_install_file("Sounds\\Taunts\\tau01.wav")), "mod taunt");
  EXPECT_EQ(as_text(*store.read_install_file("Sounds//taunts/TAU02.WAV")), "game only");
  EXPECT_FALSE(store.read_install_file("sounds/taunts/none.wav"));
  loose("secret.txt", "outside", base_);
  // Climbing up, climbing after a descent, absolute paths and drive letters must all yield
  // nothing.
  for (const char* escape : {"../secret.txt", "sounds/../../secret.txt", "/etc/passwd", "C:/x"}) {
    EXPECT_FALSE(store.read_install_file(escape)) << escape;
  }

  EXPECT_TRUE(store.raw_relative_file_available("sounds/TAUNTS/Tau01.WAV"));
  // The raw check wants the exact spelling: the game has sounds/TAUNTS and the mod SOUNDS/taunts,
  // so this mixture matches neither.
  EXPECT_FALSE(store.raw_relative_file_available("sounds/taunts/tau01.wav"));
  EXPECT_TRUE(store.raw_relative_file_available("SOUNDS/taunts/TAU01.wav"));
  EXPECT_FALSE(store.raw_relative_file_available("sounds"));
  EXPECT_FALSE(store.raw_relative_file_available("../game/du2.mix"));
}

}  // namespace
