#include "app/frontend/command_line_tools.h"

#include <filesystem>
#include <limits>

#include "app/build_identity.h"
#include "app/game_data_check.h"
#include "i18n/check.h"
#include "i18n/text.h"
#include "sim/replay/replay_log.h"
#include "sim/replay/replay_runner.h"
#include "util/file_system.h"
#include "util/io_error.h"

namespace app::frontend {
namespace {

bool claims(Args args, std::string_view flag) { return !args.empty() && args.front() == flag; }

ToolAnswer not_built(Args args, std::string_view flag) {
  if (!claims(args, flag)) return std::nullopt;
  return util::Result<int>(util::fail("{} is not built yet", flag));
}

// The whole file, or the platform's error.
std::expected<std::string, util::IoError> read_file(const std::string& path) {
  auto bytes = util::file_system::read_capped(path, std::numeric_limits<std::uint64_t>::max());
  if (!bytes) return std::unexpected(std::move(bytes.error()));
  return std::string(bytes->begin(), bytes->end());
}

}  // namespace

util::Result<int> print_line(std::ostream& out, util::Result<std::string> text) {
  if (!text) return std::unexpected(std::move(text.error()));
  out << *text << '\n';
  out.flush();
  return 0;
}

ToolAnswer try_replay_verify(Args args, std::ostream& out) {
  if (!claims(args, "--replay-verify")) return std::nullopt;
  if (args.size() < 2) return util::Result<int>(util::fail("--replay-verify needs a replay file"));
  if (args.size() < 3 || args[2] != "--du2-dir") {
    return util::Result<int>(util::fail("usage: tilmark --replay-verify <replay.json> --du2-dir <retail-directory>"));
  }
  if (args.size() < 4) return util::Result<int>(util::fail("--du2-dir needs a retail directory"));
  if (args.size() > 4) return util::Result<int>(util::fail("unexpected replay verification argument"));
  auto log = sim::replay::replay_log::ReplayLog::load(args[1]);
  if (!log) return util::Result<int>(std::unexpected(std::move(log.error())));
  auto startup = log->standalone_startup();
  if (!startup) return util::Result<int>(std::unexpected(std::move(startup.error())));
  std::filesystem::path folder = std::filesystem::path(args[1]).parent_path();
  if (folder.empty()) folder = ".";
  auto verified = sim::replay::replay_runner::verify(args[3], std::move(*log), folder);
  if (!verified) return util::Result<int>(std::unexpected(std::move(verified.error())));
  return print_line(out, verified->to_json());
}

ToolAnswer try_game_data_check(Args args, std::ostream&) {
  if (!claims(args, "--check-game-data")) return std::nullopt;
  if (args.size() < 2) return util::Result<int>(util::fail("missing game folder after --check-game-data"));
  if (args.size() < 3) return util::Result<int>(util::fail("missing game-data report directory"));
  if (args.size() > 3)
    return util::Result<int>(util::fail("--check-game-data takes a game folder and report directory"));
  return game_data_check::check_and_write_report(args[1], args[2]);
}

ToolAnswer try_language_check(Args args, std::ostream& out) {
  if (!claims(args, "--check-language")) return std::nullopt;
  if (args.size() < 2) return util::Result<int>(util::fail("usage: tilmark --check-language <tilmark.<tag>.ini>"));
  if (args.size() > 2) return util::Result<int>(util::fail("--check-language takes one file"));

  const std::string& path = args[1];
  auto bytes = util::with_context(read_file(path), "read {}", path);
  if (!bytes) return util::Result<int>(std::unexpected(std::move(bytes.error())));
  if (!i18n::is_valid_utf8(*bytes)) return util::Result<int>(util::fail("{} is not UTF-8 text", path));

  std::string name = i18n::to_utf8_lossy(std::filesystem::path(path).filename().native());
  i18n::CheckReport report = i18n::check(name, *bytes);
  out << report.text();
  out.flush();
  return util::Result<int>(report.complete() ? 0 : 1);
}

ToolAnswer try_version(Args args, std::ostream& out) {
  if (!claims(args, "--version")) return std::nullopt;
  if (args.size() > 1) return util::Result<int>(util::fail("usage: tilmark --version"));
  return print_line(out, build_identity::version_line());
}

ToolAnswer try_probe(Args args, std::ostream&) { return not_built(args, "--probe"); }

ToolAnswer try_generate_map(Args args, std::ostream&) { return not_built(args, "--generate-map"); }

ToolAnswer run_one_shot_tools(Args args, std::ostream& out) {
  for (auto tool :
       {try_replay_verify, try_game_data_check, try_language_check, try_version, try_probe, try_generate_map}) {
    if (auto answer = tool(args, out)) return answer;
  }
  return std::nullopt;
}

}  // namespace app::frontend
