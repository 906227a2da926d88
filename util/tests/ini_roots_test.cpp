/*
 * Checks how a set of INI file names is chosen, validated and compared with the stock sets. An
 * IniRootConfig holds a profile and optional overrides; validate checks their form, and resolve
 * turns them into IniRoots, asking a caller's callback whether a rule file is unusable. The tests
 * compare whole error messages, so the wording and the order of the checks are part of what is
 * pinned. No file is opened here: the callbacks answer from flags and sets in memory.
 */
#include "util/ini_roots.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace {

using util::ini_roots::IniProfile;
using util::ini_roots::IniRootConfig;
using util::ini_roots::IniRoots;

// Folds success and failure into one string, so that the validation table needs a single expected
// column.
std::string validation_message(const IniRootConfig& config) {
  auto r = config.validate();
  return r ? std::string("ok") : r.error().message();
}

TEST(IniRoots, StockSets) {
  IniRoots md;
  EXPECT_EQ(md.theater_ini("TEMPERAT"), "TEMPERATmd.ini");
  EXPECT_EQ(IniRoots::du2().theater_ini("TEMPERAT"), "TEMPERAT.ini");
  // Files are addressed by position, so these two lines pin the order of the list: 5 is the theme
  // file and 10 the map catalog.
  EXPECT_EQ(md.files()[10], "missionsmd.pkt");
  EXPECT_EQ(md.files()[5], "thememd.ini");
  // The agreed files are a subset: rules, art, AI, modes and map catalog. Names such as the sound
  // file are left out, which is why a changed sound file still counts as stock in the next test.
  auto agreed = md.agreed_files();
  EXPECT_EQ((std::vector<std::string_view>(agreed.begin(), agreed.end())),
            (std::vector<std::string_view>{"rulesmd.ini", "artmd.ini", "aimd.ini", "MPModesMD.ini", "missionsmd.pkt"}));
  EXPECT_TRUE(md.is_stock());
  EXPECT_FALSE(IniRoots::du2().agreed_files_are_stock());
  EXPECT_FALSE(IniRoots::du2().is_stock());
}

TEST(IniRoots, StockTests) {
  IniRoots roots;
  // File names are compared without regard to case, so an upper-case spelling is still stock.
  roots.rules = "RULESMD.INI";
  EXPECT_TRUE(roots.agreed_files_are_stock());
  EXPECT_TRUE(roots.is_stock());
  roots.sound = "mysound.ini";
  EXPECT_TRUE(roots.is_stock());
  // The theater suffix counts for is_stock but not for the agreed files, so the two answers differ
  // here.
  roots.theater_suffix = "";
  EXPECT_TRUE(roots.agreed_files_are_stock());
  EXPECT_FALSE(roots.is_stock());
  roots.theater_suffix = "MD";
  // The modes file is one of the agreed files, so replacing it makes both answers false.
  roots.modes = "other.ini";
  EXPECT_FALSE(roots.agreed_files_are_stock());
  EXPECT_FALSE(roots.is_stock());
}

TEST(IniRoots, GameplayFileCopies) {
  IniRoots custom = IniRoots{}.with_gameplay_files("a.ini", "b.ini", "c.ini");
  custom.profile = IniProfile::Custom;
  custom.sound = "s.ini";
  // Only the rules, art and AI names go back to the official ones; the Custom profile and the
  // changed sound file survive. A Custom profile gets the md names, whereas the Du2 set below gets
  // its own names back and equals the untouched set again.
  IniRoots official = custom.with_official_gameplay_files();
  EXPECT_EQ(official.profile, IniProfile::Custom);
  EXPECT_EQ(official.rules, "rulesmd.ini");
  EXPECT_EQ(official.ai, "aimd.ini");
  EXPECT_EQ(official.sound, "s.ini");
  IniRoots base = IniRoots::du2().with_gameplay_files("x.ini", "y.ini", "z.ini").with_official_gameplay_files();
  EXPECT_EQ(base, IniRoots::du2());
}

