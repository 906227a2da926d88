/*
 * Checks how the text of a spawn file becomes a launch request: a local skirmish, a network game
 * or a campaign mission. Much of the work is done by two sample texts, one local and one for two
 * directly connected players, which the tests alter in one place to provoke one refusal or change
 * one value. Parsing alone touches no files. Limits that depend on the loaded game, such as
 * countries and modes, are checked by separate calls afterwards, and the final test reads real
 * files from a temporary folder.
 */
#include "app/launch/spawn_request.h"

#include <gtest/gtest.h>

#include <unistd.h>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/launch/spawn_values.h"

namespace {

namespace fs = std::filesystem;
namespace session = sim::session;
using app::launch::spawn_request::CampaignSpawn;
using app::launch::spawn_request::Ipv4Endpoint;
using app::launch::spawn_request::NetworkSpawn;
using app::launch::spawn_request::SpawnRequest;

// A local launch: the player on start 0 against one hard computer player
// on start 1.
constexpr std::string_view kLocal =
    "[Settings]\nSpecialHouseIsAlly=No\nSide=1\nColor=2\nAIPlayers=1\nGameSpeed=2\nSeed=77\nCredits=5000\n"
    "[HouseHandicaps]\nMulti2=0\n[HouseCountries]\nMulti2=3\n[HouseColors]\nMulti2=4\n"
    "[SpawnLocations]\nMulti1=0\nMulti2=1\n";

// Two humans reached directly, no computer players.
constexpr std::string_view kDirect =
    "[Settings]\nSpecialHouseIsAlly=No\nPlayerCount=2\nSeed=9\nName=Ann\nSourceIndex=1\nSide=0\nColor=0\nPort=2000\n"
    "[Other1]\nName=Bo\nSourceIndex=0\nSide=1\nColor=1\nIp=10.0.0.2\nPort=3000\n";

// Turns a success into the word "accepted", so that a text wrongly let through shows up as a plain
// mismatch in the table.
std::string refusal(std::string_view text) {
  auto request = SpawnRequest::parse(text);
  return request ? std::string("accepted") : request.error().message();
}

// The text with `line` added at the end of its [Settings] section.
std::string with_setting(std::string_view text, std::string_view line) {
  std::string out(text);
  // Starts at index 1 and finds the line break before the second section. The insert goes just
  // after that break, or at the end of the text if there is no other section.
  const std::size_t next = out.find("\n[", 1);
  out.insert(next == std::string::npos ? out.size() : next + 1, std::string(line) + "\n");
  return out;
}

TEST(SpawnValues, IntegerFormsAreTheRetailOnes) {
  struct Case {
    std::string_view text;
    bool integer;
  };
  // Hexadecimal is written with a leading $ or a trailing h and may fill all 32 bits, so $FFFFFFFF
  // passes while the nine digits of $100000000 do not. Decimal must fit a signed 32-bit number:
  // -2147483648 passes and 2147483648 fails. A sign or marker without digits is no number.
  for (const Case& c : std::vector<Case>{{"$7FFFFFFF", true},
                                         {"$FFFFFFFF", true},
                                         {"1Fh", true},
                                         {"-2147483648", true},
                                         {" +12 ", true},
                                         {"2147483648", false},
                                         {"$100000000", false},
                                         {"$", false},
                                         {"h", false},
                                         {"", false},
                                         {"12x", false},
                                         {"-", false}}) {
    EXPECT_EQ(app::launch::spawn_values::is_integer_text(c.text), c.integer) << c.text;
  }
}

TEST(SpawnRequest, ALocalLaunchBecomesItsSession) {
  // Two byte order marks stand before the first section, and both have to be skipped for
  // [Settings] to be found.
  auto request = SpawnRequest::parse(std::string("\xEF\xBB\xBF\xEF\xBB\xBF") + std::string(kLocal));
  ASSERT_TRUE(request) << request.error().message();
  EXPECT_EQ(request->seed, 77);
  EXPECT_EQ(request->game_speed, 2);
  EXPECT_FALSE(request->is_network());
  const auto& s = std::get<session::SkirmishLaunchSession>(request->game);
  // The text names neither a mode, a map nor a player, so mode 1, spawnmap.ini and "Player" are
  // the defaults.
  EXPECT_EQ(s.mode, *session::SkirmishLaunchMode::stock(1));
  EXPECT_EQ(s.selected_map_file, "spawnmap.ini");
  ASSERT_EQ(s.humans.size(), 1u);
  EXPECT_EQ(s.humans[0].name, "Player");
  EXPECT_EQ(s.humans[0].slot.country.index, 1);
  EXPECT_EQ(s.humans[0].slot.color_index, 2);
  EXPECT_EQ(s.humans[0].slot.start_position, (session::LaunchStartPosition{std::uint8_t{0}}));
  ASSERT_EQ(s.opponents.size(), 1u);
  // Multi2 is the second house, counted from 0, so its slot index is 1. Its country, colour and
  // handicap come from the sections that list it by that name.
  EXPECT_EQ(s.opponents[0].raw_slot_index, 1);
  EXPECT_EQ(s.opponents[0].country.index, 3);
  EXPECT_EQ(s.opponents[0].color_index, 4);
  // The handicap runs backwards: 0 is Hard, and the alliance test below shows 2 as Easy.
  EXPECT_EQ(s.opponents[0].difficulty, session::AiDifficulty::Hard);
  EXPECT_EQ(s.options.game.starting_credits, 5000);
  EXPECT_EQ(s.options.game.unit_count, 0);
  EXPECT_EQ(s.options.game.game_speed, 2);
  // Options missing from the text have their own defaults: short game and crates are off and the
  // unit count is 0, but the shroud is on.
  EXPECT_FALSE(s.options.game.short_game);
  EXPECT_FALSE(s.options.game.crates);
  EXPECT_TRUE(s.options.game.shroud);
}

TEST(SpawnRequest, RefusesWhatCannotBePlayedFaithfully) {
  struct Case {
    std::string text;
    std::string message;
  };
  // Rows alter this text or kDirect in one place, so the expected message belongs to that one
  // change. The rows that use replace() look up the old text and give its exact length; if a
  // sample loses that text, find() returns npos and replace() throws instead of testing nothing.
  const std::string local(kLocal);
  // Messages are compared whole, so a change of wording has to be made here too. Several rows sit
  // just past a limit: 31 players, tech level 11, a seed of 2147483648. GameSpeed=256 must be
  // reported as 256, not cut to a byte and read as 0. An absent SpecialHouseIsAlly counts as Yes
  // and an absent Side as -1, and both are refused. Player names are compared without regard to
  // case, so "ann" collides with "Ann".
  const std::vector<Case> cases = {
      {"[Other]\nA=1\n", "missing [Settings] section"},
      {with_setting(local, "Du2Mode=yes"), "Du2Mode is unsupported; select a Zudo's Revenge mission"},
      {with_setting(local, "PlayerCount=31"), "[Settings] PlayerCount=31 must be in 1..=30"},
      {local + "[Other29]\nName=X\n", "[Other29] requests an additional human player"},
      {with_setting(local, "LoadSaveGame=true"), "NetHub/native saved games are unsupported"},
      {with_setting(local, "GameSpeed=7"), "GameSpeed=7 is not a selectable game speed"},
      {with_setting(local, "GameSpeed=256"), "GameSpeed=256 is not a selectable game speed"},
      {with_setting(local, "Seed=2147483648"), "[Settings] Seed is not an integer"},
      {with_setting(local, "ExpectedMapDigest=abc"), "[Settings] ExpectedMapDigest must be 64 hexadecimal digits"},
      {"[Settings]\nSide=1\nColor=2\n", "SpecialHouseIsAlly=Yes is unsupported; use the TILM client profile"},
      {"[Settings]\nSpecialHouseIsAlly=No\nColor=2\n", "[Settings] Side=-1 must be in 0..=65535"},
      {"[Settings]\nSpecialHouseIsAlly=No\nSide=0\nColor=8\n", "Color=8 is the observer's colour, not a player's"},
      {"[Settings]\nSpecialHouseIsAlly=No\nSide=0\nColor=1\n[HouseColors]\nMulti3=4\n",
       "Multi3 has AI options but no active HouseHandicaps entry"},
      {"[Settings]\nSpecialHouseIsAlly=No\nSide=0\nColor=1\nAIPlayers=2\n[HouseHandicaps]\nMulti2=1\n"
       "[HouseColors]\nMulti2=3\n[HouseCountries]\nMulti2=0\n",
       "AIPlayers=2 does not match 1 active HouseHandicaps entries"},
      {"[Settings]\nSpecialHouseIsAlly=No\nSide=0\nColor=1\n[HouseHandicaps]\nMulti2=3\n",
       "[HouseHandicaps] Multi2 must be -1 or 0..2"},
      {std::string(kLocal).replace(std::string(kLocal).find("Multi1=0"), 8, "Multi1=1"),
       "duplicate starting waypoint 1"},
      {local + "[HouseTeams]\nMulti1=0\nMulti2=0\n", "every house is on one team"},
      {local + "[HouseTeams]\nMulti5=0\n", "[HouseTeams] Multi5 names an inactive house"},
      {local + "[HouseTeams]\nMulti1=0\n[Multi1_Alliances]\nHouseAllyOne=1\n",
       "[HouseTeams] cannot be combined with [MultiN_Alliances]"},
      {local + "[Multi9_Alliances]\nHouseAllyOne=1\n",
       "[Multi9_Alliances] is beyond the eight legacy houses; use [HouseTeams]"},
      {local + "[Multi1_Alliances]\nHouseAllyOne=1\n", "asymmetric alliances are unsupported"},
      {local + "[Multi1_Alliances]\nHouseAllyOne=3\n", "alliance references an inactive house"},
      {local + "[HandicapDifficulty]\nMulti2=1\n", "per-house HandicapDifficulty is unsupported (Multi2)"},
      {local + "[CreditsFactor]\nMulti1=1.5\n", "per-house CreditsFactor is unsupported (Multi1)"},
      {with_setting(local, "TechLevel=11"), "[Settings] TechLevel=11 must be in 0..=10"},
      {"[Settings]\nIsSinglePlayer=yes\nDifficultyModeHuman=0\n",
       "independent campaign human/computer difficulties are unsupported (expected computer 2)"},
      {"[Settings]\nPlayerCount=2\n", "multiplayer launches require [Settings] Seed"},
      {"[Settings]\nSeed=1\nIsSinglePlayer=yes\n[Relay]\nAddress=1.2.3.4:5\n", "multiplayer campaigns are unsupported"},
      {std::string(kDirect).replace(std::string(kDirect).find("SourceIndex=0"), 13, "SourceIndex=1"),
       "duplicate SourceIndex 1"},
      {std::string(kDirect).replace(std::string(kDirect).find("Name=Bo"), 7, "Name=ann"),
       "duplicate player name \"ann\""},
      {std::string(kDirect).replace(std::string(kDirect).find("10.0.0.2"), 8, "239.1.1.1"),
       "[Other1] Ip must name one host"},
      {std::string(kDirect).replace(std::string(kDirect).find("10.0.0.2"), 8, "10.0.0"),
       "[Other1] Ip must be an IPv4 address"},
      {std::string(kDirect) + "[IsSpectator]\nMulti2=yes\n",
       "a multiplayer launch needs at least two playing participants"},
      {std::string(kDirect) + "[Relay]\nAddress=1.2.3.4:5\n", "[Relay] launches are unsupported"},
  };
  for (const Case& c : cases) EXPECT_EQ(refusal(c.text), c.message) << c.text;
  // The selectable speeds have a gap: 7 is refused above, but 8 is allowed.
  EXPECT_EQ(refusal(with_setting(local, "GameSpeed=8")), "accepted");
  // The retail dialect keeps no line with an empty value: the key is absent.
  auto blank = SpawnRequest::parse(with_setting(local, "Scenario=\nUnitCount="));
  // Adds two keys without values. Were they kept, the empty Scenario would replace the default map
  // name checked below.
  ASSERT_TRUE(blank) << blank.error().message();
  EXPECT_EQ(std::get<session::SkirmishLaunchSession>(blank->game).selected_map_file, "spawnmap.ini");
}

TEST(SpawnRequest, LegacyAlliancesFormTeamsOfTheirSmallestSource) {
  // Two computer players allied with each other, the player alone.
  const std::string text =
      "[Settings]\nSpecialHouseIsAlly=No\nSide=0\nColor=0\nAIPlayers=2\n"
      "[HouseHandicaps]\nMulti2=1\nMulti3=2\n[HouseColors]\nMulti2=1\nMulti3=2\n[HouseCountries]\nMulti2=0\nMulti3=0\n"
      "[Multi2_Alliances]\nHouseAllyOne=2\n[Multi3_Alliances]\nHouseAllyOne=1\n";
  // Alliance values count houses from 0, so Multi2 naming 2 means Multi3, and Multi3 naming 1
  // means Multi2. The pact has to be mutual; the refusal table rejects a one-sided one.
  auto request = SpawnRequest::parse(text);
  ASSERT_TRUE(request) << request.error().message();
  const auto& s = std::get<session::SkirmishLaunchSession>(request->game);
  // The player is house 0 and has no ally, so no team is formed for it.
  EXPECT_EQ(s.humans[0].slot.team, (session::LaunchTeam{session::NoTeam{}}));
  ASSERT_EQ(s.opponents.size(), 2u);
  // The team takes the smallest house number among its members: houses 1 and 2 give team 1 for
  // both.
  EXPECT_EQ(s.opponents[0].team, (session::LaunchTeam{std::uint8_t{1}}));
  EXPECT_EQ(s.opponents[1].team, (session::LaunchTeam{std::uint8_t{1}}));
  EXPECT_EQ(s.opponents[1].difficulty, session::AiDifficulty::Easy);
}

TEST(SpawnRequest, ADirectLaunchListsItsPeersBySource) {
  auto request = SpawnRequest::parse(kDirect);
  ASSERT_TRUE(request) << request.error().message();
  const auto& network = std::get<NetworkSpawn>(request->game);
  // Players are ordered by SourceIndex, not by their place in the file. Ann is the local player
  // from [Settings] but has index 1, so Bo with index 0 comes first.
  EXPECT_EQ(network.session.local_player_index, 1u);
  ASSERT_EQ(network.session.humans.size(), 2u);
  EXPECT_EQ(network.session.humans[0].name, "Bo");
  EXPECT_EQ(network.session.humans[1].name, "Ann");
  ASSERT_EQ(network.transport.peers.size(), 2u);
  EXPECT_EQ(network.transport.peers[0], (Ipv4Endpoint{{10, 0, 0, 2}, 3000}));
  // The peer list runs parallel to the players. The local player's entry stays empty, since there
  // is no need to reach oneself.
  EXPECT_FALSE(network.transport.peers[1]);
  // Comes from [Settings]; the port 3000 in [Other1] belongs to the peer.
  EXPECT_EQ(network.transport.local_port, 2000);
}

TEST(SpawnRequest, CampaignsAndCountriesKeepTheirLimits) {
  // Side=2 parses without complaint. The upper limit depends on which game is loaded, so it is
  // checked by the separate call below.
  auto mission = SpawnRequest::parse("[Settings]\nIsSinglePlayer=yes\nSide=2\nCampaignID=7\nScenario=a.map\n");
  ASSERT_TRUE(mission) << mission.error().message();
  const auto& campaign = std::get<CampaignSpawn>(mission->game);
  EXPECT_EQ(campaign.scenario, "a.map");
  EXPECT_EQ(campaign.campaign_id, 7);
  // A campaign allows only sides 0 and 1 when the argument is false, while the skirmish further
  // down allows countries 0 to 9.
  EXPECT_EQ(mission->check_country_limits(false).error().message(),
            "[Settings] Side=2 must be in 0..=1: only an Onyx game reads more; select a mod that ships onyx.mix, or "
            "set Onyx to On");
  EXPECT_TRUE(mission->check_country_limits(true));

  // Only the first "Side=1" is replaced, the one in [Settings], which gives the player country 10,
  // one past the limit.
  auto far = SpawnRequest::parse(std::string(kLocal).replace(std::string(kLocal).find("Side=1"), 6, "Side=10"));
  ASSERT_TRUE(far) << far.error().message();
  EXPECT_EQ(far->check_country_limits(false).error().message(),
            "Country 10 must be in 0..=9: only an Onyx game reads more; select a mod that ships onyx.mix, or set Onyx "
            "to On");
  EXPECT_TRUE(far->check_country_limits(true));
}

TEST(SpawnRequest, ALocalModeIsAdmittedOnceTheModesAreLoaded) {
  // Pairs the number in the file with the mode id expected after admission, given an empty set of
  // loaded modes: 2 stays 2, while 12 falls back to 1.
  for (const auto& [number, id] : std::vector<std::pair<int, int>>{{2, 2}, {12, 1}}) {
    auto request = SpawnRequest::parse(with_setting(kLocal, "GameMode=" + std::to_string(number)));
    ASSERT_TRUE(request) << request.error().message();
    // Before admission the session still holds mode 1, whatever number was asked for, so it must
    // not be started from this state.
    EXPECT_EQ(std::get<session::SkirmishLaunchSession>(request->game).mode.id, 1);
    // The request is moved in, so from here on only `admitted` may be used.
    auto admitted = SpawnRequest::admit_loaded_modes(std::move(*request), {});
    ASSERT_TRUE(admitted) << admitted.error().message();
    EXPECT_EQ(std::get<session::SkirmishLaunchSession>(admitted->game).mode.id, id) << number;
  }
  // A network launch knows no mode 12.
  EXPECT_EQ(refusal(with_setting(kDirect, "GameMode=12")), "GameMode=12 has no MPModesMD.ini row");
}

// Gives each test a fresh folder and deletes it afterwards. The process id in the name keeps test
// programs running at the same time from sharing one.
class SpawnFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_ = fs::temp_directory_path() / ("spawn_file_" + std::to_string(::getpid()));
    fs::create_directories(folder_);
  }
  void TearDown() override { fs::remove_all(folder_); }
  void write(const std::string& name, std::string_view text) {
    // Binary mode writes the bytes unchanged. The temporary stream is destroyed at the end of the
    // statement, which flushes and closes the file before a test reads it.
    std::ofstream(folder_ / name, std::ios::binary) << text;
  }
  fs::path folder_;
};

