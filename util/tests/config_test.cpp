/*
 * Tests how config.toml is found, read, checked and rewritten. A loader test writes text into a
 * temporary working folder and calls load_from, which picks the file, parses it, checks the values
 * and settles the settings folder; a parse failure comes back as one message naming the file and,
 * where one line is to blame, its number. The outcome also depends on HOME and on the process-wide
 * du2 launch mode, so the fixture sets both up before a test, then restores HOME and clears the
 * mode. The ConfigValues and ConfigSetPathsKey tests call the smaller helpers directly, without
 * that fixture.
 */
#include "util/config.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "test_support/temp_dir.h"
#include "util/du2_launch.h"

namespace {

namespace fs = std::filesystem;
using util::config::GameConfig;

// Gives a test its own home, working folder and executable folder under one temporary root, so the
// developer's real settings cannot affect the result. Because HOME and the launch mode belong to
// the whole process, tests that use this fixture must not run in parallel threads.
class ConfigTest : public testing::Test {
 protected:
  void SetUp() override {
    if (const char* home = std::getenv("HOME")) saved_home_ = home;
    // Resolved up front, so that expected paths still match when the temporary folder is reached
    // through a symlink and the loader hands back the resolved form.
    root_ = fs::canonical(dir_.path());
    home_ = root_ / "home";
    work_ = root_ / "work";
    // Only the path matters: the executable itself is not created, just the folder it would be in.
    exe_ = root_ / "bin" / "tilmark";
    fs::create_directories(home_ / "Documents");
    fs::create_directories(work_);
    fs::create_directories(exe_.parent_path());
    ::setenv("HOME", home_.c_str(), 1);
    // A launch mode left on by an earlier test would replace the [ini] section in this one.
    util::du2_launch::configure({});
  }
  void TearDown() override {
    if (saved_home_) {
      ::setenv("HOME", saved_home_->c_str(), 1);
    } else {
      ::unsetenv("HOME");
    }
    util::du2_launch::configure({});
  }

  // Loads a config.toml in the working folder holding `text`.
  util::Result<GameConfig> load(std::string_view text) {
    test_support::write_file(work_ / "config.toml", text);
    return GameConfig::load_from(work_, exe_);
  }
  // Success gives the word "loaded", so a text that should fail but parses shows up as a plain
  // mismatch instead of reading an error that is not there.
  std::string error_of(std::string_view text) {
    auto loaded = load(text);
    return loaded ? std::string("loaded") : loaded.error().message();
  }
  std::string parse_failure(std::string_view tail) const {
    return "Failed to parse config file: " + (work_ / "config.toml").string() + ": " + std::string(tail);
  }

