#pragma once

// Target upkeep: the rules that decide a target is no longer a proper one
// (a computer's allied target, a passive target the mission does not
// want), and the lepton-to-cell conversion of the behind indicator.

#include <cstdint>
#include <optional>
#include <utility>

#include "sim/unit_ai/neighbours.h"

namespace sim::unit_ai {

// Whether the object drops its allied target: a computer-controlled
// object that is not berserk, targeting an object of its own or an allied
// house. Reads only; the steady check asks it too.
bool allied_target_drops(const Simulation& world, const FrameInputs& inputs, std::uint64_t id);

// Clears a passively acquired target when the object's mission does not
// want one, and forgets that it was acquired.
void clear_passive_target_off_mission(Simulation& world, std::uint64_t id, AiNeighbours& neighbours);

// The cell of a lepton point, dividing toward zero; none below -255 or past
// cell 65535.
std::optional<std::pair<std::uint16_t, std::uint16_t>> behind_indicator_cell(std::int32_t x, std::int32_t y);

}  // namespace sim::unit_ai
