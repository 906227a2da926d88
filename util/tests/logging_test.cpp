/*
 * Checks the logging back end from filter text to files on disk. A record's target is first folded
 * to a shorter family of names, then matched against the filter's directives, and the escaped line
 * goes to a rolling file or to standard error. Full or left-over live logs become time-stamped
 * archives, and old archives are pruned. The file tests work in temporary folders, many with a
 * fixed clock, so archive names are predictable. Tests that install a logger or a panic hook run
 * in child processes, because both are process-wide.
 */
#include "util/logging.h"

#include <gtest/gtest.h>
#include <unistd.h>
#include <zlib.h>

#include <cstdlib>
#include <set>
#include <vector>

#include "child_process.h"
#include "test_support/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using util::log::Level;
using util::log::LevelFilter;
using util::logging::Filter;

// 2026-12-17T01:22:40Z
const std::chrono::system_clock::time_point kTime{std::chrono::seconds(1797470560)};

// A file that cannot be opened gives a marker text, so the comparison fails with a readable reason
// instead of an empty string.
std::string gunzip(const fs::path& path) {
  gzFile file = gzopen(path.c_str(), "rb");
  if (file == nullptr) return "<cannot open>";
  std::string out;
  char buffer[4096];
  int n;
  while ((n = gzread(file, buffer, sizeof buffer)) > 0) out.append(buffer, static_cast<std::size_t>(n));
  gzclose(file);
  return out;
}

// A sorted set makes comparisons independent of the order in which the file system lists its
// entries.
std::set<std::string> names_in(const fs::path& folder) {
  std::set<std::string> out;
  for (const auto& entry : fs::directory_iterator(folder)) out.insert(entry.path().filename().string());
  return out;
}

using test_support::DeathTestStyle;

TEST(LoggingFilter, Parsing) {
  struct Probe {
    const char* target;
    LevelFilter level;
  };
  struct Case {
    const char* filter_text;
    std::vector<Probe> probes;
    // No slash in the filter text gives no value, while a slash with nothing after it gives an
    // empty string.
    std::optional<std::string> message_filter;
    // The most verbose level among the directives that remain after duplicates are replaced: the
    // debug entry overridden by warn does not count.
    LevelFilter max;
  };
  // Commas separate directives and blanks around names and levels are dropped. A lone level sets
  // the default, a lone name or an empty level means trace, and a repeated name takes the last
  // level. Targets that match nothing are off, but an empty filter as a whole means error. Names
  // match as plain text prefixes, so "tilmark_core::sim" also covers "tilmark_core::simulation".
  // Everything after the first slash is the message filter, commas and further slashes included.
  const Case cases[] = {
      {"info",
       {{"tilmark_core::sim", LevelFilter::Info}, {"anything", LevelFilter::Info}},
       std::nullopt,
       LevelFilter::Info},
      {"", {{"tilmark_core::sim", LevelFilter::Error}}, std::nullopt, LevelFilter::Error},
      {"tilmark_core::sim=trace",
       {{"tilmark_core::sim::world", LevelFilter::Trace},
        {"tilmark_core::simulation", LevelFilter::Trace},
        {"tilmark_core::net", LevelFilter::Off},
        {"tilmark::app", LevelFilter::Off}},
       std::nullopt,
       LevelFilter::Trace},
      {"info,tilmark_core=debug,tilmark_core=warn",
       {{"tilmark_core::sim", LevelFilter::Warn}, {"tilmark::app", LevelFilter::Info}},
       std::nullopt,
       LevelFilter::Info},
      {"debug,info", {{"x", LevelFilter::Info}}, std::nullopt, LevelFilter::Info},
      {"tilmark_core=",
       {{"tilmark_core::a", LevelFilter::Trace}, {"tilmark::a", LevelFilter::Off}},
       std::nullopt,
       LevelFilter::Trace},
      {"=debug", {{"anything", LevelFilter::Debug}}, std::nullopt, LevelFilter::Debug},
      {" INFO , tilmark_core = DeBuG ,, ",
       {{"tilmark_core::x", LevelFilter::Debug}, {"y", LevelFilter::Info}},
       std::nullopt,
       LevelFilter::Debug},
      {"tilmark_core",
       {{"tilmark_core::x", LevelFilter::Trace}, {"y", LevelFilter::Off}},
       std::nullopt,
       LevelFilter::Trace},
      {"warn/needle", {{"x", LevelFilter::Warn}}, std::string("needle"), LevelFilter::Warn},
      {"/needle", {{"x", LevelFilter::Error}}, std::string("needle"), LevelFilter::Error},
      {"info/", {{"x", LevelFilter::Info}}, std::string(""), LevelFilter::Info},
      {"info/a/b,c=trace", {{"c", LevelFilter::Info}}, std::string("a/b,c=trace"), LevelFilter::Info},
      {"off", {{"x", LevelFilter::Off}}, std::nullopt, LevelFilter::Off},
      // Longest prefix wins; equal lengths keep their written order.
      {"b=info,a=warn,ab=debug,warn",
       {{"ab::x", LevelFilter::Debug}, {"a::x", LevelFilter::Warn}, {"b", LevelFilter::Info}, {"c", LevelFilter::Warn}},
       std::nullopt,
       LevelFilter::Debug},
      // The network client libraries never go above info.
      {"trace",
       {{"curl", LevelFilter::Info},
        {"beast::websocket", LevelFilter::Info},
        {"nghttp2::frame", LevelFilter::Info},
        {"curly", LevelFilter::Trace},
        {"tilmark::curl", LevelFilter::Trace}},
       std::nullopt,
       LevelFilter::Trace},
      {"curl=warn", {{"curl::x", LevelFilter::Warn}}, std::nullopt, LevelFilter::Warn},
  };
  for (const Case& c : cases) {
    Filter filter = Filter::parse(c.filter_text);
    // The cap on the network libraries compares whole path parts, unlike directives: "curly" is
    // not capped. It can only lower a level, so curl=warn stays at warn, and it leaves max_level
    // as it is.
    for (const Probe& p : c.probes)
      EXPECT_EQ(filter.level_for(p.target), p.level) << c.filter_text << " / " << p.target;
    EXPECT_EQ(filter.message_filter(), c.message_filter) << c.filter_text;
    EXPECT_EQ(filter.max_level(), c.max) << c.filter_text;
  }
}

