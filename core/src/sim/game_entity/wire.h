#pragma once

// The saved form of one entity with its hot row: one flat record of 77
// elements, "GameEntity": the entity's declared fields
// (`GameEntity::saved_fields`) with the hot row's values and the derived
// ones at their slots. The six historical elements (the manager states and
// the bomb) are carried only while the save codec's historical-layout flag
// is set, that is while an older save that still has them is read.
//
// `GameEntityWireRef` is the writer's view: it borrows the entity and copies
// only the hot row and the derived elements. `GameEntityWire` is the
// reader's record; `into_parts` turns it into an entity and its hot row.

#include <cstdint>
#include <string_view>
#include <utility>

#include "sim/entity_store/components.h"
#include "sim/game_entity/game_entity.h"
#include "sim/snapshot/saved_ids.h"

namespace sim::game_entity::wire {

using entity_store::HotRow;

// The saved record's values beside the declared fields: the hot row's at
// their slots, the air-tracker state in place of its box, the three rare
// links in place of their part (`behind_anim` after `door`), and the
// mission as saved.
struct WireValues {
  HotRow& hot;
  foot_air::FootAirState& foot_air;
  RareEntityLinks& rare;
  MissionCom& mission;

  template <WireSlot S, class V>
  void slot(V& v) {
    if constexpr (S == WireSlot::AfterEmp) {
      v.field("stage", hot.stage);
    } else if constexpr (S == WireSlot::AfterBodyFacing) {
      v.field("body_frame_counter", hot.body_frame_counter);
      v.field("unit_firing_counter", hot.unit_firing_counter);
      v.field("unit_death_counter", hot.unit_death_counter);
    } else if constexpr (S == WireSlot::AfterHealth) {
      v.field("estimated_health", hot.estimated_health);
    } else if constexpr (S == WireSlot::AfterVeterancy) {
      v.field("flashing", hot.flashing);
    } else if constexpr (S == WireSlot::AfterFlightAttitude) {
      v.field("ion_blast_lift", hot.ion_blast_lift);
      v.field("foot_occupation_enabled", hot.foot_occupation_enabled);
    } else if constexpr (S == WireSlot::AfterBarrelFacing) {
      v.field("turret_rotation_latch", hot.turret_rotation_latch);
      v.field("last_fire_frame", hot.last_fire_frame);
      v.field("turret_rotate_latch", hot.turret_rotate_latch);
    } else if constexpr (S == WireSlot::AfterInvulnerability) {
      v.field("airstrike_tint", hot.airstrike_tint);
    } else if constexpr (S == WireSlot::AfterPendingEntry) {
      v.field("mover_facts", hot.mover_facts);
    } else if constexpr (S == WireSlot::AfterDeath) {
      v.field("move_sound", hot.move_sound);
    } else if constexpr (S == WireSlot::AfterDoor) {
      v.field("behind_anim", rare.behind_anim);
    } else if constexpr (S == WireSlot::AfterMission) {
      v.field("passive_scan", hot.passive_scan);
    } else if constexpr (S == WireSlot::AfterMissionLeaf) {
      v.field("produce_cash", hot.produce_cash);
    } else if constexpr (S == WireSlot::AfterParasite) {
      v.field("turret_anim_frame", hot.turret_anim_frame);
      v.field("cached_spatial_threat", hot.cached_spatial_threat);
    }
  }
  template <class V>
  void member(V& v, std::string_view, Boxed<foot_air::FootAirState>&) {
    v.field("foot_air", foot_air);
  }
  template <class V>
  void member(V& v, std::string_view, Sparse<RareEntityLinks>&) {
    v.field("onyx_super_weapon", rare.onyx_super_weapon);
    v.field("onyx_super_target", rare.onyx_super_target);
  }
  template <class V>
  void member(V& v, std::string_view, MissionCom&) {
    v.field("mission", mission);
  }
};

// The reader's record.
struct GameEntityWire {
  GameEntity entity;
  HotRow hot;
  foot_air::FootAirState foot_air;
  RareEntityLinks rare;

  // The entity (names-unread set) and its hot row.
  std::pair<GameEntity, HotRow> into_parts() &&;

  static constexpr std::string_view kSavedName = "GameEntity";
  template <class V>
  void fields(V& v) {
    WireValues x{hot, foot_air, rare, entity.mission};
    entity.saved_fields(v, x);
  }
};

// The writer's view of one stored entity.
struct GameEntityWireRef {
  const GameEntity* entity = nullptr;
  HotRow hot;
  // Derived: the entity's box, or its default foot-air state.
  foot_air::FootAirState foot_air;
  // Derived: the entity's, with the visits the store still owes added to
  // `ai_counter`.
  MissionCom mission;

  static GameEntityWireRef from_parts(const GameEntity& entity, const HotRow& hot, std::uint32_t owed_visits);

  static constexpr std::string_view kSavedName = "GameEntity";
  // Writers only: they never modify what they write.
  template <class V>
  void fields(V& v) {
    auto& e = const_cast<GameEntity&>(*entity);
    WireValues x{hot, foot_air, const_cast<RareEntityLinks&>(*e.rare_links), mission};
    e.saved_fields(v, x);
  }
};

// The saved-id walks of a written view and of a read record, compiled once.
snapshot::saved_ids::Result walk_saved_ids(const GameEntityWireRef& view, std::size_t name_count);
snapshot::saved_ids::Result walk_saved_ids(const GameEntityWire& record, std::size_t name_count);

}  // namespace sim::game_entity::wire
