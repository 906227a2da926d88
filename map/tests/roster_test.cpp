/*
 * Checks how the mode rows of MPModesMD.ini become a list of skirmish modes, and which error comes
 * back when no list can be made. The fixture writes ini files into a temporary folder and opens a
 * new probe store on it at every store() call, so a test puts its files there first. One test
 * hands over the parsed ini itself and attaches a client install, whose map lists then decide
 * which modes stay. The last test needs no files and pins the error texts.
 */
#include "skirmish_modes/roster.h"

#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "assets/mod_definition.h"
#include "packed_test_writer.h"
#include "probe_store.h"
#include "test_support/capture_log.h"
#include "test_support/temp_dir.h"

namespace {

using skirmish_modes::game_mode::MpModeClass;
using skirmish_modes::roster::SkirmishModeLoadError;

class Roster : public ::testing::Test {
 protected:
  // Binary mode keeps each newline as one byte, so the file is as long as the text; the byte count
  // in the log line depends on that.
  void write(const std::string& name, std::string_view text) {
    std::ofstream(folder_ / name, std::ios::binary) << text;
  }
  assets::asset_manager::AssetStore store() { return map_test::probe_store(folder_.path()); }
  // Each inner list becomes the modes of one map. The maps share one path, so they differ in their
  // mode lists alone.
  static std::shared_ptr<const assets::client_install::ClientInstall> client(
      std::vector<std::vector<std::string>> maps) {
    auto install = std::make_shared<assets::client_install::ClientInstall>();
    for (auto& modes : maps) {
      assets::client_install::ClientMap map;
      map.path = "m.map";
      map.modes = std::move(modes);
      install->maps.push_back(std::move(map));
    }
    return install;
  }

  test_support::TempDir folder_;
};

constexpr std::string_view kModes =
    "[Battle]\n1=GUI:Battle,STT:Battle,MPBattle.ini,standard,true\n"
    "[ManBattle]\n2=GUI:Man,STT:Man,MPMan.ini,standard,true\n"
    "[FreeForAll]\n3=GUI:Free,STT:Free,MPFree.ini,freeforall,yes\n";

TEST_F(Roster, LoadsTheModesIniOfTheStore) {
  write("MPModesMD.ini", kModes);
  write("MPBattle.ini", "[MultiplayerDialogSettings]\nMustAlly=yes\n");
  // Throws away messages captured earlier, so that lines[0] below is the first message of this
  // load.
  test_log::capture().take();
  const auto modes = skirmish_modes::roster::skirmish_modes_from_assets(store());
  ASSERT_TRUE(modes) << modes.error().message();
  ASSERT_EQ(modes->size(), 3u);
  // This flag comes from MPBattle.ini, the file named in the third field of the Battle row, not
  // from the roster.
  EXPECT_TRUE((*modes)[0].must_ally);
  EXPECT_EQ((*modes)[2].mode_class, MpModeClass::FreeForAll);
  const auto lines = test_log::capture().take_messages();
  ASSERT_FALSE(lines.empty());
  EXPECT_TRUE(lines[0].starts_with("Loading MPModesMD.ini (" + std::to_string(kModes.size()) + " bytes) from "))
      << lines[0];
}

TEST_F(Roster, MissingAndEmptyRosters) {
  auto missing = skirmish_modes::roster::skirmish_modes_from_assets(store());
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error(), SkirmishModeLoadError(SkirmishModeLoadError::MissingRoster{"MPModesMD.ini"}));
  EXPECT_EQ(missing.error().message(), "MPModesMD.ini is missing from the configured archive stack");

  // The row has four pieces where the rows of kModes have five. The file exists but yields no
  // mode, which is EmptyRoster and not MissingRoster.
  write("MPModesMD.ini", "[Battle]\n1=only,four,pieces,here\n");
  auto empty = skirmish_modes::roster::skirmish_modes_from_assets(store());
  ASSERT_FALSE(empty);
  const auto* roster = empty.error().get<SkirmishModeLoadError::EmptyRoster>();
  ASSERT_NE(roster, nullptr);
  EXPECT_EQ(roster->name, "MPModesMD.ini");
  EXPECT_EQ(empty.error().message(), "MPModesMD.ini from " + roster->archive + " did not contain any usable mode rows");
}

TEST_F(Roster, AnOutsideClientKeepsTheModesItsMapsList) {
  write("MPModesMD.ini", kModes);
  auto with_client = [&](std::vector<std::vector<std::string>> maps) {
    auto s = store();
    assets::mod_definition::ResourceConfig config;
    config.client_install = client(std::move(maps));
    s.with_mod_sources(config);
    return skirmish_modes::roster::skirmish_modes_from_selected_ini(s, packed_test::ini(kModes), "modes.mix");
  };
  // ManBattle is never kept, whatever the maps list.
  const auto modes = with_client({{"Standard"}, {"other", "STANDARD"}, {"manbattle"}});
  ASSERT_TRUE(modes);
  // Battle stays because its fourth field, standard, matches "Standard" and "STANDARD" regardless
  // of case. FreeForAll goes because no map lists freeforall.
  ASSERT_EQ(modes->size(), 1u);
  EXPECT_EQ((*modes)[0].id, 1);
  EXPECT_FALSE((*modes)[0].random_maps_allowed);

  // A client without maps filters out every mode; it does not count as having no client.
  const auto none = with_client({});
  ASSERT_FALSE(none);
  EXPECT_EQ(none.error().message(), "MPModesMD.ini from modes.mix did not contain any usable mode rows");
}

TEST(RosterError, MessagesAndDebugForms) {
  const SkirmishModeLoadError invalid = SkirmishModeLoadError::InvalidRoster{"m.ini", "a.mix", "bad line"};
  EXPECT_EQ(invalid.message(), "m.ini from a.mix could not be parsed: bad line");
  EXPECT_EQ(invalid.debug(), R"(InvalidRoster { name: "m.ini", archive: "a.mix", message: "bad line" })");
  EXPECT_EQ(SkirmishModeLoadError(SkirmishModeLoadError::MissingRoster{"m.ini"}).debug(),
            R"(MissingRoster { name: "m.ini" })");
}

}  // namespace
