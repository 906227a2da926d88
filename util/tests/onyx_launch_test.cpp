/*
 * Checks how an Auto, On or Off setting is reduced to the one that takes effect, and how it is
 * read from a launch file section. An in-memory section stands in for the file, so the parsing
 * sees the same cutting and trimming without touching a disk. The play flag is state shared by the
 * whole process, and the log check runs in a child process because it installs a logger.
 */
#include "util/onyx_launch.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

#include "child_process.h"
#include "util/log.h"

namespace {

using util::onyx_launch::OnyxSetting;

// A setting that would change nothing comes back as Auto. On stays On in the row where ships is
// false, and Off falls back to Auto when both flags are false.
TEST(OnyxLaunch, WhereItDecides) {
  struct Case {
    OnyxSetting setting;
    bool ships;
    bool other;
    OnyxSetting result;
  };
  const Case cases[] = {
      {OnyxSetting::Auto, false, false, OnyxSetting::Auto}, {OnyxSetting::Auto, true, true, OnyxSetting::Auto},
      {OnyxSetting::On, true, false, OnyxSetting::Auto},    {OnyxSetting::On, false, true, OnyxSetting::On},
      {OnyxSetting::Off, false, true, OnyxSetting::Off},    {OnyxSetting::Off, true, false, OnyxSetting::Off},
      {OnyxSetting::Off, false, false, OnyxSetting::Auto},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(util::onyx_launch::where_it_decides(c.setting, c.ships, c.other), c.result)
        << static_cast<int>(c.setting) << c.ships << c.other;
  }
}

// The flag outlives the test, so it is left false at the end.
TEST(OnyxLaunch, PlayFlag) {
  util::onyx_launch::open_for_play(true);
  EXPECT_TRUE(util::onyx_launch::game_ships_onyx());
  util::onyx_launch::open_for_play(false);
  EXPECT_FALSE(util::onyx_launch::game_ships_onyx());
}

// The [Settings] section as the retail engine reads it: values cut to the
// buffer and trimmed of ASCII white space.
class FakeSettings final : public util::onyx_launch::LaunchSettingsSection {
 public:
  // No value leaves the key absent, while an empty string makes it present but blank.
  // launch_file_setting tells these two apart.
  explicit FakeSettings(std::optional<std::string> onyx) {
    if (onyx) values_["Onyx"] = *onyx;
  }
  bool is_present(std::string_view key) const override { return values_.contains(std::string(key)); }
  std::string read_string(std::string_view key, std::string_view fallback, std::size_t size) const override {
    auto it = values_.find(std::string(key));
    std::string value = it == values_.end() ? std::string(fallback) : it->second;
    // The size counts a terminator, so size - 1 bytes survive, and 0 is handled apart because it
    // would wrap. The cut must come before the trim: otherwise leading blanks would not use up the
    // buffer.
    value = value.substr(0, size == 0 ? 0 : size - 1);
    while (!value.empty() && std::isspace(static_cast<unsigned char>(value.back()))) value.pop_back();
    while (!value.empty() && std::isspace(static_cast<unsigned char>(value.front()))) value.erase(0, 1);
    return value;
  }

 private:
  std::map<std::string, std::string> values_;
};

TEST(OnyxLaunch, LaunchFileKey) {
  // An absent key gives no setting at all; a present one that cannot be understood gives Auto.
  EXPECT_EQ(util::onyx_launch::launch_file_setting(FakeSettings(std::nullopt)), std::nullopt);
  EXPECT_EQ(util::onyx_launch::launch_file_setting(FakeSettings(" off ")), OnyxSetting::Off);
  EXPECT_EQ(util::onyx_launch::launch_file_setting(FakeSettings("yes")), OnyxSetting::On);
  EXPECT_EQ(util::onyx_launch::launch_file_setting(FakeSettings("maybe")), OnyxSetting::Auto);
  EXPECT_EQ(util::onyx_launch::launch_file_setting(FakeSettings("")), OnyxSetting::Auto);
  // Only 31 bytes are read: the 32nd byte cannot rescue the value.
  EXPECT_EQ(util::onyx_launch::launch_file_setting(FakeSettings(std::string(31, ' ') + "on")), OnyxSetting::Auto);
}

TEST(OnyxLaunchDeathTest, UnrecognisedValueIsLoggedQuoted) {
  test_support::DeathTestStyle style("threadsafe");
  class Stderr final : public util::log::Logger {
   public:
    bool enabled(util::log::Level, std::string_view) const override { return true; }
    void log(const util::log::Record& r) override {
      // The message is a view that need not end in a null byte, so its length goes along as the
      // precision, which printf takes as an int.
      std::fprintf(stderr, "%.*s\n", int(r.message.size()), r.message.data());
    }
    void flush() override {}
  };
  EXPECT_EXIT(
      {
        (void)util::log::set_logger(std::make_unique<Stderr>());
        util::log::set_max_level(util::log::LevelFilter::Trace);
        (void)util::onyx_launch::launch_file_setting(FakeSettings("say \"hi\"\\"));
        std::exit(0);
      },
      testing::ExitedWithCode(0),
      "^\\[Settings\\] Onyx=\"say \\\\\"hi\\\\\"\\\\\\\\\" is not Auto, On or Off; this launch plays Auto\n$");
}

}  // namespace
