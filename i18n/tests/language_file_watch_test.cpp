/*
 * Drives the language-file watch with a fake clock, working folder and folder notices, so that the
 * outcome of a poll depends on values the test sets and not on real time. A test changes the
 * shared FakeState, polls, and then checks the return value, the revision of the global catalog,
 * the log lines and the number of watch calls. The last two tests use the real folder stamp and
 * the real system notices on temporary folders.
 */
#include "i18n/language_file_watch.h"

#include <gtest/gtest.h>

#include <thread>

#include "i18n/catalog.h"
#include "i18n/selection.h"
#include "test_support/capture_log.h"
#include "test_support/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using test_support::TempDir;
using test_support::write_file;

// Both fakes refer to one instance of this, so a test can still steer them after the watch has
// taken ownership of them.
struct FakeState {
  std::chrono::steady_clock::time_point now{std::chrono::seconds(1000)};
  std::optional<fs::path> working;
  bool watchable = false;  // false: every poll lists
  bool changed = true;
  int watches = 0;  // each listing is preceded by one
};

class FakePlatform final : public i18n::WatchPlatform {
 public:
  explicit FakePlatform(FakeState& state) : state_(state) {}
  std::chrono::steady_clock::time_point now() override { return state_.now; }
  std::optional<fs::path> working_folder() override { return state_.working; }

 private:
  FakeState& state_;
};

class FakeChanges final : public i18n::FolderChanges {
 public:
  explicit FakeChanges(FakeState& state) : state_(state) {}
  // Counts the call even when it answers false, which is why watches can stand for the number of
  // listings with notices on or off.
  bool watch(std::span<const fs::path>) override {
    ++state_.watches;
    return state_.watchable;
  }
  bool changed() override { return state_.changed; }

 private:
  FakeState& state_;
};

class WatchTest : public ::testing::Test {
 protected:
  // The catalog is global to the process, so init gives each test a fresh one. Taking the log last
  // drops whatever init wrote, and infos() then starts with the messages of the first poll.
  void SetUp() override {
    state_.working = work_.path();
    i18n::init(std::nullopt, std::nullopt, std::vector<std::string>{});
    test_log::capture().take();
  }

  i18n::LanguageFileWatch make() {
    return i18n::LanguageFileWatch(std::make_unique<FakePlatform>(state_), std::make_unique<FakeChanges>(state_));
  }

  // Taking the log empties it, so a call returns the messages written since the one before and a
  // second call in a row finds nothing.
  std::vector<std::string> infos() {
    std::vector<std::string> out;
    for (const test_log::Line& line : test_log::capture().take()) {
      if (line.level == util::log::Level::Info && line.target == "tilmark_i18n::i18n") out.push_back(line.message);
    }
    return out;
  }

  // The fakes hold references to this member, so a watch from make() must not outlive the fixture.
  // Watches that are local to a test body satisfy that.
  FakeState state_;
  TempDir settings_;
  TempDir work_;
};

TEST_F(WatchTest, ScansAtMostOncePerWholeSecond) {
  i18n::LanguageFileWatch watch = make();
  // The revision carries on from earlier tests, so the checks compare with this starting value and
  // not with a fixed number.
  const std::uint64_t revision = i18n::catalog_revision();
  EXPECT_TRUE(watch.poll(settings_.path()));  // the first poll always reloads
  EXPECT_EQ(i18n::catalog_revision(), revision + 1);
  EXPECT_EQ(infos(), std::vector<std::string>{"Interface language reloaded: en"});
  EXPECT_EQ(state_.watches, 1);

  state_.now += 400ms;
  EXPECT_FALSE(watch.poll(settings_.path()));
  EXPECT_EQ(state_.watches, 1);  // nothing listed

  state_.now += 800ms;  // 1.2 s after the first scan
  // Here the folders are listed again but hold what they held before: watches goes up to 2 while
  // the revision stays, because a listing alone is no reason to reload.
  EXPECT_FALSE(watch.poll(settings_.path()));
  EXPECT_EQ(state_.watches, 2);
  EXPECT_EQ(i18n::catalog_revision(), revision + 1);

  state_.now -= 5s;  // a clock that went back counts as no time
  EXPECT_FALSE(watch.poll(settings_.path()));
  EXPECT_EQ(state_.watches, 2);
}

