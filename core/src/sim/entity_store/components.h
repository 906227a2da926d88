#pragma once

// The store's hot columns: eighteen small values per slot, kept apart from
// the records so that a pass reading one of them reads one dense list.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "sim/components/estimated_health.h"
#include "sim/components/stage.h"
#include "sim/entity_store/hot_values.h"
#include "sim/entity_store/mover_facts.h"
#include "sim/flashing/flashing.h"
#include "sim/superweapon/airstrike_tint.h"

namespace sim::entity_store {

using estimated_health::EstimatedHealth;
using flashing::Flashing;
using mover_facts::MoverFacts;
using stage::StageClass;
using superweapon::airstrike_tint::AirstrikeTintState;

// One slot's hot values; an entity enters and leaves the store with it.
struct HotRow {
  std::uint32_t body_frame_counter = 0;
  std::uint32_t unit_firing_counter = 0;
  // UINT32_MAX (-1) while the unit is not dying.
  std::uint32_t unit_death_counter = UINT32_MAX;
  EstimatedHealth estimated_health;
  bool turret_rotation_latch = false;
  LastFireFrame last_fire_frame;
  bool turret_rotate_latch = false;
  AirstrikeTintState airstrike_tint;
  MoverFacts mover_facts;
  MoveSoundState move_sound;
  PassiveScan passive_scan;
  ProduceCash produce_cash;
  std::uint32_t turret_anim_frame = 0;
  SpatialThreat cached_spatial_threat;
  bool foot_occupation_enabled = false;
  std::int8_t ion_blast_lift = 0;
  Flashing flashing;
  StageClass stage;

  friend bool operator==(const HotRow&, const HotRow&) = default;
};

// One list per hot value, one entry per slot each; truth values are kept
// as bytes 0 and 1 so that each entry can be handed out for writing.
class HotComponents {
 public:
  std::vector<std::uint32_t> body_frame_counter;
  std::vector<std::uint32_t> unit_firing_counter;
  std::vector<std::uint32_t> unit_death_counter;
  std::vector<EstimatedHealth> estimated_health;
  std::vector<std::uint8_t> turret_rotation_latch;
  std::vector<LastFireFrame> last_fire_frame;
  std::vector<std::uint8_t> turret_rotate_latch;
  std::vector<AirstrikeTintState> airstrike_tint;
  std::vector<MoverFacts> mover_facts;
  std::vector<MoveSoundState> move_sound;
  std::vector<PassiveScan> passive_scan;
  std::vector<ProduceCash> produce_cash;
  std::vector<std::uint32_t> turret_anim_frame;
  std::vector<SpatialThreat> cached_spatial_threat;
  std::vector<std::uint8_t> foot_occupation_enabled;
  std::vector<std::int8_t> ion_blast_lift;
  std::vector<Flashing> flashing;
  std::vector<StageClass> stage;

  void push(const HotRow& row);
  // Later entries move up by one; an index beyond the length is a broken
  // invariant.
  void insert(std::size_t index, const HotRow& row);
  void swap(std::size_t a, std::size_t b);
  // No effect on columns already that short.
  void truncate(std::size_t length);
  void reserve(std::size_t more);
  void write_row(std::size_t index, const HotRow& row);
  HotRow row(std::size_t index) const;

  // The common length; the store keeps every column at one entry per slot.
  std::size_t size() const { return stage.size(); }

  friend bool operator==(const HotComponents&, const HotComponents&) = default;

 private:
  // Calls f(column, field) for every column with the row's matching field.
  template <class Self, class Row, class F>
  static void zip(Self& self, Row& row, F&& f);
  template <class F>
  void each_column(F&& f);
};

}  // namespace sim::entity_store
