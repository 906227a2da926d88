#pragma once

// An animation between its spawn and its removal: attaching to and
// detaching from an owner, reacting when an object it refers to leaves,
// destruction (its effects now, its removal deferred) and the final delete.

#include <cstdint>
#include <optional>

#include "sim/anim_class/object.h"

namespace rules::art_data {
struct AnimTypeRuntimeConfig;
}
namespace rules::ruleset {
class RuleSet;
}
namespace sim::intern {
class StringInterner;
}
namespace sim::world {
class Simulation;
}

namespace sim::anim_world::lifecycle {

using anim_class::object::AnimWorldCoord;

// An entity owner's position (a building's foundation centre); none for an
// id that is no entity of the store.
std::optional<AnimWorldCoord> anim_owner_coords(const world::Simulation& world, std::uint64_t owner);
// The animation's absolute position: its owner's plus its offset while
// attached, else its own; none for an id the store does not hold.
std::optional<AnimWorldCoord> anim_absolute_coord(const world::Simulation& world, std::uint64_t id);

// Detaches from any owner (keeping the absolute position) and, with
// `attach`, attaches to the entity; false when the id is absent or the
// owner has no position.
bool set_anim_owner_object(world::Simulation& world, std::uint64_t id, bool attach, std::uint64_t owner);

// An object left the world: an owned animation is detached, unmarked and
// made inactive; one attached to the object as a warning is destroyed.
bool anim_pointer_expired(world::Simulation& world, std::uint64_t id, std::uint64_t expired);

// The effects of the animation's end now; the record (and a logic
// animation's place in the logic list) goes when the deferred deletion
// (logic) or the local delete (presentation) reaches it. A second call does
// nothing.
void destroy_anim_with_context(world::Simulation& world, std::uint64_t id);

// Removes the animation for good: from the logic list, the deletion queue
// and the store.
void scalar_delete_anim(world::Simulation& world, std::uint64_t id);

// Interns the names of every animation the type may turn into (Next,
// BounceAnim, ExpireAnim, TrailerAnim, followed depth first, last in first
// out) and their stop sounds, each once.
void intern_presentation_chain(intern::StringInterner& interner, const rules::ruleset::RuleSet& rules,
                               const rules::art_data::AnimTypeRuntimeConfig& config);

// A presentation animation whose owner entity is gone or no longer alive.
bool presentation_anim_orphaned(const world::Simulation& world, std::uint64_t id);

}  // namespace sim::anim_world::lifecycle
