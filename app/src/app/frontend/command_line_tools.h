#pragma once

// The one-shot command-line tools. Each looks only at the first argument for
// its flag and answers "not mine" (nullopt), an exit status, or an error.
// They run before the data folder is entered and before logging exists.

#include <optional>
#include <ostream>
#include <span>
#include <string>
#include <string_view>

#include "app/launch/mod_switch.h"
#include "util/error.h"

namespace app::frontend {

// nullopt: the first argument is not the tool's flag.
using ToolAnswer = std::optional<util::Result<int>>;

using Args = std::span<const std::string>;

// Writes the text and one line feed; status 0. An error is passed on.
util::Result<int> print_line(std::ostream& out, util::Result<std::string> text);

ToolAnswer try_replay_verify(Args args, std::ostream& out);
ToolAnswer try_game_data_check(Args args, std::ostream& out);
ToolAnswer try_language_check(Args args, std::ostream& out);
ToolAnswer try_version(Args args, std::ostream& out);
ToolAnswer try_probe(Args args, std::ostream& out);
ToolAnswer try_generate_map(Args args, std::ostream& out);

// The map tool's arguments after its flag: one share code or seed file,
// one output path and the mod switch.
struct GenerateMapArgs {
  std::optional<std::string> code;
  std::optional<std::string> sed;
  std::optional<std::string> output;
  std::optional<launch::mod_switch::ModSwitch> mod;
};
util::Result<GenerateMapArgs> parse_generate_map_args(Args args);

// Offers the arguments (after the program name) to the tools in order; the
// first that claims them answers.
ToolAnswer run_one_shot_tools(Args args, std::ostream& out);

}  // namespace app::frontend
