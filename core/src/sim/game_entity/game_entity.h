/*
 * Declares the state of one game object together with the visitor lists that carry it to and from
 * its saved forms. `GameEntity` holds the common fields itself, reaches `BuildingPart` and
 * `RareEntityLinks` through sparse holders, and keeps `Seldom` in a box that in turn holds
 * `OnyxPart`. Each of these records names its fields once in a `fields` template; the entity's own
 * goes through `saved_fields`, where a second object fills in values kept elsewhere. Getters read
 * through absent parts to shared defaults, while writers obtain an own part with `write()`.
 * Several writers of entity references also raise `names_unread` for the store.
 */
#pragma once

// The record of one unit, infantry, aircraft or building: 57 declared fields
// (the saved order), a box of rarely used fields (`Seldom`), and parts that
// exist only for the objects that use them, held sparse (an absent part reads
// as its type's one shared default) or in optional boxes.
//
// Reading operations never create a part; the operations that change the
// record say so. A broken invariant (a building operation on an entity
// without a building body, a mission-leaf writer on another category, a
// unit-follower setter on an entity that is not a Unit) stops the program.

#include <array>
#include <cstdint>
#include <expected>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "map/entities.h"
#include "rules/object_type/category.h"
#include "rules/recoil.h"
#include "rules/ruleset.h"
#include "sim/anim_class/damage_fire.h"
#include "sim/animation/animation.h"
#include "sim/components/ammo.h"
#include "sim/components/components.h"
#include "sim/components/door.h"
#include "sim/components/object_fall.h"
#include "sim/components/shield.h"
#include "sim/components/stage.h"
#include "sim/components/timer.h"
#include "sim/docking/bunker_install.h"
#include "sim/docking/docking.h"
#include "sim/ext_modules/modifiers.h"
#include "sim/game_entity/attach_effect.h"
#include "sim/game_entity/boxed.h"
#include "sim/game_entity/combat/attack_target.h"
#include "sim/game_entity/combat/base_defense_response.h"
#include "sim/game_entity/combat/burst.h"
#include "sim/game_entity/combat/damage.h"
#include "sim/game_entity/combat/gattling.h"
#include "sim/game_entity/combat/object_health.h"
#include "sim/game_entity/combat/parasite.h"
#include "sim/game_entity/combat/record_kill.h"
#include "sim/game_entity/combat/rof.h"
#include "sim/game_entity/combat/veterancy.h"
#include "sim/game_entity/crash.h"
#include "sim/game_entity/distributed_fire.h"
#include "sim/game_entity/emp.h"
#include "sim/game_entity/foot_air.h"
#include "sim/game_entity/gap_generator.h"
#include "sim/game_entity/gunner.h"
#include "sim/game_entity/legacy_bomb_wire.h"
#include "sim/game_entity/lifecycle.h"
#include "sim/game_entity/manager_cache.h"
#include "sim/game_entity/mission/leaf.h"
#include "sim/game_entity/mission/mega_mission.h"
#include "sim/game_entity/mission/mission.h"
#include "sim/game_entity/motion/facing_class.h"
#include "sim/game_entity/motion/ground_pose.h"
#include "sim/game_entity/motion/infantry_action.h"
#include "sim/game_entity/motion/locomotor.h"
#include "sim/game_entity/motion/movement_bridge.h"
#include "sim/game_entity/motion/navcom.h"
#include "sim/game_entity/motion/tube_movement.h"
#include "sim/game_entity/object_sight.h"
#include "sim/game_entity/pip_fill.h"
#include "sim/game_entity/playfield_membership.h"
#include "sim/game_entity/simple_deploy.h"
#include "sim/game_entity/sinking.h"
#include "sim/game_entity/techno_ai.h"
#include "sim/game_entity/voxel_recoil.h"
#include "sim/intern/intern.h"
#include "sim/intern/saved_as.h"
#include "sim/particles/particles.h"
#include "sim/particles/smoke.h"
#include "sim/production/production_repair.h"
#include "sim/radio/contacts.h"
#include "sim/radio/tether.h"
#include "sim/rocking/rocking.h"
#include "sim/subsystem_records/airstrike.h"
#include "sim/subsystem_records/bounty.h"
#include "sim/subsystem_records/building_art.h"
#include "sim/subsystem_records/building_construction.h"
#include "sim/subsystem_records/building_entry.h"
#include "sim/subsystem_records/building_power.h"
#include "sim/subsystem_records/building_upgrades.h"
#include "sim/subsystem_records/c4_plant.h"
#include "sim/subsystem_records/capture_manager.h"
#include "sim/subsystem_records/cloak_disguise.h"
#include "sim/subsystem_records/crates.h"
#include "sim/subsystem_records/credit_income.h"
#include "sim/subsystem_records/crew_survival.h"
#include "sim/subsystem_records/gate_runtime.h"
#include "sim/subsystem_records/house_tracking.h"
#include "sim/subsystem_records/infantry.h"
#include "sim/subsystem_records/limpet.h"
#include "sim/subsystem_records/locomotor_lift.h"
#include "sim/subsystem_records/miner.h"
#include "sim/subsystem_records/passenger.h"
#include "sim/subsystem_records/powered_by.h"
#include "sim/subsystem_records/powered_unit.h"
#include "sim/subsystem_records/radar_jammer.h"
#include "sim/subsystem_records/secret_lab.h"
#include "sim/subsystem_records/slave_manager.h"
#include "sim/subsystem_records/spawn_manager.h"
#include "sim/subsystem_records/temporal.h"
#include "sim/subsystem_records/tesla_charging.h"
#include "sim/subsystem_records/vehicle_theft.h"
#include "sim/subsystem_records/visceroid.h"
#include "sim/superweapon/drop_pod.h"
#include "sim/superweapon/invulnerability.h"
#include "util/error.h"
#include "util/native_x87.h"
#include "util/save_codec/previous_layout.h"
#include "util/sparse.h"
#include "util/state_hasher.h"

namespace sim::game_entity {

using animation::Animation;
using map::entities::EntityCategory;
using mission::MissionCom;
// Throughout this header `->` and `*` on such a holder only read, and `write()` is the way to a
// part that may be changed. Changing a value through anything but `write()` would risk touching
// the default that other entities share.
template <class T>
using Sparse = util::sparse::Sparse<T>;
using EntityId = std::uint64_t;
using combat::attack_target::TargetKind;

// Three rarely used links; saved as elements of the entity's own record.
struct RareEntityLinks {
  // House and super weapon type, stored together by `set_onyx_super_weapon`, so one can't be
  // present without the other.
  std::optional<secret_lab::AttachedSuper> onyx_super_weapon;
  std::optional<std::pair<std::uint16_t, std::uint16_t>> onyx_super_target;
  // Written by `retain_behind_anim`. In the saved record its place is after `door`
  // (`WireSlot::AfterDoor`), away from where `rare_links` stands in the declared order.
  std::optional<std::uint64_t> behind_anim;
  friend bool operator==(const RareEntityLinks&, const RareEntityLinks&) = default;

