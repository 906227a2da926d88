/*
 * Checks how names from client files become paths inside the selected folder, and how launch
 * settings decide which resource libraries are hosted. The path tests share a small folder tree
 * with one file placed outside it, so that escapes by name and by symbolic link have something
 * real to reach. The policy tests need no files: launch strings produce a ResourceDlls value,
 * whose patterns are then matched against library names.
 */
#include "assets/client_install/client_paths.h"

#include <gtest/gtest.h>

#include "assets/client_install/resource_dlls.h"
#include "test_support/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using namespace assets::client_install::client_paths;
using assets::client_install::resource_dlls::pattern_matches;
using assets::client_install::resource_dlls::ResourceDlls;

class ClientPaths : public testing::Test {
 protected:
  // outside.ini sits beside the client folder, not in it. root_ is set last because canonical
  // needs the folder to exist.
  void SetUp() override {
    test_support::write_file(dir_ / "client/INI/Map Code/Siege.ini", "x");
    test_support::write_file(dir_ / "client/Resources/Blue/art.png", "x");
    test_support::write_file(dir_ / "client/Resources/art.png", "x");
    test_support::write_file(dir_ / "client/Resources/only.png", "x");
    test_support::write_file(dir_ / "outside.ini", "x");
    root_ = fs::canonical(dir_ / "client");
  }

  test_support::TempDir dir_;
  fs::path root_;
};

TEST_F(ClientPaths, FindsPartsIgnoringCaseAndKeepsTheStoredForm) {
  const fs::path expected = root_ / "INI/Map Code/Siege.ini";
  // Backslashes separate parts just as slashes do, and the result has the spelling stored on disk.
  EXPECT_EQ(resolve_file(root_, "INI\\Map Code\\Siege.ini").value(), expected);
  EXPECT_EQ(resolve_file(root_, "ini/MAP CODE/siege.INI").value(), expected);
  EXPECT_EQ(relative_file_name(root_, expected).value(), "INI/Map Code/Siege.ini");
  EXPECT_EQ(resolve_file(root_, "INI/Map Code").value(), std::nullopt);  // a folder
  EXPECT_EQ(resolve_file(root_, "INI/none.ini").value(), std::nullopt);
  // The given folder stays in front of the result as it was passed, while the parts below it take
  // their stored case.
  EXPECT_EQ(resolve_client_file(dir_ / "client", "ini/map code/SIEGE.ini").value(),
            dir_ / "client" / "INI/Map Code/Siege.ini");
  EXPECT_EQ(relative_file_name(root_, dir_ / "outside.ini").error().message(), "Map is outside the selected folder");
}

TEST_F(ClientPaths, RefusesNamesThatLeaveTheFolder) {
  // These cover a parent step, an absolute path, a drive letter, an empty part in the middle and
  // at the end, a dot part, and control characters, the last being U+0085 encoded in two bytes.
  for (std::string_view name :
       {"../Other/file.ini", "/etc/file", "C:/file", "INI//x.ini", "INI/", "a/./b", "a\x01", "a\xC2\x85"}) {
    auto resolved = resolve_file(root_, name);
    ASSERT_FALSE(resolved.has_value()) << name;
    EXPECT_TRUE(resolved.error().message().starts_with("Client path must stay inside the selected folder: \""))
        << resolved.error().message();
  }
  // The limit is 4096 bytes for the whole name, and the longest allowed name still passes.
  EXPECT_FALSE(path_parts(std::string(4097, 'a')).has_value());
  EXPECT_TRUE(path_parts(std::string(4096, 'a')).has_value());

  // Both names look harmless as text, so the check has to follow the link. The one leading outside
  // is refused, and the inner one resolves to its target, not to the link's own path.
  fs::create_symlink(dir_ / "outside.ini", root_ / "INI/escape.ini");
  fs::create_symlink(root_ / "Resources/art.png", root_ / "INI/inside.png");
  EXPECT_EQ(resolve_file(root_, "INI/escape.ini").error().message(),
            "Client path resolves outside the selected folder: INI/escape.ini");
  EXPECT_EQ(resolve_file(root_, "ini/inside.png").value(), root_ / "Resources/art.png");
}

