/*
 * Checks the helpers that turn client settings into records without touching the disk. Mode names
 * go into a table first, and a map's mode list is then resolved against that table through an
 * alias callback. The library and path helpers split one string each into parts.
 */
#include "assets/client_install.h"

#include <gtest/gtest.h>

#include <map>

namespace {

using namespace assets::client_install;

TEST(ClientInstallRecords, GameModesThroughAliases) {
  const std::vector<std::string_view> names = {"Battle", "Free For All", "Teams", "battle"};
  const GameModeTable table = game_mode_table(names);
  EXPECT_EQ(table.size(), 3u);
  EXPECT_EQ(table.at("battle"), "battle");  // the later spelling of the two

  const std::map<std::string, std::string, std::less<>> aliases = {{"Default", "Free For All, TEAMS"},
                                                                   {"Nested", "Default"}};
  // Looks up the exact key and returns a copy, or nothing when the name is not an alias.
  const AliasLookup alias = [&](std::string_view key) -> std::optional<std::string> {
    auto it = aliases.find(key);
    return it == aliases.end() ? std::nullopt : std::optional(it->second);
  };
  // Blanks and the empty item after the last comma are dropped, and TEAMS comes back in the
  // table's spelling, Teams.
  EXPECT_EQ(map_game_modes(" Default , battle,", alias, table),
            (std::vector<std::string>{"Free For All", "Teams", "battle"}));
  EXPECT_EQ(map_game_modes("Nested", alias, table), std::vector<std::string>{});  // aliases expand once
  // Repeats are kept and unknown names are left out.
  EXPECT_EQ(map_game_modes("Teams,Teams,unknown", alias, table), (std::vector<std::string>{"Teams", "Teams"}));
}

TEST(ClientInstallRecords, ResourceLibrariesAndMapPaths) {
  const LibraryNameExtractor extract = [](std::string_view token) -> std::optional<std::string> {
    const std::size_t at = token.find("-i=");
    if (at == std::string_view::npos) return std::nullopt;
    return std::string(token.substr(at + 3));
  };
  // The double space gives no empty entry, and -x is skipped because the extractor returns nothing
  // for it.
  EXPECT_EQ(resource_libraries("-i=a.dll  -i=b.dll -x", extract), (std::vector<std::string>{"a.dll", "b.dll"}));
  EXPECT_EQ(resource_libraries("", extract), std::vector<std::string>{});

  EXPECT_EQ(map_path_components("Maps/x.map"), (std::vector<std::string>{"Maps", "x.map"}));
  // The path is split but not normalised: the root slash and ".." stay as parts of their own.
  EXPECT_EQ(map_path_components("/a/../b"), (std::vector<std::string>{"/", "a", "..", "b"}));
  EXPECT_EQ(map_path_components("Maps/\xFF.map").error().message(), "Client map path is not UTF-8");
}

}  // namespace