  test_support::TempDir dir_;
  // Stays empty when HOME was not set at all, so that TearDown unsets it again instead of leaving
  // an empty value.
  std::optional<std::string> saved_home_;
  fs::path root_, home_, work_, exe_;
};

TEST_F(ConfigTest, MinimalFileTakesTheDefaults) {
  auto loaded = load("[paths]\ndu2_dir = \"/games/retail\"\n");
  ASSERT_TRUE(loaded) << loaded.error().message();
  const GameConfig& c = *loaded;
  EXPECT_EQ(c.paths.du2_dir, "/games/retail");
  EXPECT_EQ(c.paths.settings_dir, home_ / "Documents");
  // With no settings_dir in the file, the game folder itself is the legacy place for settings.
  EXPECT_EQ(c.paths.legacy_settings_dir, "/games/retail");
  EXPECT_EQ(c.paths.mod, std::nullopt);
  EXPECT_EQ(c.profile.player_name(), std::nullopt);
  EXPECT_EQ(c.ini, util::ini_roots::IniRootConfig{});
  EXPECT_FALSE(c.translucent_fog);
  EXPECT_TRUE(c.extra_animations);
  EXPECT_FALSE(c.high_terrain_building_lift);
  EXPECT_EQ(c.input_delay_ticks, 15u);
  EXPECT_EQ(util::config::default_input_delay_ticks(), 15u);
  EXPECT_FALSE(c.pause_on_focus_loss);
  // settings_dir is home's Documents here, and these five folders lie directly under it.
  EXPECT_EQ(c.paths.mods_dir(), home_ / "Documents" / "Mods");
  EXPECT_EQ(c.paths.map_pictures_dir(), home_ / "Documents" / "MapPreviews");
  EXPECT_EQ(c.paths.wasm_storage_dir(), home_ / "Documents" / "wasm-storage");
  EXPECT_EQ(c.paths.downloaded_maps_dir(), home_ / "Documents" / "Maps");
  EXPECT_EQ(c.paths.musics_dir(), home_ / "Documents" / "musics");
}

TEST_F(ConfigTest, EveryKey) {
  // The text mixes the forms the reader must accept: a byte-order mark, CR LF line ends, comments
  // after values and headers, single and double quotes, and blanks inside the section brackets.
  auto loaded = load(
      "\xEF\xBB\xBF# settings\r\n"
      "[paths]\r\n"
      "du2_dir = 'game'   # relative to this file\r\n"
      "settings_dir = \"/elsewhere/settings\"\r\n"
      "mod = \"My Mod\" # chosen\r\n"
      "[ profile ] # the player\r\n"
      "name = \"  Vela \\u00e9\\U0001F600\\t \"\r\n"
      "[ini]\r\n"
      "profile = \"custom\"\r\n"
      "rules = \"r.ini\"\r\nart = \"a.ini\"\r\nai = \"i.ini\"\r\n"
      "map_catalog = \"m.pkt\"\r\ntheater_suffix = \"\"\r\n"
      "[graphics]\r\ntranslucent_fog = true # yes\r\nextra_animations = false\r\n"
      "high_terrain_building_lift = true\r\n"
      "[gameplay]\r\ninput_delay_ticks = +1_2\r\npause_on_focus_loss = true\r\n");
  ASSERT_TRUE(loaded) << loaded.error().message();
  const GameConfig& c = *loaded;
  EXPECT_EQ(c.paths.du2_dir, work_ / "game");
  EXPECT_EQ(c.paths.settings_dir, "/elsewhere/settings");
  // A settings_dir given in the file also becomes the legacy folder; compare the minimal file,
  // where that is the game folder.
  EXPECT_EQ(c.paths.legacy_settings_dir, "/elsewhere/settings");
  EXPECT_EQ(c.paths.mod_name(), "My Mod");
  // The escapes are decoded to UTF-8 first and the outer blanks trimmed afterwards, so the tab
  // written as an escape goes too.
  EXPECT_EQ(c.profile.player_name(), "Vela \xc3\xa9\xf0\x9f\x98\x80");
  EXPECT_EQ(c.ini.profile, util::ini_roots::IniProfile::Custom);
  EXPECT_EQ(c.ini.rules, "r.ini");
  EXPECT_EQ(c.ini.map_catalog, "m.pkt");
  EXPECT_EQ(c.ini.theater_suffix, "");
  EXPECT_TRUE(c.translucent_fog);
  EXPECT_FALSE(c.extra_animations);
  EXPECT_TRUE(c.high_terrain_building_lift);
  // +1_2 reads as 12: a leading plus is allowed and the underscore is only a separator.
  EXPECT_EQ(c.input_delay_ticks, 12u);
  EXPECT_TRUE(c.pause_on_focus_loss);
}

TEST_F(ConfigTest, ParseFailures) {
  struct Case {
    std::string text;
    std::string failure;
  };
  const std::string paths = "[paths]\ndu2_dir = \"/g\"\n";
  const std::vector<Case> cases = {
      {"[paths]\ndu2_dir = /games\n", "line 2: [paths] du2_dir: expected a quoted string"},
      {"[paths]\ndu2_dir =\n", "line 2: [paths] du2_dir: expected a quoted string"},
      {paths + "mod = \"x\" extra\n", "line 3: [paths] mod: unexpected `extra` after the value"},
      {paths + "mod = \"\"\"x\"\"\"\n", "line 3: [paths] mod: unexpected `\"x\"\"\"` after the value"},
      {paths + "mod = \"abc\n", "line 3: [paths] mod: unterminated string"},
      {paths + "mod = \"abc\\\n", "line 3: [paths] mod: unterminated string"},
      {paths + "mod = 'abc\n", "line 3: [paths] mod: unterminated string"},
      {paths + "mod = \"\\x\"\n", "line 3: [paths] mod: invalid escape `\\x`"},
      {paths + "mod = \"\\uZZZZ\"\n", "line 3: [paths] mod: invalid escape `\\uZZZZ`"},
      {paths + "mod = \"\\ud800\"\n", "line 3: [paths] mod: invalid escape `\\ud800`"},
      {paths + "mod = \"\\U00110000\"\n", "line 3: [paths] mod: invalid escape `\\U00110000`"},
      {paths + "mod = \"\\u12\"\n", "line 3: [paths] mod: invalid escape `\\u12\"`"},
      {paths + "[graphics]\ntranslucent_fog = TRUE\n",
       "line 4: [graphics] translucent_fog: expected true or false, found `TRUE`"},
      {paths + "[graphics]\ntranslucent_fog = true false # c\n",
       "line 4: [graphics] translucent_fog: expected true or false, found `true false`"},
      {paths + "[gameplay]\ninput_delay_ticks = -1\n",
       "line 4: [gameplay] input_delay_ticks: expected a whole number from 0 to 4294967295, found `-1`: not a "
       "whole number"},
      {paths + "[gameplay]\ninput_delay_ticks = 4_294_967_296\n",
       "line 4: [gameplay] input_delay_ticks: expected a whole number from 0 to 4294967295, found `4_294_967_296`: "
       "out of range"},
      {paths + "[gameplay]\ninput_delay_ticks = # none\n",
       "line 4: [gameplay] input_delay_ticks: expected a whole number from 0 to 4294967295, found ``: not a whole "
       "number"},
      {paths + "[ini]\nprofile = \"Md\"\n",
       "line 4: [ini] profile: unknown INI profile 'Md'; use md, auto, du2 or custom with explicit file names"},
      {paths + "[ini]\nprofile = md\n", "line 4: [ini] profile: expected a quoted string"},
      {paths + "[ini]\nprofile = \"custom\"\nrules = \"r.ini\"\nart = \"a.ini\"\n", "custom INI profile requires 'ai'"},
      {paths + "[ini]\nsound = \"a/b.ini\"\n", "sound root must be a plain nonempty .ini basename: 'a/b.ini'"},
      {paths + "[paths]\ndu2_dir = \"/h\"\n", "line 4: duplicate key `du2_dir` in [paths]"},
      {paths + "du2_dir = \"/h\"\n", "line 3: duplicate key `du2_dir` in [paths]"},
      {"x = 1\n" + paths + "[]\nx = 2\n", "line 5: duplicate key `x` in []"},
      {paths + "[mine]\na = 1\n[mine]\na = 2\n", "line 6: duplicate key `a` in [mine]"},
      {"[paths\n", "line 1: unterminated `[section]`"},
      {"[paths] extra\n", "line 1: unterminated `[section]`"},
      {"[]]\ndu2_dir = \"/g\"\n", "missing `du2_dir` in [paths]"},
      {"[other]\njust words\n", "line 2: expected `key = value`"},
      {"# nothing\n\n", "missing `du2_dir` in [paths]"},
  };
  for (const Case& c : cases) EXPECT_EQ(error_of(c.text), parse_failure(c.failure)) << c.text;
}

TEST_F(ConfigTest, IgnoredAndAllowedLines) {
  // Unknown keys and sections may hold values that are not valid at all, because a value is
  // checked only when its section and key are known. That is why du2_dir = 1 passes under
  // [profile] but would fail under [paths].
  const std::vector<std::string> texts = {
      "top = whatever\n[paths]\ndu2_dir = \"/g\"\n",
      "[paths]\ndu2_dir = \"/g\"\nunknown = not a string\n",
      "[odd section]\ndu2_dir = nonsense\n[paths]\ndu2_dir = \"/g\"\n",
      "[ paths ] # spaces and a comment\ndu2_dir = \"/g\"\n",
      "[paths]\r\ndu2_dir = \"/g\"\r\n[profile]\r\ndu2_dir = 1\r\n",
      "  [paths]  \n\t du2_dir\t=\t\"/g\"  \n# \n",
  };
  for (const std::string& text : texts) {
    auto loaded = load(text);
    ASSERT_TRUE(loaded) << text << ": " << loaded.error().message();
    EXPECT_EQ(loaded->paths.du2_dir, "/g");
  }
  auto literal = load("[paths]\ndu2_dir = 'C:\\games\\du2'\n");
  ASSERT_TRUE(literal);
  // Single quotes keep backslashes as they are. On a POSIX system a drive letter does not make a
  // path absolute, so the whole text is one relative name joined to the config file's folder.
  EXPECT_EQ(literal->paths.du2_dir.string(), work_.string() + "/C:\\games\\du2");
}

TEST_F(ConfigTest, ReadFailures) {
  // The offset counts bytes from 0: 8 for the header line with its newline, then 13 for du2_dir =
  // "/g, which puts the bad byte at 21.
  test_support::write_file(work_ / "config.toml", "[paths]\ndu2_dir = \"/g\xff\"\n");
  auto not_text = GameConfig::load_from(work_, exe_);
  ASSERT_FALSE(not_text);
  EXPECT_EQ(not_text.error().message(),
            "Failed to read config file: " + (work_ / "config.toml").string() +
                ": the file is not UTF-8 text (invalid byte at offset 21); save it as UTF-8");
  fs::remove(work_ / "config.toml");
  // A folder named config.toml still counts as the config file being there: the load fails on
  // reading it and does not go on to search for a game folder.
  fs::create_directories(work_ / "config.toml");
  auto folder = GameConfig::load_from(work_, exe_);
  ASSERT_FALSE(folder);
  EXPECT_EQ(folder.error().contexts(),
            std::vector<std::string>{"Failed to read config file: " + (work_ / "config.toml").string()});
  // The system's own error stays apart from the added context, so a caller can show either one; 21
  // is EISDIR on Linux.
  EXPECT_EQ(folder.error().root(), "Is a directory (os error 21)");
}

TEST_F(ConfigTest, CandidatesAndPath) {
  auto candidates = util::config::config_candidates(work_, exe_);
  ASSERT_TRUE(candidates);
  EXPECT_EQ(*candidates, (std::vector<fs::path>{work_ / "config.toml", exe_.parent_path() / "config.toml"}));
  EXPECT_EQ(util::config::config_candidates(work_, "tilmark").error().message(),
            "Running executable has no containing directory: tilmark");
  // Neither file exists yet, and the answer is the first candidate, the one in the working folder.
  EXPECT_EQ(GameConfig::path_for(work_, exe_).value(), work_ / "config.toml");
  test_support::write_file(exe_.parent_path() / "config.toml", "[paths]\ndu2_dir = \"beside\"\n");
  EXPECT_EQ(GameConfig::path_for(work_, exe_).value(), exe_.parent_path() / "config.toml");
  auto loaded = GameConfig::load_from(work_, exe_);
  ASSERT_TRUE(loaded);
  // A relative du2_dir counts from the folder of the file that holds it, here the executable's
  // folder and not the working folder.
  EXPECT_EQ(loaded->paths.du2_dir, exe_.parent_path() / "beside");
  test_support::write_file(work_ / "config.toml", "[paths]\ndu2_dir = \"first\"\n");
  // With both files present the working folder wins, and the other file is not merged in.
  EXPECT_EQ(GameConfig::path_for(work_, exe_).value(), work_ / "config.toml");
  EXPECT_EQ(GameConfig::load_from(work_, exe_)->paths.du2_dir, work_ / "first");
}

TEST_F(ConfigTest, SettingsLeaveTheGameFolder) {
  // Settings may not lie in the game folder or below it. When they would, settings_dir falls back
  // to home's Documents, while the configured folder lives on as legacy_settings_dir.
  auto same = load("[paths]\ndu2_dir = \"/games/du2\"\nsettings_dir = \"/games/du2\"\n");
  ASSERT_TRUE(same);
  EXPECT_EQ(same->paths.settings_dir, home_ / "Documents");
  EXPECT_EQ(same->paths.legacy_settings_dir, "/games/du2");
  // The dots are resolved before the comparison: the path becomes /games/du2/sub, which is inside
  // the game folder.
  auto inside = load("[paths]\ndu2_dir = \"/games/du2\"\nsettings_dir = \"/games/du2/../du2/sub\"\n");
  ASSERT_TRUE(inside);
  EXPECT_EQ(inside->paths.settings_dir, home_ / "Documents");
  // /games/du2-settings begins with the text /games/du2 but is a different folder, so paths must
  // be compared by whole components and not as strings.
  auto sibling = load("[paths]\ndu2_dir = \"/games/du2\"\nsettings_dir = \"/games/du2-settings\"\n");
  ASSERT_TRUE(sibling);
  EXPECT_EQ(sibling->paths.settings_dir, "/games/du2-settings");
  // The game folder is the home folder here, so the fallback in Documents lies inside it as well
  // and there is nowhere left to go.
  auto trapped = load("[paths]\ndu2_dir = \"" + home_.string() + "\"\nsettings_dir = \"" + home_.string() + "\"\n");
  ASSERT_FALSE(trapped);
  EXPECT_EQ(trapped.error().message(), "TILM settings must be outside the game folder; set [paths] settings_dir");

  // The rule works one way only: a game folder inside the settings folder is accepted.
  auto moved = sibling->with_retail_directory("/games/du2-settings/game");
  ASSERT_TRUE(moved);
  EXPECT_EQ(moved->paths.du2_dir, "/games/du2-settings/game");
  EXPECT_EQ(moved->paths.settings_dir, "/games/du2-settings");
  // /games contains the current settings folder, so changing the game folder applies the same rule
  // again: settings move to Documents and the old place becomes the legacy one.
  auto moved_over = sibling->with_retail_directory("/games");
  ASSERT_TRUE(moved_over);
  EXPECT_EQ(moved_over->paths.settings_dir, home_ / "Documents");
  EXPECT_EQ(moved_over->paths.legacy_settings_dir, "/games/du2-settings");
}

TEST_F(ConfigTest, WithoutAFileTheGameFolderIsFound) {
  fs::path docs = home_ / "Documents";
  // B is the only folder with both du2md.mix and du2.mix, in whatever case. A sorts earlier but
  // has just one of them, and 0-file is a plain file to be passed over.
  test_support::write_file(docs / "B" / "DU2MD.MIX", "");
  test_support::write_file(docs / "B" / "du2.mix", "");
  test_support::write_file(docs / "A" / "du2md.mix", "");
  test_support::write_file(docs / "0-file", "");
  auto found = GameConfig::load_from(work_, exe_);
  ASSERT_TRUE(found) << found.error().message();
  EXPECT_EQ(found->paths.du2_dir, docs / "B");
  EXPECT_EQ(found->paths.settings_dir, docs);
  EXPECT_EQ(found->paths.legacy_settings_dir, docs / "B");
  EXPECT_EQ(found->paths.mod_name(), std::nullopt);

  fs::remove_all(docs / "B");
  auto fallback = GameConfig::load_from(work_, exe_);
  ASSERT_TRUE(fallback);
  // A alone is still not enough, so the answer is the default Documents/du2, although no such
  // folder exists.
  EXPECT_EQ(fallback->paths.du2_dir, docs / "du2");

  ::unsetenv("HOME");
  // Without HOME there is no Documents folder to search or to fall back on, so loading fails even
  // when the file names du2_dir, as the last check shows.
  auto homeless = GameConfig::load_from(work_, exe_);
  ASSERT_FALSE(homeless);
  EXPECT_EQ(homeless.error().message(), "Cannot locate TILM's user settings folder");
  EXPECT_EQ(error_of("[paths]\ndu2_dir = \"/g\"\n"), parse_failure("Cannot locate TILM's user settings folder"));
}

TEST_F(ConfigTest, ModName) {
  // When the mod key is absent, a folder of this name under Mods is picked up by itself. An empty
  // mod turns that off, and another name is taken as given, even though no folder of that name
  // exists here.
  fs::create_directories(home_ / "Documents" / "Mods" / "TILM HD");
  EXPECT_EQ(load("[paths]\ndu2_dir = \"/g\"\n")->paths.mod_name(), "TILM HD");
  EXPECT_EQ(load("[paths]\ndu2_dir = \"/g\"\nmod = \"\"\n")->paths.mod_name(), std::nullopt);
  EXPECT_EQ(load("[paths]\ndu2_dir = \"/g\"\nmod = \"Other\"\n")->paths.mod_name(), "Other");
}

TEST_F(ConfigTest, Du2Launch) {
  const std::vector<std::string> arguments = {"tilmark", "-DU2"};
  util::du2_launch::configure(arguments);
  auto loaded = load("[paths]\ndu2_dir = \"/g\"\n[ini]\nsound = \"s.ini\"\n");
  ASSERT_TRUE(loaded);
  util::ini_roots::IniRootConfig du2;
  du2.profile = util::ini_roots::IniProfile::Du2;
  // Launching with -DU2 replaces the whole [ini] section, so the configured sound file is dropped
  // and not merged.
  EXPECT_EQ(loaded->ini, du2);

  util::du2_launch::configure({});
  GameConfig config = *load("[paths]\ndu2_dir = \"/g\"\n[ini]\nsound = \"s.ini\"\n");
  EXPECT_EQ(config.ini.sound, "s.ini");
  // Passing false leaves the configured roots alone; passing true below swaps them for the du2 set
  // and also switches on the process-wide mode, which TearDown clears.
  config.use_du2_mode(false);
  EXPECT_EQ(config.ini.sound, "s.ini");
  config.use_du2_mode(true);
  EXPECT_TRUE(util::du2_launch::enabled());
  EXPECT_EQ(config.ini, du2);
}

TEST(ConfigValues, PlayerName) {
  struct Case {
    std::optional<std::string> name;
    std::optional<std::string> player;
  };
  // A name of nothing but blanks counts as no name, and blanks inside a name stay.
  const Case cases[] = {{std::nullopt, std::nullopt}, {" ", std::nullopt}, {" Orin\t", "Orin"}, {"A B", "A B"}};
  for (const Case& c : cases) EXPECT_EQ(util::config::ProfileConfig{c.name}.player_name(), c.player);
}

TEST(ConfigValues, WholeNumbers) {
  struct Case {
    std::string_view raw;
    std::optional<std::uint32_t> value;
    std::string_view cause;
  };
  // Leading zeros do not mean octal, so 007 is 7. The last input is 2^64 + 1, which would wrap to
  // 1 in 64-bit arithmetic, so the range has to be checked while the digits are being added up.
  const Case cases[] = {
      {"0", 0u, ""},
      {"+4_294_967_295 # most", 4294967295u, ""},
      {"007", 7u, ""},
      {"+", std::nullopt, "not a whole number"},
      {"1 2", std::nullopt, "not a whole number"},
      {"0x10", std::nullopt, "not a whole number"},
      {"4294967296", std::nullopt, "out of range"},
      // Far past the range: no wrap back into it.
      {"18446744073709551617", std::nullopt, "out of range"},
  };
  for (const Case& c : cases) {
    auto parsed = util::config::parse_u32(c.raw);
    if (c.value) {
      ASSERT_TRUE(parsed) << c.raw;
      EXPECT_EQ(*parsed, *c.value) << c.raw;
    } else {
      ASSERT_FALSE(parsed) << c.raw;
      EXPECT_EQ(parsed.error().message(), "expected a whole number from 0 to 4294967295, found `" + std::string(c.raw) +
                                              "`: " + std::string(c.cause));
    }
  }
}

TEST(ConfigValues, ResolvedDirectory) {
  test_support::TempDir dir;
  fs::path real = fs::canonical(dir.path());
  fs::create_directories(real / "a");
  fs::create_symlink(real / "a", real / "link");
  EXPECT_EQ(util::config::resolved_directory(real / "link"), real / "a");
  // Symlinks are followed in the part that exists, and the missing tail is then added as written,
  // so a folder can be compared before it is created.
  EXPECT_EQ(util::config::resolved_directory(real / "link" / "not" / "yet"), real / "a" / "not" / "yet");
  EXPECT_EQ(util::config::resolved_directory(real / "link" / ".." / "b"), real / "b");
  EXPECT_EQ(util::config::resolved_directory("relative-missing"), fs::path("relative-missing"));
}

TEST(ConfigSetPathsKey, Rewrites) {
  struct Case {
    const char* name;
    std::string text;
    std::string key;
    std::string value;
    std::string expected;
  };
  // The new line goes to the first place that fits: the last active key in [paths], a
  // commented-out setting of that key, the line after the header, or a new section at the end.
  // Replacing a line drops the comment that followed its value, and the same key in another
  // section is not touched. The result ends with a newline and has no byte-order mark; in the CR
  // LF case even the line that ended in a bare LF is changed to match. Control characters are
  // written as escapes, while other UTF-8 text such as é stays as it is.
  const std::vector<Case> cases = {
      {"empty text", "", "du2_dir", "/x", "[paths]\ndu2_dir = \"/x\"\n"},
      {"replaces the active key", "# top\n[paths]\ndu2_dir = \"/old\" # note\nmod = \"m\"\n", "du2_dir", "/new",
       "# top\n[paths]\ndu2_dir = \"/new\"\nmod = \"m\"\n"},
      {"last of several", "[paths]\nmod = \"a\"\n[other]\nmod = \"b\"\n[paths]\nmod = \"c\"", "mod", "d",
       "[paths]\nmod = \"a\"\n[other]\nmod = \"b\"\n[paths]\nmod = \"d\"\n"},
      {"replaces a commented-out setting", "[paths]\n# du2_dir = \"/games\"\nmod = \"m\"\n", "du2_dir", "/x",
       "[paths]\ndu2_dir = \"/x\"\nmod = \"m\"\n"},
      {"inserts after the header", "[graphics]\nx = true\n[paths]\nmod = \"m\"\n", "du2_dir", "/x",
       "[graphics]\nx = true\n[paths]\ndu2_dir = \"/x\"\nmod = \"m\"\n"},
      {"appends a section after a blank line", "[graphics]\nx = true", "mod", "m",
       "[graphics]\nx = true\n\n[paths]\nmod = \"m\"\n"},
      {"no extra blank line", "[graphics]\nx = true\n\n", "mod", "m", "[graphics]\nx = true\n\n[paths]\nmod = \"m\"\n"},
      {"CR LF and a byte-order mark", "\xEF\xBB\xBF[paths]\r\nmod = \"a\"\r\n[x]\n", "mod", "b",
       "[paths]\r\nmod = \"b\"\r\n[x]\r\n"},
      {"escapes", "", "mod", "q\"b\\t\tc\x01\xc2\x85\x7f\xc3\xa9",
       "[paths]\nmod = \"q\\\"b\\\\t\\u0009c\\u0001\\u0085\\u007F\xc3\xa9\"\n"},
      {"a broken header is a nameless section", "[paths\nmod = \"a\"\n", "mod", "b",
       "[paths\nmod = \"a\"\n\n[paths]\nmod = \"b\"\n"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(util::config::set_paths_key(c.text, c.key, c.value), c.expected) << c.name;
  }
}

TEST_F(ConfigTest, RewrittenFileLoadsBack) {
  // Quotes, a backslash and a tab must survive being escaped by the writer and decoded by the
  // loader. The second call works on the text returned by the first, so it must also keep du2_dir.
  std::string text = util::config::set_paths_key("", "du2_dir", "/games/\"quoted\"\\\tdir");
  text = util::config::set_paths_key(text, "mod", "TILM HD");
  auto loaded = load(text);
  ASSERT_TRUE(loaded) << loaded.error().message();
  EXPECT_EQ(loaded->paths.du2_dir, "/games/\"quoted\"\\\tdir");
  EXPECT_EQ(loaded->paths.mod, "TILM HD");
}

}  // namespace

namespace {

TEST_F(ConfigTest, AssetKeysAndTheModFolderName) {
  auto loaded = load(
      "[paths]\ndu2_dir = \"/g\"\nmod = \"TILM HD\"\n"
      "[assets]\nmix_key_modulus = \"0aFF01\"\nmix_key_exponent = '10001'\n");
  ASSERT_TRUE(loaded) << loaded.error().message();
  // The digits are kept as text with their case unchanged, not turned into a number.
  EXPECT_EQ(loaded->assets.mix_key_modulus, "0aFF01");
  EXPECT_EQ(loaded->assets.mix_key_exponent, "10001");
  // The path is put together from the name alone; no such folder has been created here.
  EXPECT_EQ(loaded->paths.mod_dir(), home_ / "Documents" / "Mods" / "TILM HD");
  EXPECT_EQ(load("[paths]\ndu2_dir = \"/g\"\n")->assets, util::config::AssetsConfig{});

  const std::string paths = "[paths]\ndu2_dir = \"/g\"\n";
  struct Case {
    std::string text;
    std::string failure;
  };
  // The mod name is checked after its escapes are decoded, so the doubled backslash is refused as
  // a\b. Hex digits are checked before the pairing rule: 0x3 without a modulus is reported for its
  // prefix, and only a well-formed lone key gets the message about setting both, which has no line
  // number.
  const std::vector<Case> cases = {
      {paths + "mod = \"../escape\"\n", "line 3: [paths] mod: `../escape` is not a single folder name"},
      {paths + "mod = \"..\"\n", "line 3: [paths] mod: `..` is not a single folder name"},
      {paths + "mod = \"a\\\\b\"\n", "line 3: [paths] mod: `a\\b` is not a single folder name"},
      {paths + "mod = \"C:mods\"\n", "line 3: [paths] mod: `C:mods` is not a single folder name"},
      {paths + "mod = \"/abs\"\n", "line 3: [paths] mod: `/abs` is not a single folder name"},
      {paths + "[assets]\nmix_key_modulus = \"12 34\"\nmix_key_exponent = \"3\"\n",
       "line 4: [assets] mix_key_modulus: expected hexadecimal digits, found `12 34`"},
      {paths + "[assets]\nmix_key_exponent = \"0x3\"\n",
       "line 4: [assets] mix_key_exponent: expected hexadecimal digits, found `0x3`"},
      {paths + "[assets]\nmix_key_modulus = \"abcd\"\n",
       "[assets] mix_key_modulus and mix_key_exponent must be set together"},
  };
  for (const Case& c : cases) EXPECT_EQ(error_of(c.text), parse_failure(c.failure)) << c.text;

  // A name set in code has not been through the loader's check, so mod_dir() tests it again and
  // gives no path for one that would leave the Mods folder.
  util::config::PathsConfig unsafe;
  unsafe.mod = "../x";
  EXPECT_EQ(unsafe.mod_dir(), std::nullopt);
}

}  // namespace
