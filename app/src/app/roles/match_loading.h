#pragma once

// Match loading's role at a match start: classifying a launch session as
// verified or not, and beginning to load the match of a request. Until match
// loading lands, the open answer classifies every session as unverified for
// want of the start-up ledger (so no correlation is spent on it) and keeps
// the request it was asked to load without loading anything.

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "sim/session/launch_session.h"

namespace app::roles::match_loading {

enum class MatchSeedSource : std::uint8_t {
  WindowsGetTickCount,
  Controlled,
  NonWindowsDevelopmentFallback,
  AgreedNetworkHost,
  SavedScenario,
};

struct MatchSeed {
  MatchSeedSource source = MatchSeedSource::NonWindowsDevelopmentFallback;
  std::uint32_t value = 0;
  friend bool operator==(const MatchSeed&, const MatchSeed&) = default;
};

struct UnverifiedStartupReason {
  enum class Kind : std::uint8_t {
    MissingMap,
    NonBattleMode,
    RandomLocalCountry,
    RandomLocalColor,
    RandomAiCountry,
    RandomAiColor,
    AutoLocalStart,
    AutoAiStart,
    InvalidActiveAiCount,
    IncompleteLedger,
  };
  Kind kind = Kind::IncompleteLedger;
  // The slot index or the count the kind names.
  std::optional<std::uint32_t> value;
  // "RandomAiCountry(2)", "MissingMap".
  std::string name() const;
  friend bool operator==(const UnverifiedStartupReason&, const UnverifiedStartupReason&) = default;
};

struct Verified {
  friend bool operator==(const Verified&, const Verified&) = default;
};
using StartupClassification = std::variant<Verified, UnverifiedStartupReason>;

struct StartCell {
  std::int16_t x = 0;
  std::int16_t y = 0;
  friend bool operator==(const StartCell&, const StartCell&) = default;
};

// A random map the random-map screen accepted: its name and the start cells
// its staging defined (none for a start it left open).
struct AcceptedRandomMap {
  std::string map_name;
  std::vector<std::optional<StartCell>> staged_starts;
};

// A start waypoint: its number and cell.
struct StartWaypoint {
  std::uint32_t number = 0;
  StartCell cell;
  friend bool operator==(const StartWaypoint&, const StartWaypoint&) = default;
};

struct LoadingRequest {
  sim::session::SkirmishLaunchSession session;
  MatchSeed seed;
  // Present for a verified start.
  std::optional<std::uint64_t> correlation;
  std::optional<UnverifiedStartupReason> unverified;
  std::optional<AcceptedRandomMap> accepted_random_map;
  // Replace the map's own start waypoints when present.
  std::optional<std::vector<StartWaypoint>> start_waypoints;
};

class MatchLoading {
 public:
  virtual ~MatchLoading() = default;
  virtual StartupClassification classify(const sim::session::SkirmishLaunchSession& session) = 0;
  virtual void begin_loading(LoadingRequest request) = 0;
};

class OpenMatchLoading final : public MatchLoading {
 public:
  StartupClassification classify(const sim::session::SkirmishLaunchSession&) override {
    return UnverifiedStartupReason{UnverifiedStartupReason::Kind::IncompleteLedger, std::nullopt};
  }
  void begin_loading(LoadingRequest request) override { requested = std::move(request); }
  // The last request, kept until loading lands.
  std::optional<LoadingRequest> requested;
};

}  // namespace app::roles::match_loading
