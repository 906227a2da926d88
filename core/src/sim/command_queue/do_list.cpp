/*
 * Keeps a queue of semantic and native commands, admits them under slot limits, and on dispatch
 * hands the due ones to a host, house by house. A handled entry is only marked processed; it
 * leaves the queue once it reaches the front. The slot counts are built from the entries on first
 * need and then follow each insertion and removal, so code that changes the entries has to keep
 * the counts in step.
 */
#include "sim/command_queue/do_list.h"

#include <algorithm>
#include <limits>
#include <utility>

#include "sim/command/native_records.h"

namespace sim::command_queue::dispatch {
namespace {

constexpr std::uint64_t saturating_add(std::uint64_t a, std::uint64_t b) {
  // Compares before adding, since a wrapped sum would look small and slip under a limit.
  return a > std::numeric_limits<std::uint64_t>::max() - b ? std::numeric_limits<std::uint64_t>::max() : a + b;
}

std::optional<std::size_t> house_slot(const QueuedCommand& entry) {
  const auto* native = std::get_if<NativeCommand>(&entry);
  // A negative house would become a huge index in the cast below. Such an entry counts toward the
  // total only.
  if (native == nullptr || native->record.house() < 0) return std::nullopt;
  return static_cast<std::size_t>(native->record.house());
}

bool is_processed(const QueuedCommand& entry) {
  if (const auto* semantic = std::get_if<SemanticCommand>(&entry)) return semantic->processed;
  return std::get<NativeCommand>(entry).record.executed();
}

void mark_processed(QueuedCommand& entry) {
  if (auto* semantic = std::get_if<SemanticCommand>(&entry)) {
    semantic->processed = true;
  } else {
    std::get<NativeCommand>(entry).record.set_executed(true);
  }
}

// The native kind a semantic command is handled as, when it has one.
std::optional<std::uint8_t> native_class(const command::Command& payload) {
  // A semantic order with a mega-mission actor takes the native kind, so that dispatch stages it
  // in one batch with the native ones.
  if (command::megamission_actor(payload)) return kMegamissionKind;
  if (const auto* planning = std::get_if<command::PlanningRecord>(&payload)) return planning->record.bytes[0];
  if (std::holds_alternative<command::OpenOptions>(payload)) return kOptionsKind;
  return std::nullopt;
}

}  // namespace

bool is_early_command(const QueuedCommand& entry, std::uint64_t session_tick, bool network_game) {
  const auto* semantic = std::get_if<SemanticCommand>(&entry);
  if (semantic == nullptr) return false;
  const std::uint32_t kind = command::kind_index(semantic->envelope.payload);
  const bool early = kind == 1 || kind == 27 || kind == 46 || (network_game && kind == 35);
  // The next tick already counts: at session tick 100, an execute tick up to 101 is early.
  return early && semantic->envelope.execute_tick <= saturating_add(session_tick, 1);
}

// The counts must exist before this call. count_out does nothing without them, because
// ensure_accounting later counts whatever entries remain.
void DoList::count_in(const QueuedCommand& entry) {
  if (!consumes_native_outlist_slot(entry)) return;
  ++accounting_->total;
  if (const auto slot = house_slot(entry)) ++accounting_->houses[*slot];
}

void DoList::count_out(const QueuedCommand& entry) {
  if (!accounting_ || !consumes_native_outlist_slot(entry)) return;
  --accounting_->total;
  if (const auto slot = house_slot(entry)) --accounting_->houses[*slot];
}

void DoList::ensure_accounting() {
  if (accounting_) return;
  accounting_.emplace();
  for (const QueuedCommand& entry : entries_) count_in(entry);
}

util::Result<> DoList::restore(std::deque<QueuedCommand> entries, DoListRetimeWindow window) {
  // Built in a separate list, so a refused restore leaves this one unchanged. Exactly
  // kDoListCapacity slots still pass.
  DoList read;
  read.entries_ = std::move(entries);
  read.ensure_accounting();
  if (read.accounting_->total > kDoListCapacity) {
    return util::fail("saved synchronized event queue exceeds native capacity");
  }
  read.window_ = window;
  *this = std::move(read);
  return {};
}

const SlotAccounting& DoList::accounting() {
  ensure_accounting();
  return *accounting_;
}

bool DoList::admit_bounded(QueuedCommand entry, const SlotAccounting& pending, std::uint64_t total_limit,
                           std::optional<std::uint64_t> per_house_limit, bool at_front) {
  ensure_accounting();
  if (consumes_native_outlist_slot(entry)) {
    // Pending slots count as if they were listed: under a total limit of 10, 7 listed and 3
    // pending refuse the entry, 6 and 3 admit it.
    if (saturating_add(accounting_->total, pending.total) >= std::min(total_limit, kDoListCapacity)) return false;
    if (std::holds_alternative<NativeCommand>(entry) && per_house_limit) {
      if (const auto slot = house_slot(entry)) {
        if (saturating_add(accounting_->houses[*slot], pending.houses[*slot]) >= *per_house_limit) return false;
      } else if (*per_house_limit == 0) {
        // With no house slot there is no count to compare, so only a limit of zero refuses the
        // entry.
        return false;
      }
    }
  }
  // A flag left set from earlier use would make dispatch pass over the entry.
  if (auto* semantic = std::get_if<SemanticCommand>(&entry)) {
    semantic->processed = false;
  } else {
    std::get<NativeCommand>(entry).record.set_executed(false);
  }
  // Counted before the move, which leaves `entry` unfit to be read.
  count_in(entry);
  if (at_front) {
    entries_.push_front(std::move(entry));
  } else {
    entries_.push_back(std::move(entry));
  }
  return true;
}

std::vector<QueuedCommand> DoList::take_where(const std::function<bool(const QueuedCommand&)>& predicate) {
  std::vector<QueuedCommand> taken;
  std::deque<QueuedCommand> kept;
  for (QueuedCommand& entry : entries_) {
    if (predicate(entry)) {
      taken.push_back(std::move(entry));
    } else {
      kept.push_back(std::move(entry));
    }
  }
  entries_ = std::move(kept);
  // ensure_accounting returns at once while counts exist, so they are dropped first and rebuilt
  // from the kept entries.
  accounting_.reset();
  ensure_accounting();
  return taken;
}

std::optional<QueuedCommand> DoList::remove_first(const std::function<bool(const QueuedCommand&)>& predicate) {
  for (auto it = entries_.begin(); it != entries_.end(); ++it) {
    if (!predicate(*it)) continue;
    QueuedCommand removed = std::move(*it);
    entries_.erase(it);
    count_out(removed);
    return removed;
  }
  return std::nullopt;
}

std::expected<DispatchReport, DispatchError> DoList::dispatch(std::uint64_t tick, std::int32_t native_frame,
                                                              std::span<const CommandDispatchHouse> houses,
                                                              DispatchMode mode, DoListHost& host) {
  ensure_accounting();
  const bool strict = mode == DispatchMode::Strict;
  // Retime.
  if (window_.start < window_.end - 1) {
    for (QueuedCommand& entry : entries_) {
      auto* native = std::get_if<NativeCommand>(&entry);
      // A FRAMEINFO keeps its frame because the checksum comparison derives the history slot from
      // it.
      if (native != nullptr && native->record.kind() != kFrameInfoKind && window_.contains(native->record.frame())) {
        native->record.set_frame(window_.end);
      }
    }
  }
  DispatchReport report;
  for (const CommandDispatchHouse& house : houses) {
    if (!host.serves_house(house.house)) continue;
    std::vector<QueuedCommand> batch;
    // Handles an entry by its native kind; an error ends the dispatch.
    const auto handle = [&](QueuedCommand& entry, std::uint8_t kind) -> std::optional<DispatchError> {
      switch (kind) {
        case kMegamissionKind:
          // Stages a copy, so the adjustment after the loop changes the batch and not the listed
          // entry. The batch runs after the house's other commands.
          command::stage_megamission(batch, entry, kMegamissionBatchLimit);
          break;
        case kOptionsKind:
          if (house.options_allowed) {
            host.execute(entry, window_);
            ++report.executed;
          }
          break;
        case kFrameInfoKind:
          if (strict) {
            FrameInfoOutcome outcome = host.frame_info(house, entry);
            if (auto* mismatch = std::get_if<ChecksumMismatch>(&outcome)) return DispatchError{*mismatch};
            if (auto* message = std::get_if<std::string>(&outcome)) return DispatchError{std::move(*message)};
          }
          break;
        case kInertKind:
          break;
        default:
          host.execute(entry, window_);
          ++report.executed;
          break;
      }
      return std::nullopt;
    };
    // Host calls made in this loop must not add or remove entries of this list, which would
    // invalidate the deque's iterators.
    for (QueuedCommand& entry : entries_) {
      if (is_processed(entry)) continue;
      std::optional<DispatchError> failed;
      if (const auto* semantic = std::get_if<SemanticCommand>(&entry)) {
        if (semantic->envelope.owner != house.house || semantic->envelope.execute_tick > tick) continue;
        if (const auto kind = native_class(semantic->envelope.payload)) {
          failed = handle(entry, *kind);
        } else {
          host.execute(entry, window_);
          ++report.executed;
        }
      } else {
        const CommandRecord& record = std::get<NativeCommand>(entry).record;
        if (record.house() != static_cast<std::int8_t>(house.native_slot)) continue;
        if (record.frame() > native_frame) continue;
        // Outside strict mode an overdue record is handled late: one for frame 90 still runs at
        // native frame 100.
        if (record.frame() < native_frame && strict) {
          // Overdue in a network game: a FRAMEINFO is passed unchecked,
          // anything else is left as it is.
          if (record.kind() != kFrameInfoKind) continue;
        } else {
          failed = handle(entry, record.kind());
        }
      }
      mark_processed(entry);
      // The entry is marked before this return, so a later dispatch does not check it again. The
      // retire pass is skipped, so it stays listed until then.
      if (failed) return std::unexpected(std::move(*failed));
    }
    if (!batch.empty()) {
      host.adjust_staged_megamission_destinations(batch);
      for (const QueuedCommand& staged : batch) {
        host.execute(staged, window_);
        ++report.executed;
      }
    }
  }
  // Closes due semantic commands that no served house owned; they are marked without having run.
  for (QueuedCommand& entry : entries_) {
    if (auto* semantic = std::get_if<SemanticCommand>(&entry); semantic && semantic->envelope.execute_tick <= tick) {
      semantic->processed = true;
    }
  }
  // Retire from the front.
  while (!entries_.empty()) {
    // Stops at the first entry that has to stay, so a processed one behind a command for a later
    // tick remains and keeps its slot. A native record that strict mode left unhandled as overdue
    // goes by its frame.
    const QueuedCommand& front = entries_.front();
    bool retire = is_processed(front);
    if (const auto* semantic = std::get_if<SemanticCommand>(&front)) {
      retire = retire || semantic->envelope.execute_tick < tick;
    } else {
      retire = retire || std::get<NativeCommand>(front).record.frame() < native_frame;
    }
    if (!retire) break;
    count_out(front);
    entries_.pop_front();
  }
  return report;
}

std::uint64_t DoList::append_retained(DoList& other) {
  ensure_accounting();
  std::uint64_t appended = 0;
  for (QueuedCommand& entry : other.entries_) {
    // A full list turns away only entries that take a slot; the others still go in. Those turned
    // away are dropped when `other` is cleared below.
    if (consumes_native_outlist_slot(entry) && accounting_->total >= kDoListCapacity) continue;
    count_in(entry);
    entries_.push_back(std::move(entry));
    ++appended;
  }
  other.entries_.clear();
  other.accounting_.emplace();
  return appended;
}

}  // namespace sim::command_queue::dispatch
