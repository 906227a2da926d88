/*
 * Checks how mod definition text is parsed and how the result combines with the settings in force.
 * Tests on text go through parsed or failure. ModFileTest writes real files to cover size limits,
 * name lookup and the path put in front of errors. The later stages follow in order: a
 * ModDefinition yields a ResourceConfig through resources, and that config then accepts, raises or
 * refuses the user's extension settings.
 */
#include "assets/mod_definition.h"

#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

#include "test_support/temp_dir.h"

namespace {

using assets::mod_definition::ModDefinition;
namespace fs = std::filesystem;

ModDefinition parsed(std::string_view text) {
  auto def = ModDefinition::parse(text);
  // A helper that returns a value cannot use ASSERT, so it records the failure and hands back a
  // default definition for the caller to go on with.
  if (!def) ADD_FAILURE() << def.error().message();
  return def ? *def : ModDefinition{};
}

std::string failure(std::string_view text) {
  auto def = ModDefinition::parse(text);
  // Unexpected success yields the word "parsed", which then shows up as a mismatch with the
  // expected message.
  return def ? "parsed" : def.error().message();
}

TEST(ModDefinition, ModSectionTexts) {
  // Repeated byte order marks, both kinds of line end and any letter case are accepted. In this
  // section a line without = and an unknown key are passed over, and a key under another section
  // does not reach the name.
  const ModDefinition def = parsed(
      "\xEF\xBB\xBF\xEF\xBB\xBF[Mod]\r\n"
      "Name = My Mod ; comment\r\n"
      "VERSION=1.2\n"
      "author=A;B\n"
      "hello\n"
      "unknown=ignored\n"
      "[other]\n"
      "name=not this one\n");
  EXPECT_EQ(def.name, "My Mod");
  EXPECT_EQ(def.version, "1.2");
  // A semicolon starts a comment even with no space before it, so A;B leaves A.
  EXPECT_EQ(def.author, "A");
  EXPECT_FALSE(def.about);
  EXPECT_FALSE(def.declares_resources);
  EXPECT_FALSE(def.files);
  EXPECT_EQ(def.title("MyMod"), "My Mod 1.2");
  // With neither name nor version set, the title is the text passed in.
  EXPECT_EQ(ModDefinition{}.title("MyMod"), "MyMod");
}

TEST(ModDefinition, TextsAreCutClearedAndCheckedForDamage) {
  std::string long_name(400, 'n');
  EXPECT_EQ(parsed("[mod]\nname=" + long_name).name->size(), 300u);
  std::string accents;
  // The limit counts characters, not bytes: 301 two-byte letters are cut to 300, which take 600
  // bytes. Cutting by bytes could split a letter.
  for (int i = 0; i < 301; ++i) accents += "\xC3\xA9";
  EXPECT_EQ(parsed("[MOD]\nname=" + accents).name->size(), 600u);
  // The last value wins even when it is empty, so the earlier name is cleared.
  EXPECT_FALSE(parsed("[mod]\nname=First\nname=\n").name);
  // U+FFFD marks text that was damaged in decoding. It drops the name, while needs keeps its text
  // as it is.
  const ModDefinition damaged = parsed("[mod]\nname=Bad\xEF\xBF\xBD\nneeds=Bad\xEF\xBF\xBD\n");
  EXPECT_FALSE(damaged.name);
  EXPECT_EQ(damaged.needs, "Bad\xEF\xBF\xBD");
}

TEST(ModDefinition, ResourceSections) {
  // The section header alone is enough to select the custom profile with the three default roots.
  // The sound root has no default and stays unset.
  const ModDefinition empty_files = parsed("[files]\n");
  EXPECT_TRUE(empty_files.declares_resources);
  ASSERT_TRUE(empty_files.files);
  EXPECT_EQ(empty_files.files->profile, util::ini_roots::IniProfile::Custom);
  EXPECT_EQ(empty_files.files->rules, "rulesmd.ini");
  EXPECT_EQ(empty_files.files->art, "artmd.ini");
  EXPECT_EQ(empty_files.files->ai, "aimd.ini");
  EXPECT_FALSE(empty_files.files->sound);

  // An unknown key is ignored here even with an empty value, although an empty value for a known
  // key such as rules is an error. The unsupported helios extension is accepted because the mod
  // says it does not need it.
  const ModDefinition def = parsed(
      "[Files]\nRules=myrules.ini\nMapSelect=mymapsel.ini\nMapCatalog=maps.pkt\nTheaterSuffix=md\nother=\n"
      "[archives]\nExpansionPrefix=xmd\nTheme=xtheme.mix\n"
      "[extensions]\nonyx=Yes\nzavido=0\nhelios=no\n");
  ASSERT_TRUE(def.files);
  EXPECT_EQ(def.files->rules, "myrules.ini");
  EXPECT_EQ(def.files->art, "artmd.ini");
  EXPECT_EQ(def.files->mapsel, "mymapsel.ini");
  EXPECT_EQ(def.files->map_catalog, "maps.pkt");
  EXPECT_EQ(def.files->theater_suffix, "md");
  EXPECT_EQ(def.archives.expansion_prefix, "xmd");
  EXPECT_EQ(def.archives.theme, "xtheme.mix");
  EXPECT_EQ(def.archives.map_prefix, "mapsmd");  // the default stays
  EXPECT_TRUE(def.requires_onyx);
  EXPECT_FALSE(def.requires_zavido);
  EXPECT_TRUE(parsed("[extensions]\n").declares_resources);
  // A header that ends the text without a line break still counts.
  EXPECT_TRUE(parsed("[ARCHIVES]").declares_resources);
}

TEST(ModDefinition, ResourcesAndEffectiveSettings) {
  util::ini_roots::IniRootConfig in_force;
  in_force.sound = "mysound.ini";
  const ModDefinition plain = parsed("[archives]\nmapprefix=mymaps\n[extensions]\nzavido=1\n");
  const assets::mod_definition::ResourceConfig config = plain.resources(in_force);
  EXPECT_EQ(config.archive_names.map_prefix, "mymaps");
  // Without a [files] section the roots in force pass through unchanged, including mysound.ini.
  EXPECT_EQ(config.ini_roots, in_force);
  EXPECT_FALSE(config.mod_folder);
  EXPECT_FALSE(config.client_install);
  EXPECT_FALSE(config.requires_onyx);
  EXPECT_TRUE(config.requires_zavido);
  // With a [files] section the definition's own roots are used instead.
  EXPECT_EQ(parsed("[files]\nsound=s.ini\n").resources(in_force).ini_roots.sound, "s.ini");

  using util::extension_setting::ExtensionSetting;
  using util::onyx_launch::OnyxSetting;
  // An extension that the mod does not require leaves the user's choice alone. A required one
  // turns Auto into On and refuses Off, since the mod must not override an explicit choice.
  EXPECT_EQ(config.effective_onyx(OnyxSetting::Off), OnyxSetting::Off);
  EXPECT_EQ(config.effective_zavido(ExtensionSetting::Auto), ExtensionSetting::On);
  EXPECT_EQ(config.effective_zavido(ExtensionSetting::Off).error().message(),
            "This mod requires Zavido. Set Zavido to Auto or On in Options, restart, and choose the mod again.");
  auto onyx = parsed("[extensions]\nonyx=true\n").resources(in_force);
  EXPECT_EQ(onyx.effective_onyx(OnyxSetting::On), OnyxSetting::On);
  EXPECT_EQ(onyx.effective_onyx(OnyxSetting::Off).error().message(),
            "This mod requires Onyx. Set Onyx to Auto or On in Options, restart, and choose the mod again.");

  const assets::mod_definition::ResourceConfig from_ini = assets::mod_definition::ResourceConfig::from_ini(in_force);
  EXPECT_EQ(from_ini.archive_names, util::archive_names::ArchiveNames{});
  EXPECT_EQ(from_ini.ini_roots, in_force);
  EXPECT_FALSE(from_ini.requires_onyx || from_ini.requires_zavido);
}

TEST(ModDefinition, ParseFailures) {
  struct Case {
    std::string_view text;
    std::string message;
  };
  // The quoted line is escaped, so a tab shows as \t and quotes and backslashes gain a backslash.
  // A line without = is an error in these sections, unlike in [mod], and its message gives the
  // section name in lower case even when the text had [Files].
  const Case cases[] = {
      {"[mod", "A section header must end with ]"},
      {"[", "A section header must end with ]"},
      {"[Files]\nhello \"x\"\\", "[files] expected Key=value, found \"hello \\\"x\\\"\\\\\""},
      {"[archives]\nhello\tworld", "[archives] expected Key=value, found \"hello\\tworld\""},
      {"[files]\nrules=", "[Files] rules needs a file name"},
      {"[extensions]\nonyx=on", "[Extensions] onyx must be yes or no"},
      {"[extensions]\nhelios=1",
       "This build does not support required extension 'helios'. Use a compatible build or mod."},
      {"[archives]\nTheme=",
       "[Archives]: archive theme must be a plain .mix filename of ASCII letters, digits, _ or -"},
      {"[archives]\nmapprefix=../x",
       "[Archives]: archive map_prefix must be a nonempty prefix of ASCII letters, digits, _ or -"},
      {"[files]\nrules=../rules.ini", "[Files]: rules root must be a plain nonempty .ini basename: '../rules.ini'"},
      {"[files]\nmapcatalog=maps.ini", "[Files]: map_catalog root must be a plain nonempty .pkt basename: 'maps.ini'"},
  };
  for (const Case& c : cases) EXPECT_EQ(failure(c.text), c.message) << c.text;
}

// The function under test works with any enumeration that has these three values, so a local one
// keeps this test independent of the real setting types.
enum class Setting { Off, On, Auto };

TEST(ModDefinition, EffectiveExtensionSettings) {
  using assets::mod_definition::effective_extension;
  EXPECT_EQ(effective_extension(false, Setting::Off, "Onyx"), Setting::Off);
  EXPECT_EQ(effective_extension(false, Setting::Auto, "Onyx"), Setting::Auto);
  EXPECT_EQ(effective_extension(true, Setting::Auto, "Onyx"), Setting::On);
  EXPECT_EQ(effective_extension(true, Setting::On, "Zavido"), Setting::On);
  auto refused = effective_extension(true, Setting::Off, "Zavido");
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().message(),
            "This mod requires Zavido. Set Zavido to Auto or On in Options, restart, and choose the mod again.");
}

