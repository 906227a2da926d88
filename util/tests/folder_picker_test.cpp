/*
 * Checks that picker requests are refused until hooks are installed, and that the first set
 * installed stays in force.
 */
#include "util/folder_picker.h"

#include <gtest/gtest.h>

namespace {

// Each counter goes up when its hook runs, which proves that a request reached it exactly once.
int g_folder = 0;
int g_zip = 0;
int g_cancel = 0;

// The hooks are process-wide and installed once, so one test covers their
// life.
TEST(FolderPicker, ForwardsToTheFirstHooksOnly) {
  using util::folder_picker::Pick;
  EXPECT_EQ(util::folder_picker::name(Pick::Folder), "Folder");
  EXPECT_EQ(util::folder_picker::name(Pick::Zip), "Zip");

  EXPECT_FALSE(util::folder_picker::request(Pick::Folder));
  EXPECT_FALSE(util::folder_picker::request(Pick::Zip));
  EXPECT_FALSE(util::folder_picker::cancel_import());

  EXPECT_TRUE(util::folder_picker::install(
      {[] { return ++g_folder, false; }, [] { return ++g_zip, true; }, [] { return ++g_cancel, true; }}));
  // The refused set answers Folder and Zip the other way round, so the results below show which
  // set is active.
  EXPECT_FALSE(util::folder_picker::install({[] { return true; }, [] { return false; }, [] { return false; }}));

  EXPECT_FALSE(util::folder_picker::request(Pick::Folder));
  EXPECT_TRUE(util::folder_picker::request(Pick::Zip));
  EXPECT_TRUE(util::folder_picker::cancel_import());
  EXPECT_EQ(g_folder, 1);
  EXPECT_EQ(g_zip, 1);
  EXPECT_EQ(g_cancel, 1);
}

}  // namespace
