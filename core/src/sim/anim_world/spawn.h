#pragma once

// The one way an animation comes into the world, and the thin builders the
// world's callers use: the type's frame range, the stable and native ids,
// the record, the constructor's random draws, the logic reveal, the first
// behaviour step and the owner attachment, in that order.

#include <cstdint>
#include <expected>
#include <optional>
#include <string_view>
#include <variant>

#include "sim/anim_class/object.h"
#include "sim/bounce/bounce_state.h"
#include "sim/intern/intern.h"

namespace rules::art_data {
struct AnimTypeRuntimeConfig;
}
namespace rules::ruleset {
class RuleSet;
}
namespace sim::world {
class Simulation;
}
namespace sim::rng {
class SimRng;
}

namespace sim::anim_world::spawn {

using anim_class::object::AnimDrawRuntime;
using anim_class::object::AnimSpawnError;
using anim_class::object::AnimWorldCoord;
using rules::art_data::AnimTypeRuntimeConfig;

struct AnimSpawnRequest {
  std::optional<std::uint64_t> owner = std::nullopt;
  AnimDrawRuntime draw_runtime{};
  intern::InternedId type_id{};
  // Below 2 counts as 1.
  std::uint32_t loops = 1;
  std::uint32_t draw_flags = 0x600;
  // 0: the type's ZAdjust.
  std::int32_t z_adjust = 0;
  std::uint16_t delay = 0;
  bool reverse = false;
  bool use_cell_drawer = false;
  bool terrain_attached = false;
};

struct AnimConstructorDraws {
  std::optional<bounce::BounceState> bounce;
  std::optional<std::uint32_t> native_unique_id;
  std::optional<std::uint16_t> rate;
};

// Where the native id comes from, which id space the animation lives in and
// who draws its random values.
struct RuntimeConstructor {};
struct NativeIdConstructor {
  std::uint32_t native_unique_id = 0;
};
struct DrawnConstructor {
  AnimConstructorDraws draws;
};
// Seen only by the local player.
struct LocalEffectConstructor {};
// Art marked presentation-only.
struct PresentationConstructor {};
using AnimConstructor = std::variant<RuntimeConstructor, NativeIdConstructor, DrawnConstructor, LocalEffectConstructor,
                                     PresentationConstructor>;

// The native id of presentation animations.
inline constexpr std::uint32_t kPresentationNativeId = 0xFFFFFFFE;

// The type's runtime config through the interner's cache while it is
// current for the rules, else by name; none without one.
const AnimTypeRuntimeConfig* anim_type_config(const world::Simulation& world, const rules::ruleset::RuleSet& rules,
                                              std::uint32_t type_id);

// The stable id, or the error. A failed spawn leaves no record; the counters
// it advanced stay advanced.
std::expected<std::uint64_t, AnimSpawnError> spawn_anim_at_world_with_constructor(world::Simulation& world,
                                                                                  const rules::ruleset::RuleSet& rules,
                                                                                  const AnimSpawnRequest& request,
                                                                                  const AnimWorldCoord& at,
                                                                                  const AnimConstructor& constructor);

// The constructor's draws from the generator, in order: the random rate,
// then a meteor's or bouncer's launch.
std::expected<AnimConstructorDraws, std::string> anim_constructor_draws(const AnimTypeRuntimeConfig& config,
                                                                        const AnimWorldCoord& at,
                                                                        rng::SimRng& generator);

// Presentation when the world presents effect animations and the art marks
// the type presentation-only, else Runtime.
AnimConstructor effect_anim_constructor(const world::Simulation& world, const rules::ruleset::RuleSet& rules,
                                        std::uint32_t type_id);

// No owner, loops 1, Runtime; a failure is logged at debug level.
bool spawn_named_anim(world::Simulation& world, const rules::ruleset::RuleSet& rules, intern::InternKey type,
                      const AnimWorldCoord& at, std::uint16_t delay, std::uint32_t draw_flags, std::int32_t z_adjust);

struct CombatExplosion {
  intern::InternedId type_id{};
  // Cells and in-cell positions in 16.16 fixed point.
  std::int16_t cell_x = 0;
  std::int16_t cell_y = 0;
  std::int32_t fraction_x = 0;
  std::int32_t fraction_y = 0;
  std::int8_t level = 0;
  std::int32_t z = 0;
  std::int32_t z_adjust = 0;
  std::optional<intern::InternedId> owner_house = std::nullopt;
  bool forbid_presentation = false;
};
// Draw flags 0x2600; the owner house set on success. A failure is logged
// at debug level.
std::optional<std::uint64_t> spawn_combat_explosion_anim_with_z_adjust(world::Simulation& world,
                                                                       const rules::ruleset::RuleSet& rules,
                                                                       const CombatExplosion& explosion);

// The rate normalised for the stored game speed: rate × 8 / (speed + 1)
// rounded as the game options give it.
std::uint16_t normalized_rate(const world::Simulation& world, std::uint16_t rate);

}  // namespace sim::anim_world::spawn
