#pragma once

// The batched work at the start of the object pass: the waiting path
// searches and, beside them, the target scans of every logic entry, so that
// each object's AI finds its scan answer ready during its turn. The scans
// read the world only; their answers are merged in increasing logic-list
// index and installed on the calling thread.

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

#include "sim/parallel/operations.h"

namespace sim::world {
class Simulation;
}

namespace sim::world::target_scans {

// The limits the pass hands to the path searches; their meaning is the
// path searches' own.
struct PathSearchLimits {
  std::array<std::uint32_t, 4> limits{16384, 32768, 4096, 8};
  // Searches a frame, chosen round-robin by entity id.
  std::uint32_t per_frame = 256;
  friend bool operator==(const PathSearchLimits&, const PathSearchLimits&) = default;
};

// The scan answers of one pass, in increasing logic-list index.
template <class Answer>
using ScanAnswers = std::vector<Answer>;

// The role interface of the batched work; Answer is the scan answer of one
// logic entry. answer_scan runs on worker threads at the same time and
// reads the world only.
template <class Answer>
class BatchedWorkHost {
 public:
  using SideWork = std::function<ScanAnswers<Answer>()>;
  virtual ~BatchedWorkHost() = default;
  virtual bool has_scan_batch(const Simulation& world) const = 0;
  // Takes the terrain grid's shared cell dummy; false when the world has no
  // map with cells.
  virtual bool take_shared_cell_dummy(Simulation& world) = 0;
  virtual void release_shared_cell_dummy(Simulation& world) = 0;
  // The scan answer of the logic entry at the index; none when it yields
  // nothing.
  virtual std::optional<Answer> answer_scan(const Simulation& world, std::size_t index) const = 0;
  // Answers the waiting path searches and may run the side work beside
  // them; its result, or none when it did not run it.
  virtual std::optional<ScanAnswers<Answer>> answer_path_searches_within(Simulation& world,
                                                                         const PathSearchLimits& limits,
                                                                         const SideWork& side_work) = 0;
  virtual void install_scan_answers(Simulation& world, ScanAnswers<Answer> answers) = 0;
};

// The number of logic entries; kept out of line so that this header needs
// no world.
std::size_t logic_entries(const Simulation& world);

// Answers the path searches and the scans of one pass.
template <class Answer>
void answer_batched_work(Simulation& world, BatchedWorkHost<Answer>& host) {
  const bool dummy = host.has_scan_batch(world) && host.take_shared_cell_dummy(world);
  const std::size_t count = dummy ? logic_entries(world) : 0;
  const Simulation& reading = world;
  auto scans = [&host, &reading, count] {
    return sim::parallel::filter_map_indices(count, [&](std::size_t i) { return host.answer_scan(reading, i); });
  };
  std::optional<ScanAnswers<Answer>> answers = host.answer_path_searches_within(world, PathSearchLimits{}, scans);
  if (!answers) answers = scans();
  if (dummy) {
    host.install_scan_answers(world, std::move(*answers));
    host.release_shared_cell_dummy(world);
  }
}

}  // namespace sim::world::target_scans
