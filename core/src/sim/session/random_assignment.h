#pragma once

// The shell's fixing of random countries and colours before a match is set
// up: a working copy of the launch session, the colours already taken, and
// the lobby's colour mode. Every draw advances the shell's generator, so the
// calling order (skirmish or network) is part of the behaviour.

#include <cstdint>
#include <functional>
#include <vector>

#include "rules/skirmish_colors.h"
#include "sim/session/launch_session.h"
#include "util/error.h"

namespace sim::rng {
class SimRng;
}

namespace sim::session {

// The colour observers receive; never drawn.
inline constexpr std::uint8_t kObserverColor = 8;

// A stock country: 0 to 8 under the base-game launch, else 0 to 9.
LaunchCountry draw_stock_country(rng::SimRng& rng);

// One of the eight retail colours nobody holds; when all eight are taken,
// one of the least-used lobby colours.
std::uint8_t draw_collision_free_color(rng::SimRng& rng, const std::vector<std::uint8_t>& taken,
                                       const rules::skirmish_colors::SkirmishColorMode& mode);

// The caller's country draw.
using CountryDraw = std::function<util::Result<LaunchCountry>(rng::SimRng&)>;

class ShellRandomAssignmentState {
 public:
  ShellRandomAssignmentState(const SkirmishLaunchSession& session, rules::skirmish_colors::SkirmishColorMode mode);

  // Installs the computer players (sorted by row) and takes their fixed
  // colours.
  void pack_ai_assignments(const std::vector<SkirmishAiSlot>& opponents);
  // Fixes the human's colour when it is random; a row past the humans is a
  // broken invariant.
  void resolve_human_color(std::size_t row, rng::SimRng& rng);
  void resolve_local_color(rng::SimRng& rng);
  // Each human row in order: an observer gets country 0 and colour 8 without
  // a draw; a player its country (when random), then its colour.
  util::Result<void> resolve_humans(rng::SimRng& rng, const CountryDraw& draw);
  // Each computer player in row order: its country, then its colour.
  util::Result<void> resolve_ai(rng::SimRng& rng, const CountryDraw& draw);
  SkirmishLaunchSession finish() &&;

  const SkirmishLaunchSession& session() const { return session_; }
  const std::vector<std::uint8_t>& taken_colors() const { return taken_colors_; }

 private:
  SkirmishLaunchSession session_;
  std::vector<std::uint8_t> taken_colors_;
  rules::skirmish_colors::SkirmishColorMode color_mode_;
};

}  // namespace sim::session
