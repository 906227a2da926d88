/*
 * Keeps animation records in two ordered maps, logic and presentation, with the id alone choosing
 * the map. Mutable access through get_mut notes the id in the change log before the caller writes.
 * A logic record's owner_entity is mirrored in owner_counts_, so it has to change through insert,
 * remove or set_owner_entity; writing the field through get_mut would leave the counts stale.
 */
#include "sim/anim_class/store.h"

#include <algorithm>

namespace sim::anim_class::store {

AnimStore AnimStore::from_anims(AnimMap anims) { return AnimStore(std::move(anims)); }

AnimStore::AnimStore(AnimMap anims) : anims_(std::move(anims)) {
  // The counts are derived data, so they are recomputed from the logic records; terrain owners are
  // not counted.
  for (const auto& [id, anim] : anims_) {
    if (anim.owner_entity) count_owner(*anim.owner_entity);
  }
}

void AnimStore::count_owner(std::uint64_t owner) { ++owner_counts_[owner]; }

void AnimStore::uncount_owner(std::uint64_t owner) {
  const auto it = owner_counts_.find(owner);
  if (it == owner_counts_.end()) return;
  // An owner's entry goes away with its last animation, so the table holds no zero counts.
  if (--it->second == 0) owner_counts_.erase(it);
}

const AnimObject* AnimStore::get(std::uint64_t id) const {
  const AnimMap& map = map_for(id);
  const auto it = map.find(id);
  return it == map.end() ? nullptr : &it->second;
}

AnimObject* AnimStore::get_mut(std::uint64_t id) {
  AnimMap& map = map_for(id);
  const auto it = map.find(id);
  if (it == map.end()) return nullptr;
  note(id);
  return &it->second;
}

std::optional<AnimObject> AnimStore::insert(AnimObject record) {
  const std::uint64_t id = record.stable_id;
  note(id);
  note_remap(id);
  std::optional<AnimObject> replaced;
  if (object::is_presentation_id(id)) {
    auto [it, fresh] = presentation_anims_.try_emplace(id);
    if (!fresh) replaced = std::move(it->second);
    it->second = std::move(record);
    return replaced;
  }
  // Read before the record is moved from below. Replacing a record that has the same owner nets
  // out: 1 to 2 here, back to 1 in the uncount.
  if (record.owner_entity) count_owner(*record.owner_entity);
  auto [it, fresh] = anims_.try_emplace(id);
  if (!fresh) {
    if (it->second.owner_entity) uncount_owner(*it->second.owner_entity);
    replaced = std::move(it->second);
  }
  it->second = std::move(record);
  return replaced;
}

std::optional<AnimObject> AnimStore::remove(std::uint64_t id) {
  AnimMap& map = map_for(id);
  const auto it = map.find(id);
  if (it == map.end()) return std::nullopt;
  // Extracting detaches the node without destroying it, so its owner can still be read and the
  // record moved out to the caller.
  auto node = map.extract(it);
  if (!object::is_presentation_id(id) && node.mapped().owner_entity) uncount_owner(*node.mapped().owner_entity);
  note(id);
  return std::optional<AnimObject>(std::move(node.mapped()));
}

bool AnimStore::set_anim_remap(std::uint64_t id, const object::AnimRemap& remap) {
  AnimObject* anim = get_mut(id);
  if (anim == nullptr) return false;
  anim->remap = remap;
  note_remap(id);
  return true;
}

bool AnimStore::set_anim_house_remap(std::uint64_t id, intern::InternedId house) {
  return set_anim_remap(id, object::AnimRemap{house});
}

bool AnimStore::clear_anim_remap(std::uint64_t id) {
  AnimObject* anim = get_mut(id);
  if (anim == nullptr) return false;
  anim->remap.reset();
  return true;
}

// The outer optional tells whether the animation exists, the inner one is its former owner; an
// unowned animation answers a filled outer value holding an empty inner one.
std::optional<std::optional<std::uint64_t>> AnimStore::set_owner_entity(std::uint64_t id,
                                                                        std::optional<std::uint64_t> owner) {
  if (object::is_presentation_id(id)) {
    const auto it = presentation_anims_.find(id);
    if (it == presentation_anims_.end()) return std::nullopt;
    return std::exchange(it->second.owner_entity, owner);
  }
  AnimObject* anim = get_mut(id);
  if (anim == nullptr) return std::nullopt;
  const std::optional<std::uint64_t> previous = std::exchange(anim->owner_entity, owner);
  if (previous) uncount_owner(*previous);
  if (owner) count_owner(*owner);
  return previous;
}

bool AnimStore::another_owned_by(std::uint64_t id, std::uint64_t owner) const {
  const auto it = owner_counts_.find(owner);
  if (it == owner_counts_.end()) return false;
  const AnimObject* anim = object::is_presentation_id(id) ? nullptr : get(id);
  // The animation's own share is taken off the count: a count of 2 that includes this id answers
  // true, a count of 1 answers false. A presentation id has no share, because its owner is not
  // counted.
  const std::uint32_t self = anim != nullptr && anim->owner_entity == owner ? 1 : 0;
  return it->second > self;
}

bool AnimStore::another_owned_by_terrain(std::uint64_t id, std::uint64_t terrain) const {
  return std::ranges::any_of(
      anims_, [&](const auto& entry) { return entry.first != id && entry.second.owner_terrain == terrain; });
}

void AnimStore::clear_loops_for_terrain_owner(std::uint64_t terrain) {
  for (auto& [id, anim] : anims_) {
    if (anim.owner_terrain != terrain) continue;
    // The loop writes the records directly instead of through get_mut, so it has to note each one
    // itself.
    note(id);
    anim.runtime.loop_remaining = 0;
  }
}

bool AnimStore::local_delete_queued(std::uint64_t id) const {
  return std::ranges::find(local_delete_queue_, id) != local_delete_queue_.end();
}

bool AnimStore::set_anim_hidden(std::uint64_t id, bool hidden) {
  AnimObject* anim = get_mut(id);
  if (anim == nullptr) return false;
  anim->draw_runtime.hidden = hidden;
  anim->viewer_hidden.reset();
  return true;
}

bool AnimStore::set_anim_z_adjust(std::uint64_t id, std::int32_t z_adjust) {
  AnimObject* anim = get_mut(id);
  if (anim == nullptr) return false;
  anim->z_adjust = z_adjust;
  return true;
}

bool AnimStore::set_anim_owner_house(std::uint64_t id, intern::InternedId house) {
  AnimObject* anim = get_mut(id);
  if (anim == nullptr) return false;
  anim->owner_house = house;
  return true;
}

bool AnimStore::set_anim_attached_bullet(std::uint64_t id, std::optional<std::uint64_t> bullet) {
  AnimObject* anim = get_mut(id);
  if (anim == nullptr) return false;
  anim->attached_bullet = bullet;
  return true;
}

void AnimStore::hash_state(util::state_hasher::StateHasher& hasher) const {
  hasher.write_u64(anims_.size());
  // The map iterates in ascending id order, so the fold does not depend on the order of insertion.
  for (const auto& [id, anim] : anims_) {
    hasher.write_u64(id);
    anim.hash(hasher);
    hasher.write_u8(anim.bounce ? 1 : 0);
    if (anim.bounce) anim.bounce->hash_bits(hasher);
  }
}

}  // namespace sim::anim_class::store
