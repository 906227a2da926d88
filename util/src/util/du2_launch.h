#pragma once

// The process-wide flag of the -du2 launch, which switches the program to
// the base game's files.

#include <span>
#include <string>

namespace util::du2_launch {

// Sets the flag when an argument equals "-du2" ignoring ASCII case, clears it
// otherwise. Called once by the program's entry.
void configure(std::span<const std::string> arguments);
// Sets the flag (the launch modes that imply the base game).
void request();
bool enabled();

}  // namespace util::du2_launch
