/*
 * Probes four places relative to base in order, so an earlier one wins when several hold the
 * folder.
 */
#include "util/platform_dir.h"

namespace util::platform_dir {

std::optional<std::filesystem::path> packaged_resource_dir(const std::filesystem::path& base, std::string_view name) {
  static constexpr std::string_view kRelative[] = {"", "../Resources", "../share/tilmark", "../lib/TILMARK"};
  for (std::string_view relative : kRelative) {
    std::filesystem::path candidate = relative.empty() ? base / name : base / relative / name;
    // With an error_code, a candidate that cannot be examined counts as no match instead of
    // throwing.
    std::error_code ec;
    if (std::filesystem::is_directory(candidate, ec)) return candidate;
  }
  return std::nullopt;
}

}  // namespace util::platform_dir
