/*
 * Checks which INI file names the theaters get from an asset store. The default roots give fixed
 * names, while another root profile takes the name without the md ending where the store holds
 * that file. The test asks one store, then a second one derived from it with other roots, so the
 * roots alone make the difference.
 */
#include <gtest/gtest.h>

#include "room_store.h"
#include "rules/theater.h"

namespace {

using room_test::bytes;

class TheaterIniNames : public room_test::RoomStoreTest {};

TEST_F(TheaterIniNames, TheRootsNameWhenTheStoreHoldsIt) {
  install({{"rules.ini", bytes("[General]\n")},
           {"art.ini", bytes("[A]\n")},
           {"ai.ini", bytes("[AI]\n")},
           {"snow.ini", bytes("[S]\n")}});
  loose_file("desert.ini", "[D]\n");
  assets::asset_manager::AssetStore store = open_store();
  // The default roots give their own names whatever the store holds.
  EXPECT_EQ(rules::theater::theater_ini_names(store),
            (std::array<std::string, 6>{"temperatmd.ini", "snowmd.ini", "urbanmd.ini", "lunarmd.ini", "desertmd.ini",
                                        "urbannmd.ini"}));
  util::ini_roots::IniRootConfig config;
  config.profile = util::ini_roots::IniProfile::Du2;
  const auto rooted = store.with_ini_roots(config);
  ASSERT_TRUE(rooted) << rooted.error().message();
  // The installed snow.ini and the loose desert.ini both count as held.
  EXPECT_EQ(rules::theater::theater_ini_names(store),
            (std::array<std::string, 6>{"temperatmd.ini", "snow.ini", "urbanmd.ini", "lunarmd.ini", "desert.ini",
                                        "urbannmd.ini"}));
  EXPECT_EQ(rules::theater::theater_ini_name(store, "urbann"), "urbannmd.ini");
}

}  // namespace