TEST(LoggingFilter, DirectivesAreUniqueAndSortedByPrefixLength) {
  Filter filter = Filter::parse("abc=info,debug,a=warn,abc=error,b=trace");
  using util::logging::Directive;
  // The default has no name and sorts first. The later abc=error replaces abc=info, and "a" stays
  // before "b" because equal lengths keep their order.
  EXPECT_EQ(filter.directives(), (std::vector<Directive>{{std::nullopt, LevelFilter::Debug},
                                                         {"a", LevelFilter::Warn},
                                                         {"b", LevelFilter::Trace},
                                                         {"abc", LevelFilter::Error}}));
}

TEST(LoggingFilter, UnknownLevelIsReportedAndSkipped) {
  // The parser prints its warning directly to standard error, so it can be checked without any
  // logger installed.
  testing::internal::CaptureStderr();
  // The piece is trimmed as a whole; the level text keeps its inner spacing.
  Filter filter = Filter::parse(" tilmark_core= loud ,info");
  std::string printed = testing::internal::GetCapturedStderr();
  EXPECT_EQ(printed, "warning: invalid logging filter ' loud', ignoring it\n");
  // The bad piece is dropped as a whole and the rest of the text still applies; its name does not
  // fall back to some other level.
  EXPECT_EQ(filter.directives().size(), 1u);
  EXPECT_EQ(filter.level_for("tilmark_core::x"), LevelFilter::Info);

  testing::internal::CaptureStderr();
  Filter only_bad = Filter::parse("tilmark_core=loud");
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "warning: invalid logging filter 'loud', ignoring it\n");
  // With its single directive dropped, the filter behaves like an empty text, which means error
  // for each target.
  EXPECT_EQ(only_bad.level_for("anything"), LevelFilter::Error);
}

