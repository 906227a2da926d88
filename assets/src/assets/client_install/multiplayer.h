#pragma once

// The support and player-count tests of the client's multiplayer catalog.

#include <cstdint>
#include <span>
#include <string_view>

#include "assets/client_install/client_ini.h"

namespace assets::client_install::multiplayer {

// True when the mode or map of the section uses a key of the client's that
// the system does not offer (forced options, restricted sides or starts,
// cooperative and difficulty settings, randomised or extra map code).
bool unsupported(const client_ini::ClientIni& catalog, std::string_view section, bool game_mode);

struct PlayerCount {
  enum class State : std::uint8_t { Missing, Count, Invalid };
  State state = State::Missing;
  std::uint8_t count = 0;

  friend bool operator==(const PlayerCount&, const PlayerCount&) = default;
};

// The first present key's value: a decimal 0 to 255 with an optional '+'.
PlayerCount player_count(const client_ini::ClientIni& catalog, std::string_view section,
                         std::span<const std::string_view, 3> keys);

}  // namespace assets::client_install::multiplayer
