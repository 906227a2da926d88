#pragma once

// The field types of the world record (`simulation.h`): views and states of
// its generators, where a logic suffix resumes, the owner digests of the
// state hash and the command admission block. Light, so that a unit that
// needs only these does not pull in the whole world.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "sim/rng/sim_rng.h"

namespace sim::world {

// One generator's table, cursors and flag.
struct RngView {
  std::span<const std::uint32_t> words;
  std::int32_t index_a = 0;
  std::int32_t index_b = 0;
  std::uint8_t disabled = 0;
};
struct RngViews {
  RngView scenario;
  // Copied: the process-main table is not borrowed.
  rng::SimRngLogicalState process_main;
  RngView mapgen;
};
struct RngStates {
  rng::SimRngLogicalState scenario;
  rng::SimRngLogicalState process_main;
  rng::SimRngLogicalState mapgen;
  friend bool operator==(const RngStates&, const RngStates&) = default;
};

// Where a call of run_logic_suffix begins.
enum class LogicResume : std::uint8_t {
  // The step at the start position runs.
  Fresh,
  // The step at the start position ran before the frame stopped.
  ModulePhaseDue,
  ModulePhaseDone,
};

struct OwnerDigest {
  std::string_view name;
  std::uint64_t digest = 0;
  friend bool operator==(const OwnerDigest&, const OwnerDigest&) = default;
};
inline constexpr std::size_t kOwnerDigestCount = 34;

// The byte block the command schedule reads when it admits commands.
inline constexpr std::size_t kCommandAdmissionBytes = 1032;

}  // namespace sim::world
