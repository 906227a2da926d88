/*
 * Checks control grants against the session's source roster and the houses, and stores the
 * admitted table in the session's control authority. New grants are sorted, merged and checked
 * before the table is stored; a restored table passes through the same per-grant check but is left
 * as it is. Sources map to houses through the shared source table, or one to one when that is
 * empty. That table therefore has to be installed before grants are admitted, because from then on
 * only an equal one is accepted.
 */
#include "sim/session/control_grants.h"

#include <fmt/format.h>

#include <algorithm>

#include "sim/house/houses.h"
#include "sim/session/scenario_session.h"
#include "util/log.h"

namespace sim::session {

namespace {

using Kind = ControlGrantError::Kind;

constexpr std::string_view kLogTarget = "tilmark_core::sim::scenario_session";

// What the two numbers mean depends on the kind, and message() reads them in the same order:
// OwnHouse and ConflictingLevels pass the source first and the house second.
std::unexpected<ControlGrantError> refuse(Kind kind, std::int64_t first = 0, std::int64_t second = 0) {
  return std::unexpected(ControlGrantError{kind, first, second});
}

// Without a shared table each house counts as its own source.
std::size_t source_count_of(const scenario_session::ScenarioSession& session, const house::Houses& houses) {
  return session.shared_house_sources.empty() ? houses.len() : session.shared_house_sources.size();
}

// The primary house of a source, as an index into the creation order.
std::size_t primary_house(const scenario_session::ScenarioSession& session, std::int8_t source) {
  // A negative source would turn into a huge index here, so check_grant rejects those before it
  // asks for the primary house.
  const auto s = static_cast<std::size_t>(source);
  return s < session.shared_house_sources.size() ? session.shared_house_sources[s] : s;
}

// Checks one grant on its own; conflicts between grants are left to the callers' loops. The source
// is checked before the house, because the own-house test needs a valid primary house.
std::expected<void, ControlGrantError> check_grant(const ControlGrant& grant, std::size_t house_count,
                                                   std::size_t source_count,
                                                   const scenario_session::ScenarioSession& session,
                                                   const house::Houses& houses) {
  // A grant stores its source as a signed byte, so 127 is the highest source it can name however
  // large the roster is.
  const std::size_t sources = std::min<std::size_t>(source_count, 128);
  if (grant.source < 0 || static_cast<std::size_t>(grant.source) >= sources) {
    return refuse(Kind::InvalidSource, grant.source);
  }
  const std::size_t primary = primary_house(session, grant.source);
  const auto order = houses.order();
  // The bounds test must come first, as it guards both uses of order[primary]. A source whose
  // primary house is an observer is refused like one that does not exist.
  if (primary >= order.size() || !houses.contains(order[primary]) ||
      std::ranges::find(session.observers, order[primary].value) != session.observers.end()) {
    return refuse(Kind::InvalidSource, grant.source);
  }
  if (grant.house >= house_count) return refuse(Kind::InvalidHouse, grant.house);
  if (grant.house == primary) return refuse(Kind::OwnHouse, grant.source, grant.house);
  return {};
}

bool network_mode(const scenario_session::ScenarioSession& session) {
  return scenario_session::is_network_mode(session.game_mode);
}

}  // namespace

std::string ControlGrantError::message() const {
  switch (kind) {
    case Kind::NotLockstep:
      return "explicit grants require a lockstep launch";
    case Kind::ScenarioAlreadyStarted:
      return "control grants must be admitted before the scenario starts";
    case Kind::GrantsAlreadyAdmitted:
      return "the scenario already has admitted control grants";
    case Kind::InvalidSource:
      return fmt::format("source {} is not admitted", first);
    case Kind::InvalidSourceCount:
      return fmt::format("saved control authority has {} source rows for a roster of {}", first, second);
    case Kind::InvalidHouse:
      return fmt::format("House slot {} is not registered", first);
    case Kind::OwnHouse:
      return fmt::format("House slot {} is already source {}'s primary House", second, first);
    case Kind::ConflictingLevels:
      return fmt::format("source {} has conflicting grants for House slot {}", first, second);
  }
  return {};
}

std::expected<ControlGrantTable, ControlGrantError> admit_control_grants(
    std::vector<ControlGrant> grants, std::size_t house_count, std::size_t source_count,
    const scenario_session::ScenarioSession& session, const house::Houses& houses) {
  // The level takes no part in the order; a stable sort keeps the offered
  // order of equal keys so that a conflict is found whatever the levels.
  std::ranges::stable_sort(grants, [](const ControlGrant& a, const ControlGrant& b) {
    return std::pair{a.source, a.house} < std::pair{b.source, b.house};
  });
  // Equality includes the level, so only exact repeats are dropped. Source 1 with house 3 offered
  // twice as FullControl becomes one entry; offered as FullControl and UnitsOnly, both stay side
  // by side and the loop below refuses them.
  const auto repeated = std::ranges::unique(grants);
  grants.erase(repeated.begin(), repeated.end());
  for (std::size_t i = 0; i < grants.size(); ++i) {
    if (auto valid = check_grant(grants[i], house_count, source_count, session, houses); !valid) {
      return std::unexpected(valid.error());
    }
    // Any neighbour with the same source and house must differ in level here, since exact repeats
    // are already gone.
    if (i > 0 && grants[i - 1].source == grants[i].source && grants[i - 1].house == grants[i].house) {
      return refuse(Kind::ConflictingLevels, grants[i].source, grants[i].house);
    }
  }
  return ControlGrantTable{std::move(grants), source_count};
}

std::expected<void, ControlGrantError> install_control_grants(scenario_session::ScenarioSession& session,
                                                              const house::Houses& houses,
                                                              std::vector<ControlGrant> grants) {
  // Tested before the state checks, so a match without grants succeeds in any mode, even after the
  // start.
  if (grants.empty()) return {};
  if (session.scenario_started || session.tick != 0 || session.binary_frame != 0) {
    return refuse(Kind::ScenarioAlreadyStarted);
  }
  if (!network_mode(session)) return refuse(Kind::NotLockstep);
  if (session.control_authority.delegated) return refuse(Kind::GrantsAlreadyAdmitted);
  // The table is built apart from the session and stored only once all grants have passed, so a
  // refusal leaves the control authority without a table.
  auto table = admit_control_grants(std::move(grants), houses.len(), source_count_of(session, houses), session, houses);
  if (!table) return std::unexpected(table.error());
  session.control_authority.delegated = std::move(*table);
  return {};
}

std::expected<void, ControlGrantError> validate_restored_control_grants(
    const scenario_session::ScenarioSession& session, const house::Houses& houses) {
  const auto& table = session.control_authority.delegated;
  if (!table) return {};
  if (!network_mode(session)) return refuse(Kind::NotLockstep);
  const std::size_t sources = source_count_of(session, houses);
  const std::size_t bound = std::min<std::size_t>(sources, 128);
  const bool shared = !session.shared_house_sources.empty();
  // With a shared table the saved count must match exactly; without one it may be smaller. For a
  // roster of 8 houses a saved count of 6 passes, but with 8 shared sources it is refused.
  if (table->source_count > bound || (shared && table->source_count != bound)) {
    // The saved count is unsigned 64-bit, so it is capped before the cast to keep the reported
    // number from turning negative.
    return refuse(Kind::InvalidSourceCount,
                  static_cast<std::int64_t>(std::min<std::uint64_t>(table->source_count, INT64_MAX)),
                  static_cast<std::int64_t>(bound));
  }
  for (std::size_t i = 0; i < table->entries.size(); ++i) {
    const ControlGrant& grant = table->entries[i];
    if (auto valid = check_grant(grant, houses.len(), sources, session, houses); !valid) {
      return std::unexpected(valid.error());
    }
    // Looks only at neighbours, which relies on the table's sorted order. Unlike at admission, a
    // repeat with the same level can occur here and is accepted.
    if (i > 0 && table->entries[i - 1].source == grant.source && table->entries[i - 1].house == grant.house &&
        table->entries[i - 1].level != grant.level) {
      return refuse(Kind::ConflictingLevels, grant.source, grant.house);
    }
  }
  if (const auto& timing = session.network_command_timing) {
    for (const auto& [source, millis] : timing->processing_millis) {
      // Measured against the saved table's count, not the session's, which may be larger when no
      // houses are shared.
      if (source < 0 || static_cast<std::uint64_t>(source) >= table->source_count) {
        return refuse(Kind::InvalidSource, source);
      }
    }
  }
  return {};
}

bool install_shared_house_sources(scenario_session::ScenarioSession& session, std::vector<std::uint8_t> sources,
                                  std::optional<std::uint8_t> shared_source) {
  // Admitted grants were checked against the primary houses of the present table; another table
  // could make a granted house the source's own. Installing an equal table again is allowed and
  // still updates the view's shared source.
  if (session.control_authority.delegated && sources != session.shared_house_sources) {
    util::log::warn(kLogTarget, "Cannot replace the source roster after control grants are admitted");
    return false;
  }
  session.shared_house_sources = std::move(sources);
  session.view.shared_house_source =
      shared_source ? std::optional<std::int8_t>(static_cast<std::int8_t>(*shared_source)) : std::nullopt;
  return true;
}

}  // namespace sim::session