  // The JSON form only: saves write the three as elements of the entity's
  // record.
  static constexpr std::string_view kSavedName = "RareEntityLinks";
  // The visitor gets each member by mutable reference, so one list can serve a visitor that reads
  // members and one that fills them. The strings are the saved names, independent of the C++
  // identifiers; renaming a member leaves the saved form alone only if its string stays the same.
  template <class V>
  void fields(V& v) {
    v.field("onyx_super_weapon", onyx_super_weapon);
    v.field("onyx_super_target", onyx_super_target);
    v.field("behind_anim", behind_anim);
  }
};

// The building-only fields.
struct BuildingPart {
  // Category and type id travel as one optional pair, so a fallback is either complete or absent.
  std::optional<std::pair<rules::object_type::ObjectCategory, intern::InternedId>> secret_lab_fallback;
  building_upgrades::BuildingUpgrades building_upgrades;
  world::gap_generator::GapGeneratorRuntime gap_generator;
  bool repairing = false;
  world::techno_ai::BuildingDelayedFire pending_building_fire;
  std::uint32_t prism_support_count = 0;
  // Filled by `for_structure` and empty in the default part. That emptiness is what marks an
  // entity without a building body, even though reading `building` works for every entity.
  std::optional<building_construction::BuildingBody> building_body;
  // Zero here is ambiguous: a structure may hold it, and an entity without the part reads it from
  // the default. The getter of the same name therefore returns it paired with whether the entity
  // is a Structure.
  std::uint32_t building_power_health_sample = 0;
  std::optional<building_construction::BuildingDown> building_sale;
  timer::CdTimer ai_placement_timer;
  building_power::BuildingOnline building_online;
  tesla_charging::BuildingCharge tesla_charge;
  bool building_last_operational = false;
  // An entity without a building part also reads 0, so this index alone does not show that the
  // object is a building.
  std::int32_t building_loss_index = 0;
  bool building_powered_center = false;
  bool building_has_engineer = false;
  world::lifecycle::BuildingLight building_light;
  // An optional id, which keeps an id of 0 distinct from having no particle system. The same goes
  // for the smoke system below.
  std::optional<std::uint64_t> natural_particle_system;
  std::optional<std::uint64_t> destroy_smoke_particle_system;
  c4_plant::C4Detonation pending_c4_detonation;
  bool has_been_captured = false;
  bool no_survivor = false;
  std::optional<gate_runtime::BuildingGateRuntime> building_gate;
  std::optional<docking::bunker_install::BunkerRuntime> bunker_runtime;

  // The part a Structure gets at construction: the default with a body.
  static BuildingPart for_structure();

  // Defaulted, so a new member joins the comparison by itself. The `fields` list below does not
  // grow by itself and needs its own line for each new member.
  friend bool operator==(const BuildingPart&, const BuildingPart&) = default;

  static constexpr std::string_view kSavedName = "BuildingPart";
  // Follows the declaration order from first member to last. A member left out here would be
  // missing from the saved form and would come back from a load with its default value, without
  // any error at compile time.
  template <class V>
  void fields(V& v) {
    v.field("secret_lab_fallback", secret_lab_fallback);
    v.field("building_upgrades", building_upgrades);
    v.field("gap_generator", gap_generator);
    v.field("repairing", repairing);
    v.field("pending_building_fire", pending_building_fire);
    v.field("prism_support_count", prism_support_count);
    v.field("building_body", building_body);
    v.field("building_power_health_sample", building_power_health_sample);
    v.field("building_sale", building_sale);
    v.field("ai_placement_timer", ai_placement_timer);
    v.field("building_online", building_online);
    v.field("tesla_charge", tesla_charge);
    v.field("building_last_operational", building_last_operational);
    v.field("building_loss_index", building_loss_index);
    v.field("building_powered_center", building_powered_center);
    v.field("building_has_engineer", building_has_engineer);
    v.field("building_light", building_light);
    v.field("natural_particle_system", natural_particle_system);
    v.field("destroy_smoke_particle_system", destroy_smoke_particle_system);
    v.field("pending_c4_detonation", pending_c4_detonation);
    v.field("has_been_captured", has_been_captured);
    v.field("no_survivor", no_survivor);
    v.field("building_gate", building_gate);
    v.field("bunker_runtime", bunker_runtime);
  }
};

// The extension fields, held sparse in `Seldom`'s `onyx`.
struct OnyxPart {
  attach_effect::AttachEffects attach_effects;
  // With no value, `firepower_multiplier` falls back to the crate multiplier. A stored value wins
  // even when it is 1.0, so none and 1.0 are not interchangeable.
  std::optional<util::native_x87::NativeF64Bits> attached_firepower;
  std::optional<util::native_x87::NativeF64Bits> attached_armor;
  std::optional<util::native_x87::NativeF64Bits> attached_speed;
  // One of the three independent grounds that `cloak_ability_active` accepts; clearing it does not
  // take away an ability granted by the type's side or by `stealth_ability`.
  bool attached_cloak = false;
  bool onyx_secret_lab_placed = false;
  // Held as a bare 16-bit index but saved as a `CountryIdx`; the pair of converters in `fields`
  // carries it across.
  std::optional<std::uint16_t> original_factory_country;
  std::uint8_t onyx_wave_weapon_slot = 0;
  world::techno_ai::OnyxPrismForwarding onyx_prism;
  bool onyx_chronoshifting = false;
  std::optional<superweapon::drop_pod::DropPodFlight> onyx_drop_pod;
  // Has three states: none, false and true. A caller that treats none as false loses the
  // difference between an unset and a cleared choice.
  std::optional<bool> onyx_alt_occupation;
  std::optional<powered_by::PoweredBySource> powered_by;
  radar_jammer::RadarJamState radar_jam;
  std::uint32_t sensor_array_counter = 0;
  std::vector<std::int32_t> onyx_dock_reload_timers;
  std::uint32_t onyx_firestorm_wall = 0;
  timer::CdTimer sonar_timer;
  // Its `killed` flag is what `driver_killed` reports; while the whole part is absent that answer
  // comes from the shared default.
  vehicle_theft::VehicleDriverState vehicle_driver;
  bounty::BountyDisplayState bounty_display;
  timer::CdTimer onyx_disable_weapons;
  timer::CdTimer onyx_self_heal_combat;
  // Ordered, so walking it gives the same sequence whatever order the houses were added in, and
  // adding a house twice leaves one entry. `shows_production_to` looks houses up here.
  std::set<intern::InternedId> display_production_to;
  secret_lab::RaidState onyx_raid;
  secret_lab::InitialPayloadState onyx_initial_payload;
  // The braces value-initialize all three timers, so an untouched part has no indeterminate timer
  // state to compare or save.
  std::array<timer::CdTimer, 3> cash_upgrade_timers{};
  std::optional<util::native_x87::NativeF64Bits> factory_plant_multiplier;

  friend bool operator==(const OnyxPart&, const OnyxPart&) = default;

