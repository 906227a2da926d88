#pragma once

// Dotted version texts ("1.4", "0.4.8") compared as (major, minor, patch),
// and the retail engine's internal version string.

#include <compare>
#include <cstdint>
#include <optional>
#include <string_view>

namespace util::version {

struct VersionParts {
  std::uint32_t major = 0;
  std::uint32_t minor = 0;
  std::uint32_t patch = 0;
  friend auto operator<=>(const VersionParts&, const VersionParts&) = default;
};

// One to three dot-separated parts of 1 to 9 ASCII digits, after trimming;
// missing trailing parts are 0.
std::optional<VersionParts> version_parts(std::string_view text);

// Whether `have` satisfies the minimum `need`. A `have` that cannot be read
// satisfies everything; a `need` that cannot be read is never satisfied.
bool version_serves(std::string_view have, std::string_view need);

// Printed after "Internal Version " in the crash record.
inline constexpr std::string_view retail_internal_version() { return "1.001TUC"; }

}  // namespace util::version
