#pragma once

// The background services the before-wait turn polls once each, in their
// fixed order (dialogs, autosave, the LAN and online shells, the setup
// rooms, mod files, the shell pages, the language watch, and, outside
// captures, the map library, login information, map pictures, mods and the
// updater). Each answers the next instant it wants to be polled at, if any.
// None of their owners has landed, so the turn's list is empty for now.

#include <chrono>
#include <memory>
#include <optional>
#include <span>

namespace app::roles::turn_services {

using Instant = std::chrono::steady_clock::time_point;

// Contract: polled on the main thread and never waits.
class TurnService {
 public:
  virtual ~TurnService() = default;
  virtual std::optional<Instant> poll(Instant now) = 0;
  // False for the services that rest during captures and hidden runs.
  virtual bool during_captures() const = 0;
};

// The earlier of two optional deadlines; an absent one never wins.
inline std::optional<Instant> earliest(std::optional<Instant> a, std::optional<Instant> b) {
  if (!a) return b;
  if (!b) return a;
  return std::min(*a, *b);
}

// Polls every service once, in order (those that rest during captures only
// without one); the earliest deadline.
inline std::optional<Instant> poll_all(std::span<const std::unique_ptr<TurnService>> services, Instant now,
                                       bool capture_active) {
  std::optional<Instant> deadline;
  for (const auto& service : services) {
    if (capture_active && !service->during_captures()) continue;
    deadline = earliest(deadline, service->poll(now));
  }
  return deadline;
}

}  // namespace app::roles::turn_services