  static constexpr std::string_view kSavedName = "OnyxPart";
  // Runs in declaration order and covers every member. All but one are visited in the type they
  // are held in; the country index needs a conversion on the way.
  template <class V>
  void fields(V& v) {
    v.field("attach_effects", attach_effects);
    v.field("attached_firepower", attached_firepower);
    v.field("attached_armor", attached_armor);
    v.field("attached_speed", attached_speed);
    v.field("attached_cloak", attached_cloak);
    v.field("onyx_secret_lab_placed", onyx_secret_lab_placed);
    // The first converter turns the held form into the saved one, the second turns it back. An
    // index of 5 becomes `CountryIdx{5}` and returns as 5, and none stays none both ways. Both
    // must change together, or a saved record would not load to the value it was written from.
    saved_as::field<std::optional<rules::ruleset::CountryIdx>>(
        v, "original_factory_country", original_factory_country,
        [](const std::optional<std::uint16_t>& index) {
          return index ? std::optional(rules::ruleset::CountryIdx{*index}) : std::nullopt;
        },
        [](const std::optional<rules::ruleset::CountryIdx>& index) {
          return index ? std::optional(index->value) : std::nullopt;
        });
    v.field("onyx_wave_weapon_slot", onyx_wave_weapon_slot);
    v.field("onyx_prism", onyx_prism);
    v.field("onyx_chronoshifting", onyx_chronoshifting);
    v.field("onyx_drop_pod", onyx_drop_pod);
    v.field("onyx_alt_occupation", onyx_alt_occupation);
    v.field("powered_by", powered_by);
    v.field("radar_jam", radar_jam);
    v.field("sensor_array_counter", sensor_array_counter);
    v.field("onyx_dock_reload_timers", onyx_dock_reload_timers);
    v.field("onyx_firestorm_wall", onyx_firestorm_wall);
    v.field("sonar_timer", sonar_timer);
    v.field("vehicle_driver", vehicle_driver);
    v.field("bounty_display", bounty_display);
    v.field("onyx_disable_weapons", onyx_disable_weapons);
    v.field("onyx_self_heal_combat", onyx_self_heal_combat);
    v.field("display_production_to", display_production_to);
    v.field("onyx_raid", onyx_raid);
    v.field("onyx_initial_payload", onyx_initial_payload);
    v.field("cash_upgrade_timers", cash_upgrade_timers);
    v.field("factory_plant_multiplier", factory_plant_multiplier);
  }
};

// The rarely used fields; one box per entity, always present.
struct Seldom {
  // A second identity beside `stable_id`, handed in by the constructor's caller. Neither is
  // computed from the other, so code must not swap them.
  std::int32_t native_unique_id = 0;
  bool useless = false;
  std::int32_t production_start_price = 0;
  // The box may be empty; `shield()` then answers a null pointer, which callers have to test.
  Boxed<shield::ShieldState> shield;
  timer::CdTimer auto_death_timer;
  bool should_be_dead = false;
  timer::CdTimer passenger_deletion_timer;
  bool helios_revert_on_exit_latch = false;
  // Handed to the constructor as an argument and saved, so a loaded entity keeps the word it was
  // created with and needs no new one.
  std::uint16_t techno_ctor_random_word = 0;
  std::int32_t object_group = -1;
  world::lifecycle::TechnoDiscoveryHistory discovery;
  movement::facing_class::FacingClass barrel_elevation{std::nullopt, 0, 0, 0, 768};
  // Entity reference, so it is changed through `set_unit_follower`, which checks that the category
  // is Unit and raises `names_unread`. A direct write would skip both.
  std::optional<EntityId> unit_follower;
  // Independent of the link above: each setter writes its own field and leaves the other alone.
  // Being a plain flag and no entity id, it does not concern `names_unread`.
  bool is_unit_follower = false;
  // Equal to `owner` at construction and stored apart, so assigning a new `owner` later does not
  // change it.
  intern::InternedId initial_owner;
  world::lifecycle::TypeFacts type_facts;
  // Its firepower value counts only while `OnyxPart::attached_firepower` is empty.
  Sparse<crates::CrateMultipliers> crate_multipliers;
  house_tracking::TrackingFacts tracking_facts;
  house_tracking::InfantryTrackingLatches house_tracking_latches;
  house_tracking::HeliosPlacement helios_placement;
  world::object_sight::SightFacts sight;
  world::object_sight::SightRefreshTimers sight_refresh_timers;
  bool selection = false;
  // Set for some aircraft by `retain_aircraft_unlimbo_control`, which depends on type switches and
  // on the veterancy rank at that moment. A later change of rank does not by itself recompute it.
  bool mission_only = false;
  bool on_carryall = false;
  world::lifecycle::RemovalFacts removal_facts;
  combat::record_kill::KillRecord kill_record;
  Sparse<distributed_fire::DistributedFireState> distributed_fire;
  world::techno_ai::PatrolPost patrol_post;
  locomotor_lift::DropCredit drop_credit;
  bool setter_force_reassign = false;
  // Held unsigned but saved as a signed 32-bit integer, which is why `fields` visits it through
  // `integer_field` and not directly.
  std::uint32_t chrono_warp_delay = 0;
  gunner::TurretSelection turret_selection;
  // Entity ids in slots that may be empty. `clear_live_contact_with` leaves a gap instead of
  // closing up, so readers must skip empty slots and not stop at the first one.
  Sparse<radio::contacts::Contacts> radio_contacts;
  radio::tether::Tether tether;
  production::production_repair::AiSellRepair ai_sell_repair;
  bool suppress_deploy_voice = false;
  combat::rof::RearmTimer rearm_timer;
  timer::CdTimer radar_combat_flash;
  combat::burst::WeaponBurst weapon_burst;
  tesla_charging::TeslaCharger tesla_charger;
  movement::movement_bridge::RuntimeBridgeTransitionState runtime_bridge_transition;
  Sparse<slave_manager::SlaveLink> slave;
  mission::mega_mission::MegaMission mega_mission;
  // The constructor fills this for every category, with both of its timers started at the
  // construction frame. Its presence therefore does not mean that the object is disguised.
  std::optional<cloak_disguise::DisguiseRuntime> disguise;
  spawn_manager::SpawnOwner spawn_owner_id;
  Sparse<airstrike::AirstrikeState> airstrike;
  capture_manager::MindControlLink mind_control;
  building_entry::BuildingEntryLatches building_entry;
  // Construction leaves this empty while still starting `ammo_reload_timer`, so a running or
  // finished reload timer does not imply that there is ammunition state.
  std::optional<ammo::TechnoAmmo> ammo;
  timer::CdTimer ammo_reload_timer;
  // For infantry the spot must agree with the sub-cell coordinates in `position`; the constructor
  // sets both to match, and code that moves one has to keep the other in step.
  movement::infantry_action::InfantrySpot sub_cell;
  world::lifecycle::CrushableFacts crushable_facts;
  crew_survival::CrushImmunity native_crush_immunity;
  std::optional<intern::InternedId> display_type_override;
  // The default has all bits set, so index 0 stays usable and distinct from an entity on which
  // nothing was recorded.
  std::uint32_t capture_infantry_type_index = 0xFFFFFFFF;
  visceroid::IdleWander idle_wander;
  bool nominal_survivor = false;
  simple_deploy::DeployAttachment deploy_attachment;
  bool mcv_deploy_pending = false;
  bool foot_retarget_after_stop = false;
  mission::SuspendedTarget suspended_attack_target;
  combat::base_defense_response::BaseDefenseResponseState base_defense_response;
  Sparse<particles::AttachedParticleSystem> spark_particle_system;
  Sparse<particles::AttachedParticleSystem> fire_particle_system;
  Sparse<particles::AttachedParticleSystem> railgun_particle_system;
  Sparse<particles::smoke::DamageSmoke> damage_smoke_system_id;
  std::uint32_t transport_unload_keep_count = 0;
  limpet::Limpets limpets;
  // The frame at which the web ends, not a number of frames left. It counts only for an infantry
  // whose `webbed` flag is set, and `is_immobilized` compares it through a wrapping difference, so
  // a plain `web > frame` would go wrong around the wrap.
  std::uint32_t web = 0;
  // Sparse inside the box: an entity that uses no extension feature carries no copy of this large
  // record, and its getters still work because they read the shared default.
  Sparse<OnyxPart> onyx;
  // Runtime fields, not saved with `Seldom`.
  std::optional<std::int32_t> control_group;
  // Absent from the `fields` list below, like its two neighbours, so a load through that list does
  // not restore them and whoever relies on them must set them again.
  Boxed<ext_modules::modifiers::ModifierTerms> module_modifiers;
  bool logic_member = false;

