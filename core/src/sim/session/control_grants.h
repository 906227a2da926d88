#pragma once

// Admitting the explicit control grants of a lockstep match, checking a
// restored table, and installing the network sources' house roster, which
// grants once admitted pin.

#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <vector>

#include "sim/session/control_authority.h"

namespace sim::house {
class Houses;
}
namespace sim::scenario_session {
struct ScenarioSession;
}

namespace sim::session {

struct ControlGrantError {
  enum class Kind : std::uint8_t {
    NotLockstep,
    ScenarioAlreadyStarted,
    GrantsAlreadyAdmitted,
    InvalidSource,
    InvalidSourceCount,
    InvalidHouse,
    OwnHouse,
    ConflictingLevels,
  };
  Kind kind = Kind::NotLockstep;
  // The source, the admitted count, or the house, as the kind names them.
  std::int64_t first = 0;
  std::int64_t second = 0;

  std::string message() const;
  friend bool operator==(const ControlGrantError&, const ControlGrantError&) = default;
};

// The grants sorted by (source, house), exact repeats merged, each checked:
// a source below min(source count, 128) whose primary house (its entry in
// the shared source table, else itself) is a registered house and no
// observer; a granted house below the house count and not that primary
// house; no two levels for one source and house.
std::expected<ControlGrantTable, ControlGrantError> admit_control_grants(
    std::vector<ControlGrant> grants, std::size_t house_count, std::size_t source_count,
    const scenario_session::ScenarioSession& session, const house::Houses& houses);

// Once, in Lan or Ruv, before the match starts: the session keeps its
// state on any refusal. No grants is success and changes nothing.
std::expected<void, ControlGrantError> install_control_grants(scenario_session::ScenarioSession& session,
                                                              const house::Houses& houses,
                                                              std::vector<ControlGrant> grants);

// A restored table: a lockstep mode, a source count within the sources
// (equal to them when houses are shared), each grant as admitted, and every
// network timing source inside the table's.
std::expected<void, ControlGrantError> validate_restored_control_grants(
    const scenario_session::ScenarioSession& session, const house::Houses& houses);

// Replaces the sources' house table and the view's shared source; refused
// (with a warning) when grants are admitted and the table differs.
bool install_shared_house_sources(scenario_session::ScenarioSession& session, std::vector<std::uint8_t> sources,
                                  std::optional<std::uint8_t> shared_source);

}  // namespace sim::session
