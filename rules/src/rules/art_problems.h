#pragma once

// The process-wide list of art problems: one line per distinct problem met
// while reading art, in the order first met, for the loading to show.

#include <string>
#include <string_view>
#include <vector>

namespace rules::art_problems {

// Empties the list.
void begin();
// Adds "[{section}] {key}: {problem}; {consequence}." unless listed already.
void report(std::string_view section, std::string_view key, std::string_view problem, std::string_view consequence);
// The list, which is then empty.
std::vector<std::string> take();

// Whether the value of an art key names one asset-store file; a path (a
// separator, "..", a drive or a control character) is logged and reported,
// and the key is then ignored.
bool accept_file_name(std::string_view section, std::string_view key, std::string_view value);

}  // namespace rules::art_problems