  static constexpr std::string_view kSavedName = "Seldom";
  // Repeats the declaration order down to `onyx` and stops there, before the runtime fields. A new
  // saved member belongs at the same place in both lists; one added after `onyx` as a runtime
  // field must stay out of this one.
  template <class V>
  void fields(V& v) {
    v.field("native_unique_id", native_unique_id);
    v.field("useless", useless);
    v.field("production_start_price", production_start_price);
    v.field("shield", shield);
    v.field("auto_death_timer", auto_death_timer);
    v.field("should_be_dead", should_be_dead);
    v.field("passenger_deletion_timer", passenger_deletion_timer);
    v.field("helios_revert_on_exit_latch", helios_revert_on_exit_latch);
    v.field("techno_ctor_random_word", techno_ctor_random_word);
    v.field("object_group", object_group);
    v.field("discovery", discovery);
    v.field("barrel_elevation", barrel_elevation);
    v.field("unit_follower", unit_follower);
    v.field("is_unit_follower", is_unit_follower);
    v.field("initial_owner", initial_owner);
    v.field("type_facts", type_facts);
    v.field("crate_multipliers", crate_multipliers);
    v.field("tracking_facts", tracking_facts);
    v.field("house_tracking_latches", house_tracking_latches);
    v.field("helios_placement", helios_placement);
    v.field("sight", sight);
    v.field("sight_refresh_timers", sight_refresh_timers);
    v.field("selection", selection);
    v.field("mission_only", mission_only);
    v.field("on_carryall", on_carryall);
    v.field("removal_facts", removal_facts);
    v.field("kill_record", kill_record);
    v.field("distributed_fire", distributed_fire);
    v.field("patrol_post", patrol_post);
    v.field("drop_credit", drop_credit);
    v.field("setter_force_reassign", setter_force_reassign);
    // The template argument names the saved integer type; the member itself remains
    // `std::uint32_t`.
    saved_as::integer_field<std::int32_t>(v, "chrono_warp_delay", chrono_warp_delay);
    v.field("turret_selection", turret_selection);
    v.field("radio_contacts", radio_contacts);
    v.field("tether", tether);
    v.field("ai_sell_repair", ai_sell_repair);
    v.field("suppress_deploy_voice", suppress_deploy_voice);
    v.field("rearm_timer", rearm_timer);
    v.field("radar_combat_flash", radar_combat_flash);
    v.field("weapon_burst", weapon_burst);
    v.field("tesla_charger", tesla_charger);
    v.field("runtime_bridge_transition", runtime_bridge_transition);
    v.field("slave", slave);
    v.field("mega_mission", mega_mission);
    v.field("disguise", disguise);
    v.field("spawn_owner_id", spawn_owner_id);
    v.field("airstrike", airstrike);
    v.field("mind_control", mind_control);
    v.field("building_entry", building_entry);
    v.field("ammo", ammo);
    v.field("ammo_reload_timer", ammo_reload_timer);
    v.field("sub_cell", sub_cell);
    v.field("crushable_facts", crushable_facts);
    v.field("native_crush_immunity", native_crush_immunity);
    v.field("display_type_override", display_type_override);
    v.field("capture_infantry_type_index", capture_infantry_type_index);
    v.field("idle_wander", idle_wander);
    v.field("nominal_survivor", nominal_survivor);
    v.field("deploy_attachment", deploy_attachment);
    v.field("mcv_deploy_pending", mcv_deploy_pending);
    v.field("foot_retarget_after_stop", foot_retarget_after_stop);
    v.field("suspended_attack_target", suspended_attack_target);
    v.field("base_defense_response", base_defense_response);
    v.field("spark_particle_system", spark_particle_system);
    v.field("fire_particle_system", fire_particle_system);
    v.field("railgun_particle_system", railgun_particle_system);
    v.field("damage_smoke_system_id", damage_smoke_system_id);
    v.field("transport_unload_keep_count", transport_unload_keep_count);
    v.field("limpets", limpets);
    v.field("web", web);
    v.field("onyx", onyx);
  }
};

// What a foot object's pip bar counts.
enum class PipScale : std::uint8_t { None, Ammo, Storage, Passengers, Power, MindControl };

// The values of an object's type that the pip bar reads.
struct PipType {
  PipScale pip_scale = PipScale::None;
  std::int32_t pip_max = 0;
  std::int32_t storage = 0;
};

// The extension's fall-rate rules of a type: the step and the optional cap of
// a fall with a parachute and of a free fall.
struct FallRateType {
  std::int32_t parachute_step = 0;
  // No value means that this kind of fall has no cap. A cap of 0 is a real limit, so the two must
  // not be merged.
  std::optional<std::int32_t> parachute_cap;
  std::int32_t free_fall_step = 0;
  std::optional<std::int32_t> free_fall_cap;
};

// The values of an aircraft's type that its unlimbo reads: two switches of
// the type and the switch of its slot-0 weapon at each veterancy rank (none
// without a weapon).
struct AircraftUnlimboType {
  // Together with the second switch and a clear weapon switch for the current rank, this keeps
  // `retain_aircraft_unlimbo_control` from setting `mission_only`. If either type switch is false,
  // the flag is set whatever the weapon says.
  bool switch_a = false;
  bool switch_b = false;
  // By rank value 0, 100 and 200.
  std::array<std::optional<bool>, 3> weapon_switch{};
};

// The places in the entity's saved record ("GameEntity") of the values the
// entity does not hold: its hot row in the store and the derived ones. Each
// names the declared field it follows.
enum class WireSlot : std::uint8_t {
  // Every slot is visited exactly once in `saved_fields`, directly after the field it is named
  // for. Moving a declared field means moving its slot call as well; otherwise the name no longer
  // tells the place, and the saved order of the outside values shifts.
  AfterEmp,              // stage
  AfterBodyFacing,       // body_frame_counter, unit_firing_counter, unit_death_counter
  AfterHealth,           // estimated_health
  AfterVeterancy,        // flashing
  AfterFlightAttitude,   // ion_blast_lift, foot_occupation_enabled
  AfterBarrelFacing,     // turret_rotation_latch, last_fire_frame, turret_rotate_latch
  AfterInvulnerability,  // airstrike_tint
  AfterPendingEntry,     // mover_facts
  AfterDeath,            // move_sound
  AfterDoor,             // behind_anim
  AfterMission,          // passive_scan
  AfterMissionLeaf,      // produce_cash
  AfterParasite,         // turret_anim_frame, cached_spatial_threat
};

// The declared fields alone (the entity's JSON form): nothing at the slots,
// every member as it is held.
struct DeclaredFieldsOnly {
  // The slot is a template argument, so a visitor can pick its behaviour for each place at compile
  // time. This one does nothing anywhere, and the outside values simply don't appear in the JSON
  // form.
  template <WireSlot, class V>
  void slot(V&) {}
  // Passes the member on like any other field. Another object handed to `saved_fields` may write
  // the same three members differently, which is why they take this detour at all.
  template <class V, class T>
  void member(V& v, std::string_view name, T& value) {
    v.field(name, value);
  }
};

// Visual characters: how an object is drawn for a viewer.
inline constexpr std::uint8_t kVisualNormal = 0;
inline constexpr std::uint8_t kVisualIndistinct = 1;
inline constexpr std::uint8_t kVisualDarkened = 2;
inline constexpr std::uint8_t kVisualShadowy = 3;
inline constexpr std::uint8_t kVisualRippling = 4;
inline constexpr std::uint8_t kVisualHidden = 5;

// Members are declared in the same order in which `saved_fields` visits them, so the two can be
// compared side by side. What depends on the category (the building part, the infantry runtime,
// the mission leaf) is settled once at construction, and many operations rely on that match. Code
// that builds an entity in some other way has to establish the same match itself.
struct GameEntity {
  // Also serves as the enter order of an entity without a `foot_air` box and as the id under which
  // legacy bomb records are visited.
  std::uint64_t stable_id = 0;
  Sparse<emp::EmpState> emp;
  movement::ground_pose::Position position;
  movement::facing_class::FacingClass body_facing;
  intern::InternedId owner;
  combat::object_health::Health health;
  intern::InternedId type_ref;
  // Must match the alternative held in `mission_leaf`. The leaf writers look only at the variant,
  // so changing the category without replacing the leaf makes the writer of the new category stop
  // the program.
  EntityCategory category = EntityCategory::Unit;
  combat::veterancy::Veterancy veterancy;
  bool is_voxel = false;
  powered_unit::Deactivation deactivated;
  world::lifecycle::ObjectLifecycle lifecycle;
  world::playfield_membership::PlayfieldMembership in_playfield;
  // An empty box is a normal state: the air getters test for it and answer the values of
  // `FootAirState::absent_for`. Code that dereferences the box itself needs the same test.
  Boxed<foot_air::FootAirState> foot_air;
  std::optional<movement::locomotor::LocomotorState> locomotor;
  movement::navcom::NavigationState navigation;
  components::FootSpeedState foot_speed;
  movement::locomotor::FlightAttitude flight_attitude;
  Sparse<locomotor_lift::LocomotorLift> lift;
  combat::attack_target::TarCom attack_target;
  std::optional<movement::facing_class::FacingClass> barrel_facing;
  Sparse<combat::gattling::GattlingState> gattling;
  Boxed<voxel_recoil::VoxelRecoil> voxel_recoil;
  // Present from construction for a Structure and absent for the rest. Reading it on another
  // category yields default values instead of failing, so test the category or the body where the
  // difference matters.
  Sparse<BuildingPart> building;
  Sparse<building_art::BuildingArt> building_art;
  bool unit_delivery_no_base = false;
  Sparse<RareEntityLinks> rare_links;
  Sparse<anim_class::damage_fire::DamageFires> damage_fires;
  movement::movement_bridge::OnBridge on_bridge;
  std::optional<Animation> animation;
  // Its presence decides which cargo `storage_bales` answers: with the box its own list, even an
  // empty one, and without it the slave link's.
  Boxed<miner::Miner> miner;
  Boxed<slave_manager::SlaveManager> slave_manager;
  Boxed<cloak_disguise::CloakRuntime> cloak;
  cloak_disguise::StealthAbility stealth_ability;
  std::optional<movement::tube_movement::LowBridgeTubeMovementState> low_bridge_tube_state;
  Boxed<capture_manager::CaptureManagerState> capture_manager;
  Boxed<spawn_manager::SpawnManagerState> spawn_manager;
  Sparse<object_fall::ObjectFallState> fall;
  std::optional<superweapon::invulnerability::InvulnerabilityState> invulnerability;
  Sparse<temporal::TemporalState> temporal;
  // Starts as a present `false`. None is a separate third state, met when a saved layout has no
  // such flag, so test for a value before reading it.
  std::optional<bool> being_warped_out = false;
  // Where older saves kept a bomb; takes no room.
  [[no_unique_address]] legacy_bomb_wire::AbsentSlot bomb;
  combat::damage::BerserkState berserk;
  docking::PendingEntry pending_entry;
  // Its `dying` flag ends `is_active` even while `lifecycle.object_alive` is still set, which also
  // stops the mission handler from coming due.
  world::lifecycle::TerminalLifetime death;
  world::crash::CrashLatch crash;
  world::sinking::SinkingState sinking;
  // Change it through `passenger_role_mut`, which raises `names_unread`; calling `write()` on it
  // directly would leave the store unaware of a changed reference.
  Sparse<passenger::PassengerRole> passenger_role;
  Sparse<docking::bunker_install::BunkerLinks> bunker;
  door::DoorClass door;
  // Filled at construction only for infantry. `is_immobilized` nevertheless tests both the
  // category and this optional before it reads `webbed`, so an infantry without the runtime is
  // simply not webbed.
  std::optional<infantry::InfantryRuntime> infantry;
  std::optional<rocking::RockingState> rocking;
  MissionCom mission;
  // One alternative per kind of object, chosen by `leaf_for`. A reference obtained from a leaf
  // writer is good only as long as no other alternative is assigned here.
  mission::leaf::MissionLeafState mission_leaf;
  Sparse<credit_income::Drain> drain;
  combat::parasite::FootParasite parasite;
  // Filled by its initializer, and getters dereference it without a test. The box must therefore
  // never be left empty, not even for a short time during loading or copying.
  Boxed<Seldom> seldom{Seldom{}};
  // Set whenever a stored reference from this entity to another changes, and
  // after construction, cloning and loading; cleared only by the store. Not
  // saved.
  bool names_unread = true;

