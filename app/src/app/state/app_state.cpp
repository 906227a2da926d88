/*
 * Fixes when the start-up splash may be left, counted from its first presentation, not later ones.
 */
#include "app/state/app_state.h"

#include "util/panic.h"

namespace app::state::app_state {

void Startup::mark_splash_presented(Instant now) {
  util::check_invariant(splash.has_value(), "active startup splash exists");
  if (!splash->leave_not_before) splash->leave_not_before = now + kSplashHold;
}

}  // namespace app::state::app_state
