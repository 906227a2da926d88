/*
 * Builds the report of a launch's outcome, renders it as JSON and stores it through a temporary
 * file and a rename, so a reader of the target does not meet a half-written report.
 */
#include "app/nethub/external_launch_report.h"

#include <unistd.h>

#include <fstream>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

namespace app::nethub::external_launch_report {

ExternalLaunchReport failed(std::string reason) {
  ExternalLaunchReport report;
  report.result = "failed";
  report.exit_code = 1;
  report.reason = std::move(reason);
  return report;
}

std::string json_text(const ExternalLaunchReport& r) {
  nlohmann::ordered_json json;
  json["result"] = r.result;
  json["exit_code"] = r.exit_code;
  json["mode"] = r.mode;
  // An absent optional becomes null and keeps its key, whereas watch appears only when true.
  json["match_id"] = r.match_id ? nlohmann::ordered_json(*r.match_id) : nlohmann::ordered_json(nullptr);
  json["source_index"] = r.source_index ? nlohmann::ordered_json(*r.source_index) : nlohmann::ordered_json(nullptr);
  if (r.watch) json["watch"] = true;
  json["frames"] = r.frames;
  json["duration_seconds"] = r.duration_seconds;
  json["opponents_left"] = r.opponents_left;
  json["reason"] = r.reason ? nlohmann::ordered_json(*r.reason) : nlohmann::ordered_json(nullptr);
  json["network_quality"] = nullptr;
  return json.dump(2) + "\n";
}

util::Result<void> write_spawn_result(const std::filesystem::path& target, const ExternalLaunchReport& report) {
  // Staging beside the target keeps the rename within one directory, and the process id keeps
  // concurrent processes off each other's staging file.
  const std::filesystem::path staging = fmt::format("{}.{}.tmp", target.string(), ::getpid());
  const std::string text = json_text(report);
  {
    std::ofstream out(staging, std::ios::binary | std::ios::trunc);
    out.write(text.data(), static_cast<std::streamsize>(text.size()));
    out.close();
    // Tested after close because buffered bytes may be written only then; a failed open or write
    // also leaves the stream failed, so one test covers all three.
    if (!out) return util::fail("write {}: the file could not be written", staging.string());
  }
  std::error_code failed_rename;
  std::filesystem::rename(staging, target, failed_rename);
  if (failed_rename) return util::fail("replace {}: {}", target.string(), failed_rename.message());
  return {};
}

}  // namespace app::nethub::external_launch_report
