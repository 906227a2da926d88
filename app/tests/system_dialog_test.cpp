/*
 * Checks the wording and the delivery of the fatal-message dialogs, with the real output swapped
 * for a callback that collects each shown text. Tests of delivery go through the show and report
 * calls and look at what was collected; tests of wording call the message builders directly and
 * read the returned title and text. The dialog module remembers between calls that a message was
 * shown, so the fixture resets it before and after each test.
 */
#include "app/system_dialog.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

namespace {

namespace dialog = app::system_dialog;

class SystemDialog : public ::testing::Test {
 protected:
  void SetUp() override {
    dialog::reset_for_test();
    dialog::set_output([this](std::string_view text) { shown.emplace_back(text); });
    dialog::enable_fatal_messages();
  }
  void TearDown() override {
    // The callback holds a pointer to this fixture, so it is removed before the fixture and its
    // vector go away.
    dialog::set_output(nullptr);
    dialog::reset_for_test();
  }
  std::vector<std::string> shown;
};

TEST_F(SystemDialog, OneFatalMessageARunWithItsTitleAndText) {
  dialog::show_crash("the invariant broke");
  dialog::show_crash("a second crash");
  // A different kind of failure, yet the count stays at one: crashes and graphics losses share the
  // same limit.
  dialog::report_graphics_lost({.message = "lost", .saved_as = std::nullopt, .next_api = 255});
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_TRUE(
      shown[0].starts_with("The game has stopped\n\nThe game ran into an internal error and has to close.\n\n"
                           "the invariant broke\n\n"))
      << shown[0];
  EXPECT_TRUE(shown[0].ends_with("\n"));
}

TEST_F(SystemDialog, APanicTextIsCutAfterSixHundredCharacters) {
  const std::string exact(600, 'x');
  EXPECT_NE(dialog::crash_message(exact).text.find(exact + "\n\n"), std::string::npos);
  // One character over the limit: the 600 y's stay and the z gives way to the ellipsis. The last
  // check also needs the fixed wording to contain no z.
  const std::string longer = std::string(600, 'y') + "z";
  const std::string text = dialog::crash_message(longer).text;
  EXPECT_NE(text.find(std::string(600, 'y') + "\u2026\n\n"), std::string::npos);
  EXPECT_EQ(text.find('z'), std::string::npos);
  // Characters, not bytes.
  std::string wide;
  for (int i = 0; i < 601; ++i) wide += "\u00e9";
  EXPECT_NE(dialog::crash_message(wide).text.find("\u00e9\u2026"), std::string::npos);
}

TEST_F(SystemDialog, AWorkerPanicIsShownWhenRaisedAgainOnTheMainThread) {
  util::PanicInfo info{
      .message = "frame went wrong", .location = std::source_location::current(), .thread_name = "simulation"};
  std::thread([&] { dialog::report_panic(info); }).join();
  // The worker's report is only stored; the join makes it complete before the main thread looks.
  EXPECT_TRUE(shown.empty());
  // This text carries no thread name, so the one found below must come from the stored report.
  dialog::report_reraised_panic("went wrong");
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_NE(shown[0].find("thread 'simulation' panicked at"), std::string::npos) << shown[0];
}

TEST_F(SystemDialog, TheGraphicsLossMessageNamesTheSaveAndTheNextApi) {
  const auto message = dialog::graphics_lost_message({.message = "device reset", .saved_as = "Auto 1", .next_api = 1});
  EXPECT_EQ(message.title, "The graphics driver stopped");
  EXPECT_TRUE(
      message.text.starts_with("The game has to close because the graphics driver stopped responding or was "
                               "reset. Updating the driver can help.\n\nYour game was saved as \"Auto 1\".\n\n"
                               "Start the game again: it will draw through Vulkan then.\n\n"))
      << message.text;
  EXPECT_TRUE(message.text.ends_with("\n\nDetails: device reset"));
  // With no save name and 255 as the next API, both optional sentences are left out.
  const auto bare = dialog::graphics_lost_message({.message = "gone", .saved_as = std::nullopt, .next_api = 255});
  EXPECT_EQ(bare.text.find("saved as"), std::string::npos);
  EXPECT_EQ(bare.text.find("draw through"), std::string::npos);
}

}  // namespace
