/*
 * Checks how a command line becomes a launch mode. choose_launch_mode is called on argument lists
 * and either yields a mode with its startup options and mod choice, or refuses with a message that
 * is compared word for word. Two helpers are also tested alone: take_switch removes the mod choice
 * from the list, and consume_retail_switches turns known switches into options and hands back the
 * rest. The remaining tests pin text, namely the usage, the startup banner and the name stem of
 * the log.
 */
#include "app/entry/launch_mode.h"

#include <gtest/gtest.h>

#include <sstream>

#include "app/entry/program.h"
#include "app/launch/mod_switch.h"
#include "app/launch/retail_switches.h"

namespace {

using app::entry::launch_mode::choose_launch_mode;
using app::entry::launch_mode::LaunchKind;
using app::launch::retail_switches::consume_retail_switches;
using app::launch::retail_switches::RetailStartupOptions;
using app::launch::retail_switches::StartupExit;
using Args = std::vector<std::string>;

// Folds both outcomes into one string, so a list that is wrongly taken shows up as "accepted"
// against the expected message instead of reading an error that is not there.
std::string refusal(const Args& args) {
  auto chosen = choose_launch_mode(args);
  return chosen ? std::string("accepted") : chosen.error().message();
}

TEST(LaunchMode, ChoosesTheModeFromTheArguments) {
  auto normal = choose_launch_mode({});
  ASSERT_TRUE(normal);
  EXPECT_EQ(normal->mode.kind, LaunchKind::Normal);
  EXPECT_EQ(normal->mode.options, RetailStartupOptions{});
  // With no mod switch the choice stays empty, which differs from the NoMod that --no-mod gives
  // below.
  EXPECT_FALSE(normal->mod);

  for (const char* spawn : {"-SPAWN", "-spawn", "-Spawn"}) {
    auto chosen = choose_launch_mode({spawn});
    ASSERT_TRUE(chosen) << spawn;
    EXPECT_EQ(chosen->mode.kind, LaunchKind::Spawn);
  }
  // Retail switches beside -SPAWN are consumed and applied.
  auto quiet = choose_launch_mode({"-NOAUDIO", "-SPAWN", "-du2", "--no-mod"});
  ASSERT_TRUE(quiet);
  EXPECT_EQ(quiet->mode.kind, LaunchKind::Spawn);
  EXPECT_FALSE(quiet->mode.options.audio_enabled);
  EXPECT_EQ(quiet->mod, app::launch::mod_switch::ModSwitch(app::launch::mod_switch::NoMod{}));

  // Help is a successful choice of Exit, not a refusal. The flag invalid_switch separates it from
  // the unknown -XQZ below, which exits too.
  for (const char* usage : {"-?", "-h", "/?", "/H"}) {
    auto chosen = choose_launch_mode({usage});
    ASSERT_TRUE(chosen) << usage;
    EXPECT_EQ(chosen->mode.kind, LaunchKind::Exit);
    EXPECT_FALSE(chosen->mode.invalid_switch);
  }
  auto invalid = choose_launch_mode({"-XQZ"});
  ASSERT_TRUE(invalid);
  EXPECT_EQ(invalid->mode.kind, LaunchKind::Exit);
  EXPECT_TRUE(invalid->mode.invalid_switch);
}

TEST(LaunchMode, RefusesWhatNoModeTakes) {
  const std::string combined = "-SPAWN cannot be combined with other launch modes or unknown arguments";
  EXPECT_EQ(refusal({"-SPAWN", "-SPAWN"}), combined);
  EXPECT_EQ(refusal({"-SPAWN", "extra"}), combined);
  EXPECT_EQ(refusal({"extra"}), "unknown argument \"extra\"; ordinary TILMARK launch takes no arguments");
  // The argument is the four characters a, quote, b and newline. The message escapes the quote and
  // the newline, so it stays on one line.
  EXPECT_EQ(refusal({"a\"b\n"}), "unknown argument \"a\\\"b\\n\"; ordinary TILMARK launch takes no arguments");
  // --map-picture anywhere but first is just an unknown argument.
  EXPECT_EQ(refusal({"x", "--map-picture"}), "unknown argument \"x\"; ordinary TILMARK launch takes no arguments");
  // A misplaced --replay is reported ahead of the unknown x before it, unlike --map-picture and
  // --tactical-capture, where x is named.
  EXPECT_EQ(refusal({"x", "--replay"}), "--replay must be first");
  EXPECT_EQ(refusal({"x", "--tactical-capture"}), "unknown argument \"x\"; ordinary TILMARK launch takes no arguments");
  EXPECT_EQ(refusal({"--mod"}), "--mod needs the name of a folder in Mods");
  EXPECT_EQ(refusal({"--mod", "a", "--no-mod"}), "give --mod or --no-mod once");
  // The modes whose requests are read by parsers not built yet say so.
  EXPECT_EQ(refusal({"--map-picture"}), "--map-picture is not built yet");
  EXPECT_EQ(refusal({"--replay", "a.json"}), "--replay is not built yet");
  EXPECT_EQ(refusal({"--tactical-capture"}), "--tactical-capture is not built yet");
  EXPECT_EQ(refusal({"--shell-capture"}), "--shell-capture is not built yet");
}

TEST(LaunchMode, TheModChoiceLeavesTheOtherArguments) {
  Args args = {"-NOAUDIO", "--mod", "Mine", "-SPAWN"};
  auto mod = app::launch::mod_switch::take_switch(args);
  ASSERT_TRUE(mod);
  EXPECT_EQ(*mod, app::launch::mod_switch::ModSwitch(app::launch::mod_switch::UseMod{"Mine"}));
  // take_switch edits the list in place: --mod goes together with its value Mine, and the others
  // keep their order.
  EXPECT_EQ(args, (Args{"-NOAUDIO", "-SPAWN"}));
}

TEST(RetailSwitches, EachArgumentIsMatchedAlone) {
  auto consumed = consume_retail_switches(
      {"-cd", "-win", "-800x600", "-480", "-XQQ", "-x", "-record", "-SPAWN", "-MPDEBUG", "keep", "-DROP=3"});
  EXPECT_TRUE(consumed.options.media_archive_mode.is_wildcard());
  EXPECT_TRUE(consumed.options.windowed);
  EXPECT_TRUE(consumed.options.theme_and_eva_quiet);
  // The last size switch wins; a lone width keeps the earlier height.
  EXPECT_EQ(consumed.options.screen_width, 480);
  EXPECT_EQ(consumed.options.screen_height, 600);
  EXPECT_FALSE(consumed.options.exit);
  // Nine of the eleven arguments are taken; the two left over keep their given order.
  EXPECT_EQ(consumed.rest, (Args{"-SPAWN", "keep"}));

  // The first exit wins.
  auto exits = consume_retail_switches({"-XA", "-?"});
  EXPECT_EQ(exits.options.exit, StartupExit::InvalidSwitch);
  // The -? after the deciding -XA is still consumed.
  EXPECT_TRUE(exits.rest.empty());
  // A digit switch that is no size is left over.
  EXPECT_EQ(consume_retail_switches({"-99999999999"}).rest, (Args{"-99999999999"}));
  // Here the digits before a bare x are enough for a width: -1x gives 1.
  EXPECT_EQ(consume_retail_switches({"-1x"}).options.screen_width, 1);
}

TEST(RetailSwitches, TheDebugFormNamesEveryField) {
  // The whole string is compared, so a field that is added, renamed or moved, or a changed
  // default, fails here.
  EXPECT_EQ(app::launch::retail_switches::debug_form({}),
            "RetailStartupOptions { exit: None, media_archive_mode: Numbered { media_index: 2 }, windowed: false, "
            "audio_enabled: true, theme_and_eva_quiet: false, screen_width: -1, screen_height: -1 }");
}

TEST(LaunchMode, TheUsageAndTheInvalidSwitchMessage) {
  std::ostringstream usage;
  app::entry::launch_mode::print_exit(false, usage);
  const std::string text = usage.str();
  EXPECT_TRUE(
      text.starts_with("Usage: tilmark [options]\n\n  -CD             Use the wildcard media-archive branch.\n"));
  EXPECT_TRUE(
      text.ends_with("whatever size it is given), -RECORD, -PLAY, -SOCKET, -DESTNET\n"
                     "and the remaining net/debug flags.\n"));
  EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 15);
  std::ostringstream invalid;
  app::entry::launch_mode::print_exit(true, invalid);
  EXPECT_EQ(invalid.str(), "***FATAL*** String Manager failed to initilaized properly\n");
}

