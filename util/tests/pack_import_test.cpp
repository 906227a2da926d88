/*
 * Checks the import of a zipped game folder, from the progress events it queues to the single
 * event it ends with. An install puts its progress in a process-wide queue that is/drain empties,
 * and returns the final event directly instead of queueing it. The tests therefore drain before
 * they start and between runs, or events of an earlier run would show up in the next. Free space
 * and the completion step are passed in as functions, so a full disk or a failing last step can be
 * staged at will.
 */
#include "util/pack_import.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <vector>

#include "child_process.h"
#include "test_support/temp_dir.h"
#include "util/log.h"
#include "zip_writer.h"

namespace {

namespace fs = std::filesystem;
namespace is = util::import_status;
using test_support::TempDir;
using test_support::ZipItem;

// The shift is done in int and widened afterwards, which is fine for 2^20.
constexpr std::uint64_t kMiB = 1 << 20;

// Ignores the path and reports the same number of free bytes each time, so the space check does
// not depend on the machine's disk.
util::resource_pack::FreeSpace fixed_free(std::uint64_t bytes) {
  return [bytes](const fs::path&) -> std::expected<std::uint64_t, util::IoError> { return bytes; };
}

// Events as short texts: readable failures, and plain strings to compare.
std::string text(const is::ImportEvent& event) {
  // There is no catch-all overload, so an event type added to the variant stops the build here
  // until it gets a text.
  struct Visitor {
    std::string operator()(const is::Started&) const { return "Started"; }
    std::string operator()(const is::Sized& e) const { return "Sized " + std::to_string(e.total); }
    std::string operator()(const is::Advanced& e) const { return "Advanced " + std::to_string(e.done); }
    std::string operator()(const is::Finished& e) const { return "Finished " + e.game; }
    std::string operator()(const is::Failed& e) const { return "Failed " + e.message; }
    std::string operator()(const is::NoSpace& e) const {
      return "NoSpace " + std::to_string(e.needed) + " " + std::to_string(e.free);
    }
    std::string operator()(const is::Cancelled&) const { return "Cancelled"; }
  };
  return std::visit(Visitor{}, event);
}

std::vector<std::string> texts(const std::vector<is::ImportEvent>& events) {
  std::vector<std::string> out;
  for (const auto& event : events) out.push_back(text(event));
  return out;
}

using Texts = std::vector<std::string>;

// A completion step that does nothing and reports success.
std::expected<void, util::IoError> succeed(const util::resource_pack::Installed&) { return {}; }

TEST(ImportStatus, QueueKeepsOrderAndDrainsEmpty) {
  (void)is::drain();
  // One event of each kind, in the order the variant declares them, which the index check below
  // relies on.
  is::note(is::Started{});
  is::note(is::Sized{10});
  is::note(is::Advanced{4});
  is::note(is::Finished{"/r/Game"});
  is::note(is::Failed{"x"});
  is::note(is::NoSpace{2, 1});
  is::note(is::Cancelled{});
  const auto drained = is::drain();
  EXPECT_EQ(texts(drained),
            (Texts{"Started", "Sized 10", "Advanced 4", "Finished /r/Game", "Failed x", "NoSpace 2 1", "Cancelled"}));
  // Pins the position of each alternative: Started is 0, Cancelled is 6.
  for (std::size_t i = 0; i < drained.size(); ++i) EXPECT_EQ(drained[i].index(), i);
  EXPECT_TRUE(is::drain().empty());
}

TEST(PackImport, ProgressIsThinnedTo16MiBSteps) {
  (void)is::drain();
  util::pack_import::ProgressNotes notes;
  // 100 MiB reported in 1 MiB steps gives the size once, then notes at 16, 32, 48, 64, 80 and 96
  // MiB. The last note, at 100 MiB, comes just 4 MiB later because reaching the total is reported
  // regardless of the step.
  const std::uint64_t total = 100 * kMiB;
  notes(0, total);
  for (std::uint64_t done = kMiB; done <= total; done += kMiB) notes(done, total);
  Texts expected = {"Sized " + std::to_string(total)};
  for (std::uint64_t step = 16; step <= 96; step += 16) expected.push_back("Advanced " + std::to_string(step * kMiB));
  expected.push_back("Advanced " + std::to_string(total));
  EXPECT_EQ(texts(is::drain()), expected);

  // Exactly 16 MiB - 1 past the last note is not enough.
  util::pack_import::ProgressNotes edge;
  // The first call fixes the announced size at 100, and the larger total passed later brings no
  // second Sized. It also keeps both later calls short of the end, so the step alone decides:
  // 16777216 is noted, one byte more is not.
  edge(0, 100);
  edge(util::pack_import::kReportStep, kMiB * 64);
  edge(util::pack_import::kReportStep + 1, kMiB * 64);
  EXPECT_EQ(texts(is::drain()), (Texts{"Sized 100", "Advanced 16777216"}));
}

class PackImportTest : public testing::Test {
 protected:
  void SetUp() override {
    (void)is::drain();
    // Two files of 3 MiB and 1 byte, 3145729 bytes unpacked in all, which is the total the tests
    // expect.
    zip_ = packs_ / "pack.zip";
    test_support::write_zip(
        zip_, {ZipItem::file("Game/du2.mix", std::string(3 * kMiB, 'm'), true), ZipItem::file("Game/du2md.mix", "e")});
  }
  // The default of 2^40 free bytes is far more than the pack needs, so a plain run passes the
  // space check.
  is::ImportEvent run(util::resource_pack::FreeSpace free = fixed_free(std::uint64_t{1} << 40),
                      util::pack_import::Completion completion = succeed) {
    return util::pack_import::install(zip_, root_.path(), cancel_, free, completion);
  }
  TempDir packs_;
  TempDir root_;
  fs::path zip_;
  util::resource_pack::CancelFlag cancel_{false};
};

TEST_F(PackImportTest, FinishedAfterProgressInOrder) {
  const auto final_event = run();
  EXPECT_EQ(text(final_event), "Finished " + (root_.path() / "Game").string());
  const std::string total = std::to_string(3 * kMiB + 1);
  // The pack is smaller than one 16 MiB step, so the sole Advanced is the one at the end. Finished
  // is absent because it was returned, not queued.
  EXPECT_EQ(texts(is::drain()), (Texts{"Sized " + total, "Advanced " + total}));
}

TEST_F(PackImportTest, FailuresBecomeFinalEvents) {
  // The space asked for is the unpacked size plus a fixed margin. The check comes before any
  // progress is noted, so the queue stays empty.
  const std::uint64_t needed = 3 * kMiB + 1 + util::resource_pack::kSpaceMargin;
  EXPECT_EQ(text(run(fixed_free(5))), "NoSpace " + std::to_string(needed) + " 5");
  EXPECT_TRUE(is::drain().empty());

  // The flag belongs to the fixture and must be cleared again, or the runs below would end as
  // Cancelled too.
  cancel_ = true;
  EXPECT_EQ(text(run()), "Cancelled");
  cancel_ = false;
  (void)is::drain();

  // Unpacking succeeds here and the completion step fails, which turns the whole import into
  // Failed with the system's error text.
  EXPECT_EQ(text(run(fixed_free(std::uint64_t{1} << 40),
                     [](const util::resource_pack::Installed&) -> std::expected<void, util::IoError> {
                       return std::unexpected(util::IoError::from_errno(EROFS));
                     })),
            "Failed Read-only file system (os error 30)");
  (void)is::drain();

  // Replaces the pack with one that lacks the second required file.
  test_support::write_zip(zip_, {ZipItem::file("Game/du2.mix", "m")});
  EXPECT_EQ(text(run()), "Failed no folder in that ZIP holds du2md.mix and du2.mix");
}

TEST_F(PackImportTest, LogsTheImport) {
  test_support::DeathTestStyle style("threadsafe");
  class Stderr final : public util::log::Logger {
   public:
    bool enabled(util::log::Level, std::string_view) const override { return true; }
    void log(const util::log::Record& r) override {
      // The temporary string lives until the end of the full expression, so the pointer from
      // c_str() stays valid during the call. Target and message are views and are printed by
      // length.
      std::fprintf(stderr, "%s %.*s: %.*s\n", std::string(util::log::level_name(r.level)).c_str(), int(r.target.size()),
                   r.target.data(), int(r.message.size()), r.message.data());
    }
    void flush() override {}
  };
  // The child runs the test anew, with folders of its own.
  EXPECT_EXIT(
      {
        (void)util::log::set_logger(std::make_unique<Stderr>());
        util::log::set_max_level(util::log::LevelFilter::Info);
        CHILD_CHECK(std::holds_alternative<is::Finished>(run()));
        CHILD_CHECK(std::holds_alternative<is::NoSpace>(run(fixed_free(7))));
        std::exit(0);
      },
      testing::ExitedWithCode(0),
      "^INFO tilmark_util::util::pack_import: pack import: unpacking [^ ]+/pack.zip into ([^ \n]+)\n"
      "INFO tilmark_util::util::pack_import: pack import: installed Installed \\{ game: \"[^ ]+/Game\", hd: None \\}\n"
      "INFO tilmark_util::util::pack_import: pack import: unpacking [^\n]*\n"
      "ERROR tilmark_util::util::pack_import: pack import: 70254593 bytes needed, 7 free\n$");
}

}  // namespace
