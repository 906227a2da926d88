#pragma once

// The do-list: admitted commands waiting for their frame. A few selection
// and speed commands are taken out early in a frame; everything else is
// dispatched house by house at the frame's network tail, where unit orders
// of a house are staged and executed together after its other commands.
// Only entries that take a native out-list slot count against the bounds.

#include <array>
#include <cstdint>
#include <deque>
#include <expected>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "sim/command_queue/checksum.h"
#include "sim/command_queue/queued_command.h"
#include "util/error.h"
#include "util/save_codec/forms.h"

namespace sim::command_queue::dispatch {

inline constexpr std::uint64_t kDoListCapacity = 1'966'080;
inline constexpr std::uint64_t kPerHouseLimit = 65'536;
inline constexpr std::size_t kMegamissionBatchLimit = 65'536;

inline constexpr std::uint8_t kMegamissionKind = 4;
inline constexpr std::uint8_t kOptionsKind = 12;
inline constexpr std::uint8_t kFrameInfoKind = 28;
inline constexpr std::uint8_t kInertKind = 34;

// Per native house slot 0 to 127, then the total.
struct SlotAccounting {
  std::array<std::uint64_t, 128> houses{};
  std::uint64_t total = 0;
  friend bool operator==(const SlotAccounting&, const SlotAccounting&) = default;
};

// Native frames f with start < f < end move to end at the next dispatch.
struct DoListRetimeWindow {
  std::int32_t start = 0;
  std::int32_t end = 0;
  void set(std::int32_t s, std::int32_t e) {
    start = s;
    end = e;
  }
  bool contains(std::int32_t frame) const { return start < frame && frame < end; }
  friend bool operator==(const DoListRetimeWindow&, const DoListRetimeWindow&) = default;

  static constexpr std::string_view kSavedName = "DoListRetimeWindow";
  template <class V>
  void fields(V& v) {
    v.field("start", start);
    v.field("end", end);
  }
};

struct CommandDispatchHouse {
  std::uint32_t house = 0;
  // 255: the house has no native slot.
  std::uint8_t native_slot = 255;
  bool options_allowed = false;
};

// A FRAMEINFO check: not compared, matched, a mismatch, or an error text.
using FrameInfoOutcome = std::variant<checksum::NotCompared, checksum::Matched, ChecksumMismatch, std::string>;

class DoListHost {
 public:
  virtual ~DoListHost() = default;
  virtual FrameInfoOutcome frame_info(const CommandDispatchHouse& house, const QueuedCommand& entry) = 0;
  virtual void execute(const QueuedCommand& entry, DoListRetimeWindow& window) = 0;
  // The house's staged unit orders, before they execute in staging order.
  virtual void adjust_staged_megamission_destinations(std::span<QueuedCommand> batch) = 0;
  // False when the world's house table holds houses and this one is not a
  // human player there.
  virtual bool serves_house(std::uint32_t house) = 0;
};

enum class DispatchMode : std::uint8_t { Lenient, Strict };

struct DispatchReport {
  std::uint64_t executed = 0;
};
// The mismatch or the error text that stopped a dispatch.
using DispatchError = std::variant<ChecksumMismatch, std::string>;

class DoList {
 public:
  // Refuses (false, the entry discarded) when the entry takes a slot and
  // the bounds are reached; a negative per-house limit is never given.
  bool admit_bounded(QueuedCommand entry, const SlotAccounting& pending, std::uint64_t total_limit,
                     std::optional<std::uint64_t> per_house_limit, bool at_front);
  std::vector<QueuedCommand> take_where(const std::function<bool(const QueuedCommand&)>& predicate);
  std::optional<QueuedCommand> remove_first(const std::function<bool(const QueuedCommand&)>& predicate);
  std::expected<DispatchReport, DispatchError> dispatch(std::uint64_t tick, std::int32_t native_frame,
                                                        std::span<const CommandDispatchHouse> houses, DispatchMode mode,
                                                        DoListHost& host);
  // Moves the other list's entries behind these as capacity allows; the
  // other list is left empty. Returns how many were appended.
  std::uint64_t append_retained(DoList& other);

  const std::deque<QueuedCommand>& entries() const { return entries_; }
  const SlotAccounting& accounting();
  // Takes saved entries and window, recounting the accounting; refuses
  // (keeping the list as it was) more slot-taking entries than the capacity.
  util::Result<> restore(std::deque<QueuedCommand> entries, DoListRetimeWindow window);
  DoListRetimeWindow& retime_window() { return window_; }
  const DoListRetimeWindow& retime_window() const { return window_; }

 private:
  void ensure_accounting();
  void count_in(const QueuedCommand& entry);
  void count_out(const QueuedCommand& entry);

  std::optional<SlotAccounting> accounting_;
  std::deque<QueuedCommand> entries_;
  DoListRetimeWindow window_;
};

// Semantic Select, SetGameSpeed and AssignControlGroup (and MoveFlash in
// network games) due by the session tick plus one.
bool is_early_command(const QueuedCommand& entry, std::uint64_t session_tick, bool network_game);

}  // namespace sim::command_queue::dispatch

namespace sim::command_queue::dispatch {

// The saved form: the entries front to back, then the retime window; the
// accounting is not saved.
struct SavedDoList {
  std::deque<QueuedCommand> entries;
  DoListRetimeWindow retime_window;
  static constexpr std::string_view kSavedName = "DoList";
  template <class V>
  void fields(V& v) {
    v.field("entries", entries);
    v.field("retime_window", retime_window);
  }
};

}  // namespace sim::command_queue::dispatch

template <>
struct util::save_codec::ProxyForm<sim::command_queue::dispatch::DoList> {
  using Proxy = sim::command_queue::dispatch::SavedDoList;
  static Proxy to_proxy(const sim::command_queue::dispatch::DoList& list) {
    return {list.entries(), list.retime_window()};
  }
  static util::Result<> from_proxy(sim::command_queue::dispatch::DoList& list, Proxy&& saved) {
    return list.restore(std::move(saved.entries), saved.retime_window);
  }
};
