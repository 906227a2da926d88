/*
 * Drives the import bridge through its C entry points and checks the events it leaves in the
 * import status queue. Platform hooks are installed once; then started, failed and install calls
 * move the running state, and drain collects what each step reported. Because that state is
 * process-wide, the order of steps matters: queues are drained between phases, and the attach test
 * runs in a child process.
 */
#include "util/ios_pack_import.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <optional>
#include <string>
#include <variant>

#include "child_process.h"
#include "test_support/temp_dir.h"
#include "util/folder_picker.h"
#include "util/import_status.h"
#include "util/ios.h"
#include "zip_writer.h"

namespace {

namespace ipi = util::ios_pack_import;
namespace is = util::import_status;
using test_support::ZipItem;

int g_pickers = 0;
// The answer of the fake free-space hook; a negative value means unknown and makes the bridge
// measure the file system itself.
std::int64_t g_free = -1;

// Sets HOME for one scope.
class ScopedHome {
 public:
  explicit ScopedHome(const std::string& value) {
    // Copies the old value before setenv, which may invalidate the pointer that getenv returned.
    if (const char* old = std::getenv("HOME")) old_ = old;
    ::setenv("HOME", value.c_str(), 1);
  }
  ~ScopedHome() {
    if (old_) {
      ::setenv("HOME", old_->c_str(), 1);
    } else {
      ::unsetenv("HOME");
    }
  }

 private:
  // Empty when HOME was not set, so the destructor unsets it again instead of leaving an empty
  // string.
  std::optional<std::string> old_;
};

// The bridge's state is process-wide, so one test covers its life.
TEST(IosPackImport, PickCancelAndInstall) {
  (void)is::drain();
  EXPECT_FALSE(ipi::pick());  // no platform picker
  test_support::TempDir home;
  auto statvfs_free = ipi::free_space(home.path());
  ASSERT_TRUE(statvfs_free);
  EXPECT_GT(*statvfs_free, 0u);

  ASSERT_TRUE(ipi::install_platform({[] { return ++g_pickers, true; }, [](const char*) { return g_free; }}));
  EXPECT_FALSE(ipi::install_platform({nullptr, nullptr}));
  EXPECT_TRUE(ipi::pick());
  g_free = 12345;
  EXPECT_EQ(ipi::free_space(home.path()), 12345u);
  g_free = -1;
  EXPECT_EQ(ipi::free_space(home.path()).value_or(0) > 0, true);
  // The explicit length keeps the NUL inside the string; a C path would end at 'a' and name
  // another file.
  auto nul = ipi::free_space(std::string("a\0b", 3));
  ASSERT_FALSE(nul);
  EXPECT_EQ(nul.error().kind(), util::IoErrorKind::InvalidInput);
  EXPECT_TRUE(ipi::complete({}));

  EXPECT_FALSE(ipi::cancel());  // nothing running
  tilm_pack_started();
  EXPECT_TRUE(ipi::running());
  // A pick during an import is refused before the platform hook is called, so the picker count
  // stays at 1.
  EXPECT_FALSE(ipi::pick());
  EXPECT_EQ(g_pickers, 1);
  tilm_pack_failed("copy failed");
  EXPECT_FALSE(ipi::running());
  tilm_pack_started();
  // A null message is reported as an empty one.
  tilm_pack_failed(nullptr);
  auto events = is::drain();
  ASSERT_EQ(events.size(), 4u);
  EXPECT_TRUE(std::holds_alternative<is::Started>(events[0]));
  EXPECT_EQ(std::get<is::Failed>(events[1]).message, "copy failed");
  EXPECT_EQ(std::get<is::Failed>(events[3]).message, "");

  const ScopedHome scoped(home.path().string());
  const auto documents = home / "Documents";
  std::filesystem::create_directories(documents);
  const auto zip = home / "pack.zip";
  test_support::write_zip(zip, {ZipItem::file("Game/du2.mix", "a"), ZipItem::file("Game/du2md.mix", "b")});

  tilm_pack_started();
  // Cancelling only marks the import; the install call that follows sees the mark, reports
  // Cancelled and ends the running state.
  EXPECT_TRUE(ipi::cancel());
  tilm_pack_install(zip.c_str());
  EXPECT_FALSE(ipi::running());
  events = is::drain();
  ASSERT_FALSE(events.empty());
  EXPECT_TRUE(std::holds_alternative<is::Cancelled>(events.back()));

  tilm_pack_started();  // clears the cancel flag
  tilm_pack_install(zip.c_str());
  events = is::drain();
  ASSERT_EQ(events.size(), 4u);  // Started, Sized, Advanced, Finished
  EXPECT_TRUE(std::holds_alternative<is::Started>(events[0]));
  // The two files hold one byte each, and progress reaches the total of 2 before Finished is
  // reported.
  EXPECT_EQ(std::get<is::Sized>(events[1]).total, 2u);
  EXPECT_EQ(std::get<is::Advanced>(events[2]).done, 2u);
  EXPECT_EQ(std::get<is::Finished>(events[3]).game, (documents / "Game").string());
  EXPECT_EQ(test_support::read_file(documents / "Game" / "du2md.mix"), "b");

  ::unsetenv("HOME");
  // Without HOME there is no target folder, so the install reports a single failure; no Started
  // event appears because tilm_pack_started was not called.
  tilm_pack_install(zip.c_str());
  events = is::drain();
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(std::get<is::Failed>(events[0]).message, "Cannot locate TILM's user settings folder");
}

// Attaching installs hooks process-wide, so it runs in a fresh child.
TEST(IosDeathTest, AttachInstallsTheInsetsAndPickerHooks) {
  test_support::DeathTestStyle style("threadsafe");
  // Insets are scaled and rounded with halves away from zero: 20.5 * 2 is 41 and 10.25 * 2 = 20.5
  // becomes 21. The frame offset stretches them by 200/100 and 100/100 to 82 and 21. A scale below
  // 1 counts as 1, so -1.5 at 0.5 gives -2. A second attach replaces the metrics source.
  EXPECT_EXIT(
      {
        using util::display_insets::Offset;
        CHILD_CHECK(util::ios::insets() == (Offset{0, 0}));
        CHILD_CHECK(!util::folder_picker::request(util::folder_picker::Pick::Zip));
        util::ios::attach([] { return util::ios::WindowMetrics{20.5, 10.25, 2.0}; });
        CHILD_CHECK(util::ios::insets() == (Offset{41, 21}));
        CHILD_CHECK(util::display_insets::frame_offset(200, 100, 100, 100) == (Offset{82, 21}));
        CHILD_CHECK(!util::folder_picker::request(util::folder_picker::Pick::Folder));
        CHILD_CHECK(!util::folder_picker::cancel_import());  // nothing running
        CHILD_CHECK(ipi::install_platform({[] { return true; }, nullptr}));
        CHILD_CHECK(util::folder_picker::request(util::folder_picker::Pick::Zip));
        tilm_pack_started();
        CHILD_CHECK(util::folder_picker::cancel_import());
        CHILD_CHECK(!util::folder_picker::request(util::folder_picker::Pick::Zip));
        util::ios::attach([] { return util::ios::WindowMetrics{-1.5, 3.0, 0.5}; });
        CHILD_CHECK(util::ios::insets() == (Offset{-2, 3}));
        std::exit(0);
      },
      testing::ExitedWithCode(0), "^$");
}

}  // namespace
