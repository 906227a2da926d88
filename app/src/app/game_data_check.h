#pragma once

// The game-data check: a game folder inspected the way the application
// mounts it, and three small report files an installer or support script
// reads: what is missing and prevents play (required.txt), what only
// degrades play (optional.txt), and the language number of the active
// string table (language.txt).

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "util/error.h"

namespace app::game_data_check {

struct InstallReport {
  std::vector<std::string> required;
  std::vector<std::string> optional;
  std::optional<std::uint32_t> language;
};

// The findings of the folder, in the order they are found.
InstallReport inspect(const std::filesystem::path& folder);

// Inspects the folder and writes the three report files into the report
// directory (created with its parents); status 1 when something required
// is missing, else 0. Only a report directory that cannot be written is an
// error.
util::Result<int> check_and_write_report(const std::filesystem::path& folder, const std::filesystem::path& reports);

}  // namespace app::game_data_check