  // The declared fields in saved order, the one list behind the entity's
  // JSON form and its saved record. `x.slot<S>` places the saved record's
  // values that the entity does not hold; `x.member` visits `foot_air`,
  // `rare_links` and `mission`, which the saved record writes in a form of
  // its own. The five manager fields and `bomb` take part only while the
  // historical-layout flag is set; `names_unread` never does. Visiting
  // `stable_id` makes it the legacy bomb records' current id.
  template <class V, class X>
  void saved_fields(V& v, X& x) {
    // Comes first because the next line needs the id: when the visitor is loading, `stable_id`
    // holds the right value only after this visit.
    v.field("stable_id", stable_id);
    // `legacy_bomb_wire::visit` further down receives neither the entity nor its id, so the id is
    // left in this shared place. It is overwritten by each entity's visit, which means one entity
    // must be finished before the next is begun.
    legacy_bomb_wire::current() = stable_id;
    v.field("emp", emp);
    // The `template` keyword is required because `x` has a dependent type; without it the `<`
    // would be parsed as a comparison. The same applies to each slot call below.
    x.template slot<WireSlot::AfterEmp>(v);
    v.field("position", position);
    v.field("body_facing", body_facing);
    x.template slot<WireSlot::AfterBodyFacing>(v);
    v.field("owner", owner);
    v.field("health", health);
    x.template slot<WireSlot::AfterHealth>(v);
    v.field("type_ref", type_ref);
    v.field("category", category);
    v.field("veterancy", veterancy);
    x.template slot<WireSlot::AfterVeterancy>(v);
    v.field("is_voxel", is_voxel);
    v.field("deactivated", deactivated);
    v.field("lifecycle", lifecycle);
    v.field("in_playfield", in_playfield);
    // Goes through `x` and not straight to the visitor, so the saved record can choose its own
    // form for the box while the JSON form shows it as held.
    x.member(v, "foot_air", foot_air);
    v.field("locomotor", locomotor);
    v.field("navigation", navigation);
    v.field("foot_speed", foot_speed);
    v.field("flight_attitude", flight_attitude);
    x.template slot<WireSlot::AfterFlightAttitude>(v);
    v.field("lift", lift);
    v.field("attack_target", attack_target);
    v.field("barrel_facing", barrel_facing);
    x.template slot<WireSlot::AfterBarrelFacing>(v);
    v.field("gattling", gattling);
    v.field("voxel_recoil", voxel_recoil);
    v.field("building", building);
    v.field("building_art", building_art);
    v.field("unit_delivery_no_base", unit_delivery_no_base);
    x.member(v, "rare_links", rare_links);
    v.field("damage_fires", damage_fires);
    v.field("on_bridge", on_bridge);
    v.field("animation", animation);
    // Read once and passed to all five manager fields, so they agree within one visit: either the
    // whole group takes part or none of it does.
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
    x.template slot<WireSlot::AfterInvulnerability>(v);
    v.field("temporal", temporal);
    // A layout without the flag reads it as none.
    v.field("being_warped_out", being_warped_out);
    // Takes the place of a `v.field` call for `bomb`, which has no contents to visit. It relies on
    // the current id set at the top of this function.
    legacy_bomb_wire::visit(v);
    v.field("berserk", berserk);
    v.field("pending_entry", pending_entry);
    x.template slot<WireSlot::AfterPendingEntry>(v);
    v.field("death", death);
    x.template slot<WireSlot::AfterDeath>(v);
    v.field("crash", crash);
    v.field("sinking", sinking);
    v.field("passenger_role", passenger_role);
    v.field("bunker", bunker);
    v.field("door", door);
    x.template slot<WireSlot::AfterDoor>(v);
    v.field("infantry", infantry);
    v.field("rocking", rocking);
    x.member(v, "mission", mission);
    x.template slot<WireSlot::AfterMission>(v);
    v.field("mission_leaf", mission_leaf);
    x.template slot<WireSlot::AfterMissionLeaf>(v);
    v.field("drain", drain);
    v.field("parasite", parasite);
    x.template slot<WireSlot::AfterParasite>(v);
    // Visits the contents, not the box, so the saved form has no notion of an absent `Seldom`. The
    // box must already exist when a loading visitor arrives, which the member's initializer
    // provides.
    v.field("seldom", *seldom);
  }

