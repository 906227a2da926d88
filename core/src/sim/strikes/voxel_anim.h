#pragma once

// Voxel animations: short-lived voxel objects that fly, bounce and expire
// (thrown debris, meteors and their fragments, the voxel anims triggers
// play). The record of one piece in flight, the world's store of them keyed
// by entity id, and the launch of a new piece.

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string_view>

#include "rules/voxel_anim_type.h"
#include "sim/bounce/bounce_state.h"
#include "sim/game_entity/lifecycle.h"
#include "sim/intern/intern.h"
#include "util/native_x87.h"
#include "util/save_codec/forms.h"
#include "util/state_hasher.h"

namespace sim::rng {
class SimRng;
}

namespace sim::voxel_anim {

using VoxelAnimTypeId = std::uint32_t;
using Coord = std::array<std::int32_t, 3>;

// The gravity of every piece: the single nearest 1.4, widened to a double.
inline constexpr std::uint64_t kDebrisGravity = 0x3FF6666660000000ull;
// A piece that is not a meteor starts this far above its location.
inline constexpr std::int32_t kLaunchRise = 10;

struct VoxelAnimObject {
  std::uint64_t stable_id = 0;
  std::int32_t native_unique_id = 0;
  VoxelAnimTypeId type_id = 0;
  // Frames left; at 1 or less the next visit expires the piece.
  std::int32_t duration = 0;
  bool marked_for_deletion = false;
  // Absent for a trigger's anims.
  std::optional<intern::InternedId> owner_house;
  // The position last copied from the bounce state.
  Coord location{};
  world::lifecycle::ObjectLifecycle lifecycle;
  bounce::BounceState bounce;
  std::optional<std::uint64_t> attached_system;
  // Whether the piece is listed among the logic objects; not saved.
  bool in_logic_vector = false;

  // The bounce position, each coordinate cut toward zero, into location.
  void finish_flight() { location = bounce.position_leptons(); }

  friend bool operator==(const VoxelAnimObject&, const VoxelAnimObject&) = default;

  static constexpr std::string_view kSavedName = "VoxelAnimObject";
  template <class V>
  void fields(V& v) {
    v.field("stable_id", stable_id);
    v.field("native_unique_id", native_unique_id);
    v.field("type_id", type_id);
    v.field("duration", duration);
    v.field("marked_for_deletion", marked_for_deletion);
    v.field("owner_house", owner_house);
    v.field("location", location);
    v.field("lifecycle", lifecycle);
    v.field("bounce", bounce);
    v.field("attached_system", attached_system);
  }
};

// The voxel animations of the world by entity id, iterated in ascending id
// order.
class VoxelAnimStore {
 public:
  using Map = std::map<std::uint64_t, VoxelAnimObject>;

  bool contains_key(std::uint64_t id) const { return objects_.contains(id); }
  const VoxelAnimObject* get(std::uint64_t id) const;
  VoxelAnimObject* get_mut(std::uint64_t id);
  const Map& iter() const { return objects_; }
  bool is_empty() const { return objects_.empty(); }
  std::size_t len() const { return objects_.size(); }

  // Inserts under the object's own id, replacing an object of that id.
  void insert(VoxelAnimObject object);
  // False when the id is not stored.
  bool remove(std::uint64_t id) { return objects_.erase(id) != 0; }

  // Nothing when empty; otherwise the tag "voxel-anim-debris-v1", the count
  // and each object in ascending id order.
  void hash_state(util::state_hasher::StateHasher& hasher) const;

  friend bool operator==(const VoxelAnimStore&, const VoxelAnimStore&) = default;

  // The saved form's one value.
  Map& objects() { return objects_; }

 private:
  Map objects_;
};

// A new piece, alive and in limbo, or the emulation's error when a rule
// value or a derived value leaves its domain. Draws from the generator:
// four for the velocity and spin (a meteor: its launch's draws and one for
// the spin), then the tumble axis of the bounce state.
util::native_x87::X87Result<VoxelAnimObject> spawn_debris_piece(std::uint64_t id, std::int32_t native_unique_id,
                                                                VoxelAnimTypeId type_id,
                                                                const rules::voxel_anim_type::VoxelAnimType& type,
                                                                std::optional<intern::InternedId> owner_house,
                                                                const Coord& location, rng::SimRng& generator);

}  // namespace sim::voxel_anim

template <>
struct util::save_codec::NewtypeForm<sim::voxel_anim::VoxelAnimStore> {
  static constexpr std::string_view kName = "VoxelAnimStore";
  using Inner = sim::voxel_anim::VoxelAnimStore::Map;
  static const Inner& get(const sim::voxel_anim::VoxelAnimStore& v) { return v.iter(); }
  static void set(sim::voxel_anim::VoxelAnimStore& v, Inner inner) { v.objects() = std::move(inner); }
};
