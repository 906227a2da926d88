/*
 * Hands the world's pending sound events to the client's boundary, checking its delivered count
 * before and after.
 */
#include "sim/world/frame_effects.h"

#include "rules/ruleset/rule_set.h"
#include "util/panic.h"

namespace sim::world::frame_effects {

void FrameEffects::flush_sound(const ClientWorld& world, const rules::ruleset::RuleSet& rules) const {
  SoundBoundary* boundary = sound();
  if (!boundary) return;
  const std::size_t count = world.sound_events.size();
  if (boundary->delivered() > count) util::invariant_failed("frame sound prefix shrank after synchronous delivery");
  // With 5 events and 3 already delivered, consume must bring the count to 5.
  boundary->consume(world, rules, world.sound_events, count);
  if (boundary->delivered() != count) util::invariant_failed("a sound flush delivers every pending sound event");
}

}  // namespace sim::world::frame_effects
