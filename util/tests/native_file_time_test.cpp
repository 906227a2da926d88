/*
 * Checks the conversion of clock seconds and of 64-bit file times, counted in 100 ns ticks, to
 * local time text. The fixture pins locale and time zone so the expected strings hold on any
 * machine.
 */
#include "util/native_file_time.h"

#include <gtest/gtest.h>

#include <stdlib.h>
#include <time.h>

namespace {

namespace nft = util::native_file_time;

// The C time locale and UTC, set before the process's time locale is built.
class NativeFileTime : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    ::setenv("LC_ALL", "C", 1);
    ::setenv("TZ", "UTC", 1);
    ::tzset();
  }
};

TEST_F(NativeFileTime, ClockSecondsGiveTheLocalHourAndMinute) {
  EXPECT_EQ(nft::local_hour_minute(-1), std::nullopt);
  EXPECT_EQ(nft::local_hour_minute(0), (std::pair<std::uint8_t, std::uint8_t>{0, 0}));
  // One second before 2000-01-01 UTC; the seconds are dropped, not rounded up.
  EXPECT_EQ(nft::local_hour_minute(946684799), (std::pair<std::uint8_t, std::uint8_t>{23, 59}));
}

TEST_F(NativeFileTime, FileTimesFormatAsLocalDateAndTime) {
  ASSERT_TRUE(nft::time_locale());
  EXPECT_EQ(nft::format_file_time_parts(nft::kUnixEpochFileTime),
            (std::pair<std::string, std::string>{"01/01/70", "00:00:00"}));
  // 1999-12-31 23:59:58 UTC.
  EXPECT_EQ(nft::format_file_time_parts(nft::kUnixEpochFileTime + 946684798ull * 10000000ull),
            (std::pair<std::string, std::string>{"12/31/99", "23:59:58"}));
  // One tick before the Unix epoch already gives no text.
  EXPECT_EQ(nft::format_file_time_parts(nft::kUnixEpochFileTime - 1), std::nullopt);
  // The low 32 bits are all ones under an ordinary high half; the next value has the high half all
  // ones. Neither is formatted.
  EXPECT_EQ(nft::format_file_time_parts(0x01D0000000000000ull | 0xFFFFFFFFull), std::nullopt);
  EXPECT_EQ(nft::format_file_time_parts(0xFFFFFFFF00000000ull), std::nullopt);
}

}  // namespace
