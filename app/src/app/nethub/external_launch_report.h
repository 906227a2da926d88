#pragma once

// The report an outside match client reads after a spawn launch:
// "spawn_result.json" in the working folder, fixed as an absolute path when
// the launch starts. Only the report of a launch that could not start is
// built here (no outcome, no launch progress, a failure reason).

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

#include "util/error.h"

namespace app::nethub::external_launch_report {

inline constexpr std::string_view kResultFile = "spawn_result.json";

struct ExternalLaunchReport {
  std::string result = "quit";
  std::int32_t exit_code = 0;
  std::string mode = "single";
  std::optional<std::string> match_id;
  std::optional<std::uint32_t> source_index;
  bool watch = false;
  std::uint32_t frames = 0;
  double duration_seconds = 0.0;
  bool opponents_left = false;
  std::optional<std::string> reason;
};

// A launch that failed for the reason: "failed", exit code 1.
ExternalLaunchReport failed(std::string reason);

// The JSON text, two spaces per level, with its final line feed.
std::string json_text(const ExternalLaunchReport& report);

// Writes the report beside the target ("<target>.<pid>.tmp") and renames it
// over the target.
util::Result<void> write_spawn_result(const std::filesystem::path& target, const ExternalLaunchReport& report);

}  // namespace app::nethub::external_launch_report
