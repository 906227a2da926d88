#pragma once

// The world's side of the path batch: switching batching on, the world's
// answers to the batch (search keys, the batched foot search over the
// world's terrain, zones and path grid), the answering pass at the start of
// the object pass with the pass's target scans beside it, and the
// diagnostics read-outs.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "sim/movement/foot_path.h"
#include "sim/movement/path_batch.h"
#include "sim/occupancy/occupancy_grid.h"
#include "sim/pathfinding/core.h"
#include "sim/world_movers/target_scans.h"

namespace rules::ruleset {
class RuleSet;
}

namespace sim::world {
class Simulation;
}

namespace sim::world::path_searches {

using movement::path_batch::BatchedSearch;
using movement::path_batch::FootSearchKey;
using movement::path_batch::PathBatchStats;
using movement::path_batch::WaitingRequest;

// The step budgets the object pass hands in; always these values.
struct PathSearchBudget {
  // Steps of all urgency-2 re-paths of one frame.
  std::uint64_t urgency2 = 16384;
  // Steps of all other-urgency re-paths of one frame.
  std::uint64_t other_urgency = 32768;
  // The step limit of each urgency-2 re-path on a crowded frame.
  std::uint64_t crowded_limit = 4096;
  // Urgency-2 re-paths taken in one frame from which it is crowded.
  std::size_t crowded_threshold = 8;
  friend bool operator==(const PathSearchBudget&, const PathSearchBudget&) = default;
};

// The budget of the pass's limits, in their order.
PathSearchBudget budget_of(const target_scans::PathSearchLimits& limits);
// The batch pass's budgets for the frame's budget: the re-path budgets by
// urgency, the crowded limit for urgency-2 re-paths only, and no limit of
// its own for any other search beyond the A* core's.
movement::path_batch::PassBudgets pass_budgets(const PathSearchBudget& budget);

// The facts of a mover's search key that other subsystems own.
struct OwnedKeyFacts {
  // The weapon the weapon choice would use against the target (vehicles).
  std::optional<std::int32_t> weapon;
  // The turret selection of a multi-weapon type.
  std::optional<std::int32_t> turret;
  // The infantry-type mission test: 0 or 1, 2 when the type is not found.
  std::uint8_t infantry_reads_target = 0;
};

// What the batched searches read that the world does not hold yet.
// Contract: every const method only reads and may run on several workers at
// once while the batch searches; the answers do not change during a pass.
class PathSearchesServices {
 public:
  virtual ~PathSearchesServices() = default;
  // The world's shared path grid; none while there is none, and then no
  // request is searched.
  virtual const pathfinding::core::PathGrid* path_grid() const = 0;
  // Whether the world holds an overlay grid; without one nothing is
  // searched.
  virtual bool has_overlay_grid() const = 0;
  // Refreshes the movement pass's blocker plane from the store and grids
  // before searches read it; false when the movement pass has no cache.
  virtual bool refresh_blocker_plane() = 0;
  // The code-2 chains' view of the objects in the world's occupancy grid.
  virtual const movement::foot_path::Code2ChainWorld* chain_world() const = 0;
  // The request steps' view: reachability, entry codes, nearby cells, zone
  // costs.
  virtual const movement::foot_path::FootPathHost& foot_path_host() const = 0;
  // The core search's view of movers beyond the store: entry receivers,
  // threat, reach and bridge markers.
  virtual const movement::foot_path::FootCoreSearchWorld& core_search_world() const = 0;
  // None when the mover is not live.
  virtual std::optional<OwnedKeyFacts> owned_key_facts(std::uint64_t id) const = 0;
};

// The world's answers to the batch for one pass or one take. Holds the
// world, the rules and the services by reference; owns nothing.
class WorldPathBatchHost final : public movement::path_batch::PathBatchHost {
 public:
  WorldPathBatchHost(Simulation& world, const rules::ruleset::RuleSet& rules, PathSearchesServices& services)
      : world_(world), rules_(rules), services_(services) {}

  bool heads_for_own_cell(std::uint64_t id, std::uint8_t kind) const override;
  std::optional<FootSearchKey> foot_search_key(std::uint64_t id) const override;
  std::optional<BatchedSearch> batched_search(std::uint64_t id, const WaitingRequest& request,
                                              std::uint64_t step_limit) const override;
  void start_blocked_timer(std::uint64_t id) override;

 private:
  Simulation& world_;
  const rules::ruleset::RuleSet& rules_;
  PathSearchesServices& services_;
};

// The mover's type by its name; none for a name the world did not issue or
// the rules do not hold.
const rules::object_type::ObjectType* mover_type(const Simulation& world, const rules::ruleset::RuleSet& rules,
                                                 intern::InternedId type);

// Creates an empty batch when the world has none; an existing one stays.
void batch_path_searches(Simulation& world);

// Answers the waiting searches of the frame; `scans` runs beside the
// searches. The scan answers when the scans ran here; none when they did
// not (no batch, nothing waiting, or no path grid, overlay or terrain), and
// then the caller runs them itself.
template <class Answer>
std::optional<target_scans::ScanAnswers<Answer>> answer_path_searches_within(
    Simulation& world, const rules::ruleset::RuleSet& rules, const PathSearchBudget& budget,
    const typename target_scans::BatchedWorkHost<Answer>::SideWork& scans, PathSearchesServices& services);

// The statistics read-out; none while batching is off.
std::optional<PathBatchStats> path_batch_stats(const Simulation& world);
// The ids of the waiting requests in stored order; empty while batching is
// off.
std::vector<std::uint64_t> pending_path_search_actor_ids(const Simulation& world);

namespace detail {
// The pass without scans, with `beside` run alongside the searches; false
// when it ran no searches (and so not `beside`).
bool answer_with(Simulation& world, const rules::ruleset::RuleSet& rules, const PathSearchBudget& budget,
                 PathSearchesServices& services, const std::function<void()>& beside);
}  // namespace detail

template <class Answer>
std::optional<target_scans::ScanAnswers<Answer>> answer_path_searches_within(
    Simulation& world, const rules::ruleset::RuleSet& rules, const PathSearchBudget& budget,
    const typename target_scans::BatchedWorkHost<Answer>::SideWork& scans, PathSearchesServices& services) {
  std::optional<target_scans::ScanAnswers<Answer>> answers;
  const bool ran = detail::answer_with(world, rules, budget, services, [&] {
    if (scans) answers = scans();
  });
  if (!ran) return std::nullopt;
  if (!answers) answers.emplace();
  return answers;
}

}  // namespace sim::world::path_searches
