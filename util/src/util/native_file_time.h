#pragma once

// File times and clock times as local-time texts, in the device's time zone
// and the environment's time locale; never touching process-wide locale or
// time state.

#include <clocale>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>

#include <locale.h>

namespace util::native_file_time {

// 100-nanosecond intervals from 1601-01-01 to 1970-01-01 00:00:00 UTC.
inline constexpr std::uint64_t kUnixEpochFileTime = 116444736000000000ull;

// The local hour (0 to 23) and minute of a count of seconds since 1970;
// nothing for a negative count or when the conversion fails.
std::optional<std::pair<std::uint8_t, std::uint8_t>> local_hour_minute(std::int64_t seconds);

// The local date ("%x") and time ("%X") of a file time; nothing before 1970,
// for the all-ones halves, or when conversion or formatting fails.
std::optional<std::pair<std::string, std::string>> format_file_time_parts(std::uint64_t file_time);

// The process's time locale: the environment's, else "C", else none. Built
// once, on first use, and never released.
std::optional<locale_t> time_locale();

}  // namespace util::native_file_time