TEST_F(WatchTest, AnEditedFileReloadsAndKeepsTheLanguageAndModStrings) {
  write_file(settings_ / "tilmark.de.ini", "[Strings]\nTILM:Quit=Ende\n");
  i18n::LanguageFileWatch watch = make();
  ASSERT_TRUE(watch.poll(settings_.path()));
  ASSERT_TRUE(i18n::select("DE"));
  // Written straight into the catalog, with the label in the upper case that lookups use. A reload
  // that built a new catalog without carrying the mod strings over would lose this entry.
  i18n::write_catalog()->mod_strings.common.emplace("TILM:LANGUAGE", "Mod language");
  test_log::capture().take();

  // The new text is three bytes longer than the old one, so the stamp differs by size even if both
  // writes get the same file time.
  write_file(settings_ / "tilmark.de.ini", "[Strings]\nTILM:Quit=Schluss\n");
  state_.now += 1s;
  EXPECT_TRUE(watch.poll(settings_.path()));
  EXPECT_EQ(i18n::selected_language(), "de");
  EXPECT_EQ(i18n::tr("TILM:Quit"), "Schluss");
  EXPECT_EQ(i18n::tr("TILM:Language"), "Mod language");
  // Looks at the last message because the reload logs others before it, such as the check report
  // of an incomplete file.
  EXPECT_EQ(infos().back(), "Interface language reloaded: de");

  // Removing the file falls back to the built-in language of its tag.
  fs::remove(settings_ / "tilmark.de.ini");
  state_.now += 1s;
  EXPECT_TRUE(watch.poll(settings_.path()));
  EXPECT_EQ(i18n::tr("TILM:Quit"), "Beenden");
}

TEST_F(WatchTest, RemovingTheOnlyFileOfTheCurrentLanguageGivesEnglish) {
  write_file(settings_ / "tilmark.fr.ini", "[Strings]\nTILM:Quit=Quitter\n");
  i18n::LanguageFileWatch watch = make();
  ASSERT_TRUE(watch.poll(settings_.path()));
  ASSERT_TRUE(i18n::select("fr"));
  fs::remove(settings_ / "tilmark.fr.ini");
  state_.now += 2s;
  // French is not built in, so after the removal no entry has the selected tag and the selection
  // has to move to English. German in the test above still had its built-in entry to return to.
  EXPECT_TRUE(watch.poll(settings_.path()));
  EXPECT_EQ(i18n::selected_language(), "en");
}

TEST_F(WatchTest, CheckoutFilesReplaceOrFollowThePseudoLanguage) {
  write_file(settings_ / "tilmark.de.ini", "[Strings]\nTILM:Quit=Aus den Einstellungen\n");
  write_file(work_ / "i18n" / "catalogs" / "tilmark.de.ini", "[Strings]\nTILM:Quit=Aus dem Checkout\n");
  write_file(work_ / "i18n" / "catalogs" / "tilmark.eo.ini", "[Strings]\nTILM:Quit=Eliri\n");
  write_file(work_ / "i18n" / "catalogs" / "tilmark.eo.cameos", "damaged");
  write_file(work_ / "i18n" / "catalogs" / "tilmark.fi.ini", "[Strings]\nTILM:Quit=\xFF\n");  // skipped quietly
  i18n::LanguageFileWatch watch = make();
  ASSERT_TRUE(watch.poll(settings_.path()));

  std::vector<std::string> lines = infos();
  ASSERT_GE(lines.size(), 2u);
  EXPECT_EQ(std::count(lines.begin(), lines.end(), "tilmark.de.ini in the checkout replaces the loaded one"), 1);
  // The eo file is appended and adds no Info line of its own, so the note about German comes
  // directly before the closing reload line.
  EXPECT_EQ(lines[lines.size() - 2], "tilmark.de.ini in the checkout replaces the loaded one");
  EXPECT_EQ(lines.back(), "Interface language reloaded: en");
  i18n::CatalogReadAccess access = i18n::catalog();
  // Thirteen built-in languages, the pseudo-language at index 13 and eo at 14 make 15. The
  // checkout's German takes over index 2, and fi is absent because its text is not UTF-8.
  ASSERT_EQ(access->languages.size(), 15u);
  EXPECT_EQ(access->languages[2]->strings.at("TILM:QUIT"), "Aus dem Checkout");
  EXPECT_TRUE(access->languages[13]->is_pseudo());
  EXPECT_EQ(access->languages[14]->tag, "eo");
}

TEST_F(WatchTest, NoticesLetAPollSkipTheListing) {
  // With watch answering true, later polls ask changed() first and go on to a listing when it
  // reports something or when the folders differ.
  state_.watchable = true;
  state_.changed = false;
  i18n::LanguageFileWatch watch = make();
  ASSERT_TRUE(watch.poll(settings_.path()));

  write_file(settings_ / "tilmark.fr.ini", "[Strings]\n");
  state_.now += 1s;
  EXPECT_FALSE(watch.poll(settings_.path()));  // no notice: not listed
  EXPECT_EQ(state_.watches, 1);

  state_.changed = true;
  state_.now += 1s;
  // The French file written before the quiet poll is found now: skipping a listing delays the
  // discovery but does not lose it, since the comparison is with the last listing made.
  EXPECT_TRUE(watch.poll(settings_.path()));
  EXPECT_EQ(state_.watches, 2);

  // Other folders (here a checkout that appeared) are watched and listed anew.
  state_.changed = false;
  write_file(work_ / "i18n" / "catalogs" / "tilmark.eo.ini", "[Strings]\n");
  state_.now += 1s;
  EXPECT_TRUE(watch.poll(settings_.path()));
  EXPECT_EQ(state_.watches, 3);
}