TEST(IniRoots, ProfileTexts) {
  EXPECT_EQ(util::ini_roots::parse_profile("auto").value(), IniProfile::Auto);
  EXPECT_EQ(util::ini_roots::parse_profile("custom").value(), IniProfile::Custom);
  // Profile texts are case sensitive: 'Md' is refused although 'md' is among the accepted ones.
  auto refused = util::ini_roots::parse_profile("Md");
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().message(),
            "unknown INI profile 'Md'; use md, auto, du2 or custom with explicit file names");
  EXPECT_EQ(util::ini_roots::profile_display_name(IniProfile::Du2), "Du2");
}

TEST(IniRoots, Validation) {
  struct Case {
    IniRootConfig config;
    std::string message;
  };
  // Builds a Custom config in which nullopt stands for an override that was not given.
  auto custom = [](std::optional<std::string> rules, std::optional<std::string> art, std::optional<std::string> ai) {
    IniRootConfig c;
    c.profile = IniProfile::Custom;
    c.rules = std::move(rules);
    c.art = std::move(art);
    c.ai = std::move(ai);
    return c;
  };
  // Starts from the default config and lets the setter change single fields, for cases about one
  // override.
  auto with = [](auto setter) {
    IniRootConfig c;
    setter(c);
    return c;
  };
  // A name must be a plain basename with the right extension in any case, so 'my.INI' passes while
  // '.ini', edge spaces, a colon, a slash and control characters fail. Letters outside ASCII are
  // accepted. A malformed name is reported before a missing one: 'bad' without art and ai gives
  // the message about 'bad'. The theater suffix may be empty, which is a real choice and not a
  // missing value.
  const std::vector<Case> cases = {
      {IniRootConfig{}, "ok"},
      {custom("r.ini", "a.ini", std::nullopt), "custom INI profile requires 'ai'"},
      {custom("bad", std::nullopt, std::nullopt), "rules root must be a plain nonempty .ini basename: 'bad'"},
      {custom("my.INI", "a.ini", "b.ini"), "ok"},
      {custom(".ini", "a.ini", "b.ini"), "rules root must be a plain nonempty .ini basename: '.ini'"},
      {custom(" r.ini", "a.ini", "b.ini"), "rules root must be a plain nonempty .ini basename: ' r.ini'"},
      {custom("r.ini ", "a.ini", "b.ini"), "rules root must be a plain nonempty .ini basename: 'r.ini '"},
      {custom("x.txt", "a.ini", "b.ini"), "rules root must be a plain nonempty .ini basename: 'x.txt'"},
      {custom("C:x.ini", "a.ini", "b.ini"), "rules root must be a plain nonempty .ini basename: 'C:x.ini'"},
      {custom("r\x01.ini", "a.ini", "b.ini"), "rules root must be a plain nonempty .ini basename: 'r\x01.ini'"},
      {custom("règles.ini", "a.ini", "b.ini"), "ok"},
      {with([](IniRootConfig& c) { c.rules = "r.ini"; }),
       "rules/art/ai overrides require profile=custom and all three names"},
      {with([](IniRootConfig& c) {
         // A single rule override is refused outside the Custom profile, so a stock set cannot be
         // mixed with one foreign rule file.
         c.profile = IniProfile::Du2;
         c.ai = "a.ini";
       }),
       "rules/art/ai overrides require profile=custom and all three names"},
      {with([](IniRootConfig& c) { c.sound = "a/b.ini"; }),
       "sound root must be a plain nonempty .ini basename: 'a/b.ini'"},
      {with([](IniRootConfig& c) { c.map_catalog = "maps.pkt"; }), "ok"},
      {with([](IniRootConfig& c) { c.map_catalog = "maps.ini"; }),
       "map_catalog root must be a plain nonempty .pkt basename: 'maps.ini'"},
      {with([](IniRootConfig& c) { c.theater_suffix = "md2"; }), "ok"},
      {with([](IniRootConfig& c) { c.theater_suffix = ""; }), "ok"},
      {with([](IniRootConfig& c) { c.theater_suffix = "md-2"; }),
       "theater_suffix must be letters and digits only: 'md-2'"},
      {with([](IniRootConfig& c) {
         // Both names are malformed, but only the first failure is reported, and sound is checked
         // before modes.
         c.modes = "m|.ini";
         c.sound = "s?.ini";
       }),
       "sound root must be a plain nonempty .ini basename: 's?.ini'"},
  };
  for (const Case& c : cases) EXPECT_EQ(validation_message(c.config), c.message);
}

