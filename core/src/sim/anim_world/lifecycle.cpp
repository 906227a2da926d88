/*
 * Places animations in the world, ties them to owners and takes them away. An animation owned by
 * an entity stores its position as an offset from that owner, so attaching and detaching convert
 * the coordinate. Removal has two stages: destroy_anim_with_context detaches and queues the id,
 * and scalar_delete_anim later drops the record itself. Queued records stay in the store in
 * between, which is why visits check both queues.
 */
#include "sim/anim_world/lifecycle.h"

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "rules/art_data.h"
#include "rules/ruleset/rule_set.h"
#include "sim/game_entity/motion/entity_pose.h"
#include "sim/lifecycle/logic_objects.h"
#include "sim/world/simulation.h"
#include "util/ascii.h"
#include "util/panic.h"
#include "util/wrapping.h"

namespace sim::anim_world::lifecycle {

namespace {

using anim_class::object::AnimObject;
using anim_class::object::is_presentation_id;

}  // namespace

std::optional<AnimWorldCoord> anim_owner_coords(const world::Simulation& world, std::uint64_t owner) {
  const game_entity::GameEntity* entity = world.substrate.store.get(owner);
  if (entity == nullptr) return std::nullopt;
  const movement::ground_pose::PoseFacts pose = movement::entity_pose::pose_facts(*entity);
  const movement::ground_pose::WorldXy xy = movement::ground_pose::position_world_xy(pose.position);
  AnimWorldCoord at{xy.x, xy.y, movement::ground_pose::object_world_z_leptons(pose, world.resolved_terrain_grid())};
  // Moves the point to the middle of the foundation, 128 per extra cell of width or height: a 3 by
  // 2 structure shifts by 256 and 128, a 1 by 1 one not at all.
  if (pose.category == map::entities::EntityCategory::Structure) {
    at.x += std::int32_t{pose.foundation_width} * 128 - 128;
    at.y += std::int32_t{pose.foundation_height} * 128 - 128;
  }
  return at;
}

std::optional<AnimWorldCoord> anim_absolute_coord(const world::Simulation& world, std::uint64_t id) {
  const AnimObject* anim = world.substrate.anims.get(id);
  if (anim == nullptr) return std::nullopt;
  if (!anim->owner_entity) return anim->world_coord;
  const auto owner = anim_owner_coords(world, *anim->owner_entity);
  // With the owner gone from the store, the stored coordinate is answered as it stands.
  if (!owner) return anim->world_coord;
  return AnimWorldCoord{util::wrapping::add(owner->x, anim->world_coord.x),
                        util::wrapping::add(owner->y, anim->world_coord.y),
                        util::wrapping::add(owner->z, anim->world_coord.z)};
}

// Detaches from any present owner first, then attaches if asked. The owner argument is ignored
// when attach is false.
bool set_anim_owner_object(world::Simulation& world, std::uint64_t id, bool attach, std::uint64_t owner) {
  auto& anims = world.substrate.anims;
  const AnimObject* anim = anims.get(id);
  if (anim == nullptr) return false;
  if (anim->owner_terrain) anims.get_mut(id)->owner_terrain.reset();
  if (anim->owner_entity) {
    // Kept where its owner carried it.
    const std::optional<AnimWorldCoord> at = anim_absolute_coord(world, id);
    // The absolute position has to be taken before this, since without an owner the lookup would
    // return the bare offset.
    anims.set_owner_entity(id, std::nullopt);
    anims.get_mut(id)->world_coord = *at;
  }
  if (!attach) return true;
  const std::optional<AnimWorldCoord> base = anim_owner_coords(world, owner);
  // An unknown new owner fails only after the detach, so the animation is left unowned at its
  // absolute position.
  if (!base) return false;
  AnimObject* stored = anims.get_mut(id);
  util::check_invariant(stored != nullptr, "live Anim");
  // The inverse of the addition in anim_absolute_coord: an animation at x 1000 on an owner at 700
  // stores 300 and reads back as 1000. Wrapping on both sides keeps the round trip exact even on
  // overflow.
  stored->world_coord = {util::wrapping::sub(stored->world_coord.x, base->x),
                         util::wrapping::sub(stored->world_coord.y, base->y),
                         util::wrapping::sub(stored->world_coord.z, base->z)};
  // Goes through the store's setter, which keeps the per-owner counts right.
  anims.set_owner_entity(id, owner);
  return true;
}

bool anim_pointer_expired(world::Simulation& world, std::uint64_t id, std::uint64_t expired) {
  auto& anims = world.substrate.anims;
  const AnimObject* anim = anims.get(id);
  if (anim == nullptr) return false;
  bool changed = false;
  // The entity owner is looked at first, the terrain owner only when there is none.
  const std::optional<std::uint64_t> owner = anim->owner_entity ? anim->owner_entity : anim->owner_terrain;
  if (owner == expired) {
    if (anim->owner_terrain) {
      anims.get_mut(id)->owner_terrain.reset();
    } else {
      anims.set_owner_entity(id, std::nullopt);
    }
    AnimObject* stored = anims.get_mut(id);
    stored->display.marked_on_map = false;
    // Only marked here; visit_anim destroys the animation when it next comes to it.
    stored->runtime.inactive = true;
    changed = true;
  }
  // Losing the bullet destroys at once. The record is fetched anew because the owner branch above
  // may have changed it.
  if (anims.get(id)->attached_bullet == expired) {
    anims.get_mut(id)->attached_bullet.reset();
    destroy_anim_with_context(world, id);
    return true;
  }
  return changed;
}

void destroy_anim_with_context(world::Simulation& world, std::uint64_t id) {
  auto& anims = world.substrate.anims;
  const world::lifecycle::DeferredDeleteTicket ticket{world::lifecycle::DeferredDeleteKind::Object, id};
  // An id already waiting in either queue returns here, so repeated calls queue it once.
  if (world.substrate.pending_delete.holds(ticket) || anims.local_delete_queued(id)) return;
  const AnimObject* anim = anims.get(id);
  if (anim == nullptr) return;
  // Detaching turns the offset into an absolute position, so the waiting record stays in place
  // even if its owner goes first.
  if (anim->owner_terrain || anim->owner_entity) set_anim_owner_object(world, id, false, 0);
  AnimObject* stored = anims.get_mut(id);
  stored->start_sound_active = false;
  stored->display.marked_on_map = false;
  // The record waits for its deletion. A logic animation leaves the logic
  // list with it, at the deletion's drain after the object pass, so that no
  // entry behind it moves up and is passed over in the pass that destroyed
  // it: the batched pass and the serial one then visit the same entries.
  if (!is_presentation_id(id)) {
    world.substrate.pending_delete.append(ticket);
  } else {
    anims.local_delete_queue().push_back(id);
  }
}

// The final deletion, for both kinds of id. With an absent id the owner step is skipped and the
// remaining steps still clear leftover list entries.
void scalar_delete_anim(world::Simulation& world, std::uint64_t id) {
  auto& anims = world.substrate.anims;
  if (anims.contains(id)) {
    if (anims.get(id)->owner_terrain) {
      anims.get_mut(id)->owner_terrain.reset();
    } else {
      // Clearing through the setter uncounts the owner, so the removal below finds none and does
      // not uncount it twice.
      anims.set_owner_entity(id, std::nullopt);
    }
  }
  if (!is_presentation_id(id)) world::lifecycle::logic_objects::leave_logic(world, id);
  std::erase(anims.local_delete_queue(), id);
  anims.remove(id);
}

// Walks every type reachable through the successor names and interns those names and their stop
// sounds in upper case, the spelling switch_anim_type and the trailers look up.
void intern_presentation_chain(intern::StringInterner& interner, const rules::ruleset::RuleSet& rules,
                               const rules::art_data::AnimTypeRuntimeConfig& config) {
  std::vector<std::string> work;
  const auto push_successors = [&work](const rules::art_data::AnimTypeRuntimeConfig& c) {
    for (const auto* name : {&c.next, &c.bounce_anim, &c.expire_anim, &c.trailer_anim}) {
      if (*name) work.push_back(**name);
    }
  };
  push_successors(config);
  std::set<std::string, std::less<>> seen;
  while (!work.empty()) {
    std::string name = std::move(work.back());
    work.pop_back();
    // Types may lead back to each other, as when A is followed by B and B by A; without this test
    // the walk would not end. A name can also wait in the list twice, so the test is made on
    // taking it out.
    if (seen.contains(name)) continue;
    interner.intern(util::ascii::uppercase(name));
    // A name without a config is still interned but adds no successors.
    if (const auto* successor = rules.art().anim_runtime_config(name)) {
      if (successor->stop_sound) interner.intern(util::ascii::uppercase(*successor->stop_sound));
      push_successors(*successor);
    }
    seen.insert(std::move(name));
  }
}

bool presentation_anim_orphaned(const world::Simulation& world, std::uint64_t id) {
  const AnimObject* anim = world.substrate.anims.get(id);
  // Only a presentation animation with an entity owner can be orphaned; one without an owner, or
  // owned by terrain alone, is not.
  if (anim == nullptr || !anim->is_presentation() || !anim->owner_entity) return false;
  const game_entity::GameEntity* owner = world.substrate.store.get(*anim->owner_entity);
  return owner == nullptr || !owner->lifecycle.object_alive;
}

}  // namespace sim::anim_world::lifecycle
