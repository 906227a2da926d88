#pragma once

// The animations' batch of the object pass: a pure plan per animation,
// computed on the worker pool from the world as it stands, the simple plans
// applied in list order, and the rest handed back for the full visit.

#include <cstdint>
#include <span>
#include <variant>
#include <vector>

#include "sim/anim_class/object.h"

namespace rules::ruleset {
class RuleSet;
}
namespace sim::world {
class Simulation;
}

namespace sim::anim_world::parallel_anim {

struct Idle {
  friend bool operator==(const Idle&, const Idle&) = default;
};
struct ClearFirstAiGuard {
  friend bool operator==(const ClearFirstAiGuard&, const ClearFirstAiGuard&) = default;
};
struct CountDownDelay {
  friend bool operator==(const CountDownDelay&, const CountDownDelay&) = default;
};
// The runtime after a plain frame step.
struct Step {
  anim_class::object::AnimRuntime runtime;
  friend bool operator==(const Step&, const Step&) = default;
};
struct FullVisit {
  friend bool operator==(const FullVisit&, const FullVisit&) = default;
};
using AnimPlan = std::variant<Idle, ClearFirstAiGuard, CountDownDelay, Step, FullVisit>;

// Pure: reads the world only.
AnimPlan compute_anim_one(const world::Simulation& world, const rules::ruleset::RuleSet& rules, std::uint64_t id);

// Applies the plans in list order; the indices of the ids that need the
// full visit, ascending. An id no longer stored is skipped.
std::vector<std::size_t> apply_pure_anim_batch(world::Simulation& world, std::span<const std::uint64_t> ids,
                                               std::span<const AnimPlan> plans);

// A plan packed in 64 bits (the object pass's plan word) and back: the kind
// in bits 0 to 2; a step's frame in bits 32 to 63, its loops in bits 8 to
// 15 and a reversed step in bit 3 (its timer restarts at the frame with its
// rate, which the apply reads from the record).
std::uint64_t pack(const AnimPlan& plan);
AnimPlan unpack(std::uint64_t word, const anim_class::object::AnimRuntime& before, std::int32_t frame);

}  // namespace sim::anim_world::parallel_anim
