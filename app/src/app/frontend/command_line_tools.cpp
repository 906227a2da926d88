#include "app/frontend/command_line_tools.h"

#include "app/build_identity.h"

namespace app::frontend {
namespace {

bool claims(Args args, std::string_view flag) { return !args.empty() && args.front() == flag; }

ToolAnswer not_built(Args args, std::string_view flag) {
  if (!claims(args, flag)) return std::nullopt;
  return util::Result<int>(util::fail("{} is not built yet", flag));
}

}  // namespace

util::Result<int> print_line(std::ostream& out, util::Result<std::string> text) {
  if (!text) return std::unexpected(std::move(text.error()));
  out << *text << '\n';
  out.flush();
  return 0;
}

ToolAnswer try_replay_verify(Args args, std::ostream&) { return not_built(args, "--replay-verify"); }

ToolAnswer try_game_data_check(Args args, std::ostream&) { return not_built(args, "--check-game-data"); }

ToolAnswer try_language_check(Args args, std::ostream&) { return not_built(args, "--check-language"); }

ToolAnswer try_version(Args args, std::ostream& out) {
  if (!claims(args, "--version")) return std::nullopt;
  if (args.size() > 1) return util::Result<int>(util::fail("usage: tilmark --version"));
  return print_line(out, version_line());
}

ToolAnswer try_probe(Args args, std::ostream&) { return not_built(args, "--probe"); }

ToolAnswer try_generate_map(Args args, std::ostream&) { return not_built(args, "--generate-map"); }

ToolAnswer run_one_shot_tools(Args args, std::ostream& out) {
  for (auto tool : {try_replay_verify, try_game_data_check, try_language_check, try_version, try_probe,
                    try_generate_map}) {
    if (auto answer = tool(args, out)) return answer;
  }
  return std::nullopt;
}

}  // namespace app::frontend
