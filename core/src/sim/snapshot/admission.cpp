/*
 * Decides from a session whether its world keeps a map continuation, and makes the rest of the
 * save agree with that answer. The same predicate settles whether the generators are replaced by
 * fresh ones, whether a continuation must be present and whether the saved cursors are checked at
 * all.
 */
#include "sim/snapshot/admission.h"

#include "sim/rng/sim_rng.h"
#include "sim/session/scenario_session.h"
#include "util/panic.h"

namespace sim::snapshot::admission {
namespace {

constexpr std::int32_t kLastCursor = 249;

// The cursors are signed, so a negative value has to be refused as well as one above the last.
bool cursors_valid(const SavedCursors& cursors) {
  return cursors.index_a >= 0 && cursors.index_a <= kLastCursor && cursors.index_b >= 0 &&
         cursors.index_b <= kLastCursor;
}

}  // namespace

// The commander-player bit is copied from the session into the stock policy before comparing, so a
// difference in that bit alone does not make a world keep a continuation.
bool retains_snapshot_continuation(const scenario_session::ScenarioSession& session) {
  // The same stock policy the session's identity hash compares with.
  const rules::rule_policy::RulePolicy stock =
      scenario_session::stock_rule_policy_for_bootstrap(session.game_mode,
                                                        scenario_session::bootstrap_rule_profile(session.game_mode),
                                                        session.multiplayer_mode_class)
          .with_tilm_commander_player_rules(session.rule_policy.tilm_commander_player_rules());
  return session.rule_policy != stock || session.control_authority.delegated.has_value();
}

void apply_generator_rule(bool retains_continuation, rng::SimRng& scenario_rng, rng::SimRng& mapgen_rng) {
  if (retains_continuation) return;
  scenario_rng = rng::SimRng(0);
  mapgen_rng = rng::SimRng(0);
}

header::SnapshotResult<void> validate_admitted(const AdmissionInputs& inputs) {
  using header::SnapshotError;
  // A missing session is a caller's mistake, not a bad save, so it is raised as a broken invariant
  // instead of a SnapshotError.
  if (inputs.session == nullptr) util::invariant_failed("the admission checks run over a read session");
  const scenario_session::ScenarioSession& session = *inputs.session;
  if (!inputs.module_projectile_paths_valid) return std::unexpected(SnapshotError::invalid_module_projectile_path());
  if (inputs.header_tick != session.tick) {
    return std::unexpected(SnapshotError::tick_metadata_mismatch(inputs.header_tick, session.tick));
  }
  if (inputs.header_map_name != session.map_name) {
    return std::unexpected(SnapshotError::map_name_metadata_mismatch(inputs.header_map_name, session.map_name));
  }
  const bool retains = retains_snapshot_continuation(session);
  // This fails both ways: a required continuation that is absent, and one present that the session
  // does not call for.
  if (inputs.continuation_present != retains) return std::unexpected(SnapshotError::invalid_continuation());
  if (inputs.unknown_saved_id) return std::unexpected(SnapshotError::unknown_saved_id(*inputs.unknown_saved_id));
  if (retains && !(cursors_valid(inputs.scenario_cursors) && cursors_valid(inputs.mapgen_cursors))) {
    return std::unexpected(SnapshotError::invalid_random_cursor());
  }
  return {};
}

}  // namespace sim::snapshot::admission