TEST_F(ClientPaths, ThemeFilesFallBackToResources) {
  // art.png exists in both places, so the theme's copy wins; the trailing slash after the theme
  // name is accepted. only.png exists just in Resources and is found there.
  EXPECT_EQ(theme_file(root_, "Blue/", "art.png").value(), root_ / "Resources/Blue/art.png");
  EXPECT_EQ(theme_file(root_, "Blue", "only.png").value(), root_ / "Resources/only.png");
  EXPECT_EQ(theme_file(root_, std::nullopt, "art.png").value(), root_ / "Resources/art.png");
  // The theme name is checked as well as the file name, so neither can step out of the folder.
  EXPECT_FALSE(theme_file(root_, "..", "art.png").has_value());
  EXPECT_FALSE(theme_file(root_, "Blue", "../x").has_value());
}

TEST(ResourceDllPolicy, FromLaunchSettings) {
  using Kind = ResourceDlls::Kind;
  struct Case {
    std::optional<std::string_view> game, launcher, extra;
    ResourceDlls expected;
  };
  // With Hookrun.exe as the game, listed libraries take effect if the quoted program is
  // playmd.exe, compared without case or outer blanks. No -i option there means all are hosted,
  // while another program or an unclosed quote means none. A blank item in the game list is
  // skipped, but a list of blanks alone hosts none.
  const Case cases[] = {
      {"Hookrun.exe", std::nullopt, "-i=Onyx.dll -i=Helios.dll \"playmd.exe\" -SPAWN",
       ResourceDlls::listed({"Onyx.dll", "Helios.dll"})},
      {" , Hookrun.exe", "", "-i=a.dll \" PLAYMD.EXE \"", ResourceDlls::listed({"a.dll"})},
      {"Hookrun.exe", std::nullopt, "-i=Onyx.dll \"game.exe\"", ResourceDlls::none_hosted()},
      {"Hookrun.exe", std::nullopt, "-SPAWN \"playmd.exe\"", ResourceDlls::all_hosted()},
      {"Hookrun.exe", std::nullopt, "-i=x.dll \"playmd.exe", ResourceDlls::none_hosted()},
      {"playmd.exe", "HOOKRUN.EXE", "-i=x.dll \"other.exe\"", ResourceDlls::all_hosted()},
      {std::nullopt, std::nullopt, std::nullopt, ResourceDlls::none_hosted()},
      {" , ", "Hookrun.exe", std::nullopt, ResourceDlls::none_hosted()},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ResourceDlls::from_launch(c.game, c.launcher, c.extra), c.expected) << c.extra.value_or("-");
  }
  // An empty list means all are hosted, not none; use none_hosted for that.
  EXPECT_EQ(ResourceDlls::listed({}).kind(), Kind::AllHosted);
  const ResourceDlls listed = ResourceDlls::listed({"onyx*.dll"});
  // Listed names are patterns, compared without case: onyx*.dll covers Onyx-Extra.DLL.
  EXPECT_EQ(listed.host_for("Onyx-Extra.DLL"), "playmd.exe");
  EXPECT_EQ(listed.host_for("Helios.dll"), std::nullopt);
  EXPECT_EQ(ResourceDlls::all_hosted().host_for("x.dll"), "playmd.exe");
  EXPECT_EQ(ResourceDlls::none_hosted().host_for("x.dll"), std::nullopt);
}

TEST(ResourceDllPolicy, PatternMatching) {
  struct Case {
    std::string_view pattern, name;
    bool matches;
  };
  // A question mark may match nothing, as in Onyx?.dll against Onyx.dll, but it does not match a
  // dot, so a?c fails on a.c. The pattern must cover the whole name, which rules out a.dll.inj,
  // and a two-byte letter counts as one character.
  const Case cases[] = {
      {"Onyx?.dll", "Onyx.dll", true},
      {"Onyx?.dll", "Onyx2.dll", true},
      {"onyx*.DLL", "Onyx-Extra.dll", true},
      {"x?", "x", true},
      {"x?", "xy", true},
      {"a?c", "a.c", false},
      {"*?*", "", true},
      {"", "", true},
      {"a", "", false},
      {"*.dll", "a.dll.inj", false},
      {"*a*b", "xaxxb", true},
      {"\xC3\xA9?", "\xC3\xA9\xC3\xA9", true},
  };
  for (const Case& c : cases) EXPECT_EQ(pattern_matches(c.pattern, c.name), c.matches) << c.pattern << " " << c.name;
}

}  // namespace
