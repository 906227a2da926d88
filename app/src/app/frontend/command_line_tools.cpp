/*
 * Implements the one-shot tools as functions with one signature, so that run_one_shot_tools can
 * try them in a row. A tool whose flag is not the first argument returns nullopt; one that claims
 * it checks the argument count before reading any file, then returns a status or an error. Text
 * results go through print_line, and file contents through read_file, which works on raw bytes so
 * that each caller checks UTF-8 itself.
 */
#include "app/frontend/command_line_tools.h"

#include <filesystem>
#include <limits>

#include "app/build_identity.h"
#include "app/game_data_check.h"
#include "app/launch/mod_switch.h"
#include "app/random_map_file.h"
#include "i18n/check.h"
#include "i18n/text.h"
#include "sim/replay/replay_log.h"
#include "sim/replay/replay_runner.h"
#include "util/file_system.h"
#include "util/io_error.h"
#include "util/quoted.h"

namespace app::frontend {
namespace {

// Only the first argument counts: a tool flag in any later place is left for the launch mode
// choice.
bool claims(Args args, std::string_view flag) { return !args.empty() && args.front() == flag; }

ToolAnswer not_built(Args args, std::string_view flag) {
  if (!claims(args, flag)) return std::nullopt;
  return util::Result<int>(util::fail("{} is not built yet", flag));
}

// The whole file, or the platform's error.
std::expected<std::string, util::IoError> read_file(const std::string& path) {
  // The cap is the largest 64-bit value, which in effect means no size limit.
  auto bytes = util::file_system::read_capped(path, std::numeric_limits<std::uint64_t>::max());
  if (!bytes) return std::unexpected(std::move(bytes.error()));
  return std::string(bytes->begin(), bytes->end());
}

}  // namespace

util::Result<int> print_line(std::ostream& out, util::Result<std::string> text) {
  // Nothing is written when the text is an error, so output holds a whole result or none.
  if (!text) return std::unexpected(std::move(text.error()));
  out << *text << '\n';
  out.flush();
  return 0;
}

ToolAnswer try_replay_verify(Args args, std::ostream& out) {
  if (!claims(args, "--replay-verify")) return std::nullopt;
  if (args.size() < 2) return util::Result<int>(util::fail("--replay-verify needs a replay file"));
  // The tests go from left to right and each one guards the index the next uses; just four
  // arguments pass: the flag, the replay, --du2-dir and the directory.
  if (args.size() < 3 || args[2] != "--du2-dir") {
    return util::Result<int>(util::fail("usage: tilmark --replay-verify <replay.json> --du2-dir <retail-directory>"));
  }
  if (args.size() < 4) return util::Result<int>(util::fail("--du2-dir needs a retail directory"));
  if (args.size() > 4) return util::Result<int>(util::fail("unexpected replay verification argument"));
  auto log = sim::replay::replay_log::ReplayLog::load(args[1]);
  if (!log) return util::Result<int>(std::unexpected(std::move(log.error())));
  // Checked before the log is moved into verify below; a replay without a standalone startup stops
  // here with that error.
  auto startup = log->standalone_startup();
  if (!startup) return util::Result<int>(std::unexpected(std::move(startup.error())));
  // verify also gets the replay's own folder: "saves/a.json" gives "saves", while a bare "a.json"
  // has an empty parent and gives ".".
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
  // The report goes to files, so the output stream stays unused; the status is 1 when something
  // required is missing.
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

  // The check gets the bare file name without its folders, converted lossily, so a name with
  // broken bytes cannot fail here.
  std::string name = i18n::to_utf8_lossy(std::filesystem::path(path).filename().native());
  i18n::CheckReport report = i18n::check(name, *bytes);
  out << report.text();
  out.flush();
  // An incomplete translation is a result, not an error: its report is printed as well and the
  // status is 1.
  return util::Result<int>(report.complete() ? 0 : 1);
}

ToolAnswer try_version(Args args, std::ostream& out) {
  if (!claims(args, "--version")) return std::nullopt;
  if (args.size() > 1) return util::Result<int>(util::fail("usage: tilmark --version"));
  return print_line(out, build_identity::version_line());
}

ToolAnswer try_probe(Args args, std::ostream&) { return not_built(args, "--probe"); }

util::Result<GenerateMapArgs> parse_generate_map_args(Args args) {
  constexpr std::string_view kUsage =
      "usage: tilmark --generate-map (--code <QR1-…> | --sed <file>) --output <map-file> [--no-mod]";
  // take_switch edits the list it is given, so it works on a copy; the loop below then sees no mod
  // switch.
  std::vector<std::string> rest(args.begin(), args.end());
  auto mod = launch::mod_switch::take_switch(rest);
  if (!mod) return std::unexpected(std::move(mod.error()));
  GenerateMapArgs parsed;
  parsed.mod = *mod;
  for (std::size_t i = 0; i < rest.size(); ++i) {
    const std::string& option = rest[i];
    // --code and --sed fill the same role, so either one counts as the single input.
    const bool input = option == "--code" || option == "--sed";
    if (!input && option != "--output")
      return util::fail("unexpected argument {}; {}", util::quoted::debug(option), kUsage);
    // Catches duplicates and mixtures before the value is looked at: "--code A --sed f" fails at
    // --sed, and a second --output fails likewise.
    if ((input && (parsed.code || parsed.sed)) || (!input && parsed.output))
      return util::fail("give one --code or --sed and one --output; {}", kUsage);
    if (i + 1 >= rest.size()) return util::fail("{} needs a value; {}", util::quoted::debug(option), kUsage);
    // The next word is taken as the value whatever it looks like, and the index moves past it. In
    // "--code --output m" the code becomes "--output", and "m" is then refused as unexpected.
    std::string value = rest[++i];
    if (option == "--code") {
      if (!i18n::is_valid_utf8(value)) return util::fail("the share code is not Unicode text; {}", kUsage);
      parsed.code = std::move(value);
    } else if (option == "--sed") {
      parsed.sed = std::move(value);
    } else {
      parsed.output = std::move(value);
    }
  }
  // The loop refuses too many inputs but cannot see a missing one, so both requirements are tested
  // after it. From here on exactly one of code and sed is set, which try_generate_map relies on.
  if (!parsed.code && !parsed.sed) return util::fail("give --code or --sed; {}", kUsage);
  if (!parsed.output) return util::fail("give --output; {}", kUsage);
  return parsed;
}

ToolAnswer try_generate_map(Args args, std::ostream& out) {
  if (!claims(args, "--generate-map")) return std::nullopt;
  // The tool's own flag is cut off; the parser would refuse it as unexpected.
  auto parsed = parse_generate_map_args(args.subspan(1));
  if (!parsed) return util::Result<int>(std::unexpected(std::move(parsed.error())));
  std::string text;
  // A share code was checked for UTF-8 by the parser; a seed file's contents are checked here, so
  // run_desktop gets valid text either way.
  if (parsed->code) {
    text = *parsed->code;
  } else {
    auto bytes = util::with_context(read_file(*parsed->sed), "read {}", *parsed->sed);
    if (!bytes) return util::Result<int>(std::unexpected(std::move(bytes.error())));
    if (!i18n::is_valid_utf8(*bytes)) return util::Result<int>(util::fail("{} is not UTF-8 text", *parsed->sed));
    text = std::move(*bytes);
  }
  return print_line(out, random_map_file::run_desktop(text, *parsed->output, parsed->mod));
}

ToolAnswer run_one_shot_tools(Args args, std::ostream& out) {
  // The flags differ, so at most one tool claims the arguments. An error is an answer too and ends
  // the search; nullopt from all of them means an ordinary launch.
  for (auto tool :
       {try_replay_verify, try_game_data_check, try_language_check, try_version, try_probe, try_generate_map}) {
    if (auto answer = tool(args, out)) return answer;
  }
  return std::nullopt;
}

}  // namespace app::frontend