  // The JSON form: the declared fields.
  static constexpr std::string_view kSavedName = "GameEntity";
  // The helper has no state, so a local one is enough. Field order and names come from
  // `saved_fields`; a new field is added there and appears here by itself.
  template <class V>
  void fields(V& v) {
    DeclaredFieldsOnly x;
    saved_fields(v, x);
  }

  // Construction.
  static GameEntity new_at_frame_from_constructor_word(std::uint64_t stable_id, std::int32_t native_unique_id,
                                                       std::uint16_t cell_x, std::uint16_t cell_y, std::uint8_t z,
                                                       std::uint8_t body_facing, intern::InternedId owner,
                                                       std::int32_t health, intern::InternedId type,
                                                       EntityCategory category, std::uint16_t veterancy_percent,
                                                       std::uint16_t sight, bool is_voxel, std::uint32_t frame,
                                                       std::uint16_t constructor_word);

  // A deep copy: every box and present sparse part gets its own copy, absent
  // parts stay absent; the copy's names-unread flag is set.
  GameEntity clone() const;

  // Sections of the entity's state hash; each reads the part or its shared
  // default. The tagged ones write nothing while their state is at its
  // default.
  void hash_building_body(util::state_hasher::StateHasher& h) const;
  void hash_distributed_fire(util::state_hasher::StateHasher& h) const;
  void hash_emp_state(util::state_hasher::StateHasher& h) const;
  void hash_capture_infantry_type(util::state_hasher::StateHasher& h) const;

  // Identity and life.
  std::int32_t object_group() const { return seldom->object_group; }
  // Lives inside the base-defense state, and the reference may be to an empty optional.
  const std::optional<TargetKind>& archive_target() const { return seldom->base_defense_response.archive_target; }
  EntityCategory placed_category() const { return category; }
  const movement::ground_pose::Position& placed_position() const { return position; }
  bool is_object_alive() const { return lifecycle.object_alive; }
  bool in_limbo() const { return lifecycle.in_limbo; }
  // Looks at health alone, while `is_object_alive` looks at the lifecycle flag and `is_active` at
  // that flag and `dying`. An object at 0 health with the flag set and `dying` clear is thus
  // active and object-alive but not alive here. Choose the test by the question asked.
  bool is_alive() const { return health.current > 0; }
  // Does not look at limbo: an object in limbo can be active, so callers that need it on the map
  // must also ask `in_limbo`.
  bool is_active() const { return lifecycle.object_alive && !death.dying; }
  bool mission_handler_due(std::int32_t frame) const;
  bool is_nominal_survivor() const { return seldom->nominal_survivor; }
  bool is_mission_only() const { return seldom->mission_only; }
  bool is_on_carryall() const { return seldom->on_carryall; }
  bool foot_retarget_after_stop() const { return seldom->foot_retarget_after_stop; }

  // Parts.
  const shield::ShieldState* shield() const { return seldom->shield.get(); }
  // For writing only. To read the role use `passenger_role->`, since each call here raises
  // `names_unread` and so reports a change to the store even if none follows.
  passenger::PassengerRole& passenger_role_mut();
  // The reference may belong to a shared default and not to this entity, so treat it as a view for
  // immediate reading and don't keep it across changes to the miner box or the slave link.
  const std::vector<miner::CargoBale>& storage_bales() const;

  // Building.
  const building_upgrades::BuildingUpgrades& building_upgrades() const { return building->building_upgrades; }
  std::int32_t building_loss_index() const { return building->building_loss_index; }
  std::pair<bool, std::uint32_t> building_power_health_sample() const {
    // The first half tells whether the sample means anything. An infantry answers {false, 0}, a
    // structure with no sample taken yet {true, 0}.
    return {category == EntityCategory::Structure, building->building_power_health_sample};
  }
  // An entity without a cloak box answers 0, the same as one whose stage is 0.
  std::uint8_t building_cloak_stage() const { return cloak ? cloak->building_stage : 0; }

