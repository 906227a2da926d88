/*
 * Checks two stages of preparing a mod folder for play against temporary folders filled with tiny
 * files. The first group mounts loose files and nested archives into an AssetStore and looks at
 * lookup order and log lines. The second asks uses_classic_du2 for a yes or no about a folder, and
 * the last follows that answer into mod_resources_for_media, which picks the INI and archive
 * names. The log capture is shared by the whole program, so a test drains it before the step whose
 * messages it compares.
 */
#include "assets/numbered_mod_resources.h"

#include <gtest/gtest.h>

#include "assets/asset_manager/asset_store.h"
#include "mix_test_writer.h"
#include "test_support/capture_log.h"
#include "test_support/temp_dir.h"

namespace {

using assets::asset_manager::AssetStore;
using assets::asset_manager::MediaArchiveMode;
using assets::mod_definition::ModDefinition;
using assets::numbered_mod_resources::mod_resources_for_media;
using assets::numbered_mod_resources::uses_classic_du2;
using util::ini_roots::IniProfile;
using util::ini_roots::IniRootConfig;

void write_mix(const std::filesystem::path& path, const std::vector<mix_test::File>& files) {
  test_support::write_file(path, mix_test::write(mix_test::pack(files)));
}

TEST(ProbeStore, LooseFilesAndNestedArchives) {
  test_support::TempDir dir;
  test_support::write_file(dir / "rules.ini", "b");
  // Only a case-sensitive file system keeps this apart from rules.ini. There the lookup ignores
  // case, picks the upper-case spelling and marks the result as ambiguous.
  test_support::write_file(dir / "RULES.INI", "a");
  // A file in a subfolder must stay out of the probe store, which the contains check on its bare
  // name confirms below.
  test_support::write_file(dir / "sub/expand01.mix", "");
  const mix_test::Bytes inner = mix_test::write(mix_test::pack({{"art.ini", mix_test::text_bytes("x")}}));
  // art.ini sits in both archives with different text, so the value read later tells which archive
  // answered.
  write_mix(dir / "a.mix", {{"b.mix", inner}, {"art.ini", mix_test::text_bytes("y")}});

  auto store = AssetStore::from_ini_probe_root(dir.path());
  ASSERT_TRUE(store.has_value());
  ASSERT_NE(store->loose_asset("Rules.ini"), nullptr);
  EXPECT_EQ(store->loose_asset("rules.ini")->path().filename(), "RULES.INI");
  EXPECT_TRUE(store->loose_asset("rules.ini")->ambiguous());
  EXPECT_FALSE(store->contains("expand01.mix"));
  EXPECT_FALSE(store->contains("art.ini"));

  test_log::capture().take();
  ASSERT_TRUE(store->load_nested("a.mix"));
  // b.mix exists only inside a.mix, so it can be found only once a.mix is mounted.
  ASSERT_TRUE(store->load_nested("b.mix"));
  ASSERT_TRUE(store->load_nested("A.MIX"));  // mounted already
  // Two lines for three loads: repeating a.mix under another case succeeds without registering it
  // again. Its 2 entries are b.mix and art.ini.
  EXPECT_EQ(test_log::capture().take_messages(),
            (std::vector<std::string>{"Registered a.mix at priority 0 (2 entries)",
                                      "Registered a.mix -> b.mix at priority 1 (1 entries)"}));
  EXPECT_EQ(store->get("art.ini"), mix_test::text_bytes("y"));  // the first registered wins
  EXPECT_EQ(store->load_nested("c.mix").error().message(), "Asset not found: c.mix");
  EXPECT_FALSE(AssetStore::from_ini_probe_root(dir / "missing").has_value());
}

TEST(ModMediaResources, ClassicTest) {
  struct Case {
    std::vector<std::string> files;
    bool classic;
  };
  // Plain rules.ini and art.ini give true, one name with "md" beside rules.ini turns the answer to
  // false, and a folder with none of these names is not classic either.
  const Case cases[] = {
      {{"rules.ini", "art.ini"}, true},
      {{"rules.ini", "rulesmd.ini"}, false},
      {{"rules.ini", "expandmd05.mix"}, false},
      {{"readme.txt"}, false},
  };
  for (const Case& c : cases) {
    test_support::TempDir dir;
    // The files are empty, so these cases are decided by names alone.
    for (const std::string& file : c.files) test_support::write_file(dir / file, "");
    EXPECT_EQ(uses_classic_du2(dir.path()).value(), c.classic) << c.files.front();
  }

  test_support::TempDir dir;
  // Here rules.ini is inside an archive and not loose, so the answer depends on opening the
  // numbered archives.
  write_mix(dir / "expand02.mix", {{"rules.ini", mix_test::text_bytes("r")}});
  test_support::write_file(dir / "expand03.mix", "damaged");
  test_log::capture().take();
  EXPECT_TRUE(uses_classic_du2(dir.path()).value());
  const auto lines = test_log::capture().take_messages();
  // A damaged archive costs one log line and does not fail the call. The reader's own reason
  // follows the colon, so only the start of the line is compared.
  EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                          [](const std::string& line) {
                            return line.starts_with("Skipping unreadable classic archive expand03.mix: ");
                          }),
            1);
}

