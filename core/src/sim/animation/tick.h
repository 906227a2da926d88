#pragma once

// The world's animation step over the entity store, the death-animation
// step and the timing test of a foot unit's body frame.

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "sim/animation/animation.h"
#include "sim/entity_store/entity_store.h"
#include "sim/intern/intern.h"

namespace sim::animation {

using entity_store::EntityStore;
using game_entity::GameEntity;

// What the animation step reads of the world besides the store.
struct AnimationStep {
  // Whether dying entities take part.
  bool include_dying = false;
  const SequenceCatalog* catalog = nullptr;
  ImageOfType image_of;
  const intern::StringInterner* names = nullptr;
  // The entity record's AI-frozen test.
  std::function<bool(const GameEntity&)> ai_frozen;
  SpeedContext speed;
  std::uint32_t frame = 0;
};

// Steps every animated entity; appends, in slot order, the dying entities
// whose death animation is complete. Only entities that may animate are
// taken for writing.
void tick_animations_impl(EntityStore& store, const AnimationStep& step, std::vector<std::uint64_t>& completed);

// Whether the death animation is done; otherwise steps it once.
bool tick_dying_animation(GameEntity& entity, const SequenceSet* set, SpeedContext speed);

// The entity states the body-frame timing reads.
struct FootBodyFacts {
  bool foot = false;
  bool dying = false;
  bool alive = false;
  bool in_limbo = false;
  bool falling = false;
  bool has_locomotor = false;
  // The extension part's hold flag.
  bool held = false;
  bool frozen = false;
  bool vehicle = false;
  // The movement state that keeps a standing vehicle on its idle cadence.
  bool second_movement_state = false;
  bool deployed = false;
  // Current flying height in leptons.
  std::int32_t fly_height = 0;
};

struct FootBodyRates {
  std::int32_t walk_rate = 1;
  std::int32_t idle_rate = 0;
  // A standing vehicle may stay on its walk cadence.
  bool stand_on_walk = false;
  // A unit in the air may animate every frame.
  bool animate_in_air = false;
  // The extension's air rate; 0 when the extension is off, −1 for always.
  std::int32_t air_rate = 0;
};

struct FootBodyDue {
  bool due = false;
  // The movement answer computed on the way, none when none was computed.
  std::optional<bool> moving;
};

// `moving_now` answers whether the entity moves at this frame.
FootBodyDue foot_body_frame_due_cached(const FootBodyFacts& facts, const FootBodyRates& rates,
                                       const std::function<bool()>& moving_now, std::uint32_t frame);

}  // namespace sim::animation