class ModFileTest : public ::testing::Test {
 protected:
  fs::path write(const std::string& name, const std::string& contents) {
    // Binary mode keeps line ends and invalid bytes as given. The temporary stream closes at the
    // end of this statement, so the file is complete before its path is returned.
    std::ofstream(dir_ / name, std::ios::binary) << contents;
    return dir_ / name;
  }
  test_support::TempDir temp_;
  // Must be declared after temp_, because members are initialised in order of declaration and this
  // one reads temp_.
  fs::path dir_ = temp_.path();
};

TEST_F(ModFileTest, ReadsFilesUpTo64KiB) {
  auto def = ModDefinition::read_file(write("MOD.INI", "[mod]\nname=Caf\xE9 Mod\nneeds=\xFF\n"));
  ASSERT_TRUE(def) << def.error().message();
  EXPECT_FALSE(def->name);  // an invalid byte turns into U+FFFD, which drops the name
  EXPECT_EQ(def->needs, "\xEF\xBF\xBD");

  std::string exact = "[mod]\nname=x\n";
  // 65,536 bytes still pass, and the same text with one more space is refused.
  exact.resize(65536, ' ');
  EXPECT_TRUE(ModDefinition::read_file(write("exact.ini", exact)));
  const fs::path big = write("big.ini", exact + " ");
  EXPECT_EQ(ModDefinition::read_file(big).error().message(), big.string() + " must be a file smaller than 64 KiB");
  // A directory with the right name gets the same message as a file that is too large.
  fs::create_directory(dir_ / "mod.ini");
  EXPECT_EQ(ModDefinition::read_file(dir_ / "mod.ini").error().message(),
            (dir_ / "mod.ini").string() + " must be a file smaller than 64 KiB");
  EXPECT_EQ(ModDefinition::read_file(dir_ / "none.ini").error().message(),
            "Cannot read " + (dir_ / "none.ini").string() + ": No such file or directory (os error 2)");
  // Errors from parsing gain the path in front, so the user can see which file is meant.
  const fs::path broken = write("broken.ini", "[files]\nrules=\n");
  EXPECT_EQ(ModDefinition::read_file(broken).error().message(), broken.string() + ": [Files] rules needs a file name");
}

TEST_F(ModFileTest, ReadFindsTheFolderFileIgnoringCase) {
  // A folder without the file is no error for read and gives the defaults, whereas read_file fails
  // when the named file is missing.
  auto none = ModDefinition::read(dir_);
  ASSERT_TRUE(none);
  EXPECT_FALSE(none->name);
  EXPECT_EQ(none->archives, util::archive_names::ArchiveNames{});
  write("Mod.Ini", "[mod]\nname=Found\n");
  auto found = ModDefinition::read(dir_);
  ASSERT_TRUE(found) << found.error().message();
  EXPECT_EQ(found->name, "Found");
}

}  // namespace
