#pragma once

// The work behind the command line's map tool: a share code or the text of
// a saved seed file becomes the options of a random map, which the tool
// refuses when a random-map room could not take them.

#include <optional>
#include <string>
#include <string_view>

#include "app/launch/mod_switch.h"
#include "map/rmg/options.h"
#include "util/error.h"

namespace app::random_map_file {

// A share code (the prefix "QR1-" in any case, after white space is
// trimmed) applied to the default options, or [RandomMap] text with a Seed
// read over them and normalised.
util::Result<map::rmg::options::RmgOptions> options_from_input(std::string_view input);

// Theaters other than temperate and snow, the own urban areas and the extras.
util::Result<void> refuse_unsupported(const map::rmg::options::RmgOptions& options);

// Generates the map of the input into the output path and reports it as
// compact JSON; nothing is written unless a report is returned.
util::Result<std::string> run_desktop(std::string_view input, const std::string& output,
                                      const std::optional<launch::mod_switch::ModSwitch>& mod);

}  // namespace app::random_map_file
