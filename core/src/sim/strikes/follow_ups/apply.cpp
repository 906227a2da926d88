/*
 * Runs left follow-ups depth first: the queue's front is applied, and whatever that effect leaves
 * goes ahead of the rest before the next is taken.
 */
#include "sim/strikes/follow_ups/apply.h"

#include <utility>

#include "util/log.h"

namespace sim::world::follow_ups {
namespace {

constexpr std::string_view kLogTarget = "sim::world::follow_ups";

}  // namespace

ApplyResult apply_left_call_follow_ups(const entity_store::EntityStore& entities, CallFollowUps& follow_ups,
                                       FollowUpEffects& effects, std::size_t bound) {
  ApplyingQueue queue = follow_ups.begin_applying(entities);
  std::size_t applied = 0;
  ApplyResult result;
  while (!queue.entries.empty()) {
    if (applied == bound) {
      util::log::error(kLogTarget, "follow-ups stopped after {} applications; {} dropped", applied,
                       queue.entries.size());
      queue.entries.clear();
      follow_ups.discard_left();
      break;
    }
    auto [follow_up, alive] = std::move(queue.entries.front());
    queue.entries.pop_front();
    if (dropped(entities, follow_up, alive)) continue;
    // Only applied entries count towards the bound, so with bound 2 and three live entries the
    // third is dropped, and the run still returns success.
    ++applied;
    if (auto done = effects.apply(follow_up); !done) {
      result = std::move(done);
      // An error also discards what the failing effect itself left.
      queue.entries.clear();
      follow_ups.discard_left();
      break;
    }
    follow_ups.move_to_front_of(entities, queue);
  }
  follow_ups.give_back(std::move(queue));
  return result;
}

}  // namespace sim::world::follow_ups
