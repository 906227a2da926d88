/*
 * Checks by direct edits of RuleSet fields what enters the simulation digest, the file-input
 * digest and the list of folder files. Most tests hash a rule set, change one thing and compare: a
 * different digest proves that the value is written, an equal one that it is left out or that its
 * order does not count. The tag list of simulation_config_tags shows which sections are written
 * and where, which a digest alone cannot tell. Sections depend on the extension switches and on
 * whether a record is held, so many edits set a switch or add a type first. A pinned digest of one
 * filled rule set guards the order and encoding as a whole.
 */
#include "rules/ruleset/config_hash.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "rules/alpha_image_assets.h"
#include "rules/effect_asset_catalog.h"
#include "rules/onyx_bullet_type.h"
#include "rules/rubble_catalogs.h"
#include "rules/terrain_asset_catalog.h"
#include "rules/voxel_asset_catalog.h"

namespace rules::ruleset::config_hash {
namespace {

using object_type::ObjectCategory;
using util::native_x87::NativeF64Bits;

// Fields other than category and id keep their defaults. A bare vehicle made here already changes
// the digest, as the entry "type without values" shows, so an edit of a vehicle has to be told
// apart from that bare type as well as from an empty rule set.
object_type::ObjectType make_type(ObjectCategory category, std::string id) {
  object_type::ObjectType type;
  type.category = category;
  type.id = std::move(id);
  return type;
}

// Ammo is a required argument because it is the value the Onyx weapon tests vary: 3 against 1 must
// show while Onyx plays and must not show while it does not.
weapon_type::WeaponType make_weapon(std::string name, std::int32_t ammo) {
  weapon_type::WeaponType weapon;
  weapon.name = std::move(name);
  weapon.ammo = ammo;
  return weapon;
}

// A rule set holding one superweapon type, set up by `edit`.
void add_super_weapon(RuleSet& rules, const std::string& name,
                      const std::function<void(superweapon_type::SuperWeaponType&)>& edit) {
  // The name is set before the edit runs, so an edit may look at it;
  // SuperWeaponListsIgnoreTheirTableOrder uses this to give Bravo a different value. The finished
  // type is then moved into the table, where it replaces an entry of the same name.
  superweapon_type::SuperWeaponType type;
  type.name = name;
  edit(type);
  rules.super_weapons.insert_or_assign(name, std::move(type));
}

// The field of a general type reference key.
void set_type_reference(RuleSet& rules, std::string_view key, std::string name) {
  *const_cast<std::optional<std::string>*>(rules.type_references.pointer(key)) = std::move(name);
}

// The resolved voice lists of the object type at `index`.
type_sound_references::ObjectTypeSounds& type_sounds(RuleSet& rules, std::size_t index) {
  // The list is grown on demand and not shrunk. Asking for index 1 of an empty list creates
  // entries 0 and 1, with entry 0 left at its defaults. The list may therefore be shorter than the
  // object list. The returned reference can become invalid when a later call grows the list again.
  if (rules.object_type_sounds.size() <= index) rules.object_type_sounds.resize(index + 1);
  return rules.object_type_sounds[index];
}

// The name is used in failure messages, except in the country test, which also reads its start to
// decide what to expect. The function changes the rule set it is given in place.
struct Change {
  const char* name;
  std::function<void(RuleSet&)> apply;
};

// Each edit starts from a fresh rule set and must give a digest that neither the default rule set
// nor another edit has. The second demand is the stronger one: it catches a value that is written
// without its place, and an edit whose extra setup alone made the difference.
TEST(ConfigHash, EachWrittenValueChangesTheDigest) {
  // An entry has to move its field off the default, whichever way that is: shroud_grow is turned
  // on, decloak_damaged_targets is turned off. Setting a field to the value it already has leaves
  // the baseline digest and fails. Where an entry needs a switch or a type first, an entry with
  // that setup alone makes the comparison sharper.
  const std::vector<Change> changes = {
      {"source ini hash", [](RuleSet& r) { r.source_ini_hash = 1; }},
      {"helios target types",
       [](RuleSet& r) {
         // The target lists count while Helios plays, so the switch belongs to the edit. The entry
         // "helios plays" sets the switch alone, and since the two digests must differ, the list
         // itself is proved to be written.
         r.helios_plays = true;
         r.ai_target_types = {{"GAPOWR"}};
       }},
      {"hate delays", [](RuleSet& r) { r.general.ai_hate_delays = {0}; }},
      {"drain amount", [](RuleSet& r) { r.general.drain_money_amount = 5; }},
      {"drain delay", [](RuleSet& r) { r.general.drain_money_frame_delay = 99; }},
      {"land row", [](RuleSet& r) { r.land.rows[3].buildable = !r.land.rows[3].buildable; }},
      {"powerup weight", [](RuleSet& r) { r.powerups.weights[18] = 7; }},
      {"powerup over water", [](RuleSet& r) { r.powerups.over_water[0] = true; }},
      {"powerup magnitude", [](RuleSet& r) { r.powerups.magnitudes[2] = NativeF64Bits::from_bits(1); }},
      {"threat", [](RuleSet& r) { r.general.threat_coefficients.values[4] = NativeF64Bits::from_bits(2); }},
      {"cursor disguise", [](RuleSet& r) { r.general.attack_cursor_on_disguise = true; }},
      {"build sound", [](RuleSet& r) { r.general.gui_build_sound = "Blip"; }},
      {"bomb ticking sound", [](RuleSet& r) { r.general.bomb_ticking_sound = "Blip"; }},
      {"bomb attach sound", [](RuleSet& r) { r.general.bomb_attach_sound = "Blip"; }},
      {"building slam sound", [](RuleSet& r) { r.general.building_slam = "Blip"; }},
      {"retail launch", [](RuleSet& r) { r.du2_mode = true; }},
      {"retail launch drop sound",
       [](RuleSet& r) {
         // The drop sound is written just under this mode. The entry before sets the mode alone,
         // so a drop sound that was skipped would show as a collision with it.
         r.du2_mode = true;
         r.general.building_drop = "Blip";
       }},
      {"shrouded moves", [](RuleSet& r) { r.general.allow_shrouded_subterannean_moves = true; }},
      {"required houses empty",
       [](RuleSet& r) {
         r.objects.push_back(make_type(ObjectCategory::Vehicle, "MTNK"));
         // The flag keeps a list that was given but is empty apart from one that was not given.
         // Compared with the entry "type without values", which adds the same vehicle, the flag is
         // the one difference.
         r.objects.back().ownership.required_houses_given_but_empty = true;
       }},
      {"country", [](RuleSet& r) { r.registry.country_names = {"Alpha"}; }},
      {"country parent",
       [](RuleSet& r) {
         r.registry.country_names = {"Alpha"};
         // The country Alpha is also added by the entry before, without a parent. The two digests
         // must differ, so the parent Beta is shown to be written in addition to the country's
         // name.
         r.registry.country_house_names = {CountryHouseNames{.name = std::nullopt, .parent = "Beta"}};
       }},
      {"skirmish unlimited", [](RuleSet& r) { r.skirmish_colors.unlimited = true; }},
      {"skirmish entry", [](RuleSet& r) { r.skirmish_colors.extra_entries[21] = 4; }},
      {"onyx plays", [](RuleSet& r) { r.onyx_plays = true; }},
      {"onyx weapon ammo",
       [](RuleSet& r) {
         // A weapon's ammo counts while Onyx plays. Without the switch the same list would leave
         // no trace of the number 3, as ExtensionsThatDoNotPlayWriteNothing checks with ammo 1
         // against 3.
         r.onyx_plays = true;
         r.weapons = {make_weapon("Gun", 3)};
       }},
      {"onyx additional super weapons",
       [](RuleSet& r) {
         r.onyx_plays = true;
         r.objects.push_back(make_type(ObjectCategory::Building, "GAPOWR"));
         object_type::ObjectType::project_additional_super_weapons(r.objects.back(), {"Nuke"});
       }},
      {"onyx sides",
       [](RuleSet& r) {
         r.onyx_plays = true;
         r.registry.side_names = {"North"};
       }},
      {"onyx no manual fire",
       [](RuleSet& r) {
         r.onyx_plays = true;
         r.objects.push_back(make_type(ObjectCategory::Vehicle, "MTNK"));
         r.objects.back().combat.no_manual_fire = true;
       }},
      {"onyx script conversion",
       [](RuleSet& r) {
         r.onyx_plays = true;
         r.objects.push_back(make_type(ObjectCategory::Vehicle, "MTNK"));
         // The reference carries a category along with the name, since the target is a type of one
         // particular list. The vehicle HTNK does not exist in this rule set, so the digest takes
         // the reference as it is held.
         r.objects.back().script_conversion = superweapon_type::TechnoTypeReference{ObjectCategory::Vehicle, "HTNK"};
       }},
      {"onyx surface conversion",
       [](RuleSet& r) {
         r.onyx_plays = true;
         r.objects.push_back(make_type(ObjectCategory::Vehicle, "MTNK"));
         r.objects.back().conversion_on_land = superweapon_type::TechnoTypeReference{ObjectCategory::Vehicle, "HTNK"};
       }},
      {"nominal type",
       [](RuleSet& r) {
         r.objects.push_back(make_type(ObjectCategory::Building, "GAPOWR"));
         r.objects.back().ownership.nominal = true;
       }},
      {"type reference",
       [](RuleSet& r) {
         r.objects.push_back(make_type(ObjectCategory::Vehicle, "MTNK"));
         r.objects.back().deploys_into = "GAPOWR";
       }},
      {"type without values", [](RuleSet& r) { r.objects.push_back(make_type(ObjectCategory::Vehicle, "MTNK")); }},
      {"armour catalog", [](RuleSet& r) { r.onyx_armors = onyx_armor::ArmorCatalog{}; }},
      {"armour definition",
       [](RuleSet& r) {
         r.onyx_armors = onyx_armor::ArmorCatalog{};
         // The entry before installs a catalog without armours. This one adds a single definition
         // to such a catalog, so a digest that recorded just the presence of the catalog would
         // give a collision here.
         r.onyx_armors->armors.push_back(
             onyx_armor::ArmorDefinition{.name = "plate", .default_index = std::nullopt, .default_verses = {}});
       }},
      {"type armour",
       [](RuleSet& r) {
         r.objects.push_back(make_type(ObjectCategory::Vehicle, "MTNK"));
         r.objects.back().role.armor_id = armor::ArmorId{3};
       }},
      {"terrain armour",
       [](RuleSet& r) {
         r.terrain_object_types.emplace("TREE01", terrain_object_type::TerrainObjectType{
                                                      .name = "TREE01", .armor = {}, .ambient_sound = std::nullopt});
       }},
      {"native order",
       [](RuleSet& r) {
         r.native_techno_order.push_back(
             NativeTechnoEntry{.category = ObjectCategory::Aircraft, .name = "ORCA", .handle = std::nullopt});
       }},
      {"native order handle",
       [](RuleSet& r) {
         r.native_techno_order.push_back(
             NativeTechnoEntry{.category = ObjectCategory::Aircraft, .name = "ORCA", .handle = TypeHandle{}});
       }},
      {"radiation type",
       [](RuleSet& r) {
         r.helios_plays = true;
         r.radiation_types.types.push_back(helios_radiation::RadiationType{});
         r.radiation_types.types.back().name = "Radiation";
       }},
      {"radiation level",
       [](RuleSet& r) {
         r.helios_plays = true;
         r.radiation_types.types.push_back(helios_radiation::RadiationType{});
         r.radiation_types.types.back().name = "Radiation";
         // Same radiation type as in the entry before, with one value changed. If the digest wrote
         // just the names of the types, both entries would give the same result.
         r.radiation_types.types.back().level_max = 500;
       }},
      {"warhead web",
       [](RuleSet& r) {
         r.warheads.emplace_back();
         r.warheads.back().name = "Sticky";
         r.warheads.back().web =
             warhead_type::WarheadWeb{.webby = true, .duration = 300, .duration_variation = 25, .radius = 2};
       }},
      {"webbed infantry animation", [](RuleSet& r) { set_type_reference(r, "WebbedInfantry", "WEBBED"); }},
      {"webbed infantry animation with a web warhead",
       [](RuleSet& r) {
         r.warheads.emplace_back();
         r.warheads.back().name = "Sticky";
         r.warheads.back().web =
             warhead_type::WarheadWeb{.webby = true, .duration = 300, .duration_variation = 25, .radius = 2};
         // Three entries cover the webs: the warhead alone, the animation alone and, here, the two
         // together. All three digests must differ, so neither value may hide the other when both
         // are present.
         set_type_reference(r, "WebbedInfantry", "WEBBED");
       }},
      {"degenerating projectile",
       [](RuleSet& r) {
         r.projectiles.emplace_back();
         r.projectiles.back().name = "Fade";
         r.projectiles.back().degenerates = true;
       }},
      {"warhead shield rules",
       [](RuleSet& r) {
         r.warheads.emplace_back();
         r.warheads.back().name = "HE";
         r.warheads.back().shield_rules.penetrate = true;
       }},
      {"onyx projectile splits",
       [](RuleSet& r) {
         r.onyx_plays = true;
         r.projectiles.emplace_back();
         r.projectiles.back().name = "Fade";
         r.projectiles.back().onyx_ext.splits = true;
       }},
      {"onyx projectile scatter",
       [](RuleSet& r) {
         r.onyx_plays = true;
         r.projectiles.emplace_back();
         r.projectiles.back().name = "Fade";
         r.projectiles.back().onyx_ext.ballistic_scatter_min = 0;
       }},
      {"airburst projectile",
       [](RuleSet& r) {
         r.projectiles.emplace_back();
         r.projectiles.back().name = "Fade";
         r.projectiles.back().airburst = true;
       }},
      {"zavido plays", [](RuleSet& r) { r.zavido_plays = true; }},
      {"shield red", [](RuleSet& r) { r.shield_globals.condition_red = NativeF64Bits::from_bits(3); }},
      {"shield pips", [](RuleSet& r) { r.shield_globals.pips_building[1] = 0; }},
      {"shield background", [](RuleSet& r) { r.shield_globals.pips_background = ""; }},
      {"decloak off", [](RuleSet& r) { r.general.decloak_damaged_targets = false; }},
      {"shroud grows", [](RuleSet& r) { r.general.shroud_grow = true; }},
      {"shroud rate", [](RuleSet& r) { r.general.shroud_rate = NativeF64Bits::from_bits(4); }},
      {"fog rate", [](RuleSet& r) { r.general.fog_rate = NativeF64Bits::from_bits(5); }},
      {"drop zone empty name", [](RuleSet& r) { r.drop_zone_anim_name = ""; }},
      {"drop zone radius", [](RuleSet& r) { r.general.drop_zone_radius = 1023; }},
      {"npatch plays", [](RuleSet& r) { r.npatch_plays = true; }},
      {"production queue", [](RuleSet& r) { r.general.building_production_queue = true; }},
      {"fences", [](RuleSet& r) { r.general.collapse_isolated_fences = false; }},
      {"scroll keys", [](RuleSet& r) { r.general.clear_held_scroll_keys_on_pause = false; }},
      {"helios plays", [](RuleSet& r) { r.helios_plays = true; }},
      {"zavido crawling fire position",
       [](RuleSet& r) {
         r.zavido_plays = true;
         r.objects.push_back(make_type(ObjectCategory::Infantry, "E1"));
         // Offset tables are indexed by weapon slot, and slot 3 of the elite crawling table is set
         // here. The other crawling edits in this document use slots 0, 1 and 2 in their own rule
         // sets.
         r.objects.back().bound.weapon_offsets.elite_crawling[3] = {0, 0, 5};
       }},
      {"helios fifth alternate fire position",
       [](RuleSet& r) {
         r.helios_plays = true;
         r.objects.push_back(make_type(ObjectCategory::Vehicle, "MTNK"));
         // A position at the default coordinate is assigned rather than left out. What this entry
         // tests is that the fifth position was given, not where it lies.
         r.objects.back().bound.weapon_offsets.alternate5 = weapon_offsets::Coordinate{};
       }},
      {"helios extra turrets",
       [](RuleSet& r) {
         r.helios_plays = true;
         r.objects.push_back(make_type(ObjectCategory::Vehicle, "MTNK"));
         r.objects.back().bound.weapon_offsets.extra_turret_count = 1;
       }},
      {"helios self-heal gain",
       [](RuleSet& r) {
         r.helios_plays = true;
         r.objects.push_back(make_type(ObjectCategory::Vehicle, "MTNK"));
         r.objects.back().behaviour.self_heal_gain_type = object_type::SelfHealGainType::Units;
       }},
      {"onyx side extension",
       [](RuleSet& r) {
         r.onyx_plays = true;
         r.registry.side_extensions.emplace_back();
       }},
      {"helios fire sale",
       [](RuleSet& r) {
         r.helios_plays = true;
         r.general.ai_fire_sale = false;
       }},
      {"helios fire sale delay",
       [](RuleSet& r) {
         r.helios_plays = true;
         r.general.ai_fire_sale_delay = 30;
       }},
      {"helios all to hunt",
       [](RuleSet& r) {
         r.helios_plays = true;
         r.general.ai_all_to_hunt = false;
       }},
      {"helios gather when the MCV deploys",
       [](RuleSet& r) {
         r.helios_plays = true;
         r.general.gather_when_mcv_deploy = false;
       }},
      {"helios art image swap",
       [](RuleSet& r) {
         r.helios_plays = true;
         r.general.art_image_swap = true;
       }},
      {"power surplus",
       [](RuleSet& r) {
         r.helios_plays = true;
         r.general.power_surplus = 51;
       }},
      {"sequence set", [](RuleSet& r) { r.sequence_catalog["E1"] = animation_sequence::default_infantry_sequences(); }},
      {"shp read state", [](RuleSet& r) { r.unit_shp_read_states["MTNK"].facings = 16; }},
      {"voxel model plan",
       [](RuleSet& r) {
         voxel_model_plan::VoxelModelPlan::allocate(r.model_plan, voxel_model_plan::LibraryKind::Vxl, "A");
       }},
      {"animation type key", [](RuleSet& r) { r.anim_runtime_keys.insert("FIRE"); }},
      {"animation read state", [](RuleSet& r) { r.anim_type_read_states.emplace_back("FIRE", false); }},
      {"animation image state",
       [](RuleSet& r) { r.anim_type_image_states.emplace_back("FIRE", object_image::ObjectImageState{}); }},
      {"authored load animation", [](RuleSet& r) { r.authored_load_anims.insert("FIRE"); }},
      {"npatch side gate",
       [](RuleSet& r) {
         r.npatch_plays = true;
         // One gate slot with no gate in it is not the same as no slots. The entry "npatch plays"
         // has an empty list, and the digests must differ, so the length of the list or the empty
         // slot has to be written.
         r.building_types.side_gate_one = {std::nullopt};
       }},
      {"npatch second side gate",
       [](RuleSet& r) {
         r.npatch_plays = true;
         r.building_types.side_gate_two = {"GATE"};
       }},
      {"npatch overlay walls",
       [](RuleSet& r) {
         r.npatch_plays = true;
         r.building_types.overlay_walls = {7};
       }},
      {"npatch playable countries",
       [](RuleSet& r) {
         r.npatch_plays = true;
         // Zero is a value of its own here: the digest must differ from that of "npatch plays",
         // where the count keeps its default. Treating zero as not set would make the two equal.
         r.building_types.playable_countries = 0;
       }},
      {"helios self-heal cap",
       [](RuleSet& r) {
         r.helios_plays = true;
         // A cap of zero must not hash like a cap that was left alone. The entry "helios plays"
         // holds the default and supplies the digest to differ from.
         r.general.units_gain_self_heal_cap = 0;
       }},
      {"helios self-heal from allies",
       [](RuleSet& r) {
         r.helios_plays = true;
         r.general.gain_self_heal_from_allies = true;
       }},
      {"auto-death",
       [](RuleSet& r) {
         r.objects.push_back(make_type(ObjectCategory::Vehicle, "MTNK"));
         r.objects.back().behaviour.auto_death.behavior = helios_auto_death::AutoDeathBehavior::Kill;
       }},
      {"auto-death limboed switch",
       [](RuleSet& r) {
         r.objects.push_back(make_type(ObjectCategory::Vehicle, "MTNK"));
         r.objects.back().behaviour.auto_death.behavior = helios_auto_death::AutoDeathBehavior::Kill;
         // The switch sits in the combat-damage rules, not in the type. The vehicle with the Kill
         // behaviour is the same as in the entry "auto-death", so what separates the two digests
         // is the switch.
         r.combat_damage.auto_death_technos_exist_allow_limboed = true;
       }},
      {"auto-death revert switch",
       [](RuleSet& r) {
         r.objects.push_back(make_type(ObjectCategory::Vehicle, "MTNK"));
         r.objects.back().behaviour.auto_death.behavior = helios_auto_death::AutoDeathBehavior::Kill;
         r.combat_damage.auto_death_on_owner_change_ignore_revert_on_exit = true;
       }},
      {"onyx emp sparkles",
       [](RuleSet& r) {
         r.onyx_plays = true;
         set_type_reference(r, "EMPulseSparkles", "SPARK");
       }},
      {"secret lab building choices", [](RuleSet& r) { r.general_type_lists.secret_lab_choices[2] = {"GAPOWR"}; }},
      {"secret lab unit choices", [](RuleSet& r) { r.general_type_lists.secret_lab_choices[1] = {"GAPOWR"}; }},
      {"npatch fixes", [](RuleSet& r) { r.npatch_declared = true; }},
      {"mirage disguise", [](RuleSet& r) { r.general_type_lists.default_mirage_disguises = {"TREE01"}; }},
      {"custom palette",
       [](RuleSet& r) {
         r.objects.push_back(make_type(ObjectCategory::Building, "GAPOWR"));
         r.objects.back().custom_palette_name = "TEMPERAT";
       }},
      {"voice select",
       [](RuleSet& r) {
         r.objects.push_back(make_type(ObjectCategory::Vehicle, "MTNK"));
         // The sound Blip is put into several different voice fields by this and the following
         // entries. Their digests must all differ, so the hash has to show which list a sound
         // belongs to and not just that the type uses it.
         type_sounds(r, 0).voice_select = {"Blip"};
       }},
      {"voice feedback",
       [](RuleSet& r) {
         r.objects.push_back(make_type(ObjectCategory::Vehicle, "MTNK"));
         type_sounds(r, 0).voice_feedback = {"Blip"};
       }},
      {"voice harvest",
       [](RuleSet& r) {
         r.objects.push_back(make_type(ObjectCategory::Vehicle, "MTNK"));
         r.objects.back().bound.sounds.voice_harvest = "Blip";
       }},
      {"secondary elite attack voice",
       [](RuleSet& r) {
         r.objects.push_back(make_type(ObjectCategory::Vehicle, "MTNK"));
         r.objects.back().bound.sounds.voice_attack_overrides[3] = "Blip";
       }},
      {"passenger deletion",
       [](RuleSet& r) {
         r.objects.push_back(make_type(ObjectCategory::Vehicle, "MTNK"));
         // The settings are assigned with their defaults, so what counts is that the record is
         // held. The plain vehicle of "type without values" has no such record and must hash
         // differently.
         r.objects.back().behaviour.passenger_deletion = helios_passenger_deletion::PassengerDeletionSettings{};
       }},
      {"generic prerequisites", [](RuleSet& r) { r.onyx_prerequisites = onyx_prerequisites::GenericPrerequisites{}; }},
      {"generic prerequisite group",
       [](RuleSet& r) { r.onyx_prerequisites = onyx_prerequisites::builtin_generic_prerequisites(); }},
      {"behind animation", [](RuleSet& r) { r.behind = "BEHIND"; }},
      {"onyx superweapon metadata",
       [](RuleSet& r) {
         r.onyx_plays = true;
         r.super_weapon_metadata.insert_or_assign("NUKE", superweapon_type::OnyxSuperWeaponMetadata{});
       }},
      {"superweapon generic warhead",
       [](RuleSet& r) {
         add_super_weapon(r, "Nuke", [](auto& t) { t.generic_warhead = superweapon_type::GenericWarheadSettings{}; });
       }},
      {"superweapon hunter seeker",
       [](RuleSet& r) {
         add_super_weapon(r, "Hunt", [](auto& t) { t.hunter_seeker = hunter_seeker::HunterSeekerSettings{}; });
       }},
      {"onyx hunter seeker buildings",
       [](RuleSet& r) {
         r.onyx_plays = true;
         add_super_weapon(r, "Hunt", [](auto& t) { t.hunter_seeker = hunter_seeker::HunterSeekerSettings{}; });
         // The building list is a global value, tried together with a superweapon that has
         // hunter-seeker settings. GAWEAP and the switch are what sets this entry apart from
         // "superweapon hunter seeker".
         r.onyx_globals.hunter_seeker_buildings = {"GAWEAP"};
       }},
      {"superweapon building requirements",
       [](RuleSet& r) {
         add_super_weapon(r, "Nuke", [](auto& t) {
           // The requirements are optional, so the record has to be created before one of its
           // lists can be filled. Reading through the empty optional on the next line would be
           // undefined.
           t.building_requirements.emplace();
           t.building_requirements->auxiliary = {"NUKESILO"};
         });
       }},
      {"onyx superweapon presentation",
       [](RuleSet& r) {
         r.onyx_plays = true;
         add_super_weapon(r, "Nuke", [](auto& t) { t.presentation.height = 3; });
       }},
      {"superweapon weapon and auxiliary building",
       [](RuleSet& r) { add_super_weapon(r, "Nuke", [](auto& t) { t.aux_building = "NUKESILO"; }); }},
      {"superweapon money", [](RuleSet& r) { add_super_weapon(r, "Nuke", [](auto& t) { t.money_amount = -100; }); }},
      {"web immune type",
       [](RuleSet& r) {
         r.objects.push_back(make_type(ObjectCategory::Infantry, "E1"));
         r.objects.back().behaviour.is_web_immune = true;
       }},
      {"building launch height",
       [](RuleSet& r) { r.objects.push_back(make_type(ObjectCategory::Building, "GAPOWR")); }},
      {"onyx promotion sound",
       [](RuleSet& r) {
         r.onyx_plays = true;
         r.objects.push_back(make_type(ObjectCategory::Vehicle, "MTNK"));
         // The value is spelled as an optional string because a slot can also hold an entry
         // without a sound name. HeldExtensionValuesStandInTheirSections uses that second form.
         r.objects.back().bound.sounds.promotion_sounds[0] = std::optional<std::string>("Cheer");
       }},
      {"onyx tiberium techno rules",
       [](RuleSet& r) {
         r.onyx_plays = true;
         r.objects.push_back(make_type(ObjectCategory::Vehicle, "HARV"));
         r.objects.back().bound.techno_combat.tiberium.harvester_kick_delay_ = 4;
       }},
      {"superweapon unit delivery",
       [](RuleSet& r) {
         add_super_weapon(r, "Drop", [](auto& t) { t.unit_delivery = superweapon_type::UnitDeliveryRules{}; });
       }},
  };
  const std::uint64_t baseline = simulation_config_hash(RuleSet());
  // The baseline goes in first, so an edit without effect fails the insertion below too. The
  // separate comparison with the baseline tells that case apart in the output from two edits that
  // collide.
  std::set<std::uint64_t> seen{baseline};
  for (const Change& change : changes) {
    RuleSet rules;
    change.apply(rules);
    const std::uint64_t digest = simulation_config_hash(rules);
    EXPECT_NE(digest, baseline) << change.name;
    // insert reports false when the digest is already in the set. The failure names the later of
    // the two colliding edits; the earlier one has to be found by comparing what both set up.
    EXPECT_TRUE(seen.insert(digest).second) << change.name << " collides with another change";
  }
}

// Two rule sets with the same records in different list order must hash alike, since the order of
// declaration has no meaning for these sections. The second half holds the counterexamples, where
// the order is kept. A section moved from one behaviour to the other fails here.
TEST(ConfigHash, SortedCollectionsIgnoreDeclarationOrder) {
  RuleSet forward;
  RuleSet backward;
  forward.onyx_plays = backward.onyx_plays = true;
  // beam and Beam differ in case alone and stand in opposite order in the two lists. A sort that
  // ignored case would see them as equal and could let the list order through, so the sort needs a
  // way to separate them.
  forward.weapons = {make_weapon("Gun", 3), make_weapon("beam", 1), make_weapon("Beam", 2)};
  backward.weapons = {make_weapon("Beam", 2), make_weapon("Gun", 3), make_weapon("beam", 1)};
  for (RuleSet* rules : {&forward, &backward}) {
    const bool reversed = rules == &backward;
    for (const char* id : {"E1", "MTNK"}) {
      auto type = make_type(std::string_view(id) == "E1" ? ObjectCategory::Infantry : ObjectCategory::Vehicle, id);
      // Gives the types a value besides their id and category, so that records of both types are
      // there to be put in order.
      type.ownership.required_houses_given_but_empty = true;
      if (reversed) {
        // Inserting at the front reverses the list: forward holds E1, MTNK and backward holds
        // MTNK, E1.
        rules->objects.insert(rules->objects.begin(), std::move(type));
      } else {
        rules->objects.push_back(std::move(type));
      }
    }
  }
  for (RuleSet* rules : {&forward, &backward}) {
    const bool reversed = rules == &backward;
    for (const char* name : {"Fade", "Arc", "arc"}) {
      projectile_type::ProjectileType projectile;
      projectile.name = name;
      // Each projectile gets both flags, which places its name in the list of degenerating
      // projectiles as well as in that of airburst ones. The warheads below get a web for the same
      // reason.
      projectile.degenerates = projectile.airburst = true;
      // The same loop yields Fade, Arc, arc in one rule set and arc, Arc, Fade in the other. Arc
      // and arc again change places, which tests names that differ in case alone.
      rules->projectiles.insert(reversed ? rules->projectiles.begin() : rules->projectiles.end(), projectile);
      warhead_type::WarheadType warhead;
      warhead.name = name;
      warhead.web = warhead_type::WarheadWeb{.webby = true, .duration = 1, .duration_variation = 2, .radius = 3};
      rules->warheads.insert(reversed ? rules->warheads.begin() : rules->warheads.end(), warhead);
    }
  }
  // The terrain types go into a keyed table, so the two loops vary the order of insertion. Rock
  // comes before ROCK here and after it in the loop below.
  for (const char* name : {"TREE01", "Rock", "ROCK"}) {
    forward.terrain_object_types.emplace(
        name, terrain_object_type::TerrainObjectType{.name = name, .armor = {}, .ambient_sound = std::nullopt});
  }
  for (const char* name : {"ROCK", "TREE01", "Rock"}) {
    backward.terrain_object_types.emplace(
        name, terrain_object_type::TerrainObjectType{.name = name, .armor = {}, .ambient_sound = std::nullopt});
  }
  EXPECT_EQ(simulation_config_hash(forward), simulation_config_hash(backward));

  // The rule set's own order counts where the section keeps it.
  RuleSet sides_ab;
  // Sides are known by their position in the list, so swapping North and South makes a different
  // rule set. Sorting the names before hashing would lose that.
  RuleSet sides_ba;
  sides_ab.onyx_plays = sides_ba.onyx_plays = true;
  sides_ab.registry.side_names = {"North", "South"};
  sides_ba.registry.side_names = {"South", "North"};
  EXPECT_NE(simulation_config_hash(sides_ab), simulation_config_hash(sides_ba));
  RuleSet palettes_ab;
  RuleSet palettes_ba;
  // The first rule set holds GAPOWR, GAWEAP and the second GAWEAP, GAPOWR, with the same palette
  // on both. The object order had no effect in the first half, where no type had a palette of its
  // own; with palettes it must show.
  for (RuleSet* rules : {&palettes_ab, &palettes_ba}) {
    for (const char* id : {"GAPOWR", "GAWEAP"}) {
      auto type = make_type(ObjectCategory::Building, id);
      type.custom_palette_name = "UNITTEM";
      rules->objects.insert(rules == &palettes_ab ? rules->objects.end() : rules->objects.begin(), std::move(type));
    }
  }
  EXPECT_NE(simulation_config_hash(palettes_ab), simulation_config_hash(palettes_ba));
}

// The written tags give the section layout in readable form. When a digest changes without an
// intended reason, this test tells whether a section was added, dropped, moved or given another
// version, as opposed to a value inside a section.
TEST(ConfigHash, TagSequenceOfSmallRuleSet) {
  // These sections are written even for an empty rule set. Each carries its version in the tag, so
  // a change to what a section writes can be made visible by a new tag, which then has to be
  // entered here and in the other expected lists.
  const std::vector<std::string> retail = {
      "rules-simulation-config-v34",
      "independent-high-bridge-deck-v6",
      "drain-money-controls-v1",
      "global-sound-references-v1",
      "mind-control-sound-references-v1",
      "infantry-sequence-bank-v1",
      "powerups-v1",
      "threat-coefficients-v1",
      "attack-cursor-disguise-v1",
      "allow-shrouded-subterannean-moves-v1",
      "object-crush-sounds-v1",
      "building-foundation-v1",
      "gattling-v1",
      "country-parent-v1",
      "country-starting-veterancy-v1",
      "skirmish-colors-v1",
      "rules-build-compatibility-v1",
      "retained-armor-bindings-and-onyx-versus-v1",
      "terrain-strength-logic-targeting-occupation-and-foundation-v6",
      "native-techno-type-order-and-tech-level-v1",
      "retained-type-disguise-v1",
      "aircraft-trailer-v1",
      "retained-type-references-v3",
      "art-smudge-config-v2",
      "art-projectile-config-v4",
      "resolved-type-sound-lists-v4",
      "airstrike-settings-v2",
      "radial-fire-segments-v1",
      "voxel-recoil-config-v1",
      "gunner-turret-config-v1",
      "art-weapon-flh-v2",
      "building-body-config-v1",
      "building-slot-config-v1",
  };
  EXPECT_EQ(simulation_config_tags(RuleSet()), retail);

  // The two extensions bring their own sections, and the three general settings each differ from
  // their defaults to bring one more. Their tags appear below as the decloak, production-queue and
  // tech-animation entries.
  RuleSet extended;
  extended.onyx_plays = true;
  extended.helios_plays = true;
  extended.general.decloak_damaged_targets = false;
  extended.general.building_production_queue = true;
  extended.general.pause_uncaptured_tech_anims = false;
  const std::vector<std::string> tags = simulation_config_tags(extended);
  // Index 16 is where the plain sequence above has rules-build-compatibility-v1. With the
  // extensions on, ten extension tags come first and move it to index 26. The slice takes indexes
  // 16 to 34, which makes the nineteen entries of the expected list.
  const std::vector<std::string> middle(tags.begin() + 16, tags.begin() + 35);
  const std::vector<std::string> expected_middle = {
      "onyx-country-powerplants-v1",
      "onyx-country-paradrop-v1",
      "helios-parallel-ai-queues-v1",
      "helios-self-heal-v1",
      "onyx-side-defaults-v1",
      "onyx-super-availability-v1",
      "onyx-weapon-ammo-v1",
      "helios-radiation-types-v2",
      "helios-radiation-globals-v2",
      "helios-decloak-damaged-targets-v1",
      "rules-build-compatibility-v1",
      "onyx-plays-v1",
      "onyx-global-controls-v1",
      "onyx-factory-owners-v1",
      "onyx-no-manual-fire-v1",
      "onyx-keep-alive-v1",
      "retained-armor-bindings-and-onyx-versus-v1",
      "terrain-strength-logic-targeting-occupation-and-foundation-v6",
      "onyx-emp-rules-v1",
  };
  EXPECT_EQ(middle, expected_middle);
  // Five tags from index 39 on. The four tags between this slice and the one before, indexes 35 to
  // 38, are not compared. A section added ahead of index 39 shifts both the content of this slice
  // and the numbers to use.
  const std::vector<std::string> fixes(tags.begin() + 39, tags.begin() + 44);
  const std::vector<std::string> expected_fixes = {"building-production-queue", "no-pause-uncaptured-tech-anims",
                                                   "helios-ai-dehardcode-v1", "helios-alternate-flh-v1",
                                                   "helios-power-surplus-v1"};
  EXPECT_EQ(fixes, expected_fixes);
}

// In the plain tag sequence this tag directly follows that of the resolved sound lists. It serves
// as the end mark when a test looks at what the sound-list section holds.
constexpr std::string_view kAirstrikeTag = "airstrike-settings-v2";

// The tags strictly between `after` and `before` in the written sequence.
std::vector<std::string> tags_between(const RuleSet& rules, std::string_view after, std::string_view before) {
  const std::vector<std::string> tags = simulation_config_tags(rules);
  // The search finds the first tag equal to the text, which is the one wanted as long as the mark
  // is written once. Marks are therefore taken from the sections that the plain sequence holds.
  const auto first = std::ranges::find(tags, after);
  const auto last = std::ranges::find(tags, before);
  // A missing mark, or marks in the wrong order, gives a list with one odd entry instead of an
  // empty one. Several tests expect no tags between two marks, and an empty result would let them
  // pass although a mark was gone.
  if (first == tags.end() || last == tags.end() || last < first) return {"<missing " + std::string(after) + ">"};
  // Both marks are left out: for the tags A, x, y, B the result between A and B is x, y, and for
  // neighbours it is empty. The braces select the constructor from an iterator range, since
  // iterators do not convert to strings.
  return {first + 1, last};
}

// Each block fills one rule set step by step and looks at the stretch between two fixed tags. That
// shows three things a digest cannot: that a section is absent when nothing is held for it, which
// switch it depends on, and its place among its neighbours.
TEST(ConfigHash, HeldExtensionValuesStandInTheirSections) {
  using Tags = std::vector<std::string>;
  RuleSet npatch;
  npatch.npatch_plays = true;
  // Playing is not enough for this section: with the side lists at their defaults no tag is
  // written. One overlay wall, added next, makes it appear.
  EXPECT_EQ(tags_between(npatch, "independent-high-bridge-deck-v6", "drain-money-controls-v1"), Tags{});
  npatch.building_types.overlay_walls = {3};
  EXPECT_EQ(tags_between(npatch, "independent-high-bridge-deck-v6", "drain-money-controls-v1"),
            Tags{"npatch-side-features-v2"});

  // The web section stands for web-immune types alone; the airburst weapons
  // come before the airburst flags.
  RuleSet webs;
  webs.objects.push_back(make_type(ObjectCategory::Infantry, "E1"));
  webs.objects.back().behaviour.is_web_immune = true;
  webs.projectiles.emplace_back();
  webs.projectiles.back().name = "Shell";
  webs.projectiles.back().airburst_weapon = "Frag";
  // The airburst flag and the airburst weapon are separate values of one projectile, each with its
  // own section. Both are set so that the order of the two tags can be checked.
  webs.projectiles.back().airburst = true;
  EXPECT_EQ(tags_between(webs, "allow-shrouded-subterannean-moves-v1", "object-crush-sounds-v1"), Tags{"lg-webs-v1"});
  EXPECT_EQ(tags_between(webs, "retained-type-references-v3", "art-smudge-config-v2"),
            (Tags{"airburst-weapons-v1", "airburst-retained-flag-v1"}));
  // The webbed infantry animation alone writes the section too.
  RuleSet webbed;
  set_type_reference(webbed, "WebbedInfantry", "WEBBED");
  EXPECT_EQ(tags_between(webbed, "allow-shrouded-subterannean-moves-v1", "object-crush-sounds-v1"), Tags{"lg-webs-v1"});

  // The Onyx tiberium rules of a type close the superweapon sections.
  RuleSet spill;
  // The tiberium value is set while Onyx is off, and the first check expects nothing. Turning the
  // switch on without touching the type then yields the tag, so the switch is shown to be what
  // holds the value back.
  spill.objects.push_back(make_type(ObjectCategory::Vehicle, "HARV"));
  spill.objects.back().bound.techno_combat.tiberium.tiberium_spill = true;
  EXPECT_EQ(tags_between(spill, "retained-type-references-v3", "art-smudge-config-v2"), Tags{});
  spill.onyx_plays = true;
  EXPECT_EQ(tags_between(spill, "retained-type-references-v3", "art-smudge-config-v2"), Tags{"onyx-tiberium-rules-v1"});

  // The promotion sounds stand inside the sound-list section, after its tag.
  spill.objects.back().bound.sounds.promotion_sounds[1] = std::optional<std::string>();
  EXPECT_EQ(tags_between(spill, "resolved-type-sound-lists-v4", kAirstrikeTag), Tags{"onyx-type-promotion-sounds-v1"});
  // Switched off again with both records still in place. The promotion sounds must disappear from
  // the stream although the type still holds them.
  spill.onyx_plays = false;
  EXPECT_EQ(tags_between(spill, "resolved-type-sound-lists-v4", kAirstrikeTag), Tags{});

  // The per-type Helios records count whatever plays.
  RuleSet helios;
  // No switch is set in this block. Passenger deletion and auto-death are written because a type
  // holds them, unlike the Onyx tiberium rules of the block before.
  helios.objects.push_back(make_type(ObjectCategory::Vehicle, "MTNK"));
  helios.objects.back().behaviour.passenger_deletion = helios_passenger_deletion::PassengerDeletionSettings{};
  EXPECT_EQ(tags_between(helios, "skirmish-colors-v1", "rules-build-compatibility-v1"),
            Tags{"helios-passenger-deletion-v1"});
  helios.objects.push_back(make_type(ObjectCategory::Infantry, "E1"));
  // The infantry type is added last, yet its auto-death tag comes first. The order of these
  // sections is fixed and follows neither the object list nor the order in which the values were
  // set.
  helios.objects.back().behaviour.auto_death.behavior = helios_auto_death::AutoDeathBehavior::Vanish;
  EXPECT_EQ(tags_between(helios, "skirmish-colors-v1", "rules-build-compatibility-v1"),
            (Tags{"helios-auto-death-v1", "helios-passenger-deletion-v1"}));

  // The spotlight section comes before the shroud, fog and drop-zone
  // controls, and the behind animation after them.
  RuleSet onyx;
  onyx.onyx_plays = true;
  onyx.objects.push_back(make_type(ObjectCategory::Building, "GALITE"));
  // Four values for four neighbouring sections are set at once. With the spotlight alone a wrong
  // position among the other three would not show.
  onyx.objects.back().behaviour.has_spotlight = true;
  onyx.general.shroud_grow = true;
  onyx.drop_zone_anim_name = "FLARE";
  onyx.behind = "BEHIND";
  EXPECT_EQ(tags_between(onyx, "native-techno-type-order-and-tech-level-v1", "retained-type-disguise-v1"),
            (Tags{"onyx-spotlight-type-v1", "shroud-growth-controls-v1", "drop-zone-controls-v1", "behind-anim-v1"}));

  // The secret lab choices follow the behind animation.
  RuleSet secret;
  secret.behind = "BEHIND";
  // Slot 0 is filled here, while the digest tests use slots 1 and 2 with the same building name to
  // show that the slot counts as well.
  secret.general_type_lists.secret_lab_choices[0] = {"E1"};
  EXPECT_EQ(tags_between(secret, "native-techno-type-order-and-tech-level-v1", "retained-type-disguise-v1"),
            (Tags{"behind-anim-v1", "secret-production-choices-v1"}));

  // The NPatch fixes mark stands on its own switch, not on NPatch playing.
  RuleSet fixes;
  fixes.npatch_declared = true;
  EXPECT_EQ(tags_between(fixes, "retained-type-references-v3", "art-smudge-config-v2"), Tags{"npatch-fixes-v1"});
  // The two NPatch switches are tried in three states: declared alone, both, and playing alone.
  // Each contributes its own tag, so neither can stand in for the other.
  fixes.npatch_plays = true;
  EXPECT_EQ(tags_between(fixes, "retained-type-references-v3", "art-smudge-config-v2"),
            (Tags{"npatch-features-v1", "npatch-fixes-v1"}));
  fixes.npatch_declared = false;
  EXPECT_EQ(tags_between(fixes, "retained-type-references-v3", "art-smudge-config-v2"), Tags{"npatch-features-v1"});

  // The superweapon sections stand between the projectile references and
  // the engine fixes; all but the presentation whether or not Onyx plays.
  RuleSet weapons;
  // One superweapon holds five kinds of record. While Onyx is off four tags come out, as the
  // presentation is held back; with Onyx on, its tag appears between those of the money and the
  // unit delivery, and the other four keep their places.
  add_super_weapon(weapons, "Nuke", [](auto& t) {
    t.hunter_seeker = hunter_seeker::HunterSeekerSettings{};
    t.building_requirements = superweapon_type::SuperWeaponBuildingRequirements{};
    t.unit_delivery = superweapon_type::UnitDeliveryRules{};
    t.presentation.height = 3;
    t.money_amount = 500;
  });
  EXPECT_EQ(tags_between(weapons, "retained-type-references-v3", "art-smudge-config-v2"),
            (Tags{"onyx-hunter-seeker-v1", "Onyx.SuperWeaponBuildingRequirements", "Onyx.SuperWeaponMoney",
                  "Onyx.UnitDelivery"}));
  weapons.onyx_plays = true;
  EXPECT_EQ(tags_between(weapons, "retained-type-references-v3", "art-smudge-config-v2"),
            (Tags{"onyx-hunter-seeker-v1", "Onyx.SuperWeaponBuildingRequirements", "Onyx.SuperWeaponMoney",
                  "Onyx.SuperWeaponPresentation", "Onyx.UnitDelivery"}));
}

// Each edit of a record that the base rule set already holds changes the
// digest, so the edited value itself is written.
TEST(ConfigHash, EditedHeldRecordValuesChangeTheDigest) {
  // The base already holds one weapon, projectile, infantry type and terrain type. An edit then
  // changes a field of an existing record, and a new digest cannot be explained by the record's
  // mere arrival. The two flags choose whether Zavido plays and whether the infantry type is
  // fearless.
  const auto base = [](bool zavido, bool fearless) {
    RuleSet rules;
    rules.zavido_plays = zavido;
    rules.weapons = {make_weapon("Gun", 1)};
    rules.projectiles.emplace_back();
    rules.projectiles.back().name = "Shell";
    rules.objects.push_back(make_type(ObjectCategory::Infantry, "E1"));
    rules.objects.back().combat.fearless = fearless;
    // The name inside the record is written in mixed case while the table key is in upper case.
    // Lookups below go by the key.
    terrain_object_type::TerrainObjectType tree{.name = "Tree01", .armor = {}, .ambient_sound = std::nullopt};
    rules.terrain_object_types.emplace("TREE01", std::move(tree));
    return rules;
  };
  // The return type is spelled out because a lambda with a deduced type would return a copy, and
  // the edits would then change that copy instead of the rule set. The key must exist, which base
  // ensures.
  const auto terrain = [](RuleSet& r) -> terrain_object_type::TerrainObjectType& {
    return r.terrain_object_types.find("TREE01")->second;
  };
  // Entries that use the terrain lookup capture it by reference. That holds because the list and
  // the lookup live in the same test body and the entries run before it ends.
  const std::vector<Change> edits = {
      {"weapon animation list", [](RuleSet& r) { r.weapons[0].anim = {"MUZZLE"}; }},
      {"weapon occupant animation", [](RuleSet& r) { r.weapons[0].occupant_anim = "FLASH"; }},
      {"weapon open-topped animation", [](RuleSet& r) { r.weapons[0].open_topped_anim = "FLASH"; }},
      {"weapon particle system", [](RuleSet& r) { r.weapons[0].attached_particle_system = "SPARKS"; }},
      {"projectile shrapnel weapon", [](RuleSet& r) { r.projectiles[0].shrapnel_weapon = "Frag"; }},
      {"projectile airburst weapon", [](RuleSet& r) { r.projectiles[0].airburst_weapon = "Frag"; }},
      {"projectile image", [](RuleSet& r) { r.projectiles[0].image = "SHELL"; }},
      {"projectile voxel", [](RuleSet& r) { r.projectiles[0].voxel = true; }},
      {"projectile colour scheme", [](RuleSet& r) { r.projectiles[0].color_scheme_index = 2; }},
      {"projectile trail colour", [](RuleSet& r) { r.projectiles[0].line_trail_color[2] = 0; }},
      {"projectile animation rate", [](RuleSet& r) { r.projectiles[0].anim_rate = 2; }},
      {"projectile trailer", [](RuleSet& r) { r.projectiles[0].trailer = "SMOKE"; }},
      {"terrain strength", [&](RuleSet& r) { terrain(r).strength = 800; }},
      {"terrain logic", [&](RuleSet& r) { terrain(r).is_logic = false; }},
      {"terrain target", [&](RuleSet& r) { terrain(r).legal_target = true; }},
      {"terrain temperate occupation", [&](RuleSet& r) { terrain(r).temperate_occupation_bits = 3; }},
      {"terrain snow occupation", [&](RuleSet& r) { terrain(r).snow_occupation_bits = 3; }},
      {"terrain foundation", [&](RuleSet& r) { terrain(r).foundation_name = "2x2"; }},
      {"terrain occupy list", [&](RuleSet& r) { terrain(r).occupy_list_bound = true; }},
      {"zavido crawl of a plain infantry type",
       [](RuleSet& r) {
         // This edit changes two things, the switch and a crawling position. The set below
         // therefore starts with the digest of Zavido playing without positions, so that the
         // switch alone cannot satisfy the check.
         r.zavido_plays = true;
         r.objects[0].bound.weapon_offsets.crawling[1] = {4, 0, 0};
       }},
  };
  // Two starting digests, one for each setting of Zavido. An edit that has no effect on either
  // base fails its insertion.
  std::set<std::uint64_t> seen{simulation_config_hash(base(false, false)), simulation_config_hash(base(true, false))};
  for (const Change& edit : edits) {
    RuleSet rules = base(false, false);
    edit.apply(rules);
    EXPECT_TRUE(seen.insert(simulation_config_hash(rules)).second) << edit.name;
  }

  // A fearless infantry type is left out of the crawling fire positions.
  // Art fire positions: an elite table counts only for a slot with an elite
  // weapon, the alternate positions only for an open-topped type.
  const auto fire_digest = [&base](const std::function<void(object_type::ObjectType&)>& edit) {
    // Each fire-position case begins with a new base and edits its infantry type. Cases that need
    // two edits combine them in one call, as nothing is carried over between calls.
    RuleSet rules = base(false, false);
    edit(rules.objects[0]);
    return simulation_config_hash(rules);
  };
  // The offset and the elite weapon named below both use slot 1. The slots have to agree, since
  // the elite offset counts for a slot that has an elite weapon.
  const auto elite_flh = [](object_type::ObjectType& t) { t.bound.weapon_offsets.elite[1].flh = {4, 0, 0}; };
  const auto elite_weapon = [](object_type::ObjectType& t) { t.elite_weapon_names[1] = "Gun"; };
  const auto alternate = [](object_type::ObjectType& t) { t.bound.weapon_offsets.alternate[4] = {0, 0, 9}; };
  const auto open_topped = [](object_type::ObjectType& t) { t.transport.open_topped = true; };
  const std::uint64_t plain = fire_digest([](object_type::ObjectType&) {});
  // The ordinary table carries no such condition: slot 2 counts although the base type names no
  // weapon for it.
  EXPECT_NE(fire_digest([](object_type::ObjectType& t) { t.bound.weapon_offsets.base[2].flh = {1, 2, 3}; }), plain);
  EXPECT_EQ(fire_digest(elite_flh), plain);
  // The comparison is with the type that has the elite weapon and no offset, not with the plain
  // one. Adding the weapon may change the digest by itself, and comparing with the plain type
  // would then pass even if the offset were ignored.
  EXPECT_NE(fire_digest([&](object_type::ObjectType& t) {
              elite_weapon(t);
              elite_flh(t);
            }),
            fire_digest(elite_weapon));
  EXPECT_EQ(fire_digest(alternate), plain);
  // Same pattern for the alternate positions: the open-topped flag is on both sides, so the
  // difference has to come from the position in slot 4.
  EXPECT_NE(fire_digest([&](object_type::ObjectType& t) {
              open_topped(t);
              alternate(t);
            }),
            fire_digest(open_topped));

  // Zavido plays and the type is fearless, so the crawling position is held but must not reach the
  // digest. The last check makes sure that the fearless flag is itself written while no positions
  // are set on either side.
  RuleSet fearless_crawl = base(true, true);
  fearless_crawl.objects[0].bound.weapon_offsets.elite_crawling[2] = {0, 7, 0};
  EXPECT_EQ(simulation_config_hash(base(true, true)), simulation_config_hash(fearless_crawl));
  EXPECT_NE(simulation_config_hash(base(true, true)), simulation_config_hash(base(true, false)));
}

// Country records are edited one field at a time, first without Onyx and then with it. Most fields
// of the record must show in both runs; the country's own paradrop values must show in the second
// and be ignored in the first.
TEST(ConfigHash, EditedCountryRecordValuesChangeTheDigest) {
  const auto base = [](bool onyx) {
    RuleSet rules;
    rules.onyx_plays = onyx;
    // The names differ in the case of their first letter, so sorting by the raw bytes and sorting
    // by the upper-cased form are both possible readings of the list. Each name also gets a
    // record, which lets edits reach one country without creating it.
    rules.registry.country_names = {"Alpha", "beta"};
    for (const std::string& name : rules.registry.country_names) {
      country_rules::CountryRules record;
      record.identifier = name;
      rules.registry.country_records.try_emplace(name, std::move(record));
    }
    return rules;
  };
  // Returns a reference to the stored record, again by an explicit return type. The lookup depends
  // on base having entered Alpha.
  const auto alpha = [](RuleSet& r) -> country_rules::CountryRules& {
    return r.registry.country_records.find(std::string_view("Alpha"))->second;
  };
  // The first three entries put the same name, E1, into three different lists. Their digests must
  // differ, so the hash has to separate the infantry, unit and aircraft lists even though one of
  // them names an infantry type.
  const std::vector<Change> edits = {
      {"veteran infantry", [&](RuleSet& r) { alpha(r).veterancy.infantry = {"E1"}; }},
      {"veteran units", [&](RuleSet& r) { alpha(r).veterancy.units = {"E1"}; }},
      {"veteran aircraft", [&](RuleSet& r) { alpha(r).veterancy.aircraft = {"E1"}; }},
      {"onyx phase", [&](RuleSet& r) { alpha(r).veterancy.onyx.phase = 2; }},
      {"onyx buildings", [&](RuleSet& r) { alpha(r).veterancy.onyx.buildings = {"GAPOWR"}; }},
      {"onyx loading colour", [&](RuleSet& r) { alpha(r).veterancy.onyx.loading.color = 6; }},
      {"onyx state paradrop", [&](RuleSet& r) { alpha(r).veterancy.onyx.paradrop.counts = {3}; }},
      {"onyx degrades", [&](RuleSet& r) { alpha(r).veterancy.onyx.degrades = false; }},
      {"onyx bounty", [&](RuleSet& r) { alpha(r).veterancy.onyx.gives_bounty = false; }},
      {"power plants", [&](RuleSet& r) { alpha(r).veterancy.onyx.power_plants = {"GAPOWR"}; }},
      {"paradrop parachute", [&](RuleSet& r) { alpha(r).paradrop.parachute_anim = "PARACH"; }},
      {"paradrop aircraft", [&](RuleSet& r) { alpha(r).paradrop.aircraft = "PDPLANE"; }},
      {"paradrop types", [&](RuleSet& r) { alpha(r).paradrop.types = {"E1"}; }},
      {"paradrop counts", [&](RuleSet& r) { alpha(r).paradrop.counts = {4}; }},
  };
  for (const bool onyx : {false, true}) {
    // A new set for each setting of Onyx, since digests of one run say nothing about the other. It
    // starts with the matching base, so an ignored edit is caught.
    std::set<std::uint64_t> seen{simulation_config_hash(base(onyx))};
    for (const Change& edit : edits) {
      const std::string name = std::string(edit.name);
      // Without Onyx the country's own paradrop record is not written.
      const bool written = onyx || !name.starts_with("paradrop ");
      RuleSet rules = base(onyx);
      edit.apply(rules);
      const std::uint64_t digest = simulation_config_hash(rules);
      if (written) {
        EXPECT_TRUE(seen.insert(digest).second) << edit.name << (onyx ? " with Onyx" : "");
      } else {
        // This branch is reached without Onyx. It asks for equality with the base, because an
        // insertion into the set would just report a duplicate and not say of what.
        EXPECT_EQ(digest, simulation_config_hash(base(onyx))) << edit.name;
      }
    }
  }

  // The countries are written by their upper-cased names, not in list order:
  // the same records moved to the other country change the digest.
  RuleSet on_beta = base(true);
  // The unit list goes to beta in one rule set and to Alpha in the other. The values are the same,
  // so the difference depends on the stream tying each list to its country.
  on_beta.registry.country_records.find(std::string_view("beta"))->second.veterancy.units = {"MTNK"};
  RuleSet on_alpha = base(true);
  alpha(on_alpha).veterancy.units = {"MTNK"};
  EXPECT_NE(simulation_config_hash(on_beta), simulation_config_hash(on_alpha));

  // A listed country without a record stands with the default record.
  RuleSet unrecorded = base(true);
  // The erased record had its identifier set and its other fields at their defaults. Skipping a
  // country without a record would shorten the stream and break the equality below.
  unrecorded.registry.country_records.erase(std::string("beta"));
  EXPECT_EQ(simulation_config_hash(unrecorded), simulation_config_hash(base(true)));
}

// The sound is set in the first rule set throughout. Without the mode it hashes like an empty rule
// set; with the mode on both sides it must make a difference.
TEST(ConfigHash, DropSoundCountsOnlyUnderTheRetailLaunch) {
  RuleSet dropped;
  dropped.general.building_drop = "Blip";
  EXPECT_EQ(simulation_config_hash(dropped), simulation_config_hash(RuleSet()));
  RuleSet retail;
  // The mode is turned on for both, because it changes the digest by itself. Turning it on for one
  // side would prove nothing about the sound.
  retail.du2_mode = dropped.du2_mode = true;
  EXPECT_NE(simulation_config_hash(dropped), simulation_config_hash(retail));
}

TEST(ConfigHash, VoiceListsStandWithTheirOwnType) {
  // Both object types exist in each variant, and the argument chooses which of them gets the
  // voice. Without an index no sound list is created at all.
  const auto rules_with_voice_at = [](std::optional<std::size_t> index) {
    RuleSet rules;
    rules.objects.push_back(make_type(ObjectCategory::Vehicle, "MTNK"));
    rules.objects.push_back(make_type(ObjectCategory::Vehicle, "HTNK"));
    // For index 0 the list has one entry for two objects, for index 1 it has two. The hash has to
    // accept the shorter list and must still tell which type the voice belongs to.
    if (index) type_sounds(rules, *index).voice_select_enslaved = {"Blip"};
    return rules;
  };
  EXPECT_NE(simulation_config_hash(rules_with_voice_at(0)), simulation_config_hash(rules_with_voice_at(1)));
  // Types the sound binding has not reached hold no voices.
  RuleSet bound = rules_with_voice_at(std::nullopt);
  // Two default entries are added where there were none. A type with an empty entry and a type
  // beyond the end of the list must hash the same.
  bound.object_type_sounds.resize(2);
  EXPECT_EQ(simulation_config_hash(bound), simulation_config_hash(rules_with_voice_at(std::nullopt)));
}

TEST(ConfigHash, SuperWeaponListsIgnoreTheirTableOrder) {
  const auto edit = [](superweapon_type::SuperWeaponType& t) {
    t.unit_delivery = superweapon_type::UnitDeliveryRules{};
    // Gives Bravo a value that the other two do not have. With identical records a stream in table
    // order could differ in the names alone; this way a value attached to the wrong name shows
    // too.
    t.unit_delivery->base_normal = t.name == "Bravo";
  };
  RuleSet forward;
  RuleSet backward;
  for (const char* name : {"Alpha", "Bravo", "charlie"}) add_super_weapon(forward, name, edit);
  for (const char* name : {"charlie", "Bravo", "Alpha"}) add_super_weapon(backward, name, edit);
  EXPECT_EQ(simulation_config_hash(forward), simulation_config_hash(backward));
}

// Fills a second rule set with values of several extensions while none of the switches is on, and
// expects the digest not to move. This keeps a plain game's digest independent of extension keys
// that happen to be present in its rules.
TEST(ConfigHash, ExtensionsThatDoNotPlayWriteNothing) {
  const auto held = [] {
    RuleSet rules;
    rules.weapons = {make_weapon("Gun", 1)};
    rules.objects.push_back(make_type(ObjectCategory::Infantry, "E1"));
    return rules;
  };
  // Both sides hold the same weapon and infantry type, since a type counts by itself. The values
  // added below are then the sole difference.
  RuleSet plain = held();
  RuleSet with_data = held();
  with_data.ai_target_types = {{"GAPOWR"}};
  // The list is replaced, not extended, so there is still one weapon named Gun. Its ammo changes
  // from 1 to 3, a value that counts while Onyx plays.
  with_data.weapons = {make_weapon("Gun", 3)};
  with_data.objects.back().bound.weapon_offsets.crawling[0] = {1, 2, 3};
  // Values that belong to different extensions are set together, so one check covers them. If it
  // fails, setting them one by one shows which of them is written without its switch.
  with_data.general.enable_power_surplus = true;
  with_data.general.infantry_gain_self_heal_cap = 5;
  with_data.building_types.side_gate_one = {"GATE"};
  with_data.building_types.playable_countries = 3;
  EXPECT_EQ(simulation_config_hash(plain), simulation_config_hash(with_data));
}

TEST(ConfigHash, ProjectileOnyxRecordsCountOnlyWhenTheyDiffer) {
  // Builds a rule set with a single projectile and returns its digest. Onyx plays unless the last
  // argument says otherwise, as the checks without it are the exception.
  const auto digest = [](std::string name, const onyx_bullet_type::BulletTypeExtRules& ext, bool onyx = true) {
    RuleSet rules;
    rules.onyx_plays = onyx;
    rules.projectiles.emplace_back();
    rules.projectiles.back().name = std::move(name);
    rules.projectiles.back().onyx_ext = ext;
    return simulation_config_hash(rules);
  };
  // The record has one field off its default, which is enough to have it written. The other fields
  // then keep their default values in the stream.
  onyx_bullet_type::BulletTypeExtRules splits;
  splits.splits = true;
  // A record equal to the default is left out like a missing one; the map
  // is keyed by the upper-cased name.
  const std::uint64_t bare = digest("Shell", {});
  // Four digests support one another here. The record must show; its digest must not depend on the
  // case of the projectile's name; and the last check makes sure that the name's case has no
  // effect on a projectile without the record either.
  EXPECT_NE(digest("Shell", splits), bare);
  EXPECT_EQ(digest("Shell", splits), digest("SHELL", splits));
  EXPECT_EQ(bare, digest("SHELL", {}));
  // Without Onyx the records count for nothing.
  EXPECT_EQ(digest("Shell", splits, false), digest("Shell", {}, false));
}

// Two ways of writing a tag are pinned down against streams built by hand. They give different
// bytes for the same text, so exchanging one for the other changes the digest although the logged
// tag stays the same.
TEST(ConfigHash, TagFormsAndLog) {
  const std::string_view text = "Onyx.UnitDelivery";
  // A view of the 17 characters as bytes, without a terminating zero. It must not outlive the
  // text, which is a literal here.
  const auto bytes = std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
  std::vector<std::string> log;
  DigestSink tagged;
  tagged.tags = &log;
  tagged.tag(text);
  // The first form writes the length as a 64-bit number ahead of the bytes, here 17. A reader of
  // the stream could thus tell where the text ends without a marker.
  StateHasher length_first;
  length_first.write_u64(text.size());
  length_first.write(bytes);
  EXPECT_EQ(tagged.hasher.finish(), length_first.finish());

  DigestSink as_string;
  as_string.tags = &log;
  as_string.string_tag(text);
  // The second form has no length and ends with the byte 0xFF. That byte does not occur in UTF-8
  // text, so it cannot be mistaken for part of the tag.
  StateHasher marker_last;
  marker_last.write(bytes);
  marker_last.write_u8(0xFF);
  EXPECT_EQ(as_string.hasher.finish(), marker_last.finish());
  // Both sinks share one log, and each form adds the plain text once, without the length or the
  // marker. The tag-sequence tests rely on this to compare readable names.
  EXPECT_EQ(log, (std::vector<std::string>{std::string(text), std::string(text)}));
}

// A stored zero gets no special treatment: it is refused against a digest that is not zero and
// accepted against a zero. The check compares the two numbers and does not take zero to mean that
// no digest was saved.
TEST(ConfigHash, SavedDigestIsComparedEvenWhenZero) {
  struct Case {
    std::uint64_t stored;
    std::uint64_t current;
    bool accepted;
  };
  const std::uint64_t digest = simulation_config_hash(RuleSet());
  // The four cases are an equal pair, a stored zero, a stored value off by one and two zeros. The
  // off-by-one case asks for the comparison of the full number.
  for (const Case& c :
       {Case{digest, digest, true}, Case{0, digest, false}, Case{digest + 1, digest, false}, Case{0, 0, true}}) {
    const auto checked = check_saved_rules_hash(c.stored, c.current);
    EXPECT_EQ(checked.has_value(), c.accepted) << c.stored;
  }
  const auto refused = check_saved_rules_hash(0, 0xABCull);
  // The next line reads the error, which exists just when the check refused. Going on after a
  // success would read an error that is not there.
  ASSERT_FALSE(refused.has_value());
  // Both numbers must appear with sixteen hexadecimal digits in lower case: 0xABC becomes
  // 0x0000000000000abc. The padding keeps a saved and a current digest easy to compare by eye.
  EXPECT_NE(refused.error().message().find("saved 0x0000000000000000, current 0x0000000000000abc"), std::string::npos)
      << refused.error().message();
}

// Follows one alpha image name through the file-input digest: ignored without Onyx, counted with
// it, and counted once however often particles repeat it.
TEST(FileInputs, ParticleAlphaImagesCountOnlyWhileOnyxPlays) {
  particle_type::ParticleType particle;
  particle.alpha_image = "glow";
  RuleSet plain;
  RuleSet with_alpha;
  with_alpha.particle_types = {particle};
  EXPECT_EQ(file_inputs_hash(plain), file_inputs_hash(with_alpha));

  plain.onyx_plays = with_alpha.onyx_plays = true;
  const std::uint64_t onyx_plain = file_inputs_hash(plain);
  EXPECT_NE(onyx_plain, file_inputs_hash(with_alpha));
  RuleSet twice;
  twice.onyx_plays = true;
  // Two particles with the same image give the digest of one. The image names are thus taken as a
  // set, not as a list with one entry for each particle.
  twice.particle_types = {particle, particle};
  EXPECT_EQ(file_inputs_hash(twice), file_inputs_hash(with_alpha));
  // The name counts in the digest, yet no file is listed, because no catalog here says which
  // folder file it comes from. CatalogFilesJoinTheFolderListOnce binds such a catalog.
  EXPECT_TRUE(file_input_folder_files(with_alpha).empty());
}

// A rule set with the buildup, terrain, rubble, effect and voxel catalogs
// bound and empty.
RuleSet with_empty_catalogs() {
  // The alpha-image catalog is left unbound, and a test that wants it adds it. The catalogs are
  // held through pointers to const, so an edit makes a new catalog and binds it instead of
  // changing one in place.
  RuleSet rules;
  rules.buildup_assets = std::make_shared<const rubble_catalogs::BuildupAssetCatalog>();
  rules.terrain_assets = std::make_shared<const terrain_asset_catalog::TerrainAssetCatalog>();
  rules.rubble_assets = std::make_shared<const rubble_catalogs::RubbleAssetCatalog>();
  rules.effect_assets = std::make_shared<const effect_asset_catalog::EffectAssetCatalog>();
  rules.voxel_assets = std::make_shared<const voxel_asset_catalog::VoxelAssetCatalog>();
  return rules;
}

// Edits of the buildup, terrain and voxel catalogs that both digests read.
std::vector<Change> shared_catalog_changes() {
  using rubble_catalogs::BuildupAssetCatalog;
  // Each edit fills one field of a new catalog, then moves the catalog behind a shared pointer.
  // The other catalogs stay unbound, which is allowed, as an unbound catalog hashes like an empty
  // one.
  return {
      {"buildup control",
       [](RuleSet& r) {
         BuildupAssetCatalog buildups;
         buildups.controls["GAPOWR"] = {0, 12, 1};
         r.buildup_assets = std::make_shared<const BuildupAssetCatalog>(std::move(buildups));
       }},
      {"buildup sell rate",
       [](RuleSet& r) {
         BuildupAssetCatalog buildups;
         buildups.sell_rates["GAPOWR"] = 2;
         r.buildup_assets = std::make_shared<const BuildupAssetCatalog>(std::move(buildups));
       }},
      {"terrain frame count",
       [](RuleSet& r) {
         terrain_asset_catalog::TerrainAssetCatalog terrain;
         // Indexing the table creates the binding for TREE01 and then sets its frame count. The
         // edit therefore covers the arrival of the entry together with its number.
         terrain.bindings["TREE01"].frame_count = 8;
         r.terrain_assets = std::make_shared<const terrain_asset_catalog::TerrainAssetCatalog>(std::move(terrain));
       }},
      {"voxel name",
       [](RuleSet& r) {
         voxel_asset_catalog::VoxelAssetCatalog voxels;
         // The key is present with no size. A digest that wrote just the known sizes would miss
         // this voxel and leave the result equal to that of the bare rule set.
         voxels.tilt_half_sizes["MTNK"] = std::nullopt;
         r.voxel_assets = std::make_shared<const voxel_asset_catalog::VoxelAssetCatalog>(std::move(voxels));
       }},
  };
}

// First an equality: binding empty catalogs must not alter the digest. Then each filled catalog
// must give a digest of its own, different from the bare one and from those of the other catalogs.
TEST(FileInputs, EachBoundCatalogFeedsTheDigest) {
  using rubble_catalogs::BuildupAssetCatalog;
  const RuleSet bare;
  RuleSet empty_catalogs = with_empty_catalogs();
  // An unbound catalog folds as an empty one.
  EXPECT_EQ(file_inputs_hash(empty_catalogs), file_inputs_hash(bare));

  // The shared edits come first and those for this digest are appended. The rubble edit here uses
  // the first frame, whereas the simulation test tries the last frame and the names, so the two
  // lists differ in more than length.
  std::vector<Change> changes = shared_catalog_changes();
  changes.insert(
      changes.end(),
      {
          {"rubble admission",
           [](RuleSet& r) {
             rubble_catalogs::RubbleAssetCatalog rubble;
             rubble.entries["GAPOWR"].first_frame = 7;
             r.rubble_assets = std::make_shared<const rubble_catalogs::RubbleAssetCatalog>(std::move(rubble));
           }},
          {"overlay picture",
           [](RuleSet& r) {
             effect_asset_catalog::EffectAssetCatalog effects;
             effects.overlay_pictures[4].header_read = true;
             r.effect_assets = std::make_shared<const effect_asset_catalog::EffectAssetCatalog>(std::move(effects));
           }},
      });
  // Begins with the bare digest, so a catalog value that is ignored fails at its insertion and is
  // reported by name.
  std::set<std::uint64_t> digests = {file_inputs_hash(bare)};
  for (const Change& change : changes) {
    RuleSet rules;
    change.apply(rules);
    EXPECT_TRUE(digests.insert(file_inputs_hash(rules)).second) << change.name;
  }
}

// The same scheme as for the file inputs, now for the simulation digest, which must also react to
// the catalogs bound to a rule set. It has entries of its own for rubble, effect frames and alpha
// pictures.
TEST(ConfigHash, BoundArtCatalogsFeedTheDigest) {
  using rubble_catalogs::BuildupAssetCatalog;
  using rubble_catalogs::RubbleAssetCatalog;
  const RuleSet bare;
  RuleSet empty_catalogs = with_empty_catalogs();
  // Added by hand because the helper leaves this catalog out. With it, the equality below covers
  // an empty catalog of each kind that this test edits.
  empty_catalogs.alpha_images = std::make_shared<const alpha_image_assets::AlphaImageCatalog>();
  EXPECT_EQ(simulation_config_hash(empty_catalogs), simulation_config_hash(bare));

  // Wraps an edit of one rubble record into an edit of a rule set. The inner function captures the
  // edit by value, because it is stored in the list and runs after this call has returned; a
  // captured reference would by then point to a finished temporary.
  const auto rubble = [](const std::function<void(rubble_catalogs::RubbleArt&)>& edit) {
    return [edit](RuleSet& r) {
      RubbleAssetCatalog catalog;
      // Indexing creates the GAPOWR entry before the edit sees it. The case "rubble building"
      // passes an edit that does nothing, so it tests the entry alone, and the other rubble cases
      // have to differ from it by the field they set.
      edit(catalog.entries["GAPOWR"]);
      r.rubble_assets = std::make_shared<const RubbleAssetCatalog>(std::move(catalog));
    };
  };
  std::vector<Change> changes = shared_catalog_changes();
  changes.insert(
      changes.end(),
      {
          {"rubble building", rubble([](rubble_catalogs::RubbleArt&) {})},
          {"rubble admitted art", rubble([](rubble_catalogs::RubbleArt& art) { art.admitted = "GAPOWR.SHP"; })},
          {"rubble image", rubble([](rubble_catalogs::RubbleArt& art) { art.art.image_id = "GAPOWR"; })},
          {"rubble art entry", rubble([](rubble_catalogs::RubbleArt& art) { art.art.art_id = "GAPOWR"; })},
          {"rubble last frame", rubble([](rubble_catalogs::RubbleArt& art) { art.last_frame = 9; })},
          {"effect frame count",
           [](RuleSet& r) {
             effect_asset_catalog::EffectAssetCatalog effects;
             effects.frame_counts["FIRE"].frames = 12;
             r.effect_assets = std::make_shared<const effect_asset_catalog::EffectAssetCatalog>(std::move(effects));
           }},
          {"alpha picture",
           [](RuleSet& r) {
             alpha_image_assets::AlphaImageCatalog alpha;
             // The picture is entered with false, so it is the declared name that must count,
             // together with its flag. Onyx does not play in this rule set, and the entry has to
             // change the digest all the same.
             alpha.declared_pictures["GLOW"] = false;
             r.alpha_images = std::make_shared<const alpha_image_assets::AlphaImageCatalog>(std::move(alpha));
           }},
      });
  std::set<std::uint64_t> digests = {simulation_config_hash(bare)};
  for (const Change& change : changes) {
    RuleSet rules;
    change.apply(rules);
    EXPECT_TRUE(digests.insert(simulation_config_hash(rules)).second) << change.name;
  }
}

TEST(FileInputs, CatalogFilesJoinTheFolderListOnce) {
  RuleSet rules;
  rubble_catalogs::BuildupAssetCatalog buildups;
  buildups.input_files = {"gapowrmk.shp"};
  rules.buildup_assets = std::make_shared<const rubble_catalogs::BuildupAssetCatalog>(std::move(buildups));
  terrain_asset_catalog::TerrainAssetCatalog terrain;
  terrain.input_files = {"tree01.tem"};
  rules.terrain_assets = std::make_shared<const terrain_asset_catalog::TerrainAssetCatalog>(std::move(terrain));
  rubble_catalogs::RubbleAssetCatalog rubble;
  // The buildup file is named here a second time. It has to appear once in the result, so the list
  // removes repeats between catalogs as well as within one.
  rubble.input_files = {"gapowrmk.shp", "gapowr.shp"};
  rules.rubble_assets = std::make_shared<const rubble_catalogs::RubbleAssetCatalog>(std::move(rubble));
  effect_asset_catalog::EffectAssetCatalog effects;
  effects.overlay_pictures[1].stand_in = "gem01.shp";
  effects.overlay_pictures[2].admitted = true;
  rules.effect_assets = std::make_shared<const effect_asset_catalog::EffectAssetCatalog>(std::move(effects));
  voxel_asset_catalog::VoxelAssetCatalog voxels;
  voxels.input_files = {"mtnk.vxl"};
  rules.voxel_assets = std::make_shared<const voxel_asset_catalog::VoxelAssetCatalog>(std::move(voxels));
  alpha_image_assets::AlphaImageCatalog alpha;
  // Maps the image name to the folder file it was read from. The particle with the image "glow"
  // finds its file here, while "dim" has no entry and leaves nothing in the list.
  alpha.game_folder_sources["glow"] = "glow.shp";
  rules.alpha_images = std::make_shared<const alpha_image_assets::AlphaImageCatalog>(std::move(alpha));
  particle_type::ParticleType glowing;
  glowing.alpha_image = "glow";
  particle_type::ParticleType unlisted;
  unlisted.alpha_image = "dim";
  rules.particle_types = {glowing, unlisted};

  // In byte order, which puts gapowr.shp ahead of gapowrmk.shp, because the dot sorts before the
  // letter m. The order of the catalogs above plays no part.
  const std::vector<std::string> catalog_files = {"gapowr.shp", "gapowrmk.shp", "gem01.shp", "mtnk.vxl", "tree01.tem"};
  EXPECT_EQ(file_input_folder_files(rules), catalog_files);
  rules.onyx_plays = true;
  std::vector<std::string> with_alpha = catalog_files;
  // With Onyx playing one file joins, and it must stand in its sorted place: after gem01.shp at
  // index 2 and before mtnk.vxl. Appending it at the end would not match.
  with_alpha.insert(with_alpha.begin() + 3, "glow.shp");
  EXPECT_EQ(file_input_folder_files(rules), with_alpha);
}

// A small fixed rule set with every extension on; its digest is pinned so
// that a reordered or re-encoded value shows.
RuleSet golden_rules() {
  // Values are chosen to reach many sections at once, often with two entries or one empty slot in
  // a list. An edit of any written value here changes the pinned digest, even when the hashing
  // code is untouched.
  RuleSet rules;
  rules.onyx_plays = rules.helios_plays = rules.npatch_plays = rules.zavido_plays = true;
  rules.source_ini_hash = 0x0123456789ABCDEFull;
  rules.objects.push_back(make_type(ObjectCategory::Infantry, "E1"));
  rules.objects.back().projected.civilian = true;
  // Later lines address the types by number: 0 is E1, 1 is MTNK and 2 is GAPOWR. A type added
  // ahead of them would move those later settings to the wrong type.
  rules.objects.push_back(make_type(ObjectCategory::Vehicle, "MTNK"));
  rules.objects.back().projected.is_gattling = true;
  rules.objects.back().behaviour.can_disguise = true;
  rules.objects.back().combat.ignores_firestorm = true;
  rules.objects.push_back(make_type(ObjectCategory::Building, "GAPOWR"));
  rules.objects.back().projected.airstrike.normal_recharge = 300;
  object_type::ObjectType::project_additional_super_weapons(rules.objects.back(), {"Nuke"});
  rules.weapons = {make_weapon("Gun", 3)};
  rules.registry.country_names = {"Alpha"};
  country_rules::CountryRules alpha;
  alpha.veterancy.infantry = {"E1"};
  alpha.veterancy.onyx.power_plants = {"GAPOWR"};
  alpha.paradrop.types = {"E1"};
  alpha.paradrop.counts = {2};
  rules.registry.country_records.try_emplace("Alpha", std::move(alpha));
  rules.sequence_catalog["E1"] = animation_sequence::default_infantry_sequences();
  rules.unit_shp_read_states["MTNK"].death_frames = 4;
  voxel_model_plan::VoxelModelPlan::allocate(rules.model_plan, voxel_model_plan::LibraryKind::Hva, "MTNK");
  rules.anim_runtime_keys = {"FIRE", "SMOKE"};
  rules.anim_type_read_states = {{"Fire", true}, {"Smoke", false}};
  rules.anim_type_image_states = {{"Fire", object_image::ObjectImageState{}}};
  rules.authored_load_anims = {"FIRE", "SPARK"};
  // One filled slot and one empty slot, so the golden digest covers how each of the two is encoded
  // as well as their order.
  rules.building_types.side_gate_one = {"GATE", std::nullopt};
  rules.building_types.overlay_walls = {2, 5};
  rules.building_types.playable_countries = 4;
  rules.general.units_gain_self_heal_cap = 3;
  rules.objects[0].behaviour.auto_death.behavior = helios_auto_death::AutoDeathBehavior::Sell;
  rules.objects[1].behaviour.passenger_deletion = helios_passenger_deletion::PassengerDeletionSettings{.rate = 2};
  rules.onyx_prerequisites = onyx_prerequisites::builtin_generic_prerequisites();
  rules.behind = "BEHIND";
  rules.super_weapon_metadata.insert_or_assign("NUKE", superweapon_type::OnyxSuperWeaponMetadata{});
  // Fills the optional records of one superweapon. The hunter-seeker, requirement and delivery
  // records are created with emplace before their fields are set.
  add_super_weapon(rules, "Nuke", [](superweapon_type::SuperWeaponType& t) {
    t.generic_warhead = superweapon_type::GenericWarheadSettings{.warhead = "NUKEWH", .damage = 500};
    t.hunter_seeker.emplace();
    t.hunter_seeker->unit_type = "HUNTER";
    t.hunter_seeker->max_count = 1;
    t.building_requirements.emplace();
    t.building_requirements->negative = {"GAPOWR"};
    t.presentation.visibility = 1;
    t.unit_delivery.emplace();
    t.unit_delivery->base_normal = false;
  });
  rules.onyx_globals.hunter_seeker_buildings = {"GAWEAP"};
  // Looks up the superweapon added just above, so this line has to stay after that call; the
  // lookup result is used without a test.
  rules.super_weapons.find("Nuke")->second.money_amount = 1000;
  rules.weapons[0].anim = {"MUZZLE", "MUZZLE2"};
  rules.weapons[0].attached_particle_system = "SPARKS";
  rules.projectiles.emplace_back();
  rules.projectiles.back().name = "Shell";
  rules.projectiles.back().shrapnel_weapon = "Frag";
  rules.projectiles.back().airburst_weapon = "Burst";
  rules.objects[0].behaviour.is_web_immune = true;
  rubble_catalogs::BuildupAssetCatalog buildups;
  buildups.controls["GAPOWR"] = {0, 12, 75};
  rules.buildup_assets = std::make_shared<const rubble_catalogs::BuildupAssetCatalog>(std::move(buildups));
  rubble_catalogs::RubbleAssetCatalog rubble;
  // The record is filled by position, with 3 and 9 as its last two values. Changing the order of
  // the members would change what this line sets, possibly without a compile error.
  rubble.entries["GAPOWR"] = {"GAPOWR", {"GAPOWR", "GAPOWR", nullptr}, 3, 9};
  rules.rubble_assets = std::make_shared<const rubble_catalogs::RubbleAssetCatalog>(std::move(rubble));
  terrain_object_type::TerrainObjectType tree{.name = "TREE01", .armor = {}, .ambient_sound = std::nullopt};
  tree.strength = 800;
  tree.foundation_name = "1x1";
  rules.terrain_object_types.emplace("TREE01", std::move(tree));
  rules.objects[1].bound.techno_combat.tiberium.harvester_long_scan_ = 2048;
  rules.objects[1].bound.sounds.promotion_sounds[0] = std::optional<std::string>("Cheer");
  rules.objects[1].bound.weapon_offsets.base[0].flh = {150, 0, 100};
  rules.objects[1].transport.open_topped = true;
  rules.objects[2].projected.target_coord_offset = {0, 0, 120};
  rules.npatch_declared = true;
  rules.combat_damage.auto_death_allow_limboed = false;
  set_type_reference(rules, "EMPulseSparkles", "SPARK");
  rules.general_type_lists.secret_lab_choices[0] = {"E1"};
  // The list holds the same sound twice, so dropping repeats would alter the digest. The call
  // makes the sound list two entries long for three objects, leaving GAPOWR beyond its end.
  type_sounds(rules, 1).voice_select = {"Blip", "Blip"};
  rules.general_type_lists.default_mirage_disguises = {"TREE01"};
  rules.objects[2].custom_palette_name = "TEMPERAT";
  rules.general.ai_fire_sale_delay = 45;
  rules.general.gui_tab_sound = "Tab";
  rules.general.building_slam = "Slam";
  set_type_reference(rules, "WebbedInfantry", "WEBBED");
  rules.objects[0].bound.sounds.voice_enter = "Enter";
  return rules;
}

TEST(ConfigHash, GoldenDigestOfASmallRuleSet) {
  // The constant stands for the whole stream: section order, versions, number encoding and the
  // values above. The other tests compare digests with each other and would not notice a change
  // that affects both sides alike. An intended change of the stream needs a new constant, and
  // check_saved_rules_hash then refuses a digest stored earlier.
  EXPECT_EQ(simulation_config_hash(golden_rules()), 0xC1724C351097E319ull);
}

// Files of an animation count once something in the rule set names the animation. The test first
// installs art that nothing uses, then adds the two kinds of use, a name in the animation list and
// an explosion of an object type.
TEST(FileInputs, AnimationFilesOfDrawnAnimationsFeedTheListAndTheDigest) {
  RuleSet rules;
  rules.objects.push_back(make_type(ObjectCategory::Vehicle, "MTNK"));
  const std::uint64_t bare = file_inputs_hash(rules);
  EXPECT_TRUE(file_input_folder_files(rules).empty());

  art_data::ArtRegistry art = art_data::ArtRegistry::empty();
  art.anim_folder_files["FIRE"] = {{"fire.shp"}, {}};
  // BOOM brings a file of its own and also fire.shp, which FIRE has too. IDLE, below, stays
  // unnamed throughout and shows that a known animation adds no file by itself.
  art.anim_folder_files["BOOM"] = {{"boom.shp", "fire.shp"}, {}};
  art.anim_folder_files["IDLE"] = {{"idle.shp"}, {}};
  EXPECT_TRUE(rules.install_art_data(std::move(art)).has_value());
  // Neither the animation list nor an object type names an animation yet.
  EXPECT_TRUE(file_input_folder_files(rules).empty());
  // Installing the art registry must not alter the digest by itself. The object type was added
  // before the bare digest was taken, so it is on both sides of this comparison.
  EXPECT_EQ(file_inputs_hash(rules), bare);

  rules.animation_names = {"FIRE"};
  // The explosion is written in lower case while the registry key is BOOM, so the match must not
  // depend on case. FIRE gives fire.shp and BOOM gives boom.shp and fire.shp, which makes two
  // different files.
  rules.objects.back().explosion = {"boom"};
  // A file two animations share is listed once; undrawn animations add none.
  EXPECT_EQ(file_input_folder_files(rules), (std::vector<std::string>{"boom.shp", "fire.shp"}));
  EXPECT_NE(file_inputs_hash(rules), bare);
}

}  // namespace
}  // namespace rules::ruleset::config_hash