  // Extension features.
  bool driver_killed() const { return seldom->onyx->vehicle_driver.killed; }
  std::optional<bool> onyx_alt_occupation() const { return seldom->onyx->onyx_alt_occupation; }
  bool onyx_secret_lab_placed() const { return seldom->onyx->onyx_secret_lab_placed; }
  // Sets the flag without a way to clear it here. `write()` is needed because the part may still
  // be the shared default.
  void mark_onyx_secret_lab_placed() { seldom->onyx.write().onyx_secret_lab_placed = true; }
  bool shows_production_to(intern::InternedId house) const {
    // An entity without the extension part looks in the default's empty set and answers false,
    // with no part created by asking.
    return seldom->onyx->display_production_to.contains(house);
  }
  bool cloak_ability_active(bool granted) const {
    // Any one ground is enough: with `granted` false and `attached_cloak` true the answer is true.
    // It tells whether the ability exists, without reading the cloak box that holds the current
    // state.
    return granted || seldom->onyx->attached_cloak || stealth_ability.granted;
  }
  util::native_x87::NativeF64Bits firepower_multiplier() const;

  // Attached effects. The entity's own self effect is the entry of origin
  // `TechnoType` with its category and `type_ref`.
  attach_effect::EffectOrigin self_attach_effect_origin() const;
  // Being const, it leaves the stored `attached_*` values alone and hands the figures, or the
  // error, to the caller. `recompute_onyx_attached_stats` below is the counterpart that may change
  // the record.
  std::expected<attach_effect::AttachedStats, util::Error> attached_stats_from_entries(
      const attach_effect::SettingsSource& source) const;
  void recompute_onyx_attached_stats(const attach_effect::SettingsSource& source);
  // Sets the entry's animation and answers the previous one; an index past
  // the entries changes nothing.
  std::optional<std::uint64_t> hold_attached_effect_anim(std::size_t index, std::uint64_t id);
  void attached_effect_anim_expired(std::uint64_t id);
  void attached_anim_expired(std::uint64_t id);
  // The parachute, the EMP sparkle, then each entry's animation in order.
  std::vector<std::uint64_t> attached_effect_anims() const;
  // The "onyx-attach-effects-v1" and "onyx-foot-effective-speed-v1"
  // sections; nothing while the effects and the speed are at their defaults.
  void hash_attach_effects(util::state_hasher::StateHasher& hasher) const;
  // House first, type second. Both are interned ids of the same C++ type, so swapped arguments
  // would still compile.
  void set_onyx_super_weapon(intern::InternedId owner, intern::InternedId sw_type);

  // Links.
  void retain_behind_anim(std::uint64_t id) { rare_links.write().behind_anim = id; }
  void set_unit_follower(std::optional<EntityId> follower);
  void set_is_unit_follower(bool flag);
  void clear_live_contact_with(EntityId id);
  // Forgets the id and leaves the rest of the attachment as it is. The particle system itself is
  // not touched here.
  void release_fire_particle_system() { seldom->fire_particle_system.write().id.reset(); }

  // EMP.
  std::int32_t emp_remaining() const { return emp->remaining; }
  // The counter belongs to the values kept outside the entity (see `WireSlot::AfterBodyFacing`),
  // so the caller supplies it. Pass -1 when no death is being counted.
  bool is_under_emp(std::int32_t death_counter) const;
  // True under EMP for any category, and otherwise only for an infantry with an unexpired web.
  // Needs the same death counter as `is_under_emp`, to which it hands it on.
  bool is_immobilized(std::int32_t frame, std::int32_t death_counter) const;
  bool onyx_deactivation_advisable() const;
  bool onyx_emp_immune(const emp::ImmunityFacts& type) const;

  // Doors and aircraft.
  void reverse_door(std::int32_t frame) { door.reverse(frame); }
  // The stage is an argument because the entity does not hold it; its saved place is
  // `WireSlot::AfterEmp`. Pass this object's own stage, since nothing here can check that the two
  // belong together. The building body operations below take it for the same reason.
  void finish_aircraft_unlimbo(stage::StageClass& stage, std::int32_t current_height, std::int32_t flight_level,
                               std::int32_t frame);
  // The veterancy rank value: 200 from 2.0 experience, 100 from 1.0, else 0.
  std::int32_t veterancy_rank_value() const;
  // For an Aircraft whose type the rules find (`type` not null): sets
  // `mission_only` unless both type switches are set and the weapon's is
  // clear.
  void retain_aircraft_unlimbo_control(const AircraftUnlimboType* type);

  // The mission leaf of the entity's category for writing; another
  // category's leaf stops the program.
  mission::leaf::UnitMissionLeaf& unit_mission_leaf_mut();
  mission::leaf::InfantryMissionLeaf& infantry_mission_leaf_mut();
  mission::leaf::AircraftMissionLeaf& aircraft_mission_leaf_mut();
  mission::leaf::BuildingMissionLeaf& building_mission_leaf_mut();

  // Building body and construction control.
  bool building_up() const;
  bool building_down() const;
  bool in_construction_bstate() const;
  bool in_active_bstate() const;
  std::optional<std::int32_t> building_body_state() const;
  std::optional<std::int32_t> queued_building_body_state() const;
  std::uint8_t building_ready_latch() const;
  std::optional<std::array<std::int32_t, 3>> built_construction_control() const;
  std::array<std::int32_t, 3> building_construction_control() const;
  void begin_building_body(stage::StageClass& stage, std::int32_t kind, std::int32_t frame);
  void apply_queued_building_body(stage::StageClass& stage, std::int32_t frame, std::int32_t game_speed);
  bool building_body_advances(const stage::StageClass& stage, std::int32_t frame, bool gate) const;
  void advance_building_body(stage::StageClass& stage, std::int32_t frame, std::int32_t b, bool gated,
                             std::int32_t game_speed);
  void begin_building_pack_up_stage_two(stage::StageClass& stage, std::int32_t& phase, std::int32_t frame);
  std::int32_t advance_building_down(std::int32_t& phase);
  void bind_building_construction_control(const std::array<std::int32_t, 3>& control);
  void bind_building_sell_rate(std::int32_t rate);
  bool sale_is_undeploy_order() const;
  bool sale_admitted_delegated_redeploy() const;

  // Ammunition, reload and drop pod. `moving` is the locomotor's answer
  // whether the unit moves, absent when it has no locomotor.
  const std::optional<ammo::TechnoAmmo>& ammo() const { return seldom->ammo; }
  const timer::CdTimer& ammo_reload_timer() const { return seldom->ammo_reload_timer; }
  bool techno_ammo_reloads(const ammo::AmmoType& type, std::int32_t frame) const;
  void reload_techno_ammo(const ammo::AmmoType& type, std::int32_t frame, bool onyx);
  // A missing locomotor comes back as an error value and does not stop the program, so the caller
  // has to look at the result.
  std::expected<void, ammo::ReloadWithoutLocomotor> reload_unit_ammo(const ammo::AmmoType& type, std::int32_t frame,
                                                                     bool onyx, std::optional<bool> moving);
  bool reload_unit_ammo_writes(const ammo::AmmoType& type, std::int32_t frame, std::optional<bool> moving) const;
  void start_reloading_ammo(const ammo::AmmoType& type, std::int32_t frame);
  void reduce_ammo_for_damage(const ammo::AmmoType& type, std::int32_t damage, std::int32_t frame);
  // Answers a copy: changing it does not change the flight stored in the entity.
  std::optional<superweapon::drop_pod::DropPodFlight> onyx_drop_pod() const { return seldom->onyx->onyx_drop_pod; }
  superweapon::drop_pod::DropPodFlight* onyx_drop_pod_mut();
  void begin_onyx_drop_pod();

