#pragma once

// The saved form of one entity with its hot row: one flat record of 77
// elements, "GameEntity". The six historical elements (the manager states
// and the bomb) are carried only while the save codec's historical-layout
// flag is set, that is while an older save that still has them is read.
//
// `GameEntityWireRef` is the writer's view: it borrows the entity and copies
// only the hot row and the derived elements. `GameEntityWire` is the
// reader's record; `into_parts` turns it into an entity and its hot row.

#include <cstdint>
#include <optional>
#include <string_view>
#include <utility>

#include "sim/entity_store/components.h"
#include "sim/game_entity.h"
#include "sim/game_entity/manager_cache.h"
#include "sim/snapshot/saved_ids.h"
#include "util/save_codec/previous_layout.h"

namespace sim::game_entity::wire {

using entity_store::HotRow;

struct GameEntityWire {
  std::uint64_t stable_id = 0;
  Sparse<emp::EmpState> emp;
  stage::StageClass stage;
  movement::ground_pose::Position position;
  movement::facing_class::FacingClass body_facing;
  std::uint32_t body_frame_counter = 0;
  std::uint32_t unit_firing_counter = 0;
  // UINT32_MAX (-1) while the unit is not dying.
  std::uint32_t unit_death_counter = UINT32_MAX;
  intern::InternedId owner;
  combat::object_health::Health health;
  estimated_health::EstimatedHealth estimated_health;
  intern::InternedId type_ref;
  EntityCategory category = EntityCategory::Unit;
  combat::veterancy::Veterancy veterancy;
  flashing::Flashing flashing;
  bool is_voxel = false;
  powered_unit::Deactivation deactivated;
  world::lifecycle::ObjectLifecycle lifecycle;
  world::playfield_membership::PlayfieldMembership in_playfield;
  foot_air::FootAirState foot_air;
  std::optional<movement::locomotor::LocomotorState> locomotor;
  movement::navcom::NavigationState navigation;
  components::FootSpeedState foot_speed;
  movement::locomotor::FlightAttitude flight_attitude;
  std::int8_t ion_blast_lift = 0;
  bool foot_occupation_enabled = false;
  Sparse<locomotor_lift::LocomotorLift> lift;
  combat::attack_target::TarCom attack_target;
  std::optional<movement::facing_class::FacingClass> barrel_facing;
  bool turret_rotation_latch = false;
  entity_store::LastFireFrame last_fire_frame;
  bool turret_rotate_latch = false;
  Sparse<combat::gattling::GattlingState> gattling;
  Boxed<voxel_recoil::VoxelRecoil> voxel_recoil;
  Sparse<BuildingPart> building;
  Sparse<building_art::BuildingArt> building_art;
  bool unit_delivery_no_base = false;
  std::optional<secret_lab::AttachedSuper> onyx_super_weapon;
  std::optional<std::pair<std::uint16_t, std::uint16_t>> onyx_super_target;
  Sparse<anim_class::damage_fire::DamageFires> damage_fires;
  movement::movement_bridge::OnBridge on_bridge;
  std::optional<Animation> animation;
  Boxed<miner::Miner> miner;
  Boxed<slave_manager::SlaveManager> slave_manager;
  Boxed<cloak_disguise::CloakRuntime> cloak;
  cloak_disguise::StealthAbility stealth_ability;
  std::optional<movement::tube_movement::LowBridgeTubeMovementState> low_bridge_tube_state;
  Boxed<capture_manager::CaptureManagerState> capture_manager;
  Boxed<spawn_manager::SpawnManagerState> spawn_manager;
  Sparse<object_fall::ObjectFallState> fall;
  std::optional<superweapon::invulnerability::InvulnerabilityState> invulnerability;
  superweapon::airstrike_tint::AirstrikeTintState airstrike_tint;
  Sparse<temporal::TemporalState> temporal;
  std::optional<bool> being_warped_out;
  combat::damage::BerserkState berserk;
  docking::PendingEntry pending_entry;
  sim::mover_facts::MoverFacts mover_facts;
  world::lifecycle::TerminalLifetime death;
  entity_store::MoveSoundState move_sound;
  world::crash::CrashLatch crash;
  world::sinking::SinkingState sinking;
  Sparse<passenger::PassengerRole> passenger_role;
  Sparse<docking::bunker_install::BunkerLinks> bunker;
  door::DoorClass door;
  std::optional<std::uint64_t> behind_anim;
  std::optional<infantry::InfantryRuntime> infantry;
  std::optional<rocking::RockingState> rocking;
  MissionCom mission;
  entity_store::PassiveScan passive_scan;
  mission::leaf::MissionLeafState mission_leaf;
  entity_store::ProduceCash produce_cash;
  Sparse<credit_income::Drain> drain;
  combat::parasite::FootParasite parasite;
  std::uint32_t turret_anim_frame = 0;
  entity_store::SpatialThreat cached_spatial_threat;
  Seldom seldom;