// A notice covers the folder that holds the link, not the folder of its target. An edit of the
// target would go unseen, so a link among the files makes polls list them although changed() stays
// false.
TEST_F(WatchTest, LinkedFilesAreAlwaysListed) {
  TempDir elsewhere;
  write_file(elsewhere / "german.ini", "[Strings]\n");
  fs::create_symlink(elsewhere / "german.ini", settings_ / "tilmark.de.ini");
  state_.watchable = true;
  state_.changed = false;
  i18n::LanguageFileWatch watch = make();
  ASSERT_TRUE(watch.poll(settings_.path()));

  // Grows the target from 10 to 25 bytes. The stamp follows the link, so the new size shows up
  // under the link's own path.
  write_file(elsewhere / "german.ini", "[Strings]\nTILM:Quit=Raus\n");
  state_.now += 1s;
  EXPECT_TRUE(watch.poll(settings_.path()));
  ASSERT_TRUE(i18n::select("de"));
  EXPECT_EQ(i18n::tr("TILM:Quit"), "Raus");
}

// The stamp goes by the shape of the name and does not check the tag: "x" and "link" are kept,
// while an empty tag, another ending and a dangling link are left out. A folder that does not
// exist adds nothing and does not stop the others.
TEST(LanguageFileStamp, ListsLanguageFileNamesSorted) {
  TempDir a;
  TempDir b;
  write_file(b / "tilmark.x.ini", "12");  // no other test of the tag
  write_file(a / "TILMARK.de.INI", "123");
  write_file(a / "tilmark..ini", "");
  write_file(a / "tilmark.de.cameos", "");
  write_file(a / "notes.txt", "");
  fs::create_symlink(b / "tilmark.x.ini", a / "tilmark.link.ini");
  fs::create_symlink(b / "missing", a / "tilmark.gone.ini");  // no metadata: left out
  const fs::path folders[] = {b.path(), a / "missing", a.path()};
  std::vector<i18n::StampEntry> stamp = i18n::language_file_stamp(folders);
  ASSERT_EQ(stamp.size(), 3u);
  std::vector<std::string> paths;
  for (const auto& entry : stamp) paths.push_back(entry.path);
  std::vector<std::string> expected = {(a / "TILMARK.de.INI").string(), (a / "tilmark.link.ini").string(),
                                       (b / "tilmark.x.ini").string()};
  // The temporary folders have names unknown to the test, so the expected paths are sorted here.
  // The stamp itself is ordered by whole path, not by the order in which the folders were given.
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(paths, expected);
  for (const auto& entry : stamp) {
    EXPECT_EQ(entry.size, entry.path.ends_with("TILMARK.de.INI") ? 3u : 2u);
    // The product is 10^18 nanoseconds, or 10^9 seconds, which counted from 1970 ends in September
    // 2001. A time in another unit or from a later epoch would fall below it.
    EXPECT_GT(entry.modified, i18n::FileTimeNanos{1'000'000'000} * 1'000'000'000u);  // after 2001
  }
}

TEST(FolderChanges, SystemNoticesOfAFolder) {
  TempDir folder;
  std::unique_ptr<i18n::FolderChanges> changes = i18n::system_folder_changes();
  const fs::path folders[] = {folder.path()};
  ASSERT_TRUE(changes->watch(folders));
  EXPECT_FALSE(changes->changed());

  write_file(folder / "tilmark.de.ini", "[Strings]\n");
  EXPECT_TRUE(changes->changed());
  // Asking uses up the pending notices, so a second call without a new change answers false.
  EXPECT_FALSE(changes->changed());

  // Reading raises no notice.
  std::ifstream(folder / "tilmark.de.ini").get();
  // A reload reads the files itself; if reading raised a notice, each reload would bring about
  // another listing.
  EXPECT_FALSE(changes->changed());

  fs::rename(folder / "tilmark.de.ini", folder / "tilmark.fr.ini");
  EXPECT_TRUE(changes->changed());

  const fs::path missing[] = {folder.path(), folder / "missing"};
  // One folder that cannot be watched makes the whole call fail, even though the other exists. The
  // caller then has to list on each poll, as there is no partial watch to rely on.
  EXPECT_FALSE(changes->watch(missing));
}

}  // namespace
