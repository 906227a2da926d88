#pragma once

// The world's object container: the entity store with the grids and
// counters that are kept in step with it. So far the display layers, the
// per-cell grids, the air tracker's order and the miners.

#include <cstdint>
#include <optional>
#include <set>

#include "sim/anim_class/store.h"
#include "sim/entity_store/entity_store.h"
#include "sim/lifecycle/deferred_delete.h"
#include "sim/occupancy/air_slot_grid.h"
#include "sim/occupancy/cell_reservations.h"
#include "sim/occupancy/occupancy_grid.h"
#include "sim/occupancy/raw_occupation.h"
#include "sim/particles/store.h"
#include "sim/projectile/store.h"
#include "sim/strikes/voxel_anim.h"
#include "sim/subsystem_records/miner.h"
#include "sim/world/display_layers.h"
#include "util/record_fields.h"
#include "util/state_hasher.h"

namespace sim::world::substrate {

using game_entity::foot_air::AirCell;

struct ObjectSubstrate {
  entity_store::EntityStore store;
  // Which display layer each drawn object is in, and its submission order.
  display_layers::DisplayLayers display;
  occupancy::OccupancyGrid occupancy;
  occupancy::RawCellOccupationGrid raw_occupation;
  occupancy::HiddenOccupationGrid hidden_occupation;
  occupancy::AirSlotGrid air_slots;
  occupancy::CellReservationGrid base_reservations;
  // The next order number of the air tracker: each tracking insertion takes
  // the current value; saturates. A new substrate hands out 1 first.
  std::uint64_t next_air_tracker_order = 1;
  std::set<std::uint64_t> miners;
  // The voxel animations in flight (debris, meteors, trigger anims).
  voxel_anim::VoxelAnimStore voxel_anims;
  // The deletions waiting for the frame's pending-delete drain.
  lifecycle::DeferredDeleteQueue pending_delete;
  // The next stable id of a world object, shared by entities and logic
  // animations; taking one raises it, saturating. Saved, not hashed yet.
  std::uint64_t next_stable_object_id = 1;
  // The projectiles in flight.
  projectile::ProjectileStore projectiles;
  // The animations, logic and presentation-only.
  anim_class::store::AnimStore anims;
  // The particle systems, logic and presented.
  particles::store::ParticleSystemStore particle_systems;

  // The field list (util/record_fields.h), in declaration order. The store,
  // the logic list and the projectiles are saved at the world's level.
  template <class V>
  static void fields(V& v) {
    namespace rf = util::record_fields;
    // Saved as the entity map of its records.
    v.field("store", &ObjectSubstrate::store, rf::kDeepCopy, rf::kNotPresented, rf::kSavedInForm);
    v.field("display", &ObjectSubstrate::display, rf::kSaved);
    v.field("occupancy", &ObjectSubstrate::occupancy, rf::kSaved);
    v.field("raw_occupation", &ObjectSubstrate::raw_occupation, rf::SavedAs{"raw_cell_occupation"});
    v.field("hidden_occupation", &ObjectSubstrate::hidden_occupation, rf::kSaved);
    v.field("air_slots", &ObjectSubstrate::air_slots, rf::kSaved);
    v.field("base_reservations", &ObjectSubstrate::base_reservations, rf::kSaved);
    v.field("next_air_tracker_order", &ObjectSubstrate::next_air_tracker_order, rf::kSaved);
    v.field("miners", &ObjectSubstrate::miners);
    v.field("voxel_anims", &ObjectSubstrate::voxel_anims, rf::kSaved);
    // Not saved: a save is refused while it holds any.
    v.field("pending_delete", &ObjectSubstrate::pending_delete);
    v.field("next_stable_object_id", &ObjectSubstrate::next_stable_object_id, rf::kSaved);
    v.field("projectiles", &ObjectSubstrate::projectiles, rf::kSaved);
    v.field("anims", &ObjectSubstrate::anims, rf::kSaved);
    v.field("particle_systems", &ObjectSubstrate::particle_systems, rf::kSaved);
  }

  // Occupies or releases the cell's air slot for the entity; false when
  // another entity holds it.
  bool set_cell_air_slot(AirCell cell, bool occupy, std::uint64_t id);
  // Records the cell whose air slot the entity holds, releasing the one it
  // held before.
  void notify_foot_air_slot(std::uint64_t id, AirCell cell);
  void clear_foot_air_slot_at_destruction(std::uint64_t id);
  void aircraft_tracker_remove(std::uint64_t id);
  // A count of 0 counts as no bale.
  void add_storage_bales(std::uint64_t id, std::optional<miner::CargoBale> bale, std::uint32_t count);
  void update_miner(std::uint64_t id, std::optional<miner::CargoBale> bale, std::uint32_t count);

  // The state hash sections of the grids, each visiting cells in key order.
  // Raw occupation: the dummy record (when not empty) and the cells (when
  // any), each under its tag; hidden occupation and air slots: nothing when
  // empty; base reservations: always the tag and the count.
  void fold_raw_cell_occupation(util::state_hasher::StateHasher& hasher) const;
  void fold_hidden_occupation(util::state_hasher::StateHasher& hasher) const;
  void fold_air_slots(util::state_hasher::StateHasher& hasher) const;
  void fold_base_reservations(util::state_hasher::StateHasher& hasher) const;
  // The queued deletions: nothing while the queue is empty.
  void fold_pending_delete(util::state_hasher::StateHasher& hasher) const;

  // Takes the next stable object id.
  std::uint64_t take_stable_object_id() {
    const std::uint64_t id = next_stable_object_id;
    if (next_stable_object_id != UINT64_MAX) ++next_stable_object_id;
    return id;
  }

  // Takes the next enter order.
  std::uint64_t take_enter_order() {
    const std::uint64_t order = next_air_tracker_order;
    if (next_air_tracker_order != UINT64_MAX) ++next_air_tracker_order;
    return order;
  }
};

}  // namespace sim::world::substrate