TEST(LoggingTargets, Folding) {
  struct Case {
    const char* target;
    const char* folded;
  };
  // A known prefix folds to tilmark_core or tilmark only when "::" follows it, so "tilmark_util"
  // alone and "tilmark_utility::x" stay as they are. The rest of the path is kept.
  const Case cases[] = {
      {"tilmark_util::config", "tilmark_core::config"},
      {"tilmark_assets::mix_archive", "tilmark_core::mix_archive"},
      {"tilmark_rules::ini", "tilmark_core::ini"},
      {"tilmark_map::terrain", "tilmark_core::terrain"},
      {"tilmark_i18n::catalog", "tilmark::catalog"},
      {"tilmark_ui::shell", "tilmark::shell"},
      {"tilmark_audio::mixer", "tilmark::mixer"},
      {"tilmark_render::gpu::backend", "tilmark::gpu::backend"},
      {"tilmark_asset_tools::dump", "tilmark::dump"},
      {"tilmark_util", "tilmark_util"},
      {"tilmark_utility::x", "tilmark_utility::x"},
      {"tilmark_core::sim::world", "tilmark_core::sim::world"},
      {"tilmark::app::loading::pump", "tilmark::app::loading::pump"},
      {"curl", "curl"},
      {"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(util::logging::canonical_target(c.target), c.folded) << c.target;
}

TEST(LoggingTargets, DirectivesMatchFoldedTargetsOnly) {
  // The target becomes "tilmark_core::config" before matching, so a directive that uses the
  // unfolded name never applies and the target is off.
  util::logging::Logger folded_only(Filter::parse("tilmark_util=trace"), std::nullopt);
  EXPECT_FALSE(folded_only.enabled(Level::Error, "tilmark_util::config"));
  // The directive may end in the middle of a path part. It covers "tilmark_core::config", but not
  // "tilmark_core::c", which is shorter than the directive.
  util::logging::Logger core(Filter::parse("tilmark_core::con=debug"), std::nullopt);
  EXPECT_TRUE(core.enabled(Level::Debug, "tilmark_util::config"));
  EXPECT_FALSE(core.enabled(Level::Trace, "tilmark_util::config"));
  EXPECT_FALSE(core.enabled(Level::Error, "tilmark_util::c"));
  Filter gpu = Filter::parse(util::logging::file_logger_default_spec());
  EXPECT_EQ(util::logging::file_logger_default_spec(), "info,tilmark::gpu::backend=error");
  // Folding gives "tilmark::gpu::backend::vulkan", which the longer directive holds at error; the
  // context target matches no name and gets the default info.
  EXPECT_EQ(gpu.level_for(util::logging::fold_target("tilmark_render::gpu::backend::vulkan")), LevelFilter::Error);
  EXPECT_EQ(gpu.level_for(util::logging::fold_target("tilmark_render::gpu::context")), LevelFilter::Info);
}

TEST(LoggingFormat, Timestamps) {
  using std::chrono::seconds;
  using std::chrono::system_clock;
  struct Case {
    system_clock::time_point time;
    const char* text;
  };
  // Times before 1970 are raised to the epoch, even one millisecond before it, and fractions of a
  // second are cut off, not rounded. The February case checks the leap day of 2000.
  const Case cases[] = {
      {system_clock::time_point{}, "1970-01-01T00:00:00Z"},
      {system_clock::time_point{seconds(-5)}, "1970-01-01T00:00:00Z"},
      {system_clock::time_point{std::chrono::milliseconds(-1)}, "1970-01-01T00:00:00Z"},
      {kTime + std::chrono::milliseconds(999), "2026-12-17T01:22:40Z"},
      {system_clock::time_point{seconds(951868799)}, "2000-02-29T23:59:59Z"},
      {system_clock::time_point{seconds(946684799)}, "1999-12-31T23:59:59Z"},
  };
  for (const Case& c : cases) EXPECT_EQ(util::logging::utc_timestamp(c.time), c.text);
}

TEST(LoggingFormat, LinesPadTheLevelToFive) {
  // format_line takes a target that is already folded, so the folding has to come first.
  auto target = util::logging::fold_target("tilmark_util::sim::world");
  struct Case {
    Level level;
    const char* line;
  };
  // Four-letter levels get one blank more, so the target starts in the same column on each line.
  const Case cases[] = {
      {Level::Info, "[2026-12-17T01:22:40Z INFO  tilmark_core::sim::world] ready\n"},
      {Level::Warn, "[2026-12-17T01:22:40Z WARN  tilmark_core::sim::world] ready\n"},
      {Level::Error, "[2026-12-17T01:22:40Z ERROR tilmark_core::sim::world] ready\n"},
      {Level::Debug, "[2026-12-17T01:22:40Z DEBUG tilmark_core::sim::world] ready\n"},
      {Level::Trace, "[2026-12-17T01:22:40Z TRACE tilmark_core::sim::world] ready\n"},
  };
  for (const Case& c : cases) EXPECT_EQ(util::logging::format_line(kTime, c.level, target, "ready"), c.line);
}

TEST(LoggingFormat, ControlCharactersAreEscaped) {
  struct Case {
    // A string and not a char pointer, because one case contains a zero byte and needs its
    // explicit length of 8.
    std::string message;
    std::string written;
  };
  const Case cases[] = {
      {"plain text", "plain text"},
      {"two\nlines", "two\\nlines"},
      {"fake\n[2026-12-17T01:22:40Z ERROR tilmark_core::x] forged",
       "fake\\n[2026-12-17T01:22:40Z ERROR tilmark_core::x] forged"},
      {"\r\t", "\\r\\t"},
      {"\x1b[31mred", "\\u{1b}[31mred"},
      {std::string("nul\0byte", 8), "nul\\u{0}byte"},
      {"del\x7f", "del\\u{7f}"},
      {"c1 \xc2\x85 \xc2\x9b", "c1 \\u{85} \\u{9b}"},
      {"\xc3\xa9t\xc3\xa9 \xc2\xa0", "\xc3\xa9t\xc3\xa9 \xc2\xa0"},
      {"cut \xc2", "cut \xc2"},
      {"C:\\path\\n", "C:\\path\\n"},
  };
  for (const Case& c : cases) {
    std::string out;
    // The text is appended to what the string already holds, which is why each case starts with a
    // new one.
    util::logging::append_escaped_message(out, c.message);
    EXPECT_EQ(out, c.written) << c.message;
  }
}

TEST(LoggingArchives, Names) {
  struct Case {
    const char* name;
    bool archive;
  };
  // An archive is the stem, a hyphen, any text or none, and then .log or .log.gz. The live log has
  // no hyphen after its stem, so it does not count as an archive.
  const Case cases[] = {
      {"du2-20261217T012240Z.log.gz", true},
      {"du2-20261217T012240Z-3.log", true},
      {"du2-.log", true},
      {"du2.log", false},
      {"du2-x.gz", false},
      {"du2-x.log.gz.gz", false},
      {"du2x-1.log", false},
      {"map-picture-1.log", false},
      {"du2", false},
  };
  for (const Case& c : cases) EXPECT_EQ(util::logging::is_log_archive(c.name, "du2"), c.archive) << c.name;
  // The stem may contain hyphens itself; it is compared as a whole.
  EXPECT_TRUE(util::logging::is_log_archive("map-picture-1.log.gz", "map-picture"));
}

TEST(LoggingArchives, ArchiveLiveLog) {
  test_support::TempDir dir;
  fs::path live = dir / "du2.log";
  // A missing live log is a success without an archive, and so is an empty one, which also stays
  // in place.
  EXPECT_EQ(util::logging::archive_live_log(live, "du2", kTime).value(), std::nullopt);
  test_support::write_file(live, "");
  EXPECT_EQ(util::logging::archive_live_log(live, "du2", kTime).value(), std::nullopt);
  EXPECT_TRUE(fs::exists(live));

  test_support::write_file(live, "first\n");
  auto archived = util::logging::archive_live_log(live, "du2", kTime);
  // Two separate questions: whether the call succeeded, and whether there was anything to archive.
  ASSERT_TRUE(archived && *archived);
  EXPECT_EQ(**archived, dir / "du2-20261217T012240Z.log.gz");
  EXPECT_EQ(gunzip(**archived), "first\n");
  EXPECT_FALSE(fs::exists(live));
}

TEST(LoggingArchives, NoFreeName) {
  test_support::TempDir dir;
  fs::path live = dir / "du2.log";
  test_support::write_file(live, "kept\n");
  // The plain name and the suffixes 1 to 999 are taken, a thousand names in all, which uses up
  // what the search tries. The blockers end in .log because that is the name whose absence
  // decides.
  test_support::write_file(dir / "du2-20261217T012240Z.log", "");
  for (int n = 1; n <= 999; ++n) test_support::write_file(dir / fmt::format("du2-20261217T012240Z-{}.log", n), "");
  auto archived = util::logging::archive_live_log(live, "du2", kTime);
  ASSERT_FALSE(archived);
  EXPECT_EQ(archived.error().message(), "no free log archive name");
  EXPECT_EQ(archived.error().kind(), util::IoErrorKind::AlreadyExists);
  // When no name is free the live log must remain untouched, or the previous run's output would be
  // lost.
  EXPECT_EQ(test_support::read_file(live), "kept\n");
}

TEST(LoggingArchives, PruneKeepsTheTwentyHighest) {
  test_support::TempDir dir;
  // The time stamps have a fixed width, so sorting by name is sorting by age, and the numbers 0 to
  // 4 are the five oldest.
  for (int n = 0; n < 25; ++n) test_support::write_file(dir / fmt::format("du2-20260101T0000{:02}Z.log.gz", n), "x");
  // These names carry earlier dates than the ones above but belong to another stem, so they
  // neither count toward the twenty nor get deleted.
  for (int n = 0; n < 3; ++n) test_support::write_file(dir / fmt::format("map-picture-2000010{}T000000Z.log", n), "x");
  test_support::write_file(dir / "du2.log", "live");
  test_support::write_file(dir / "notes.txt", "other");
  util::logging::prune_old_logs(dir.path(), "du2");
  std::set<std::string> names = names_in(dir.path());
  EXPECT_EQ(names.size(), 20u + 3u + 2u);
  for (int n = 0; n < 5; ++n) EXPECT_FALSE(names.contains(fmt::format("du2-20260101T0000{:02}Z.log.gz", n)));
  for (int n = 5; n < 25; ++n) EXPECT_TRUE(names.contains(fmt::format("du2-20260101T0000{:02}Z.log.gz", n)));
  EXPECT_TRUE(names.contains("map-picture-20000100T000000Z.log"));
  EXPECT_TRUE(names.contains("du2.log"));
}

TEST(LoggingRolling, RollsWhenALinePassesTheLimit) {
  test_support::TempDir dir;
  fs::path live = dir / "du2.log";
  // The clock stands still, so each archive made in this test competes for the same time stamp.
  // The last argument is the size limit in bytes.
  auto file = util::logging::RollingFile::open(
      live, "du2", [] { return kTime; }, 100);
  ASSERT_TRUE(file);
  // With their line feeds the two lines take 60 + 40 = 100 bytes, exactly the limit.
  std::string a(59, 'a'), b(39, 'b');
  file->write_line(a + "\n");
  file->write_line(b + "\n");
  EXPECT_EQ(file->size(), 100u);  // exactly at the limit: not rolled
  EXPECT_EQ(names_in(dir.path()), (std::set<std::string>{"du2.log"}));
  // The line is written first and the size checked afterwards: 102 bytes pass the limit, so this
  // line is still part of the archive and the new live log starts empty.
  file->write_line("c\n");
  EXPECT_EQ(file->size(), 0u);
  EXPECT_EQ(test_support::read_file(live), "");
  EXPECT_EQ(gunzip(dir / "du2-20261217T012240Z.log.gz"), a + "\n" + b + "\nc\n");

  // Within the same second: the plain name is free again but its compressed
  // name is taken, so the second archive stays uncompressed; the third takes -1.
  std::string big(100, 'd');
  // One such line is 101 bytes, so each write rolls the file by itself.
  file->write_line(big + "\n");
  file->write_line(big + "\n");
  EXPECT_EQ(names_in(dir.path()), (std::set<std::string>{"du2.log", "du2-20261217T012240Z.log.gz",
                                                         "du2-20261217T012240Z.log", "du2-20261217T012240Z-1.log.gz"}));
  EXPECT_EQ(test_support::read_file(dir / "du2-20261217T012240Z.log"), big + "\n");
  EXPECT_EQ(gunzip(dir / "du2-20261217T012240Z-1.log.gz"), big + "\n");
}

TEST(LoggingRolling, ReopensAfterTheFolderComesBack) {
  test_support::TempDir dir;
  fs::path logs = dir / "logs";
  fs::create_directories(logs);
  // Content from before the open counts toward the limit: these 10 bytes plus the next line of 11
  // pass 16.
  test_support::write_file(logs / "du2.log", std::string(10, 'x'));
  auto file = util::logging::RollingFile::open(
      logs / "du2.log", "du2", [] { return kTime; }, 16);
  ASSERT_TRUE(file);
  EXPECT_EQ(file->size(), 10u);
  fs::remove_all(logs);
  // The failed attempts may report to standard error; capturing keeps that out of the test output,
  // and the text is not checked.
  testing::internal::CaptureStderr();
  file->write_line("rolls over\n");  // past the limit; the reopen fails
  EXPECT_FALSE(file->is_open());
  file->write_line("dropped\n");  // not open: only another attempt
  fs::create_directories(logs);
  // The attempt to reopen succeeds here, but the line that triggered it is lost. Only the next
  // line reaches the file.
  file->write_line("dropped too, but reopens\n");
  testing::internal::GetCapturedStderr();
  EXPECT_TRUE(file->is_open());
  file->write_line("kept\n");
  EXPECT_EQ(test_support::read_file(logs / "du2.log"), "kept\n");
}

TEST(LoggingLogger, WritesFilteredEscapedLinesToTheFile) {
  test_support::TempDir dir;
  auto file = util::logging::RollingFile::open(dir / "du2.log", "du2", [] { return kTime; });
  ASSERT_TRUE(file);
  // A record must pass both the level for its folded target and the message filter. Of the five
  // below, only the first and the last do.
  util::logging::Logger logger(Filter::parse("info,tilmark_core::noisy=error/needle"), std::move(*file));
  logger.log({Level::Info, "tilmark_util::config", "has needle\nand a second line"});
  logger.log({Level::Info, "tilmark_util::config", "no match"});
  logger.log({Level::Debug, "tilmark_util::config", "needle too verbose"});
  logger.log({Level::Warn, "tilmark_util::noisy", "needle filtered"});
  logger.log({Level::Error, "tilmark_util::noisy", "needle error"});
  logger.flush();
  std::string text = test_support::read_file(dir / "du2.log");
  std::vector<std::string> lines;
  // Splits at line feeds and relies on each record ending in one; the line break inside the first
  // message was escaped, so it does not split.
  for (std::size_t pos = 0; pos < text.size();) {
    std::size_t lf = text.find('\n', pos);
    lines.push_back(text.substr(pos, lf - pos));
    pos = lf + 1;
  }
  ASSERT_EQ(lines.size(), 2u) << text;
  EXPECT_TRUE(lines[0].ends_with(" INFO  tilmark_core::config] has needle\\nand a second line")) << lines[0];
  EXPECT_TRUE(lines[1].ends_with(" ERROR tilmark_core::noisy] needle error")) << lines[1];
  EXPECT_TRUE(lines[0].starts_with("[20")) << lines[0];
}

// Walks through a normal start in one child: the previous log is archived, old archives are
// pruned, an empty live log opens and the default filter applies. Later attempts to install a
// logger must fail without changing the maximum level.
TEST(LoggingInstallDeathTest, FileLoggerAtStart) {
  DeathTestStyle style("threadsafe");
  EXPECT_EXIT(
      {
        test_support::TempDir dir;
        CHILD_CHECK(::chdir(dir.path().c_str()) == 0);
        ::unsetenv(util::logging::kFilterVariable);
        fs::create_directories(dir / "logs");
        test_support::write_file(dir / "logs" / "du2.log", "previous run\n");
        for (int n = 0; n < 21; ++n) {
          // These 21 and the archive made from the previous run are 22. Pruning to twenty drops
          // the two oldest, 00 and 01, and the live log brings the folder to 21 files.
          test_support::write_file(dir / "logs" / fmt::format("du2-19990101T0000{:02}Z.log.gz", n), "x");
        }
        CHILD_CHECK(!util::logging::log_file());
        auto live = util::logging::init_file_logger("du2");
        CHILD_CHECK(live.has_value());
        CHILD_CHECK(*live == fs::current_path() / "logs" / "du2.log");
        CHILD_CHECK(util::logging::log_file() == *live);
        CHILD_CHECK(util::log::max_level() == LevelFilter::Info);
        std::set<std::string> names = names_in(dir / "logs");
        CHILD_CHECK(names.size() == 21);  // 20 archives and the live log
        CHILD_CHECK(!names.contains("du2-19990101T000000Z.log.gz"));
        CHILD_CHECK(!names.contains("du2-19990101T000001Z.log.gz"));
        CHILD_CHECK(test_support::read_file(*live).empty());

        util::log::info("tilmark_util::config", "hello {}", 1);
        util::log::debug("tilmark_util::config", "too verbose");
        util::log::warn("tilmark_render::gpu::backend::vulkan", "quiet back end");
        util::log::error("tilmark_render::gpu::backend::vulkan", "back end error");
        std::string text = test_support::read_file(*live);
        CHILD_CHECK(text.find(" INFO  tilmark_core::config] hello 1\n") != std::string::npos);
        CHILD_CHECK(text.find("too verbose") == std::string::npos);
        CHILD_CHECK(text.find("quiet back end") == std::string::npos);
        CHILD_CHECK(text.find(" ERROR tilmark::gpu::backend::vulkan] back end error\n") != std::string::npos);

        auto again = util::logging::init_stderr_logger("info");
        CHILD_CHECK(!again);
        CHILD_CHECK(again.error().message() ==
                    "attempted to set a logger after the logging system was already initialized");
        auto file_again = util::logging::init_file_logger("du2");
        CHILD_CHECK(!file_again && file_again.error().kind() == util::IoErrorKind::Other);
        CHILD_CHECK(util::log::max_level() == LevelFilter::Info);
        ::chdir("/");
        std::exit(0);
      },
      testing::ExitedWithCode(0), "");
}

// An empty live log is opened again without being archived, so the folder holds the same two names
// afterwards, and the log of the other stem is left alone.
TEST(LoggingInstallDeathTest, EmptyStartLogIsReused) {
  DeathTestStyle style("threadsafe");
  EXPECT_EXIT(
      {
        test_support::TempDir dir;
        CHILD_CHECK(::chdir(dir.path().c_str()) == 0);
        ::unsetenv(util::logging::kFilterVariable);
        test_support::write_file(dir / "logs" / "du2.log", "");
        test_support::write_file(dir / "logs" / "map-picture-1.log", "other tool");
        auto live = util::logging::init_file_logger("du2");
        CHILD_CHECK(live.has_value());
        CHILD_CHECK(names_in(dir / "logs") == (std::set<std::string>{"du2.log", "map-picture-1.log"}));
        ::chdir("/");
        std::exit(0);
      },
      testing::ExitedWithCode(0), "");
}

// Without a file logger, log_file stays empty and lines go to standard error. The pattern is
// anchored at both ends, so the debug line must not appear.
TEST(LoggingInstallDeathTest, StandardErrorFallback) {
  DeathTestStyle style("threadsafe");
  EXPECT_EXIT(
      {
        ::unsetenv(util::logging::kFilterVariable);
        CHILD_CHECK(util::logging::init_stderr_logger("info").has_value());
        CHILD_CHECK(!util::logging::log_file());
        util::log::info("tilmark_util::logging", "visible");
        util::log::debug("tilmark_util::logging", "invisible");
        std::exit(0);
      },
      testing::ExitedWithCode(0),
      "^\\[[0-9]{4}-[0-9]{2}-[0-9]{2}T[0-9]{2}:[0-9]{2}:[0-9]{2}Z INFO  tilmark_core::logging\\] visible\n$");
}

// A variable that is set but empty still replaces the caller's filter: "trace" is ignored, and the
// empty text means error only.
TEST(LoggingInstallDeathTest, EnvironmentReplacesTheDefault) {
  DeathTestStyle style("threadsafe");
  EXPECT_EXIT(
      {
        ::setenv(util::logging::kFilterVariable, "", 1);
        CHILD_CHECK(util::logging::init_stderr_logger("trace").has_value());
        CHILD_CHECK(util::log::max_level() == LevelFilter::Error);
        util::log::warn("tilmark_util::logging", "a warning");
        util::log::error("tilmark_util::logging", "an error");
        std::exit(0);
      },
      testing::ExitedWithCode(0), "^\\[[^]]*ERROR tilmark_core::logging\\] an error\n$");
}

TEST(LoggingPanicDeathTest, RecordGoesToTheLiveLogAndExceptTxt) {
  // The fast style forks the child at the death statement, so parent and child share the temporary
  // folder made here and the parent can read the files afterwards. A child started afresh would
  // run the test from its beginning and create a folder of its own.
  DeathTestStyle style("fast");
  test_support::TempDir dir;
  fs::path live = dir / "logs" / "du2.log";
  test_support::write_file(live, "[earlier line]\n");
  // The working folder is changed first because except.txt is written there. The default hook is
  // set before install_panic_hook, which passes the panic on to the hook it finds; the expected
  // output shows that hook's text ahead of the callback's.
  EXPECT_DEATH(
      {
        if (::chdir(dir.path().c_str()) != 0) std::_Exit(3);
        util::set_panic_hook(util::default_panic_hook);
        util::logging::install_panic_hook(live, [](const util::PanicInfo& info) {
          std::fprintf(stderr, "callback saw: %s\n", info.message.c_str());
        });
        util::set_current_thread_name("main");
        util::invariant_failed("first line\r\nsecond line\nthird line");
      },
      "thread 'main' panicked at .*logging_test.cpp:[0-9]+:[0-9]+:\nfirst line\r\nsecond line\nthird line\n"
      "callback saw: first line");

  std::string log_text = test_support::read_file(live);
  // The record is appended, so the earlier line survives, and the message keeps its own mix of
  // line breaks here.
  EXPECT_TRUE(log_text.starts_with("[earlier line]\n\n========== PANIC ==========\nthread 'main' panicked at "))
      << log_text;
  EXPECT_NE(log_text.find(":\nfirst line\r\nsecond line\nthird line\n\n"), std::string::npos);
  EXPECT_TRUE(log_text.ends_with("\n===========================\n"));

  std::string report = test_support::read_file(dir / "except.txt");
  EXPECT_TRUE(report.starts_with("thread 'main' panicked at ")) << report;
  // Unlike the log, the report turns both kinds of line break into CR LF without doubling the CR
  // that was already there.
  EXPECT_NE(report.find(":\r\nfirst line\r\nsecond line\r\nthird line\r\nInternal Version 1.001TUC\r\n\r\n"),
            std::string::npos)
      << report;
  EXPECT_TRUE(report.ends_with("\r\n"));
  EXPECT_GT(report.size(), 120u);  // holds a stack trace
  // Checks both directions over the whole report: an LF needs a CR before it, and a CR needs an LF
  // after it, also at the very end.
  for (std::size_t i = 0; i < report.size(); ++i) {
    if (report[i] == '\n') {
      ASSERT_TRUE(i > 0 && report[i - 1] == '\r') << "bare LF at " << i;
    }
    if (report[i] == '\r') {
      ASSERT_TRUE(i + 1 < report.size() && report[i + 1] == '\n') << "bare CR at " << i;
    }
  }
}

TEST(LoggingPanicDeathTest, NestedPanicOnlyReachesThePreviousHook) {
  DeathTestStyle style("fast");
  test_support::TempDir dir;
  // The callback fails while the first panic is still being handled. The second panic must reach
  // the previous hook alone: a second run of the callback would print "active" again and break the
  // end of the pattern.
  EXPECT_DEATH(
      {
        if (::chdir(dir.path().c_str()) != 0) std::_Exit(3);
        util::set_panic_hook(util::default_panic_hook);
        util::logging::install_panic_hook(std::nullopt, [](const util::PanicInfo&) {
          // The flag is read inside the callback, which proves that it is already set while the
          // outer panic is being handled.
          std::fprintf(stderr, "active: %d\n", util::logging::exception_dump_active() ? 1 : 0);
          util::invariant_failed("the callback's own invariant");
        });
        util::invariant_failed("the outer invariant");
      },
      "panicked at .*:\nthe outer invariant\nactive: 1\n.*panicked at .*:\nthe callback's own invariant\n$");
  std::string report = test_support::read_file(dir / "except.txt");
  EXPECT_NE(report.find("\r\nthe outer invariant\r\nInternal Version 1.001TUC\r\n"), std::string::npos) << report;
  // The nested panic must neither replace nor extend the report of the outer one, which holds the
  // actual cause.
  EXPECT_EQ(report.find("callback's own"), std::string::npos);
  // No live log was given, so the report is the only file that appears.
  EXPECT_EQ(names_in(dir.path()), (std::set<std::string>{"except.txt"}));
}

}  // namespace
