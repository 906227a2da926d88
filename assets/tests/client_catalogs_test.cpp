/*
 * Builds small client folders on disk and checks what the readers make of them: multiplayer modes
 * and maps, campaign menus, and the combined install record with its theme art and library policy.
 * Each test writes INI files and empty map or image files through the shared fixture, then
 * compares the result with exact records or messages. Many inputs differ in one detail from an
 * accepted one, so a record's absence from the result is as much a part of the check as its
 * presence. Several tests overwrite or remove files between reads, so their steps depend on order.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "assets/client_install.h"
#include "assets/client_install/campaigns.h"
#include "assets/client_install/client_ini.h"
#include "test_support/capture_log.h"
#include "test_support/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using namespace assets::client_install;
using client_ini::ClientIni;
using resource_dlls::ResourceDlls;

// Gives each test its own temporary folder, so files written by one test are not seen by another.
class ClientFolder : public testing::Test {
 protected:
  void write(std::string_view name, std::string_view text) { test_support::write_file(dir_ / name, text); }
  // Canonical because expected paths are compared as whole values; a temporary folder reached
  // through a symbolic link would otherwise differ in spelling.
  fs::path root() const { return fs::canonical(dir_.path()); }
  ClientIni definitions(std::string_view text) { return ClientIni::parse(text, "defs").value(); }

  test_support::TempDir dir_;
};

TEST_F(ClientFolder, MultiplayerModesAndMaps) {
  // Of the modes, BATTLE repeats Battle in another case, Named points to a missing file, Forced
  // has a forced-options section and Money sets Credits=10000; none of these four entries appears
  // in the result. The alias Standard stands for Battle and Siege.
  write("INI/MPMaps.ini",
        "[GameModes]\n0=Battle\n1=BATTLE\n2=Siege\n3=Named\n4=Custom\n5=Forced\n6=Money\n"
        "[GameModeAliases]\nStandard=Battle,Siege\n"
        "[Named]\nMapCodeIniName=missing.ini\n"
        "[Custom]\nCustomIniPath=INI/Custom.ini\n"
        "[ForcedForcedSpawnIniOptions]\nx=1\n"
        "[Money]\nCredits=10000\n"
        "[MultiMaps]\n0=Maps/one\n1=Maps/two\n2=Maps/none\n3=Maps/big\n4=Maps/enforced\n5=Maps/plus\n6=Maps/rich\n"
        "[Maps/one]\nGameModes=Standard\nDescription=First\nCredits=-1\n"
        "[Maps/two]\nGameModes=Nothing\n"
        "[Maps/big]\nGameModes=Battle\nMaxPlayers=256\n"
        "[Maps/enforced]\nGameModes=Battle\nMinPlayers=4\nEnforceMinPlayers=yes\n"
        "[Maps/plus]\nGameModes=siege\nMinPlayer=+2\nEnforceMinPlayers=1\nMaxPlayers=8\n"
        "[Maps/rich]\nGameModes=Battle\nCredits=10000\n");
  // The setting says INI/Custom.ini, yet the file lies in INI/Map Code, and that is the path
  // expected below.
  write("INI/Map Code/Custom.ini", "");
  write("INI/Map Code/Battle.ini", "");
  // Maps/none gets no file. One.map differs in case from the entry Maps/one, and the result must
  // carry the spelling on disk.
  for (std::string_view map :
       {"Maps/One.map", "Maps/two.map", "Maps/big.map", "Maps/enforced.map", "Maps/plus.map", "Maps/rich.map"}) {
    write(map, "");
  }
  auto catalog = read_multiplayer(root(), definitions(""));
  ASSERT_TRUE(catalog.has_value()) << catalog.error().message();
  ASSERT_TRUE(catalog->has_value());
  // Siege has no INI file of its own and is kept with an empty path, unlike Named, whose
  // explicitly named file is missing.
  EXPECT_EQ((*catalog)->modes, (std::vector<ClientMode>{{"Battle", root() / "INI/Map Code/Battle.ini"},
                                                        {"Siege", std::nullopt},
                                                        {"Custom", root() / "INI/Map Code/Custom.ini"}}));
  // Maps/one survives Credits=-1, whereas Maps/rich with 10000 is left out. Maps/plus shows that
  // the key MinPlayer and the signed value +2 are both read, giving 2 and 8. An unknown mode,
  // MaxPlayers=256 and the enforced entry with MinPlayers=4 each leave a map out.
  EXPECT_EQ((*catalog)->maps,
            (std::vector<ClientMap>{{"Maps/One.map", {"Battle", "Siege"}, "First", std::nullopt, std::nullopt},
                                    {"Maps/plus.map", {"Siege"}, std::nullopt, 2, 8}}));
}

TEST_F(ClientFolder, MultiplayerCatalogErrors) {
  // A missing default catalog is an empty result, but a missing catalog that the settings name is
  // an error.
  EXPECT_EQ(read_multiplayer(root(), definitions("")).value(), std::nullopt);
  EXPECT_EQ(read_multiplayer(root(), definitions("[Settings]\nMPMapsPath=INI/Other.ini")).error().message(),
            "Client map catalog is unavailable: INI/Other.ini");
  // The default catalog now exists, so the next failure comes from the extension, which is refused
  // for its leading dot.
  write("INI/MPMaps.ini", "[GameModes]\n0=Battle\n");
  EXPECT_EQ(read_multiplayer(root(), definitions("[Settings]\nMapFileExtension=.map")).error().message(),
            "[Settings] MapFileExtension must be a plain file extension");
  EXPECT_TRUE(read_multiplayer(root(), definitions("[Settings]\nMPMapsPath=../x.ini"))
                  .error()
                  .message()
                  .starts_with("Client path must stay inside the selected folder"));
}

TEST_F(ClientFolder, CampaignMenusFromBattleIni) {
  // Header has a description but no scenario, so it yields no row and its text appears in M1's row
  // instead. Empty has no section and Bad leaves the folder, so neither yields a row.
  write("INI/Battle.ini",
        "[Battles]\n0=Header\n1=M1\n2=M2\n3=M3\n4=Empty\n5=Bad\n"
        "[Header]\nDescription=Allied Campaign\n"
        "[M1]\nScenario=ALL01T.MAP\nCD=-2\n"
        "[M2]\nScenario=Maps/m01.map\nGroup=Other\nCD=abc\nEnabled=no\n"
        "[M3]\nScenario=Maps/Missions/m02.map\nFinalMovie=end\n"
        "[Bad]\nScenario=../outside.map\n");
  // The case differs from M2's Maps/m01.map, so the row must take this stored spelling.
  write("maps/M01.MAP", "");
  write("Resources/MainMenu.ini", "[btnNewCampaign]\nText=Start\n[btnNewCampaign3]\nText=Third\n");
  write("INI/Extra.ini", "[Battles]\n0=X\n[X]\nScenario=x.map\n");
  auto read = campaigns::read(root(), definitions("[Settings]\nBattleFSFileName3=Extra.ini\nBattleFSFileName1=No.ini"),
                              std::nullopt);
  ASSERT_TRUE(read.has_value()) << read.error().message();
  ASSERT_TRUE(read->has_value());
  const std::vector<ClientCampaign>& rows = **read;
  // M1, M2 and M3 come from Battle.ini and X from Extra.ini.
  ASSERT_EQ(rows.size(), 4u);
  EXPECT_EQ(rows[0], (ClientCampaign{"M1", "Start", "Allied Campaign", "M1", "ALL01T.MAP", "none", -2, false, true,
                                     false, false}));
  EXPECT_EQ(rows[1].scenario, "maps/M01.MAP");
  EXPECT_TRUE(rows[1].loose);
  EXPECT_FALSE(rows[1].enabled);
  EXPECT_EQ(rows[1].group, "Other");
  // CD=abc is not a number and falls back to 0, while M1's -2 is kept.
  EXPECT_EQ(rows[1].cd, 0);
  EXPECT_EQ(rows[2].scenario, "Maps/Missions/m02.map");
  EXPECT_TRUE(rows[2].loose);
  EXPECT_FALSE(rows[2].enabled);  // missing
  EXPECT_EQ(rows[2].final_movie, "end");
  EXPECT_EQ(rows[3].chapter, "Third");

  EXPECT_EQ(rows[1].loose_path(dir_.path()).value(), dir_ / "maps/M01.MAP");
  // A change of case alone is enough to make the row stale: loose_path looks for the recorded
  // spelling and does not search again ignoring case.
  fs::rename(dir_ / "maps/M01.MAP", dir_ / "maps/m01.map");
  EXPECT_EQ(rows[1].loose_path(dir_.path()).error().message(),
            "Launcher mission map maps/M01.MAP has moved or is missing from the mod");
}

TEST_F(ClientFolder, CampaignChaptersAndLimits) {
  // Button 0 has an empty caption and is numbered "Chapter 1"; button 1 names no file and button 2
  // names a missing one, so both add nothing. The group key allied matches Group=ALLIED and
  // supplies the display name.
  write("Resources/CampaignStory.ini",
        "[CampaignGroups]\n0=allied, Allied "
        "Forces\n[ChapterButtons]\n0=,INI/Chapter1.ini\n1=skipped\n2=Two,INI/none.ini\n");
  write("INI/Chapter1.ini", "[Battles]\n0=A\n[A]\nScenario=a.map\nGroup=ALLIED\n");
  // Row B must not show up, because the story file takes the place of this menu.
  write("INI/Battle.ini", "[Battles]\n0=B\n[B]\nScenario=b.map\n");
  auto read = campaigns::read(root(), definitions(""), std::nullopt);
  ASSERT_TRUE(read.has_value() && read->has_value());
  ASSERT_EQ((*read)->size(), 1u);
  EXPECT_EQ((*read)->front().chapter, "Chapter 1");
  EXPECT_EQ((*read)->front().group, "Allied Forces");

  // A story file without buttons gives an empty list, not an absent one, and still keeps
  // Battle.ini from being used.
  write("Resources/CampaignStory.ini", "[ChapterButtons]\n");
  EXPECT_EQ(campaigns::read(root(), definitions(""), std::nullopt).value(), std::vector<ClientCampaign>{});

  // With the story file gone, the numbered menus and Battle.ini are read again, which the limit
  // checks below need.
  fs::remove(dir_ / "Resources/CampaignStory.ini");
  std::string numbered = "[Settings]\n";
  // Numbers 2 to 33 make 32 settings, which are accepted although m.ini does not exist; the
  // further key, with its number written as +34, is refused.
  for (int n = 2; n <= 33; ++n) numbered += "BattleFSFileName" + std::to_string(n) + "=m.ini\n";
  EXPECT_TRUE(campaigns::read(root(), definitions(numbered), std::nullopt).has_value());  // 32 with menu 1
  EXPECT_EQ(
      campaigns::read(root(), definitions(numbered + "BattleFSFileName+34=m.ini\n"), std::nullopt).error().message(),
      "Too many numbered campaign buttons");

  std::string rows = "[Battles]\n";
  // All 4097 rows name the same B, which has no section here, so the limit counts listed rows and
  // not distinct or usable missions.
  for (int n = 0; n < 4097; ++n) rows += std::to_string(n) + "=B\n";
  write("INI/Battle.ini", rows);
  EXPECT_EQ(campaigns::read(root(), definitions(""), std::nullopt).error().message(),
            "Too many [Battles] rows across the campaign menus");
}

TEST_F(ClientFolder, InstallReadsThemesArtAndPolicy) {
  // An empty folder is not an error: there is no install record, and the policy hosts all
  // libraries.
  auto none = ClientInstall::read_with_resource_dlls(dir_.path());
  ASSERT_TRUE(none.has_value());
  EXPECT_EQ(none->install, nullptr);
  EXPECT_EQ(none->dlls, ResourceDlls::all_hosted());

  write("Resources/ClientDefinitions.ini",
        "[Settings]\nGameExecutableNames=Hookrun.exe\nExtraCommandLineParams=-i=Onyx.dll \"playmd.exe\"\n"
        "[Themes]\n0=Default,\n1=Blue,BlueTheme\n");
  // The library policy is read even though no catalog exists yet and the install pointer stays
  // null.
  auto no_catalog = ClientInstall::read_with_resource_dlls(dir_.path());
  ASSERT_TRUE(no_catalog.has_value());
  EXPECT_EQ(no_catalog->install, nullptr);
  EXPECT_EQ(no_catalog->dlls, ResourceDlls::listed({"Onyx.dll"}));

  // An empty mode list is enough for an install record to be returned.
  write("INI/MPMaps.ini", "[GameModes]\n");
  write("Resources/BlueTheme/SkirmishLobby.ini", "[SkirmishLobby]\nBackgroundTexture=lobby.png\n");
  write("Resources/BlueTheme/lobby.png", "");
  write("Resources/splashScreen.png", "");
  // The theme can be chosen by its name or by its row number, where +1 counts as 1.
  for (std::string_view theme : {"Blue", "+1"}) {
    write("Settings.ini", "[MultiPlayer]\nTheme=" + std::string(theme) + "\n");
    auto read = ClientInstall::read_with_resource_dlls(dir_.path());
    ASSERT_TRUE(read.has_value() && read->install != nullptr) << theme;
    EXPECT_EQ(read->install->lobby_background, root() / "Resources/BlueTheme/lobby.png");
    EXPECT_EQ(read->install->splash, root() / "Resources/splashScreen.png");
    EXPECT_EQ(read->install->campaigns, std::nullopt);
  }
  // Theme names are matched by exact case, so "blue" selects nothing and the background inside
  // BlueTheme is not found.
  write("Settings.ini", "[MultiPlayer]\nTheme=blue\n");
  EXPECT_EQ(ClientInstall::read_with_resource_dlls(dir_.path())->install->lobby_background, std::nullopt);
}

TEST_F(ClientFolder, InstallKeepsABrokenCatalogWithAWarning) {
  write("Resources/ClientDefinitions.ini", "[Settings]\nMPMapsPath=INI/Gone.ini\n");
  // Empties the capture first, so the exact comparison below sees just the messages of this read.
  test_log::capture().take();
  auto read = ClientInstall::read_with_resource_dlls(dir_.path());
  ASSERT_TRUE(read.has_value() && read->install != nullptr);
  EXPECT_TRUE(read->install->maps.empty());
  EXPECT_EQ(test_log::capture().take_messages(),
            std::vector<std::string>{
                "Skipping the client's multiplayer catalog: Client map catalog is unavailable: INI/Gone.ini"});
  EXPECT_EQ(ClientInstall::read_with_resource_dlls(dir_ / "missing").error().message().substr(0, 15),
            "Cannot resolve ");
}

}  // namespace
