#pragma once

// The players and options of a spawn file made into a launch session: the
// humans of [Settings] and [Other1] on, the computer players of the
// house-keyed sections, starts, teams or legacy alliances, and the options,
// refusing what the chosen game mode cannot play.

#include <cstdint>
#include <functional>
#include <optional>
#include <string_view>

#include "rules/ini_parser/file.h"
#include "sim/session/launch_session.h"
#include "util/error.h"

namespace app::launch::spawn_skirmish {

// Maps a `GameMode` number to its launch mode, or to none.
using ModeLookup = std::function<std::optional<sim::session::SkirmishLaunchMode>(std::int32_t)>;

struct SkirmishInputs {
  const rules::ini_parser::IniFile& file;
  const rules::ini_parser::IniSection& settings;
  std::string_view scenario;
  std::int32_t game_speed = 0;
  // PlayerCount: the humans, spectators included.
  std::int32_t humans = 1;
  bool network = false;
  const ModeLookup& modes;
};

util::Result<sim::session::SkirmishLaunchSession> skirmish(const SkirmishInputs& in);

// 30 houses in a network launch, 120 in a local one.
std::int32_t house_capacity(bool network);

}  // namespace app::launch::spawn_skirmish