  // Distributed fire.
  const std::vector<distributed_fire::DistributedFireCandidate>& distributed_fire_candidates() const {
    // Without an own part this is the list of the shared default, so don't hold the reference
    // across a call that replaces or records candidates.
    return seldom->distributed_fire->candidates;
  }
  // Calls `visit` with the target of every candidate, then of every history
  // entry; allocates nothing.
  template <class F>
  void distributed_fire_references(F&& visit) const {
    // Reads without `write()`, so walking an entity without the state creates nothing. `visit`
    // must not add to or replace the lists it is being called from, since that would invalidate
    // the loops.
    const auto& state = *seldom->distributed_fire;
    for (const auto& candidate : state.candidates) visit(candidate.target);
    // Runs after the candidates and does not filter, so a target that is both a candidate and in
    // the history is visited twice.
    for (const auto& entry : state.history) visit(entry);
  }
  // Replaces the candidates as a whole and leaves the history alone. The vector is taken by value
  // and moved in, so a caller that passes a temporary or moves its own avoids copying the
  // elements.
  void replace_distributed_fire_candidates(std::vector<distributed_fire::DistributedFireCandidate> candidates);
  // A shot's target joins the history.
  void record_distributed_fire_shot(const distributed_fire::Target& target);
  // Assigns a fresh holder, which drops candidates and history together and leaves the part absent
  // again instead of present but empty.
  void clear_distributed_fire_after_load() { seldom->distributed_fire = {}; }

  // Gunner and charge turret.
  std::int32_t current_weapon_number() const { return seldom->turret_selection.current_weapon_number; }
  std::int32_t current_turret_index() const { return seldom->turret_selection.current_turret_index; }
  void set_gunner_weapon(std::int32_t weapon, const gunner::GunnerType& type, bool extended);
  bool update_charge_turret(std::int32_t frame, const gunner::GunnerType& type);
  bool charge_turret_rests(std::int32_t frame, const gunner::GunnerType& type) const;

  // Voxel recoil.
  void initialize_voxel_recoil(const rules::recoil::RecoilConfig& config);
  void fire_voxel_recoil(bool fired);
  void update_voxel_recoil();
  voxel_recoil::RecoilReading recoil_reading() const;

  // Deploy.
  std::optional<std::uint64_t> deploy_anim() const { return seldom->deploy_attachment.deploy_anim; }
  bool landing_for_deploy() const { return seldom->deploy_attachment.landing_for_deploy; }
  bool unit_deploying() const;
  bool is_deployed() const;
  bool is_fully_deployed() const;
  bool infantry_deploy_doing() const;

  // Foot air.
  foot_air::AirCell air_slot_cell() const { return foot_air ? foot_air->air_slot_cell : foot_air::AirCell{0, 0}; }
  // Cell (0, 0) is also a storable value, so the answer does not tell an entity without the box
  // from one whose tracker stands at (0, 0).
  foot_air::AirCell air_tracker_cell() const { return foot_air ? foot_air->air_tracker_cell : foot_air::AirCell{0, 0}; }
  std::optional<std::uint16_t> air_spatial_bucket() const {
    // None can mean either that there is no box or that the box holds no bucket; both read alike
    // to the caller.
    return foot_air ? foot_air->air_spatial_bucket : std::nullopt;
  }
  // Falls back to the entity's id and not to 0, in agreement with `FootAirState::absent_for`.
  // Entities without the box thus still answer different orders as long as their ids differ.
  std::uint64_t air_spatial_enter_order() const { return foot_air ? foot_air->air_spatial_enter_order : stable_id; }

  // Fall.
  bool is_falling_down() const { return fall->falling; }
  std::optional<std::uint64_t> parachute_animation() const { return fall->parachute_animation; }
  void begin_bomb_fall();
  void advance_fall_rate(std::int32_t a, std::int32_t b, const FallRateType* type, bool onyx, std::int32_t e);

  // Facing, visual character and pips.
  std::uint16_t body_facing_current(std::int32_t frame) const;
  std::uint16_t body_facing_current_onyx(std::int32_t frame) const;
  std::uint8_t body_facing_byte(std::int32_t frame) const;
  std::uint8_t body_facing_dir(std::int32_t frame) const;
  const movement::facing_class::FacingClass& barrel_elevation() const { return seldom->barrel_elevation; }
  void set_barrel_elevation(std::uint16_t target, std::int32_t frame);
  movement::locomotor::MovementLayer movement_layer_or_ground() const;
  std::uint32_t live_particles() const;
  std::optional<std::pair<std::int32_t, std::int32_t>> infantry_sprite_pose(
      const std::pair<std::int32_t, std::int32_t>& record) const;
  std::uint8_t visual_character(std::int32_t stages, bool hidden, bool c,
                                const cloak_disguise::VisualCharacterQuery& query) const;
  std::int32_t techno_pip_fill_level(const PipType& type, bool forced, std::int32_t value) const;

 private:
  // A pointer, so a read can meet an entity without a body and test for null; `body_mut` answers a
  // reference and therefore demands that the body exists.
  const building_construction::BuildingBody* body() const;
  building_construction::BuildingBody& body_mut();
};

// The barrel's unlimbo target of a byte facing: 0x4000 − facing × 256,
// wrapping.
constexpr std::uint16_t unlimbo_barrel_target(std::uint8_t facing) {
  // Facing 0 gives 0x4000 and 64 gives 0. From 65 on the difference is negative and wraps: 65
  // gives 0xFF00 and 255 gives 0x4100. The arithmetic is unsigned, so this wrap is well defined
  // before the cast drops the upper half.
  return static_cast<std::uint16_t>(0x4000u - static_cast<std::uint32_t>(facing) * 256u);
}

// Whether an object is drawn as a voxel model: the voxel flag of the art
// entry the art registry resolves for its name and image when there is one,
// otherwise whether its category is Vehicle or Aircraft.
constexpr bool object_uses_voxel(std::optional<bool> art_entry_voxel, rules::object_type::ObjectCategory category) {
  // A flag from the art entry wins even when it is false: a Vehicle whose entry says false is not
  // drawn as a voxel. Only a missing entry lets the category decide.
  if (art_entry_voxel) return *art_entry_voxel;
  return category == rules::object_type::ObjectCategory::Vehicle ||
         category == rules::object_type::ObjectCategory::Aircraft;
}

// A timed facing's value at a frame, in the retail form and in the
// extension's (which multiplies before it divides).
std::uint16_t facing_at(const movement::facing_class::FacingClass& facing, std::int32_t frame);
// The order matters in whole-number arithmetic: (7 / 2) × 3 is 9 while 7 × 3 / 2 is 10. The two
// forms can therefore differ slightly in the middle of a turn, and one must not stand in for the
// other where results have to be reproducible.
std::uint16_t facing_at_onyx(const movement::facing_class::FacingClass& facing, std::int32_t frame);

}  // namespace sim::game_entity
