/*
 * Keeps the voxel animation objects by id, folds them into the state hash and builds new debris
 * pieces. A piece gets its launch from one of two roads, meteor or thrown, and that launch then
 * seeds its bounce state. Both roads and the bounce setup share one random generator, so the order
 * of draws is part of the result. Building a piece does not store it; insert does that separately.
 */
#include "sim/strikes/voxel_anim.h"

#include <utility>

#include "sim/rng/sim_rng.h"
#include "sim/strikes/voxel_anim_effects.h"
#include "sim/world/world_hash.h"
#include "util/error.h"
#include "util/wrapping.h"

namespace sim::voxel_anim {

using util::native_x87::NativeF32Bits;
using util::native_x87::NativeF64Bits;
using util::native_x87::X87Chop53;
using util::native_x87::X87Result;
using util::native_x87::X87Value;
using world::voxel_anim_effects::draw_remainder;
using world::voxel_anim_effects::spin_angle;

const VoxelAnimObject* VoxelAnimStore::get(std::uint64_t id) const {
  const auto found = objects_.find(id);
  return found == objects_.end() ? nullptr : &found->second;
}

VoxelAnimObject* VoxelAnimStore::get_mut(std::uint64_t id) {
  const auto found = objects_.find(id);
  return found == objects_.end() ? nullptr : &found->second;
}

void VoxelAnimStore::insert(VoxelAnimObject object) {
  // The id is copied out first because the object is moved from in the next call. An object
  // already stored under that id is replaced.
  const std::uint64_t id = object.stable_id;
  objects_.insert_or_assign(id, std::move(object));
}

void VoxelAnimStore::hash_state(util::state_hasher::StateHasher& hasher) const {
  // An empty store writes nothing, not even the tag, so it leaves the hash as it was.
  if (objects_.empty()) return;
  world::world_hash::write_tag(hasher, "voxel-anim-debris-v1");
  hasher.write_u64(objects_.size());
  for (const auto& [id, object] : objects_) {
    hasher.write_u64(object.stable_id);
    hasher.write_i32(object.native_unique_id);
    hasher.write_u32(object.type_id);
    util::state_hasher::hash_value(hasher, object.location);
    hasher.write_u8(object.lifecycle.object_alive ? 1 : 0);
    hasher.write_u8(object.lifecycle.in_limbo ? 1 : 0);
    hasher.write_u8(object.lifecycle.cell_marked ? 1 : 0);
    hasher.write_i32(object.duration);
    hasher.write_u8(object.marked_for_deletion ? 1 : 0);
    // The leading 1 or 0 keeps a missing owner distinct from an owner whose id is 0.
    if (object.owner_house) {
      hasher.write_u64(1);
      hasher.write_u32(object.owner_house->value);
    } else {
      hasher.write_u64(0);
    }
    object.bounce.hash_bits(hasher);
    // No presence value: an absent system folds nothing.
    if (object.attached_system) hasher.write_u64(*object.attached_system);
  }
}

namespace {

X87Result<X87Value> load(NativeF64Bits v) { return X87Chop53::load_f64(v.bits()); }

X87Result<NativeF32Bits> store(const X87Value& v) {
  const auto bits = X87Chop53::store_f32(v);
  if (!bits) return std::unexpected(bits.error());
  return NativeF32Bits::from_bits(*bits);
}

struct Launch {
  Coord start{};
  bounce::Vector3 velocity{};
  NativeF64Bits spin;
};

// The launch takes its draws before the spin takes one more. The frame count it returns overwrites
// the duration that the caller had preset from the type.
X87Result<Launch> meteor(const rules::voxel_anim_type::VoxelAnimType& type, const Coord& location,
                         std::int32_t& duration, rng::SimRng& generator) {
  TILMARK_TRY(auto launch, bounce::meteor_launch(location, type.duration, type.min_z_vel, type.max_xy_vel, generator));
  const auto d = static_cast<std::int32_t>(generator.next_u32());
  TILMARK_TRY(auto spin, spin_angle(type.angular_velocities[0], type.angular_velocities[1], d));
  duration = launch.frames;
  return Launch{launch.start, launch.velocity, spin};
}

// The four draws come first; every value is the integer remainder loaded,
// combined with the rule value as a double and stored as a single.
X87Result<Launch> thrown(const rules::voxel_anim_type::VoxelAnimType& type, const Coord& location,
                         rng::SimRng& generator) {
  // Each draw has a fixed use: d[0] spin, d[1] vertical speed, d[2] y speed, d[3] x speed.
  // Reordering them would give different pieces from the same generator state.
  std::array<std::int32_t, 4> d{};
  for (std::int32_t& draw : d) draw = static_cast<std::int32_t>(generator.next_u32());
  TILMARK_TRY(auto max_xy, load(type.max_xy_vel));
  TILMARK_TRY(auto min_z, load(type.min_z_vel));
  TILMARK_TRY(auto max_z, load(type.max_z_vel));
  // W1 takes no + 1.0, unlike W2; both go through the retail conversion.
  const std::int32_t w1 = X87Chop53::ftol_i32_low_masked(X87Chop53::add(max_xy, max_xy));
  const std::int32_t w2 =
      X87Chop53::ftol_i32_low_masked(X87Chop53::add(X87Chop53::sub(max_z, min_z), X87Chop53::load_i32(1)));
  // With a maximum of 10.0, w1 is 20 and a remainder of 5 gives a speed of -5.0. With vertical
  // limits 5.0 and 15.0, w2 is 11 and a remainder of 3 gives 8.0.
  TILMARK_TRY(auto vy, store(X87Chop53::sub(X87Chop53::load_i32(draw_remainder(d[2], w1)), max_xy)));
  TILMARK_TRY(auto vz, store(X87Chop53::add(X87Chop53::load_i32(draw_remainder(d[1], w2)), min_z)));
  TILMARK_TRY(auto vx, store(X87Chop53::sub(X87Chop53::load_i32(draw_remainder(d[3], w1)), max_xy)));
  TILMARK_TRY(auto spin, spin_angle(type.angular_velocities[0], type.angular_velocities[1], d[0]));
  const Coord start{location[0], location[1], util::wrapping::add(location[2], kLaunchRise)};
  return Launch{start, bounce::Vector3{vx, vy, vz}, spin};
}

}  // namespace

// On failure the half-built object is dropped and the error returned, but draws already made are
// not taken back from the generator.
X87Result<VoxelAnimObject> spawn_debris_piece(std::uint64_t id, std::int32_t native_unique_id, VoxelAnimTypeId type_id,
                                              const rules::voxel_anim_type::VoxelAnimType& type,
                                              std::optional<intern::InternedId> owner_house, const Coord& location,
                                              rng::SimRng& generator) {
  VoxelAnimObject object;
  object.stable_id = id;
  object.native_unique_id = native_unique_id;
  object.type_id = type_id;
  object.owner_house = owner_house;
  object.duration = type.duration;
  object.location = location;
  // A meteor gets object.duration by reference and changes it; a thrown piece keeps the type's
  // duration. A thrown piece also keeps the given location, although its bounce starts kLaunchRise
  // above it.
  X87Result<Launch> launch =
      type.is_meteor ? meteor(type, location, object.duration, generator) : thrown(type, location, generator);
  if (!launch) return std::unexpected(launch.error());
  // A meteor's location is where its fall starts.
  if (type.is_meteor) object.location = launch->start;
  // This must follow the launch, both for its start, velocity and spin and because it is handed
  // the same generator.
  TILMARK_TRY(auto state,
              bounce::BounceState::init(launch->start, type.elasticity, NativeF64Bits::from_bits(kDebrisGravity),
                                        NativeF64Bits{}, launch->velocity, launch->spin, generator));
  object.bounce = state;
  // The piece starts alive but in limbo, with no cell marked.
  object.lifecycle = world::lifecycle::ObjectLifecycle{.object_alive = true, .in_limbo = true, .cell_marked = false};
  return object;
}

}  // namespace sim::voxel_anim
