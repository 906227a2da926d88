#pragma once

// The commands issued on this machine that are not yet handed to the
// network exchange, oldest first. Only commands that take a slot of the
// native out-list count against its capacity of 32,768.

#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <string_view>

#include "sim/command_queue/queued_command.h"
#include "util/error.h"
#include "util/save_codec/forms.h"

namespace sim::command_queue {

inline constexpr std::uint64_t kLocalStageCapacity = 32'768;

class LocalCommandStage {
 public:
  // Appends the command unless it takes a slot and the smaller of the
  // limit and the capacity is reached; a refused command is discarded.
  bool try_push_bounded(QueuedCommand command, std::uint64_t limit);
  // Removes the oldest entry the predicate holds for.
  std::optional<QueuedCommand> remove_first(const std::function<bool(const QueuedCommand&)>& predicate);
  // Takes every entry, oldest first, leaving the stage empty.
  std::deque<QueuedCommand> drain();

  const std::deque<QueuedCommand>& entries() const { return entries_; }
  std::uint64_t slot_count() const { return slots_; }
  // Takes saved entries, recounting the slots; refuses (keeping the stage
  // as it was) more slot-taking entries than the capacity.
  util::Result<> restore(std::deque<QueuedCommand> entries);

 private:
  std::deque<QueuedCommand> entries_;
  std::uint64_t slots_ = 0;
};

}  // namespace sim::command_queue

namespace sim::command_queue {

// The saved form: the entries front to back; the slot count is not saved.
struct SavedLocalCommandStage {
  std::deque<QueuedCommand> entries;
  static constexpr std::string_view kSavedName = "LocalCommandStage";
  template <class V>
  void fields(V& v) {
    v.field("entries", entries);
  }
};

}  // namespace sim::command_queue

template <>
struct util::save_codec::ProxyForm<sim::command_queue::LocalCommandStage> {
  using Proxy = sim::command_queue::SavedLocalCommandStage;
  static Proxy to_proxy(const sim::command_queue::LocalCommandStage& stage) { return {stage.entries()}; }
  static util::Result<> from_proxy(sim::command_queue::LocalCommandStage& stage, Proxy&& saved) {
    return stage.restore(std::move(saved.entries));
  }
};
