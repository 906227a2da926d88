// The object digest written out by hand, section by section, for an object
// that sets every section, and for one at its defaults.

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <memory>
#include <optional>
#include <string_view>

#include "sim/game_entity/game_entity.h"
#include "sim/world/world_hash_entity.h"

namespace {

using sim::combat::attack_target::CellTarget;
using sim::combat::attack_target::EntityTarget;
using sim::entity_store::HotRow;
using sim::game_entity::EntityCategory;
using sim::game_entity::GameEntity;
using sim::intern::InternedId;
using sim::timer::CdTimer;
using util::native_x87::NativeF32Bits;
using util::native_x87::NativeF64Bits;
using util::state_hasher::StateHasher;
namespace world_hash = sim::world::world_hash;

// The expected stream, written with the hasher's typed writes.
struct Stream {
  // The hasher is open to the tests because the navigation section and one signed 64-bit value are
  // written to it directly.
  StateHasher h;
  void tag(std::string_view t) { util::state_hasher::write_tag(h, t); }
  void u8(std::uint8_t v) { h.write_u8(v); }
  void i8(std::int8_t v) { h.write_i8(v); }
  void u16(std::uint16_t v) { h.write_u16(v); }
  void i16(std::int16_t v) { h.write_i16(v); }
  void u32(std::uint32_t v) { h.write_u32(v); }
  void i32(std::int32_t v) { h.write_i32(v); }
  void u64(std::uint64_t v) { h.write_u64(v); }
  // A timer is two words, start and then duration; a timer at its defaults is written as -1 and 0.
  void timer(std::int32_t start, std::int32_t duration) {
    i32(start);
    i32(duration);
  }
  // An optional value that is present is a 1 followed by the value; one that is absent is a single
  // u64(0), which the tests write themselves.
  void id(std::uint64_t v) {
    u64(1);
    u64(v);
  }
  // A count, then the values' little-endian bytes in one write.
  template <class T, std::size_t N>
  void plain(const std::array<T, N>& values) {
    u64(N);
    std::array<std::uint8_t, sizeof(T) * N> bytes{};
    // The bytes are copied in the host's order, so they are little-endian on a little-endian host.
    std::memcpy(bytes.data(), values.data(), bytes.size());
    h.write(bytes);
  }
  // An array of optional entries still writes its full count and then one 0 for each empty entry.
  void absent_array(std::size_t n) {
    u64(n);
    for (std::size_t i = 0; i < n; ++i) u64(0);
  }
  // No mind-control link; the AI-frozen flag clear.
  void frozen_flag() {
    u32(624);
    u8(0);
  }
};

// Folds one object without a world. The owed count is added to the mission's AI counter as it is
// hashed: a counter of 7 with 2 owed is written as 9.
std::uint64_t fold(const GameEntity& e, const HotRow& hot, const sim::bomb::BombList& bombs, std::uint32_t owed) {
  StateHasher h;
  world_hash::entity::hash_entity_owed(e, hot, bombs, 0, owed, h);
  return h.finish();
}

// The first half fills the object and the second half writes the stream by hand, in the fold's
// order, which is not always the order of the assignments. Only the final hashes are compared, so
// a failure does not name the section that differs. The linked ids from 501 to 525 are each used
// once, so two swapped links would show.
TEST(ObjectDigestSections, EverySectionOfAStructureFoldsInOrder) {
  // Several arguments come back in the stream: id 77, cell (30, 31) with level 2, owner 3, health
  // 300 and type 9.
  GameEntity e = GameEntity::new_at_frame_from_constructor_word(77, 7, 30, 31, 2, 0, InternedId{3}, 300, InternedId{9},
                                                                EntityCategory::Structure, 0, 6, false, 500, 0xBEEF);
  HotRow hot;
  sim::bomb::BombList bombs;
  auto& s = *e.seldom;
  auto& onyx = s.onyx.write();
  auto& b = e.building.write();

  s.production_start_price = 1200;
  s.useless = true;
  s.ammo = sim::ammo::TechnoAmmo{};
  s.ammo->current = 5;
  s.ammo->max = 9;
  s.ammo_reload_timer = CdTimer{10, 20};
  hot.produce_cash.timer = CdTimer{30, 40};
  // Only the middle one of three upgrade timers is set, so the stream has a default timer before
  // and after it.
  onyx.cash_upgrade_timers[1] = CdTimer{50, 60};
  // Of the three drain links, the stream holds the target and the absent second link; the anim,
  // 43, is not part of it.
  e.drain.write() = {.target = 41, .draining_me = std::nullopt, .anim = 43};
  e.parasite.class_ = std::make_unique<sim::combat::parasite::ParasiteState>();
  e.parasite.class_->victim = 501;
  e.parasite.class_->suppression = CdTimer{1, 2};
  e.parasite.class_->damage = CdTimer{3, 4};
  e.parasite.eater = 502;
  e.parasite.launch_lock = 7;
  // Some sections are headed by a bare number instead of a tag, here 1696. The vehicle test has no
  // such number, so the section is left out at its defaults.
  e.gattling.write() = {.stage = 2, .value = 30};
  // The presence of both links comes before their values: 1 and 0, then 503 for the target and 0
  // for the absent source.
  e.lift.write() = {.swap_active = true, .may_end = false, .target = 503, .source = std::nullopt};
  // This flag and the two below write no value. Each set flag adds one number to the stream, and a
  // clear one adds nothing.
  b.has_been_captured = true;
  b.no_survivor = true;
  s.nominal_survivor = true;
  b.secret_lab_fallback = {{rules::object_type::ObjectCategory::Vehicle, InternedId{44}}};
  onyx.onyx_secret_lab_placed = true;
  s.object_group = 3;
  s.unit_follower = 504;
  s.is_unit_follower = true;
  s.techno_ctor_random_word = 0xBEEF;
  b.building_upgrades.count = 1;
  b.building_upgrades.types = {InternedId{45}, std::nullopt, std::nullopt};
  hot.stage.value_ = 6;
  hot.stage.changed = 1;
  hot.stage.timer = CdTimer{7, 8};
  hot.stage.rate_ = 9;
  hot.stage.increment = 2;
  hot.ion_blast_lift = -3;
  b.building_body = sim::building_construction::BuildingBody{};
  b.building_body->state = 1;
  b.building_body->queued = 2;
  b.building_body->construction_control = {3, 4, 5};
  b.building_sale.reset();
  b.building_power_health_sample = 250;
  e.pending_entry.id = 505;
  s.building_entry = {.should_enter_absorber = true, .should_enter_nearest_occupiable = true};
  s.auto_death_timer = CdTimer{11, 12};
  s.should_be_dead = true;
  s.passenger_deletion_timer = CdTimer{13, 14};
  // A flag like this is folded as its tag alone when it is set, while the storage capacity below
  // writes its tag and the value 70.
  s.tracking_facts.naval_combatant = true;
  s.tracking_facts.storage_capacity = 70;
  s.tracking_facts.keep_alive = true;
  onyx.factory_plant_multiplier = NativeF64Bits::from_bits(0x4000000000000000);
  s.house_tracking_latches = {true, true};
  s.slave.write() = {.owner = 506, .cargo = {{1, sim::miner::ResourceType::Gem, 300}}};
  e.foot_air.emplace(
      {.air_spatial_bucket = 12, .air_spatial_enter_order = 900, .air_tracker_cell = {1, -2}, .air_slot_cell = {3, 4}});
  // The ten flags in a row in the stream start with these three: alive, in limbo, cell marked.
  // Then come deactivated, selection, the helios latch, in playfield, foot occupation, voxel and
  // dying.
  e.lifecycle = {.object_alive = true, .in_limbo = false, .cell_marked = true};
  e.deactivated.value = true;
  s.selection = true;
  s.helios_revert_on_exit_latch = false;
  e.in_playfield.value = true;
  hot.foot_occupation_enabled = true;
  e.is_voxel = false;
  e.death.dying = false;
  e.sinking = {.active = true, .sound_edge_seen = false, .ice = true};
  s.mission_only = true;
  s.on_carryall = true;
  hot.flashing.frames_ = 4;
  e.position.exact_z_leptons = 100;
  e.position.sub_x.bits = 5;
  e.position.sub_y.bits = 6;
  // The optional start is the first member but is folded third: 1, 2, the absent start as 0, then
  // 3 and 4. The barrel elevation and the barrel facing follow the same order.
  e.body_facing = {std::nullopt, 1, 2, 3, 4};
  s.barrel_elevation = {10, 11, 12, 13, 14};
  hot.body_frame_counter = 55;
  hot.unit_firing_counter = 3;
  hot.unit_death_counter = 4;
  s.tesla_charger.active = true;
  b.building_last_operational = true;
  // Both members write a tag alone, and it is the off state that writes it: an offline latch and a
  // false power toggle.
  b.building_online = {.online = sim::building_power::OnlineLatch::Offline, .toggle_power_has_power = false};
  b.building_has_engineer = true;
  b.building_loss_index = 2;
  e.unit_delivery_no_base = true;
  onyx.onyx_chronoshifting = true;
  e.rare_links.write().onyx_super_target = {{8, 9}};
  onyx.onyx_drop_pod = sim::superweapon::drop_pod::DropPodFlight{.destination = {{1, 2, 3}}, .out_of_map = true};
  onyx.onyx_alt_occupation = true;
  b.building_powered_center = true;
  onyx.powered_by = sim::powered_by::PoweredBySource{.last_scan = 17, .powered = false};
  onyx.sensor_array_counter = 5;
  onyx.onyx_dock_reload_timers = {7, 8};
  onyx.onyx_firestorm_wall = 9;
  onyx.sonar_timer = CdTimer{1, 2};
  onyx.onyx_self_heal_combat = CdTimer{3, 4};
  e.animation = sim::animation::Animation{};
  e.animation->sequence_ = sim::animation::SequenceKind::Prone;
  e.animation->frame_index_ = 5;
  e.animation->elapsed_frames = 6;
  e.animation->finished = true;
  onyx.original_factory_country = 12;
  onyx.onyx_wave_weapon_slot = 2;
  // The first owner, 8, differs from the owner, 3, so it gets a section. In the vehicle test the
  // two are equal and the section is missing.
  s.initial_owner = InternedId{8};
  hot.estimated_health.value = 280;
  s.type_facts.building = std::make_unique<sim::world::lifecycle::BuildingTypeFacts>();
  auto& profile = s.type_facts.building->building_hidden_occupancy.emplace();
  profile.occupy_height = 3;
  profile.remove_occupy[1] = {{1, -2}};
  e.veterancy.raw = NativeF32Bits::from_bits(0x3FC00000);
  e.veterancy.rank_cache = 1;
  auto& crate = s.crate_multipliers.write();
  // The multipliers are bit patterns: 1.5 for the crate's armor, 2.0 for its firepower, and 3.0
  // and 4.0 for the attached pair. The stream goes by armor and then firepower, with the attached
  // value after the crate's each time.
  crate.armor = NativeF64Bits::from_bits(0x3FF8000000000000);
  crate.firepower = NativeF64Bits::from_bits(0x4000000000000000);
  crate.levels = {1, 0, 2};
  crate.extra_levels = {0, 0, 0, 3};
  onyx.attached_armor = NativeF64Bits::from_bits(0x4008000000000000);
  onyx.attached_firepower = NativeF64Bits::from_bits(0x4010000000000000);
  e.berserk = {.timer = 40, .active = true};
  s.crushable_facts = {.crushable = true, .deployed_crushable = false};
  s.removal_facts = {.dirty_rect_eligible = true, .occupier = false};
  b.ai_placement_timer = CdTimer{5, 6};
  s.base_defense_response.recruitable_a = false;
  s.base_defense_response.archive_target = CellTarget{10, 11};
  s.base_defense_response.cooldown = CdTimer{7, 8};
  s.sight_refresh_timers.initial = CdTimer{9, 10};
  s.sight_refresh_timers.by_viewer.write()[InternedId{4}] = {CdTimer{11, 12}, 416};
  b.gap_generator.viewers = {{InternedId{3}, 2}};
  b.gap_generator.supercharged = true;
  s.rearm_timer.timer = CdTimer{1, 2};
  s.radar_combat_flash = CdTimer{3, 4};
  s.suppress_deploy_voice = true;
  s.chrono_warp_delay = 12;
  e.foot_speed.set_speed_fraction_native_bits(0x3FE0000000000000);
  hot.cached_spatial_threat = 77;
  s.deploy_attachment = {.deploy_anim = 507, .landing_for_deploy = true};
  s.mcv_deploy_pending = true;
  s.native_crush_immunity.value = 3;
  hot.last_fire_frame.frame = 1000;
  // This latch and turret_rotate_latch, set further down, are two separate fields of the hot row.
  hot.turret_rotation_latch = true;
  // An infantry record on a structure is folded all the same, as is the miner record below: the
  // records that are set decide, not the category.
  e.infantry = sim::infantry::InfantryRuntime{};
  e.infantry->is_prone = true;
  e.infantry->webbed = true;
  // The two members are folded far apart: 508 comes before the spawn owner, and house 7 only after
  // the initial payload's tag.
  s.drop_credit = {.manipulated_by = 508, .warped_by_house = InternedId{7}};
  s.spawn_owner_id.id = 509;
  // The planter, 510, is folded before the timer, and the timer's start (20) and duration (30)
  // each follow a number of their own.
  b.pending_c4_detonation.pending = sim::c4_plant::PendingC4Detonation{sim::timer::CdTimer::started(20, 30), 510};
  s.limpets.attached = std::make_unique<sim::limpet::LimpetHouses>();
  // The houses are given as 6, 5 but folded as 5, 6, so the hash does not depend on the order in
  // which limpets were attached.
  s.limpets.attached->houses = {InternedId{6}, InternedId{5}};
  s.limpets.attached->speed_factor = NativeF64Bits::from_bits(0x3FE8000000000000);
  e.locomotor.reset();
  e.on_bridge.value = true;
  s.runtime_bridge_transition.pending_mismatch = true;
  b.repairing = true;
  b.natural_particle_system = 511;
  e.low_bridge_tube_state = sim::movement::tube_movement::LowBridgeTubeMovementState{};
  e.low_bridge_tube_state->tube_id = 4;
  e.low_bridge_tube_state->cursor = 2;
  e.low_bridge_tube_state->target = {1, 2, 3};
  e.being_warped_out = true;
  onyx.attached_cloak = true;
  // Presence is followed by eight words in member order, 1 to 8, with both timers written as start
  // and duration; the building stage, 9, closes the section as one byte.
  e.cloak.emplace({.state = 1,
                   .depth = 2,
                   .step_delta = 3,
                   .step_timer = {CdTimer{4, 5}, 6},
                   .recloak_delay = CdTimer{7, 8},
                   .building_stage = 9});
  s.disguise = sim::cloak_disguise::DisguiseRuntime{};
  s.disguise->disguised = true;
  s.disguise->disguise_creation_frame = 10;
  s.disguise->disguise_type = InternedId{11};
  s.disguise->reveal_timer = CdTimer{1, 2};
  s.disguise->blink_timer = CdTimer{3, 4};
  e.invulnerability = sim::superweapon::invulnerability::InvulnerabilityState{};
  e.invulnerability->timer = CdTimer{5, 6};
  e.invulnerability->kind = sim::superweapon::invulnerability::InvulnKind::ForceShield;
  e.invulnerability->tint_stage = 2;
  e.invulnerability->tint_timer = CdTimer{7, 8};
  e.attack_target.target = EntityTarget{512};
  s.turret_selection = {.current_weapon_number = 1, .current_turret_index = 2, .charge_turret_delay = 3};
  // The two indices are folded apart: the radial one under its own tag after the turret selection,
  // the plain one, 7, after the prism support count.
  s.weapon_burst.radial_index = 4;
  s.weapon_burst.index = 7;
  // The remaining ticks, 5, are folded before the fire itself, which is a 2 for the support beam
  // and then its three coordinates.
  b.pending_building_fire.pending = sim::world::techno_ai::PendingBuildingFire{
      .fire = sim::world::techno_ai::SupportBeam{{1, 2, 3}}, .remaining_ticks = 5};
  b.prism_support_count = 6;
  e.capture_manager.emplace().nodes = {{513}};
  s.capture_infantry_type_index = 4;
  onyx.display_production_to = {InternedId{3}};
  s.web = 14;
  onyx.onyx_raid.owner_before_raid = InternedId{6};
  onyx.onyx_initial_payload.created = true;
  s.display_type_override = InternedId{8};
  b.destroy_smoke_particle_system = 514;
  b.building_gate = sim::gate_runtime::BuildingGateRuntime{{15, 16}};
  e.door = {CdTimer{1, 2}, 3, sim::door::DoorPhase::Opening};
  e.rare_links.write().behind_anim = 515;
  // The cargo is folded before the reserved refinery. Each bale is written as kind, resource type
  // and amount, so the one here gives 2, 0 for ore, and 5.
  e.miner.emplace({.kind = sim::miner::MinerKind::Chrono,
                   .reserved_refinery = 516,
                   .cargo = {{2, sim::miner::ResourceType::Ore, 5}},
                   .unload_active = true,
                   .harvesting = false});
  auto& role = e.passenger_role.write();
  // Passengers and sizes are two lists with a count each: two ids are written here against a
  // single size of 1.0.
  role.role = sim::passenger::Transport{
      {.passengers = {517, 518}, .passenger_sizes = {NativeF64Bits::from_bits(0x3FF0000000000000)}}};
  role.occupants = {.ids = {519}, .fire_index = 1};
  hot.airstrike_tint = {.timer = CdTimer{1, 2}, .tint_timer = CdTimer{3, 4}, .tint_stage = 5};
  s.type_facts.spawned_non_missile_aircraft = true;
  e.spawn_manager.emplace();
  e.temporal.write().head = 520;
  // The bomb list is keyed by the id of the object that carries the bomb, so the entry must be
  // under 77 to reach this object's digest.
  bombs[77].planter = 521;
  bombs[77].planter_house = InternedId{4};
  bombs[77].start_frame = 5;
  bombs[77].end_frame = 6;
  onyx.bounty_display = {.pending = 7, .deadline = 8};
  hot.turret_rotate_latch = false;
  e.barrel_facing = sim::movement::facing_class::FacingClass{20, 21, 22, 23, 24};
  e.rocking = sim::rocking::RockingState{};
  e.rocking->angle_sideways = sim::rocking::RockingFloat::from_bits(1);
  e.rocking->angle_forwards = sim::rocking::RockingFloat::from_bits(2);
  e.rocking->vel_sideways = sim::rocking::RockingFloat::from_bits(3);
  e.rocking->vel_forwards = sim::rocking::RockingFloat::from_bits(4);
  // Current, suspended and queued are folded as three signed words, the bypass latch as one byte,
  // and the rest as words.
  e.mission.current = 1;
  e.mission.suspended = 2;
  e.mission.queued = 3;
  e.mission.movement_bypass_latch = 4;
  e.mission.handler_state = 5;
  e.mission.mission_start_frame = 6;
  e.mission.ai_counter = 7;
  e.mission.dispatch_timer = CdTimer{8, 9};
  sim::mission::leaf::BuildingMissionLeaf leaf;
  leaf.ready_latch = 1;
  leaf.repair_progress.value_ = 2;
  leaf.repair_progress.changed = 1;
  leaf.repair_progress.timer = CdTimer{3, 4};
  leaf.repair_progress.rate_ = 5;
  leaf.repair_progress.increment = 6;
  leaf.firing_super_weapon = 7;
  leaf.own_nuke_target = {{8, 9}};
  e.mission_leaf = leaf;
  s.patrol_post.cell = {{10, 11}};
  s.sub_cell.spot = 1;
  hot.passive_scan = {.timer = CdTimer{2, 3}, .last_scan_frame = 4, .acquired = true};
  s.foot_retarget_after_stop = true;
  s.suspended_attack_target.value = CellTarget{12, 13};
  e.fall.write() = {.parachute_animation = 522,
                    .rate = 3,
                    .parachuted = true,
                    .falling = false,
                    .was_falling = true,
                    .dropped_as_bomb = true};
  s.kill_record.killer_house = InternedId{9};
  s.damage_smoke_system_id.write().id = 523;
  s.spark_particle_system.write().id = 524;
  s.railgun_particle_system.write().id = 525;

  Stream x;
  x.u64(77);
  x.tag("production-start-price");
  x.i32(1200);
  x.tag("techno-useless-v1");
  x.tag("techno-ammo-reload-v1");
  x.u8(1);
  x.i32(5);
  x.timer(10, 20);
  x.timer(30, 40);
  x.tag("onyx-produce-cash-upgrades-v1");
  x.u64(3);
  x.timer(-1, 0);
  x.timer(50, 60);
  x.timer(-1, 0);
  x.id(41);  // the drain links
  x.u64(0);
  x.tag("parasite-v193");
  x.u64(1);
  x.u64(501);
  x.timer(1, 2);
  x.timer(3, 4);
  x.tag("parasite-victim-v193");
  x.id(502);
  x.u32(7);
  x.u32(1696);
  x.i32(2);
  x.i32(30);
  x.u32(1476);
  x.u8(1);
  x.u64(1);
  x.u64(0);
  x.u64(503);
  x.u64(0);
  x.u8(0);
  x.u32(1763);
  x.u32(1760);
  x.u32(1753);
  x.tag("building-secret-production-v382");
  x.u64(1);
  x.u32(44);
  x.tag("onyx-secret-lab-placed-v1");
  x.tag("techno-object-group-v1");
  x.i32(3);
  x.tag("unit-follower-v1");
  x.id(504);
  x.u8(1);
  x.tag("techno-constructor-v1");
  x.u16(0xBEEF);
  x.u64(0);
  x.tag("building-installed-upgrades-v458");
  x.u8(1);
  x.u64(3);
  x.id(45);  // presence, then the id as u32: equal writes
  x.u64(0);
  x.u64(0);
  x.tag("techno-stage-v264");
  x.i32(6);
  x.u8(1);
  x.i32(7);
  x.i32(8);
  x.i32(9);
  x.i32(2);
  x.i8(-3);
  x.tag("building-body-v277");
  x.u64(1);
  x.i32(1);
  x.i32(2);
  x.plain(std::array<std::int32_t, 3>{3, 4, 5});
  x.u64(0);
  x.i32(250);
  x.tag("foot-pending-entry-500");
  x.u64(505);
  x.tag("foot-building-entry-68f-690");
  x.u8(1);
  x.u8(0);
  x.u8(1);
  x.tag("helios-auto-death-timer-v1");
  x.timer(11, 12);
  x.tag("helios-should-be-dead-v1");
  x.u8(1);
  x.tag("helios-passenger-deletion-timer-v1");
  x.timer(13, 14);
  x.tag("naval-tracking-eligibility-v1");
  x.tag("building-storage-capacity-input-v1");
  x.i32(70);
  x.tag("onyx-keep-alive-input-v1");
  x.tag("onyx-plant-multiplier-v1");
  x.u64(0x4000000000000000);
  x.tag("house-tracking-infantry-latches-v1");
  x.u8(1);
  x.u8(1);
  x.i32(7);
  x.tag("slave-v209");
  x.id(506);
  x.u64(1);
  x.u8(1);
  x.u8(1);
  x.u16(300);
  x.u64(1);  // the air tracking record
  x.u16(12);
  x.u64(900);
  x.tag("foot-air-tracker-cell-v289");
  x.i16(1);
  x.i16(-2);
  x.tag("foot-air-slot-cell-v289");
  x.i16(3);
  x.i16(4);
  // These are one byte each and have no tag, so their place in the row is all that tells them
  // apart.
  for (const std::uint8_t flag : {1, 0, 1, 1, 1, 0, 1, 1, 0, 0}) x.u8(flag);
  x.tag("techno-sinking-v1");
  x.u8(1);
  x.u8(0);
  x.u8(1);
  x.u8(1);
  x.tag("foot-on-carryall-v1");
  x.i32(4);
  x.u16(30);
  x.u16(31);
  x.u8(2);
  x.tag("exact-object-z-leptons-v1");
  x.i32(100);
  x.i32(5);
  x.i32(6);
  x.u16(1);
  x.u16(2);
  x.u64(0);
  x.u16(3);
  x.u16(4);
  x.tag("barrel-elevation-v1");
  x.u16(11);
  x.u16(12);
  x.id(10);  // presence, then the start as u32
  x.u16(13);
  x.u16(14);
  x.u32(55);
  x.tag("unit-firing-counter-v1");
  x.i32(3);
  x.tag("unit-death-counter-v1");
  x.i32(4);
  x.tag("foot-tesla-charger-v1");
  x.tag("building-operational-v1");
  x.tag("building-online-latch-off-v1");
  x.tag("onyx-building-toggled-off-v1");
  x.tag("building-has-engineer-v1");
  x.tag("building-loss-index-v1");
  x.i32(2);
  x.tag("unit-delivery-no-base-v1");
  x.tag("onyx-building-chronoshift-v1");
  x.tag("onyx-super-target-v1");
  x.u16(8);
  x.u16(9);
  x.tag("onyx-drop-pod-v1");
  x.u64(1);
  x.plain(std::array<std::int32_t, 3>{1, 2, 3});
  x.u8(1);
  x.tag("onyx-alt-occupation-v1");
  x.u8(1);
  x.tag("building-powered-center-v1");
  // The deactivated state enters the stream twice, as the fourth of the ten flags above and as
  // this tag.
  x.tag("techno-deactivated-v1");
  x.tag("onyx-powered-by-v1");
  x.i32(17);
  x.u8(0);
  x.tag("onyx-sensor-array-counter-v1");
  x.i32(5);
  x.tag("onyx-dock-reload-timers-v1");
  x.plain(std::array<std::int32_t, 2>{7, 8});
  x.tag("onyx-firestorm-wall-frame-v1");
  x.u32(9);
  x.tag("onyx-sonar-timer-v1");
  x.timer(1, 2);
  x.tag("onyx-self-heal-combat-timer-v1");
  x.timer(3, 4);
  x.tag("entity-animation-v1");
  x.u64(static_cast<std::uint64_t>(sim::animation::SequenceKind::Prone));
  x.u16(5);
  x.u16(6);
  x.u8(1);
  x.u32(3);
  x.tag("onyx-original-factory-country-v1");
  x.u16(12);
  x.tag("onyx-wave-weapon-slot-v1");
  x.u8(2);
  x.tag("techno-initial-owner-v1");
  x.u32(8);
  x.i32(300);
  x.i32(280);
  x.u32(9);
  x.u8(2);
  x.u64(2);  // no foundation
  x.u64(1);  // the building type facts' hidden-occupancy profile
  x.u8(1);
  x.i32(3);
  x.absent_array(8);
  // Entry 1 is the only one set in this array of eight: a 0 for entry 0, then a 1 with the cell
  // (1, -2), then six zeros for entries 2 to 7.
  x.u64(8);
  x.u64(0);
  x.u64(1);
  x.i16(1);
  x.i16(-2);
  for (int i = 2; i < 8; ++i) x.u64(0);
  x.u64(0);
  x.i32(0);
  x.u8(0);
  x.u8(0);
  x.u16(100);
  x.u32(0x3FC00000);
  x.i8(1);
  x.u64(0x3FF8000000000000);
  x.tag("attached-armor-v1");
  x.u64(0x4008000000000000);
  x.tag("firepower-mult-v1");
  x.u64(0x4000000000000000);
  x.tag("attached-firepower-v1");
  x.u64(0x4010000000000000);
  x.tag("upgrade-crate-levels-v1");
  x.plain(std::array<std::uint16_t, 3>{1, 0, 2});
  x.plain(std::array<std::uint16_t, 4>{0, 0, 0, 3});
  x.u8(1);
  x.i32(40);
  x.u8(1);
  x.u8(0);
  x.u8(1);
  x.u8(0);
  x.tag("ai-placement-timer-v1");
  x.timer(5, 6);
  x.tag("base-defense-response-v1");
  x.u8(0);
  x.u8(1);
  x.u64(1);
  x.u64(1);
  x.u16(10);
  x.u16(11);
  x.timer(7, 8);
  x.u8(0);
  x.u8(0);
  x.u8(0);
  x.u8(0);
  x.absent_array(8);
  x.i32(0);
  x.timer(9, 10);
  x.u64(1);  // the sight refresh clients
  x.u32(4);
  x.timer(11, 12);
  x.i32(416);
  x.tag("gap-operational-v144");
  x.u64(1);
  x.u32(3);
  x.u32(2);
  x.tag("gap-supercharged-v1");
  for (int i = 0; i < 4; ++i) x.i32(0);
  x.timer(1, 2);
  x.timer(3, 4);
  x.u8(1);
  x.u32(12);
  x.u32(1328);
  x.u64(0x3FE0000000000000);
  x.tag("techno-spatial-threat-v1");
  x.i32(77);
  // The navigation section is written by the object's own fold, so the test checks where it stands
  // in the stream, not what it contains.
  e.navigation.fold_hash(x.h);
  x.u8(1);
  x.u64(507);
  x.u32(1717);
  x.u8(1);
  x.u32(744);
  x.i32(3);
  x.u64(1000);
  x.u8(1);
  x.u8(1);
  x.u32(1710);
  x.u32(684);
  x.u64(508);
  x.u32(688);
  x.u64(509);
  x.u32(1063);
  x.u32(1064);
  x.u64(510);
  x.u32(1068);
  x.u32(20);
  x.u32(644);
  x.i32(30);
  x.tag("lg-limpets-v1");
  x.u64(1);
  x.u64(2);
  x.u32(5);
  x.u32(6);
  x.u64(0x3FE8000000000000);
  x.u8(0);  // no locomotor
  x.u8(1);
  x.u8(1);
  x.u8(1);
  x.id(511);
  x.u64(1);
  x.u16(4);
  x.u8(2);
  // These coordinates are three separate words, unlike the drop pod's destination, which is a
  // count and one block of bytes.
  x.i32(1);
  x.i32(2);
  x.i32(3);
  x.u8(1);
  x.tag("onyx-attached-stealth-v1");
  x.u8(1);
  for (const std::int32_t word : {1, 2, 3, 4, 5, 6, 7, 8}) x.i32(word);
  x.u8(9);
  x.u8(1);  // the disguise
  x.u8(1);
  x.u32(10);
  x.id(11);
  x.u64(0);
  x.timer(1, 2);
  x.timer(3, 4);
  x.u8(1);  // the invulnerability
  x.timer(5, 6);
  x.u8(1);
  x.u8(2);
  x.timer(7, 8);
  x.u8(1);  // the attack target
  // A target starts with its kind: 0 for an object, followed by its id, or 1 for a cell, followed
  // by two coordinates. The archive and suspended targets are cells and begin with 1.
  x.u64(0);
  x.u64(512);
  x.i32(1);
  x.i32(2);
  x.i32(3);
  x.tag("radial-fire-index");
  x.i32(4);
  x.u64(1);
  x.i32(5);
  x.u64(2);
  x.i32(1);
  x.i32(2);
  x.i32(3);
  x.tag("prism-support-count-v1");
  x.i32(6);
  x.i32(7);
  x.u32(1);
  x.u8(1);
  x.u64(513);
  x.u8(0);
  x.i32(4);
  x.u8(0);
  x.tag("onyx-display-production-to-v1");
  x.u64(1);
  x.u32(3);
  x.i32(14);
  x.tag("onyx-owner-before-raid-v1");
  x.u32(6);
  x.tag("onyx-initial-payload-created-v1");
  x.id(7);
  x.id(8);
  x.id(514);
  x.u8(1);
  x.u32(15);
  x.u32(16);
  x.i32(1);
  x.i32(2);
  x.i32(3);
  x.u64(1);
  x.u64(0);
  x.u8(0);
  x.tag("behind-anim");
  x.u64(515);
  x.u8(0);
  x.u8(1);  // the miner
  x.u8(1);
  x.u16(1);
  x.u8(2);
  x.u8(0);
  x.u16(5);
  x.id(516);
  x.u8(1);
  x.u8(0);
  x.u8(1);  // a transport
  x.plain(std::array<std::uint64_t, 2>{517, 518});
  x.u64(1);
  x.u64(0x3FF0000000000000);
  x.tag("building-occupants-694-69c");
  x.i32(1);
  x.plain(std::array<std::uint64_t, 1>{519});
  x.i32(1);
  x.tag("airstrike-tint");
  x.timer(1, 2);
  x.timer(3, 4);
  x.u8(5);
  x.tag("spawned-non-missile-aircraft");
  x.u8(1);
  x.u8(1);  // the spawn manager at its defaults
  x.u32(0);
  x.u64(0);
  x.u32(0);
  x.u32(0);
  x.u32(0);
  x.u64(0);
  x.timer(-1, 0);
  x.timer(-1, 0);
  x.u64(0);
  x.u64(0);
  x.u64(0);
  x.frozen_flag();
  x.u32(628);
  x.u64(0);
  x.id(520);
  x.u32(56);
  x.id(521);
  x.u32(4);
  x.i32(5);
  x.i32(6);
  x.u32(320);
  x.i32(7);
  x.u32(8);
  x.u8(0);
  x.tag("turret-rotate-latch-v1");
  x.u8(0);
  x.u8(1);  // the barrel facing
  x.u16(21);
  x.u16(22);
  x.id(20);
  x.u16(23);
  x.u16(24);
  x.u8(1);  // the rocking
  x.plain(std::array<std::uint32_t, 4>{1, 2, 3, 4});
  x.i32(1);
  x.i32(2);
  x.i32(3);
  x.u8(4);
  x.u32(5);
  x.u32(6);
  // The mission's AI counter of 7 plus the 2 owed, which is the last argument of the fold call
  // below.
  x.u32(7 + 2);
  x.timer(8, 9);
  x.u8(3);  // the building leaf
  x.u8(1);
  x.tag("building-repair-progress-620");
  x.i32(2);
  x.u8(1);
  x.i32(3);
  x.i32(4);
  x.i32(5);
  x.i32(6);
  x.tag("building-firing-super-weapon-5f8");
  x.i32(7);
  x.tag("building-own-nuke-target-tilm");
  x.u16(8);
  x.u16(9);
  x.tag("foot-patrol-post-v1");
  x.u64(0);
  // The cell (10, 11) is packed into one word with y in the upper half: 10 + 11 * 65536 = 720906.
  x.u64(10 | 11 << 16);
  x.u8(1);
  x.u32(2);
  x.u32(3);
  x.u32(4);
  x.u8(1);
  x.u32(5085472);
  x.u8(1);
  x.u8(1);  // the suspended target
  x.u64(1);
  x.u16(12);
  x.u16(13);
  x.tag("parachute-animation-v1");
  x.u64(522);
  x.u8(1);
  x.u8(1);
  x.i32(3);
  x.u8(0);
  x.u8(1);
  x.u64(1);
  x.id(9);
  x.u64(523);
  x.u16(772);
  x.u64(524);
  x.u16(800);
  x.u64(525);

  EXPECT_EQ(fold(e, hot, bombs, 2), x.h.finish());
}

// Shows which sections are written even when nothing is set, and by their absence which ones
// appear only with a value. A new field that is folded unconditionally changes this stream as well
// as the one above.
TEST(ObjectDigestSections, AVehicleAtItsDefaultsFoldsTheAlwaysWrittenSections) {
  GameEntity e = GameEntity::new_at_frame_from_constructor_word(5, 0, 30, 31, 0, 0, InternedId{3}, 100, InternedId{9},
                                                                EntityCategory::Unit, 0, 6, false, 0, 0);
  // The resets from here on bring the fields to known defaults, so what the constructor chose for
  // them does not matter to the expected stream.
  e.foot_air.reset();
  e.lifecycle = {.object_alive = true, .in_limbo = false, .cell_marked = false};
  e.body_facing = {};
  e.mission = {};
  e.mission_leaf = sim::mission::leaf::UnitMissionLeaf{};
  e.locomotor.reset();
  e.fall = {};
  e.seldom->initial_owner = InternedId{3};
  // All bits set is folded as a signed word and appears in the stream as -1.
  e.seldom->capture_infantry_type_index = 0xFFFFFFFF;
  e.seldom->native_unique_id = 0;
  e.seldom->crushable_facts = {};
  e.seldom->removal_facts = {};
  e.seldom->type_facts.building.reset();
  e.seldom->ammo_reload_timer = {};
  e.seldom->sight_refresh_timers.initial = {};
  e.seldom->rearm_timer.timer = {};
  e.seldom->radar_combat_flash = {};
  e.seldom->disguise.reset();
  e.door = {};
  e.position = {};
  // Clearing the position also cleared the cell, so (30, 31) is put back; the stream expects it.
  e.position.rx = 30;
  e.position.ry = 31;
  e.animation.reset();
  e.rocking.reset();
  e.barrel_facing.reset();
  e.veterancy = {};
  e.foot_speed.set_speed_fraction_native_bits(0);
  e.in_playfield.value = false;
  HotRow hot;
  // This latch has a section when it is false, as the structure test shows; true keeps the section
  // out of the stream.
  hot.turret_rotate_latch = true;
  hot.passive_scan = {};

  Stream x;
  x.u64(5);
  // The ammo tag is written even without an ammo record: a 0 for the missing record, then the
  // reload timer.
  x.tag("techno-ammo-reload-v1");
  x.u8(0);
  x.timer(-1, 0);
  x.timer(-1, 0);
  x.u64(0);
  x.u64(0);
  x.tag("techno-stage-v264");
  x.i32(0);
  x.u8(0);
  // The stage's timer starts at 0, 0 and not at -1, 0 like the other default timers, and its
  // increment starts at 1.
  x.timer(0, 0);
  x.i32(0);
  x.i32(1);
  x.u8(0);
  x.tag("building-body-v277");
  x.u64(0);
  x.u64(0);
  x.i32(0);
  x.u64(0);  // no air tracking record: the bucket absent, the order the id
  x.u64(5);
  // Of the ten flags only the first, alive, is set.
  for (const std::uint8_t flag : {1, 0, 0, 0, 0, 0, 0, 0, 0, 0}) x.u8(flag);
  x.u8(0);
  x.i32(0);
  x.u16(30);
  x.u16(31);
  x.u8(0);
  x.i32(0);
  x.i32(0);
  x.u16(0);
  x.u16(0);
  x.u64(0);
  x.u16(0);
  x.u16(0);
  x.u32(0);
  x.tag("unit-firing-counter-v1");
  // The firing counter is written at 0 too, while the death counter, which follows it in the
  // structure's stream, is left out at 0.
  x.i32(0);
  x.u32(3);
  x.i32(100);
  x.i32(0);
  x.u32(9);
  x.u8(0);
  x.u64(2);
  x.u64(0);
  x.u64(0);
  x.i32(0);
  x.u8(0);
  x.u8(0);
  x.u16(0);
  x.u32(0);
  x.i8(-1);
  // The crate's armor multiplier is written even at its default, 1.0; the firepower multiplier and
  // both attached ones are absent here.
  x.u64(0x3FF0000000000000);
  x.u8(0);
  x.i32(0);
  x.u8(0);
  x.u8(1);
  x.tag("base-defense-response-v1");
  x.u8(1);
  x.u8(1);
  x.u64(0);
  x.timer(-1, 0);
  x.u8(0);
  x.u8(0);
  x.u8(0);
  x.u8(0);
  x.absent_array(8);
  x.i32(0);
  x.timer(-1, 0);
  x.u64(0);
  x.timer(-1, 0);
  x.timer(-1, 0);
  x.u8(0);
  x.u32(0);
  e.navigation.fold_hash(x.h);
  x.u8(0);
  x.u64(0);
  // The default last fire frame is negative, so it is written to the hasher directly, as Stream
  // has no signed 64-bit helper.
  x.h.write_i64(-100);  // never fired
  x.u8(0);
  x.u8(0);  // no infantry record
  x.u8(0);  // no locomotor
  x.u8(0);
  x.u8(0);
  x.u8(0);
  x.u64(0);
  x.u64(0);
  x.u8(0);
  x.u8(0);  // no cloak, stage 0
  x.u8(0);
  x.u8(0);  // no disguise
  x.u8(0);  // no invulnerability
  x.u8(0);  // no attack target
  x.i32(0);
  // The current turret index defaults to -1, between a weapon number and a charge delay of 0.
  x.i32(-1);
  x.i32(0);
  x.u64(0);
  x.i32(0);
  x.u32(0);
  x.u8(0);
  x.i32(-1);
  x.u8(0);
  x.u32(0);
  x.u64(0);
  x.u64(0);
  x.u64(0);
  x.u8(0);
  x.timer(-1, 0);
  x.i32(0);
  x.u64(0);
  x.u64(0);
  x.u8(0);
  x.u8(0);
  x.u8(0);  // no miner
  x.u8(0);  // no passenger role
  x.frozen_flag();
  x.u8(0);
  x.u8(0);  // no barrel facing
  x.u8(0);  // no rocking
  x.i32(-1);
  x.i32(-1);
  x.i32(-1);
  x.u8(0);
  x.u32(0);
  x.u32(0);
  x.u32(0);
  x.timer(-1, 0);
  for (int i = 0; i < 6; ++i) x.u8(0);  // the unit leaf
  // The sub-cell spot defaults to 2. The passive scan after it starts at 0 with a duration of 45,
  // has 0 as its last scan frame, and has acquired nothing.
  x.u8(2);
  x.u32(0);
  x.u32(45);
  x.u32(0);
  x.u8(0);
  x.u8(0);  // no suspended target
  x.u8(0);
  x.u64(0);
  x.u64(0);

  // No bombs are passed and no AI runs are owed, so the bomb section is absent and the AI counter
  // is written as it stands, 0.
  EXPECT_EQ(fold(e, hot, {}, 0), x.h.finish());
}

}  // namespace