TEST(ProgramEntry, TheBannerAndTheLogStem) {
  const auto lines = app::entry::program::banner_lines(std::filesystem::path("logs/du2.log"));
  // ASSERT rather than EXPECT, because a shorter list would make the indexing below read past its
  // end.
  ASSERT_EQ(lines.size(), 6u);
  EXPECT_EQ(lines[0], "TILMARK 0.4.8 starting (ios/aarch64)");
  EXPECT_TRUE(lines[1].starts_with("Multiplayer build: 0.4.8:"));
  // Only the length is checked: exactly 64 characters must follow the prefix.
  EXPECT_EQ(lines[1].size(), std::string("Multiplayer build: 0.4.8:").size() + 64);
  EXPECT_EQ(lines[2], "Helios support compiled in: false");
  EXPECT_EQ(lines[3], "NPatch support: in every build, from the game's data");
  EXPECT_EQ(lines[4], "TilmX support compiled in: false");
  EXPECT_EQ(lines[5], "Log file: logs/du2.log");
  // Without a log path the last line is dropped, so six become five.
  EXPECT_EQ(app::entry::program::banner_lines(std::nullopt).size(), 5u);
  EXPECT_EQ(app::entry::program::log_stem({"--map-picture", "x"}), "map-picture");
  // Only the first argument names the stem; --map-picture in second place falls back to du2, in
  // line with the mode choice above.
  EXPECT_EQ(app::entry::program::log_stem({"x", "--map-picture"}), "du2");
}

}  // namespace
