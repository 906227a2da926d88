/*
 * Turns counts of seconds and file times into local clock values and texts. Both public
 * conversions go through local_time, and the texts are then formatted with the locale that
 * time_locale keeps. A step that fails makes the whole result empty, so a caller never gets a date
 * without its time.
 */
#include "util/native_file_time.h"

#include <time.h>

#include <ctime>

#include <string_view>

#include "util/utf8.h"

namespace util::native_file_time {
namespace {

constexpr std::uint64_t kTicksPerSecond = 10000000ull;
// The seconds from 1601 to 1970, equal to kUnixEpochFileTime / kTicksPerSecond; change them
// together.
constexpr std::uint64_t kEpochSeconds = 11644473600ull;
constexpr std::size_t kFormatBuffer = 128;

std::optional<std::tm> local_time(std::int64_t seconds) {
  const auto clock = static_cast<std::time_t>(seconds);
  // Catches a count that a time_t narrower than 64 bits cannot hold.
  if (static_cast<std::int64_t>(clock) != seconds) return std::nullopt;
  std::tm broken{};
  // localtime_r fills the caller's own struct, not a shared static one.
  if (::localtime_r(&clock, &broken) == nullptr) return std::nullopt;
  return broken;
}

// An empty result or one that does not fit counts as missing.
std::optional<std::string> format(const char* conversion, const std::tm& broken, locale_t locale) {
  char buffer[kFormatBuffer];
  const std::size_t written = ::strftime_l(buffer, sizeof buffer, conversion, &broken, locale);
  if (written == 0) return std::nullopt;
  return utf8::decode_lossy(std::string_view(buffer, written));
}

}  // namespace

std::optional<std::pair<std::uint8_t, std::uint8_t>> local_hour_minute(std::int64_t seconds) {
  if (seconds < 0) return std::nullopt;
  auto broken = local_time(seconds);
  if (!broken) return std::nullopt;
  return std::pair{static_cast<std::uint8_t>(broken->tm_hour), static_cast<std::uint8_t>(broken->tm_min)};
}

std::optional<std::pair<std::string, std::string>> format_file_time_parts(std::uint64_t file_time) {
  if ((file_time & 0xFFFFFFFFull) == 0xFFFFFFFFull || (file_time >> 32) == 0xFFFFFFFFull) return std::nullopt;
  // Must come before the subtraction, which is unsigned and would wrap for earlier times.
  if (file_time < kUnixEpochFileTime) return std::nullopt;
  // Fractions of a second are dropped: 116444736010000000 gives 11644473601 - 11644473600 = 1.
  const auto seconds = static_cast<std::int64_t>(file_time / kTicksPerSecond - kEpochSeconds);
  auto broken = local_time(seconds);
  if (!broken) return std::nullopt;
  auto locale = time_locale();
  if (!locale) return std::nullopt;
  auto date = format("%x", *broken, *locale);
  auto time = format("%X", *broken, *locale);
  if (!date || !time) return std::nullopt;
  return std::pair{std::move(*date), std::move(*time)};
}

std::optional<locale_t> time_locale() {
  // A function-local static is initialised once even when threads race here, and a failure is kept
  // too, so it is not tried again.
  static const std::optional<locale_t> locale = []() -> std::optional<locale_t> {
    // The empty name takes the locale from the environment; this fails when that locale is not
    // installed, hence the fallback to "C".
    if (locale_t own = ::newlocale(LC_TIME_MASK, "", static_cast<locale_t>(nullptr))) return own;
    if (locale_t c = ::newlocale(LC_TIME_MASK, "C", static_cast<locale_t>(nullptr))) return c;
    return std::nullopt;
  }();
  return locale;
}

}  // namespace util::native_file_time