  // The entity (names-unread set) and its hot row.
  std::pair<GameEntity, HotRow> into_parts() &&;

  static constexpr std::string_view kSavedName = "GameEntity";
  template <class V>
  void fields(V& v) {
    v.field("stable_id", stable_id);
    legacy_bomb_wire::current() = stable_id;
    v.field("emp", emp);
    v.field("stage", stage);
    v.field("position", position);
    v.field("body_facing", body_facing);
    v.field("body_frame_counter", body_frame_counter);
    v.field("unit_firing_counter", unit_firing_counter);
    v.field("unit_death_counter", unit_death_counter);
    v.field("owner", owner);
    v.field("health", health);
    v.field("estimated_health", estimated_health);
    v.field("type_ref", type_ref);
    v.field("category", category);
    v.field("veterancy", veterancy);
    v.field("flashing", flashing);
    v.field("is_voxel", is_voxel);
    v.field("deactivated", deactivated);
    v.field("lifecycle", lifecycle);
    v.field("in_playfield", in_playfield);
    v.field("foot_air", foot_air);
    v.field("locomotor", locomotor);
    v.field("navigation", navigation);
    v.field("foot_speed", foot_speed);
    v.field("flight_attitude", flight_attitude);
    v.field("ion_blast_lift", ion_blast_lift);
    v.field("foot_occupation_enabled", foot_occupation_enabled);
    v.field("lift", lift);
    v.field("attack_target", attack_target);
    v.field("barrel_facing", barrel_facing);
    v.field("turret_rotation_latch", turret_rotation_latch);
    v.field("last_fire_frame", last_fire_frame);
    v.field("turret_rotate_latch", turret_rotate_latch);
    v.field("gattling", gattling);
    v.field("voxel_recoil", voxel_recoil);
    v.field("building", building);
    v.field("building_art", building_art);
    v.field("unit_delivery_no_base", unit_delivery_no_base);
    v.field("onyx_super_weapon", onyx_super_weapon);
    v.field("onyx_super_target", onyx_super_target);
    v.field("damage_fires", damage_fires);
    v.field("on_bridge", on_bridge);
    v.field("animation", animation);
    const bool historical = util::save_codec::historical_layout();
    manager_cache::historical_field(v, "miner", miner, historical);
    manager_cache::historical_field(v, "slave_manager", slave_manager, historical);
    manager_cache::historical_field(v, "cloak", cloak, historical);
    v.field("stealth_ability", stealth_ability);
    v.field("low_bridge_tube_state", low_bridge_tube_state);
    manager_cache::historical_field(v, "capture_manager", capture_manager, historical);
    manager_cache::historical_field(v, "spawn_manager", spawn_manager, historical);
    v.field("fall", fall);
    v.field("invulnerability", invulnerability);
    v.field("airstrike_tint", airstrike_tint);
    v.field("temporal", temporal);
    v.field("being_warped_out", being_warped_out);
    legacy_bomb_wire::visit(v);
    v.field("berserk", berserk);
    v.field("pending_entry", pending_entry);
    v.field("mover_facts", mover_facts);
    v.field("death", death);
    v.field("move_sound", move_sound);
    v.field("crash", crash);
    v.field("sinking", sinking);
    v.field("passenger_role", passenger_role);
    v.field("bunker", bunker);
    v.field("door", door);
    v.field("behind_anim", behind_anim);
    v.field("infantry", infantry);
    v.field("rocking", rocking);
    v.field("mission", mission);
    v.field("passive_scan", passive_scan);
    v.field("mission_leaf", mission_leaf);
    v.field("produce_cash", produce_cash);
    v.field("drain", drain);
    v.field("parasite", parasite);
    v.field("turret_anim_frame", turret_anim_frame);
    v.field("cached_spatial_threat", cached_spatial_threat);
    v.field("seldom", seldom);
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
    auto& rare = const_cast<RareEntityLinks&>(*e.rare_links);
    v.field("stable_id", e.stable_id);
    legacy_bomb_wire::current() = e.stable_id;
    v.field("emp", e.emp);
    v.field("stage", hot.stage);
    v.field("position", e.position);
    v.field("body_facing", e.body_facing);
    v.field("body_frame_counter", hot.body_frame_counter);
    v.field("unit_firing_counter", hot.unit_firing_counter);
    v.field("unit_death_counter", hot.unit_death_counter);
    v.field("owner", e.owner);
    v.field("health", e.health);
    v.field("estimated_health", hot.estimated_health);
    v.field("type_ref", e.type_ref);
    v.field("category", e.category);
    v.field("veterancy", e.veterancy);
    v.field("flashing", hot.flashing);
    v.field("is_voxel", e.is_voxel);
    v.field("deactivated", e.deactivated);
    v.field("lifecycle", e.lifecycle);
    v.field("in_playfield", e.in_playfield);
    v.field("foot_air", foot_air);
    v.field("locomotor", e.locomotor);
    v.field("navigation", e.navigation);
    v.field("foot_speed", e.foot_speed);
    v.field("flight_attitude", e.flight_attitude);
    v.field("ion_blast_lift", hot.ion_blast_lift);
    v.field("foot_occupation_enabled", hot.foot_occupation_enabled);
    v.field("lift", e.lift);
    v.field("attack_target", e.attack_target);
    v.field("barrel_facing", e.barrel_facing);
    v.field("turret_rotation_latch", hot.turret_rotation_latch);
    v.field("last_fire_frame", hot.last_fire_frame);
    v.field("turret_rotate_latch", hot.turret_rotate_latch);
    v.field("gattling", e.gattling);
    v.field("voxel_recoil", e.voxel_recoil);
    v.field("building", e.building);
    v.field("building_art", e.building_art);
    v.field("unit_delivery_no_base", e.unit_delivery_no_base);
    v.field("onyx_super_weapon", rare.onyx_super_weapon);
    v.field("onyx_super_target", rare.onyx_super_target);
    v.field("damage_fires", e.damage_fires);
    v.field("on_bridge", e.on_bridge);
    v.field("animation", e.animation);
    const bool historical = util::save_codec::historical_layout();
    manager_cache::historical_field(v, "miner", e.miner, historical);
    manager_cache::historical_field(v, "slave_manager", e.slave_manager, historical);
    manager_cache::historical_field(v, "cloak", e.cloak, historical);
    v.field("stealth_ability", e.stealth_ability);
    v.field("low_bridge_tube_state", e.low_bridge_tube_state);
    manager_cache::historical_field(v, "capture_manager", e.capture_manager, historical);
    manager_cache::historical_field(v, "spawn_manager", e.spawn_manager, historical);
    v.field("fall", e.fall);
    v.field("invulnerability", e.invulnerability);
    v.field("airstrike_tint", hot.airstrike_tint);
    v.field("temporal", e.temporal);
    v.field("being_warped_out", e.being_warped_out);
    legacy_bomb_wire::visit(v);
    v.field("berserk", e.berserk);
    v.field("pending_entry", e.pending_entry);
    v.field("mover_facts", hot.mover_facts);
    v.field("death", e.death);
    v.field("move_sound", hot.move_sound);
    v.field("crash", e.crash);
    v.field("sinking", e.sinking);
    v.field("passenger_role", e.passenger_role);
    v.field("bunker", e.bunker);
    v.field("door", e.door);
    v.field("behind_anim", rare.behind_anim);
    v.field("infantry", e.infantry);
    v.field("rocking", e.rocking);
    v.field("mission", mission);
    v.field("passive_scan", hot.passive_scan);
    v.field("mission_leaf", e.mission_leaf);
    v.field("produce_cash", hot.produce_cash);
    v.field("drain", e.drain);
    v.field("parasite", e.parasite);
    v.field("turret_anim_frame", hot.turret_anim_frame);
    v.field("cached_spatial_threat", hot.cached_spatial_threat);
    v.field("seldom", *e.seldom);
  }
};

// The saved-id walk of one record view, compiled once.
snapshot::saved_ids::Result walk_saved_ids(const GameEntityWireRef& view, std::size_t name_count);

}  // namespace sim::game_entity::wire
