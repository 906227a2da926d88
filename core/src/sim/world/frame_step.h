#pragma once

// The stages of a logic frame and the fixed order of its 22 logic steps.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace sim::world::frame_step {

enum class FrameStep : std::uint8_t {
  SessionCommands,
  AdmitCommands,
  Triggers,
  Shroud,
  Lighting,
  IceGrowth,
  OreGrowth,
  IceSolidify,
  BombList,
  Kamikaze,
  TeamScript,
  DiskLasers,
  LightningStorm,
  Radiation,
  LogicVector,
  Wakes,
  Vision,
  TerrainNavigation,
  LocalAnims,
  IonBlasts,
  CrateRegen,
  Factories,
  // Late stages, never logic steps.
  Houses,
  FrameCommit,
  PendingDelete,
};

inline constexpr std::size_t kLogicStepCount = 22;

// Position p of a frame runs entry p.
inline constexpr std::array<FrameStep, kLogicStepCount> kLogicOrder = [] {
  std::array<FrameStep, kLogicStepCount> order{};
  for (std::size_t p = 0; p < kLogicStepCount; ++p) order[p] = static_cast<FrameStep>(p);
  return order;
}();

// The step after which the extension-module phase runs.
inline constexpr std::size_t kModulePhasePosition = 2;

// The bare variant name ("SessionCommands", "LogicVector", …).
std::string_view debug_name(FrameStep step);

constexpr bool is_logic_step(FrameStep step) { return static_cast<std::size_t>(step) < kLogicStepCount; }

}  // namespace sim::world::frame_step
