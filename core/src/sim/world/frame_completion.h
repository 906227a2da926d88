#pragma once

// How a logic frame ends: the stop the late stages hand over, the point a
// held frame goes on from, the suspended frame kept in the world, and what a
// frame hands back.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "sim/vision/light_sources.h"
#include "sim/world/frame_effects.h"
#include "sim/world/network_commands.h"

namespace sim::world::frame_completion {

using frame_effects::HouseOutcomeKind;
using frame_effects::SimSoundEvent;
using network_commands::ChecksumMismatch;
using network_commands::NetworkInterruption;

// A command handed over for the network, carried as its encoded bytes (an
// encoded command::CommandEnvelope).
struct EncodedCommand {
  std::vector<std::uint8_t> bytes;
  friend bool operator==(const EncodedCommand&, const EncodedCommand&) = default;
};

// What the frame has produced so far. Saved inside continuations in this
// field order.
struct FrameCompletion {
  std::vector<EncodedCommand> commands;
  // The tick this frame computes; the session's tick becomes it at the
  // commit.
  std::uint64_t execute_tick = 0;
  std::uint64_t executed_commands = 0;
  bool spawned_entities = false;
  bool destroyed_structure = false;
  bool ownership_changed = false;
  bool bridge_state_changed = false;

  // A fresh completion for a frame that starts at the session tick.
  static FrameCompletion starting_at(std::uint64_t session_tick) {
    FrameCompletion completion;
    completion.execute_tick = session_tick == UINT64_MAX ? UINT64_MAX : session_tick + 1;
    return completion;
  }

  friend bool operator==(const FrameCompletion&, const FrameCompletion&) = default;
};

struct NetworkQueueContext {
  std::uint32_t frame = 0;
  std::uint32_t checksum = 0;
  friend bool operator==(const NetworkQueueContext&, const NetworkQueueContext&) = default;
};

// The multiplayer checksum of one frame: value for the binary frame, or
// the text of the error that computing it gave.
struct ChecksumRecord {
  std::uint32_t frame = 0;
  std::uint32_t value = 0;
  std::optional<std::string> error;
  friend bool operator==(const ChecksumRecord&, const ChecksumRecord&) = default;
};

struct HouseOutcomeCursor {
  // Position in the world's house list.
  std::uint64_t index = 0;
  HouseOutcomeKind kind = HouseOutcomeKind::Victory;
  std::vector<EncodedCommand> generated;
  friend bool operator==(const HouseOutcomeCursor&, const HouseOutcomeCursor&) = default;
};

// Where a frame stopped inside the logic steps.
struct LogicResumePoint {
  // The position of the step that had just run.
  std::size_t position = 0;
  // True when the frame stopped after step 2 and before the extension-module
  // phase ran.
  bool module_phase_due = false;
  friend bool operator==(const LogicResumePoint&, const LogicResumePoint&) = default;
};
struct LateRegionResumePoint {
  HouseOutcomeCursor cursor;
  friend bool operator==(const LateRegionResumePoint&, const LateRegionResumePoint&) = default;
};
struct LateQueueResumePoint {
  friend bool operator==(const LateQueueResumePoint&, const LateQueueResumePoint&) = default;
};
struct CommitResumePoint {
  friend bool operator==(const CommitResumePoint&, const CommitResumePoint&) = default;
};
// The pending-delete drain inside the commit, after the counters advanced.
struct PendingDeletesResumePoint {
  friend bool operator==(const PendingDeletesResumePoint&, const PendingDeletesResumePoint&) = default;
};

using FrameResumePoint = std::variant<LogicResumePoint, LateRegionResumePoint, LateQueueResumePoint, CommitResumePoint,
                                      PendingDeletesResumePoint>;

namespace stop {
struct Complete {
  // True when the commit advanced the frame counters.
  bool advanced = false;
};
struct ChecksumFailure {
  ChecksumMismatch mismatch;
};
struct Interrupted {
  NetworkInterruption interruption = NetworkInterruption::ScenariosDiffer;
};
struct NetworkWait {
  NetworkQueueContext context;
};
struct Outcome {
  HouseOutcomeCursor cursor;
};
struct TriggerMovie {
  FrameResumePoint resume;
};
}  // namespace stop

using FrameStop = std::variant<stop::Complete, stop::ChecksumFailure, stop::Interrupted, stop::NetworkWait,
                               stop::Outcome, stop::TriggerMovie>;

struct NetworkFailureContinuation {
  ChecksumMismatch failure;
  std::uint32_t tick_ms = 0;
  FrameCompletion frame;
  friend bool operator==(const NetworkFailureContinuation&, const NetworkFailureContinuation&) = default;
};
struct NetworkInterruptionContinuation {
  NetworkInterruption interruption = NetworkInterruption::ScenariosDiffer;
  std::uint32_t tick_ms = 0;
  FrameCompletion frame;
  friend bool operator==(const NetworkInterruptionContinuation&, const NetworkInterruptionContinuation&) = default;
};
struct NetworkWaitContinuation {
  NetworkQueueContext context;
  std::uint32_t tick_ms = 0;
  FrameCompletion frame;
  friend bool operator==(const NetworkWaitContinuation&, const NetworkWaitContinuation&) = default;
};
struct HouseOutcomeContinuation {
  HouseOutcomeCursor cursor;
  std::uint32_t tick_ms = 0;
  FrameCompletion frame;
  friend bool operator==(const HouseOutcomeContinuation&, const HouseOutcomeContinuation&) = default;
};
// Never saved.
struct TriggerMovieContinuation {
  FrameResumePoint resume;
  FrameCompletion frame;
  std::uint32_t tick_ms = 0;
  std::set<std::uint64_t> frame_entities;
  friend bool operator==(const TriggerMovieContinuation&, const TriggerMovieContinuation&) = default;
};

// The variant index of the first four is the saved tag.
using FrameContinuation = std::variant<NetworkFailureContinuation, NetworkInterruptionContinuation,
                                       NetworkWaitContinuation, HouseOutcomeContinuation, TriggerMovieContinuation>;

// The result of frame completion.
struct MasterFrameOutput {
  std::optional<std::uint64_t> state_hash;
  std::uint64_t frame = 0;
  std::uint64_t executed_commands = 0;
  bool advanced = false;
  bool terminal_score_taken = false;
  bool spawned_entities = false;
  bool destroyed_structure = false;
  bool ownership_changed = false;
  bool bridge_state_changed = false;
  std::vector<EncodedCommand> commands;
  std::optional<ChecksumMismatch> checksum_failure;
  // At most one of these is set.
  bool network_wait = false;
  bool outcome_wait = false;
  bool trigger_movie_hold = false;
  friend bool operator==(const MasterFrameOutput&, const MasterFrameOutput&) = default;
};

// What a frame hands to the application: the completion's output and the
// per-frame lists drained from the world.
struct SimFrameOutput {
  MasterFrameOutput master;
  std::vector<SimSoundEvent> sound_events;
  // How many of the sound events the client delivered during the frame; the
  // application plays only the rest.
  std::size_t sound_events_delivered = 0;
  // The lighting changes raised since the last hand-over, in order.
  std::vector<light_sources::LightingEvent> lighting_events;

  // Moves the handed-over commands out, leaving an empty list.
  std::vector<EncodedCommand> take_admitted_commands() { return std::exchange(master.commands, {}); }
};

}  // namespace sim::world::frame_completion
