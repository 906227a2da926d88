/*
 * Keeps a first-in, first-out queue of commands beside a running count of the entries that take a
 * slot. Each change to the queue updates that count in the same call, so a push can test the bound
 * without walking the queue.
 */
#include "sim/command_queue/local_stage.h"

#include <algorithm>
#include <utility>

namespace sim::command_queue {

bool LocalCommandStage::try_push_bounded(QueuedCommand command, std::uint64_t limit) {
  const bool slot = consumes_native_outlist_slot(command);
  // A limit of 0 refuses slot-taking commands but still lets the others in.
  if (slot && slots_ >= std::min(limit, kLocalStageCapacity)) return false;
  entries_.push_back(std::move(command));
  if (slot) ++slots_;
  return true;
}

std::optional<QueuedCommand> LocalCommandStage::remove_first(
    const std::function<bool(const QueuedCommand&)>& predicate) {
  const auto it = std::ranges::find_if(entries_, predicate);
  if (it == entries_.end()) return std::nullopt;
  QueuedCommand removed = std::move(*it);
  entries_.erase(it);
  // Tested on the moved-out command, as the queue's own element is already gone.
  if (consumes_native_outlist_slot(removed)) --slots_;
  return removed;
}

util::Result<> LocalCommandStage::restore(std::deque<QueuedCommand> entries) {
  std::uint64_t slots = 0;
  for (const QueuedCommand& entry : entries) {
    if (consumes_native_outlist_slot(entry) && ++slots > kLocalStageCapacity) {
      return util::fail("saved local event queue exceeds native capacity");
    }
  }
  entries_ = std::move(entries);
  slots_ = slots;
  return {};
}

std::deque<QueuedCommand> LocalCommandStage::drain() {
  slots_ = 0;
  return std::exchange(entries_, {});
}

}  // namespace sim::command_queue