TEST(ModMediaResources, ChoosesNamesForTheFolder) {
  test_support::TempDir dir;
  test_support::write_file(dir / "rules.ini", "");
  test_support::write_file(dir / "art.ini", "");
  const auto folder = util::mod_package::ModFolder::loose(dir.path());
  const ModDefinition plain = ModDefinition::parse("").value();

  // With an empty definition and the default INI config, the two loose files lead to the names
  // without "md".
  auto classic = mod_resources_for_media(folder, plain, IniRootConfig{}, MediaArchiveMode::numbered(0));
  ASSERT_TRUE(classic.has_value()) << classic.error().message();
  EXPECT_EQ(classic->ini_roots.rules, "rules.ini");
  EXPECT_EQ(classic->ini_roots.modes, "mpmodes.ini");
  EXPECT_EQ(classic->archive_names.expansion_prefix, "expand");
  EXPECT_EQ(classic->archive_names.multiplayer, "multi.mix");
  EXPECT_EQ(classic->mod_folder->path(), dir.path());

  // The folder is still classic, but a custom profile must not have its unset rules name filled
  // in.
  IniRootConfig custom;
  custom.profile = IniProfile::Custom;
  EXPECT_EQ(mod_resources_for_media(folder, plain, custom, MediaArchiveMode::numbered(0))->ini_roots.rules,
            std::nullopt);

  // An [archives] section without any keys is enough to switch the classic choice off, and the
  // multiplayer archive becomes multimd.mix.
  const ModDefinition declared = ModDefinition::parse("[archives]\n").value();
  const auto as_declared = mod_resources_for_media(folder, declared, IniRootConfig{}, MediaArchiveMode::numbered(0));
  EXPECT_EQ(as_declared->ini_roots.rules, std::nullopt);
  EXPECT_EQ(as_declared->archive_names.multiplayer, "multimd.mix");

  // The same folder now becomes a client install, so this has to come after the checks above.
  // INI/none.ini is never created, and loading still succeeds.
  test_support::write_file(dir / "Resources/ClientDefinitions.ini", "[Settings]\nMPMapsPath=INI/none.ini\n");
  // The DLL alone does not set requires_onyx. It turns true only after Onyx.dll.inj is added
  // below.
  test_support::write_file(dir / "ONYX.DLL", "");
  auto client = mod_resources_for_media(folder, plain, IniRootConfig{}, MediaArchiveMode::numbered(0));
  ASSERT_TRUE(client.has_value()) << client.error().message();
  EXPECT_NE(client->client_install, nullptr);
  EXPECT_FALSE(client->requires_onyx);
  EXPECT_EQ(client->ini_roots.rules, std::nullopt);  // no classic test with a client
  test_support::write_file(dir / "Onyx.dll.inj", "");
  EXPECT_TRUE(mod_resources_for_media(folder, plain, IniRootConfig{}, MediaArchiveMode::numbered(0))->requires_onyx);
}

}  // namespace
