#pragma once

// The switch for extra live consistency checks in the simulation and the
// presentation; always off in this build.

namespace util::debug_checks {

constexpr bool live_read_check_enabled() { return false; }

}  // namespace util::debug_checks