TEST(IniRoots, ResolveMdTestsNothing) {
  IniRootConfig config;
  config.sound = "mysound.ini";
  config.theater_suffix = "";
  bool asked = false;
  // The callback calls each name unusable and records that it was asked. The md profile must
  // succeed without asking, so resolve does not report missing stock files for it.
  auto roots = config.resolve([&](std::string_view) { return asked = true; });
  ASSERT_TRUE(roots);
  EXPECT_FALSE(asked);
  EXPECT_EQ(roots->sound, "mysound.ini");
  EXPECT_EQ(roots->theater_ini("TEMPERAT"), "TEMPERAT.ini");
  EXPECT_EQ(roots->rules, "rulesmd.ini");
  EXPECT_EQ(IniRootConfig{}.resolve([](std::string_view) { return true; }).value(), IniRoots{});
}

TEST(IniRoots, ResolveTestsTheRuleRoots) {
  std::set<std::string> missing;
  std::vector<std::string> asked;
  // Returns true for a name that cannot be used, and logs the questions so that their number and
  // order can be checked.
  auto unusable = [&](std::string_view name) {
    asked.emplace_back(name);
    return missing.contains(std::string(name));
  };
  IniRootConfig automatic;
  automatic.profile = IniProfile::Auto;
  automatic.modes = "never-tested.ini";
  missing = {"artmd.ini"};
  // Auto asks for the three md rule files and goes on after artmd.ini fails, so that one message
  // can list each bad file. It does not fall back to the du2 names, and the modes override is not
  // asked about.
  auto failed = automatic.resolve(unusable);
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.error().message(),
            "selected Auto INI profile has missing, unreadable or empty roots: artmd.ini; use custom with a "
            "complete triplet for other file names; no files were mixed");
  EXPECT_EQ(asked, (std::vector<std::string>{"rulesmd.ini", "artmd.ini", "aimd.ini"}));
  missing.clear();
  auto resolved = automatic.resolve(unusable);
  ASSERT_TRUE(resolved);
  // Auto is only a request; the resolved set carries the profile that was found.
  EXPECT_EQ(resolved->profile, IniProfile::Md);
  EXPECT_EQ(resolved->modes, "never-tested.ini");

  IniRootConfig base;
  base.profile = IniProfile::Du2;
  missing = {"rules.ini", "ai.ini"};
  EXPECT_EQ(base.resolve(unusable).error().message(),
            "selected Du2 INI profile has missing, unreadable or empty roots: rules.ini, ai.ini; use custom with a "
            "complete triplet for other file names; no files were mixed");
  missing.clear();
  EXPECT_EQ(base.resolve(unusable).value(), IniRoots::du2());

  IniRootConfig custom;
  custom.profile = IniProfile::Custom;
  custom.rules = "r.ini";
  custom.art = "a.ini";
  custom.ai = "i.ini";
  auto own = custom.resolve(unusable);
  ASSERT_TRUE(own);
  EXPECT_EQ(own->profile, IniProfile::Custom);
  EXPECT_EQ(own->rules, "r.ini");
  // Optional names that a Custom config leaves out come from the md set.
  EXPECT_EQ(own->sound, "soundmd.ini");
  // The callback finds nothing missing now, so this error shows that resolve applies the
  // validation rules too.
  custom.art = "a.txt";
  EXPECT_EQ(custom.resolve(unusable).error().message(), "art root must be a plain nonempty .ini basename: 'a.txt'");
}

TEST(IniRoots, ApplyOptionalRootsLeavesRuleRoots) {
  IniRootConfig config;
  config.profile = IniProfile::Custom;
  config.rules = "r.ini";
  config.eva = "e.ini";
  config.map_catalog = "m.pkt";
  IniRoots target = IniRoots::du2();
  // This config would fail validation, since it names neither art nor ai, yet its optional names
  // are still copied. The rule files and the profile of the target stay as they were.
  config.apply_optional_roots(target);
  EXPECT_EQ(target.rules, "rules.ini");
  EXPECT_EQ(target.profile, IniProfile::Du2);
  EXPECT_EQ(target.eva, "e.ini");
  EXPECT_EQ(target.map_catalog, "m.pkt");
}

}  // namespace