TEST_F(SpawnFileTest, TheMapIsTheOneBesideTheFile) {
  write("spawn.ini", kLocal);
  // The launch file is valid, but the map it needs does not exist yet, so reading fails where
  // parsing alone would succeed.
  auto missing = SpawnRequest::read(folder_ / "spawn.ini");
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().message(), "client map not found: " + (folder_ / "spawnmap.ini").string());
  write("spawnmap.ini", "[Basic]\n");
  // A relative path is made absolute against the working folder.
  const fs::path before = fs::current_path();
  // The working folder belongs to the whole process. It is restored before the first assertion, so
  // a failure can't leave later tests in a folder that is about to be deleted.
  fs::current_path(folder_);
  auto request = SpawnRequest::read("spawn.ini");
  fs::current_path(before);
  ASSERT_TRUE(request) << request.error().message();
  EXPECT_EQ(std::get<session::SkirmishLaunchSession>(request->game).selected_map_file,
            (folder_ / "spawnmap.ini").string());

  write("bad.ini", "[Settings]\nDu2Mode=yes\n");
  // A refusal from the parser is passed on with the path of the file in front of it.
  EXPECT_EQ(SpawnRequest::read(folder_ / "bad.ini").error().message(),
            "invalid NetHub launch file " + (folder_ / "bad.ini").string() +
                ": Du2Mode is unsupported; select a Zudo's Revenge mission");
  write("latin.ini", "[Settings]\nName=\xE9\n");
  // The byte 0xE9 followed by a line break is not valid UTF-8, so the file can't be read as text.
  // Only the start of the message is compared, which leaves the detail after the path open.
  EXPECT_TRUE(SpawnRequest::read(folder_ / "latin.ini")
                  .error()
                  .message()
                  .starts_with("cannot read NetHub launch file " + (folder_ / "latin.ini").string() + ": "));
}

}  // namespace
