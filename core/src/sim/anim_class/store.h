#pragma once

// The world's animations by stable id: the logic animations (saved, hashed,
// visited by the object pass) and the presentation-only ones, each in its
// own map chosen by the id's top byte; the per-owner counts of logic
// animations; the change and remap logs; the presentation animations
// waiting for their local delete; and the follow-ups animation behaviour
// queues for the world.

#include <cstdint>
#include <map>
#include <optional>
#include <string_view>
#include <unordered_map>
#include <variant>
#include <vector>

#include "sim/anim_class/object.h"
#include "sim/entity_store/touch_log.h"
#include "sim/rng/sim_rng.h"
#include "util/save_codec/forms.h"

namespace sim::anim_class::store {

using object::AnimObject;
using object::AnimWorldCoord;

// Follow-ups in kind order: 0 drop-zone reveal at a coordinate, 1 removal
// of an object, 2 a mineral chain reaction (owner-attached position, then
// the stored one).
struct DropZoneReveal {
  AnimWorldCoord at;
  friend bool operator==(const DropZoneReveal&, const DropZoneReveal&) = default;
};
struct RemoveObject {
  std::uint64_t id = 0;
  friend bool operator==(const RemoveObject&, const RemoveObject&) = default;
};
struct MineralChainReaction {
  AnimWorldCoord owner_attached;
  AnimWorldCoord stored;
  friend bool operator==(const MineralChainReaction&, const MineralChainReaction&) = default;
};
using AnimFollowUp = std::variant<DropZoneReveal, RemoveObject, MineralChainReaction>;

using AnimMap = std::map<std::uint64_t, AnimObject>;

// The seed of the presentation animations' generator (the presented
// particle systems' seed).
inline constexpr std::uint32_t kPresentationSeed = 24301;

class AnimStore {
 public:
  AnimStore() : AnimStore(AnimMap{}) {}
  // Owner counts rebuilt from the records; both logs all-touched; nothing
  // presented, queued or followed up.
  static AnimStore from_anims(AnimMap anims);
  explicit AnimStore(AnimMap anims);

  const AnimObject* get(std::uint64_t id) const;
  // Notes the id in the change log first when found.
  AnimObject* get_mut(std::uint64_t id);
  bool contains(std::uint64_t id) const { return get(id) != nullptr; }
  // Notes the id in both logs, then stores the record (counting a logic
  // record's owner); answers the record it replaced.
  std::optional<AnimObject> insert(AnimObject record);
  // The removed record; an absent id notes nothing.
  std::optional<AnimObject> remove(std::uint64_t id);

  bool set_anim_remap(std::uint64_t id, const object::AnimRemap& remap);
  bool set_anim_house_remap(std::uint64_t id, intern::InternedId house);
  bool clear_anim_remap(std::uint64_t id);
  // None for an absent id, else the previous owner. Only a logic
  // animation's owner is counted and noted.
  std::optional<std::optional<std::uint64_t>> set_owner_entity(std::uint64_t id, std::optional<std::uint64_t> owner);
  // Whether a logic animation other than `id` is owned by `owner`.
  bool another_owned_by(std::uint64_t id, std::uint64_t owner) const;
  bool another_owned_by_terrain(std::uint64_t id, std::uint64_t terrain) const;
  void clear_loops_for_terrain_owner(std::uint64_t terrain);
  bool local_delete_queued(std::uint64_t id) const;

  // The setters of the object substrate; each notes a found id first.
  bool set_anim_hidden(std::uint64_t id, bool hidden);
  bool set_anim_z_adjust(std::uint64_t id, std::int32_t z_adjust);
  bool set_anim_owner_house(std::uint64_t id, intern::InternedId house);
  bool set_anim_attached_bullet(std::uint64_t id, std::optional<std::uint64_t> bullet);

  const AnimMap& anims() const { return anims_; }
  const AnimMap& presentation_anims() const { return presentation_anims_; }
  std::size_t len() const { return anims_.size(); }
  std::uint64_t next_presentation_id() const { return next_presentation_id_; }
  // Takes the next presentation id; the counter does not saturate.
  std::uint64_t take_presentation_id() { return next_presentation_id_++; }
  const std::unordered_map<std::uint64_t, std::uint32_t>& owner_counts() const { return owner_counts_; }

  std::vector<std::uint64_t>& local_delete_queue() { return local_delete_queue_; }
  const std::vector<std::uint64_t>& local_delete_queue() const { return local_delete_queue_; }
  std::vector<AnimFollowUp>& follow_ups() { return follow_ups_; }

  // The world's presentation switch: effect animations whose art is
  // presentation-only are made as presentation animations. Not saved.
  void present_effect_anims() { presents_effects_ = true; }
  bool presents_effects() const { return presents_effects_; }

  // The generator presentation animations draw from while they are stepped,
  // so that the world's generator never moves for them. Not saved.
  rng::SimRng& presentation_rng() { return presentation_rng_; }

  touch_log::TouchLog& change_log() { return change_log_; }
  const touch_log::TouchLog& change_log() const { return change_log_; }
  touch_log::TouchLog& remap_log() { return remap_log_; }
  const touch_log::TouchLog& remap_log() const { return remap_log_; }

  // The count of logic animations, then per animation in id order its id,
  // the record's fold, a byte for the bounce's presence and the bounce's
  // own fold. Presentation animations never fold.
  void hash_state(util::state_hasher::StateHasher& hasher) const;

  // Equal in the logic map; everything else is rebuilt or presentation.
  friend bool operator==(const AnimStore& a, const AnimStore& b) { return a.anims_ == b.anims_; }

 private:
  AnimMap& map_for(std::uint64_t id) { return object::is_presentation_id(id) ? presentation_anims_ : anims_; }
  const AnimMap& map_for(std::uint64_t id) const {
    return object::is_presentation_id(id) ? presentation_anims_ : anims_;
  }
  void note(std::uint64_t id) { change_log_.note(id, false, anims_.size()); }
  void note_remap(std::uint64_t id) { remap_log_.note(id, false, anims_.size()); }
  void count_owner(std::uint64_t owner);
  void uncount_owner(std::uint64_t owner);

  touch_log::TouchLog change_log_;
  touch_log::TouchLog remap_log_;
  std::vector<std::uint64_t> local_delete_queue_;
  std::vector<AnimFollowUp> follow_ups_;
  std::unordered_map<std::uint64_t, std::uint32_t> owner_counts_;
  AnimMap anims_;
  AnimMap presentation_anims_;
  std::uint64_t next_presentation_id_ = object::kPresentationIdBase;
  bool presents_effects_ = false;
  rng::SimRng presentation_rng_{kPresentationSeed};
};

}  // namespace sim::anim_class::store

// Saved as the map of its logic animations; loading rebuilds the rest.
template <>
struct util::save_codec::NewtypeForm<sim::anim_class::store::AnimStore> {
  static constexpr std::string_view kName = "AnimStore";
  using Inner = sim::anim_class::store::AnimMap;
  static const Inner& get(const sim::anim_class::store::AnimStore& v) { return v.anims(); }
  static void set(sim::anim_class::store::AnimStore& v, Inner inner) {
    v = sim::anim_class::store::AnimStore::from_anims(std::move(inner));
  }
};
