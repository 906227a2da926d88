#pragma once

// The foot mission dispatch: a vehicle's or infantry's mission handler runs
// when its dispatch timer has run out, and the delay it answers re-arms the
// timer, with a follow-on mission queued first where the handler asks.

#include <cstdint>

#include "sim/unit_ai/neighbours.h"

namespace sim::unit_ai {

// The default delay of a handler that has nothing to do.
inline constexpr std::int32_t kIdleDelay = 450;

// True when the object is a stored, live vehicle or infantry with health
// above 0 whose dispatch timer has no time left.
bool foot_mission_handler_due(const Simulation& world, std::uint64_t id, std::int32_t frame);

// True only when the object's target is an object that is no longer
// present: gone, dying or without health (a terrain object destroyed or at
// 0). A cell target, no target or a missing object give false.
bool attack_target_is_stale(const Simulation& world, std::uint64_t id);

// The mission's delay: its Rate plus one draw of the world generator from
// 0 to 2 (Rate 0 for none).
std::int32_t mission_delay(Simulation& world, const FrameInputs& inputs, std::int32_t mission);

// The close-range test of the Attack delay: a primary weapon of Range at
// most 512 leptons (or an infantry with CloseRange), and a target between
// 282 and 768 leptons away.
bool foot_dispatch_in_cadence_band(const Simulation& world, const FrameInputs& inputs, std::uint64_t id);

// An extension module's answer made safe: a queue outside none, 0 to 31
// and 255 is none, and a negative delay is 0.
HandlerAnswer checked_module_answer(HandlerAnswer answer);

// One dispatch; the fire-report flag or a handler's error.
util::Result<bool> dispatch_foot_mission(Simulation& world, FrameInputs& inputs, std::uint64_t id,
                                         AiNeighbours& neighbours);

}  // namespace sim::unit_ai
