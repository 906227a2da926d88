/*
 * Applies rules INI files one after another to a shared registry of game types and global
 * settings, then turns the result back into one INI. apply_pass runs one file through
 * process_pass, which registers the names in the type lists, reads the global sections and the
 * types' own sections, and ends with late sections such as [Tiberiums]. The registry carries
 * values from pass to pass, so a key that a file leaves out generally keeps its earlier value.
 * Many reads can add types to a family, so the order of steps decides which types a later step
 * finds. A failed pass poisons the processor, and finish consumes it after the last pass.
 */
#include "rules/native_processing/pass_processor.h"

#include <algorithm>
#include <set>

#include "rules/native_processing/audio_visual_references.h"
#include "rules/native_processing/onyx_globals.h"
#include "rules/native_processing/onyx_house_state.h"
#include "rules/native_processing/pass_families.h"
#include "rules/native_processing/pass_processor/member_reads.h"
#include "rules/native_processing/pass_techno.h"
#include "rules/native_processing/type_projections.h"
#include "util/ascii.h"
#include "util/du2_launch.h"
#include "util/log.h"
#include "util/native_ballistics.h"
#include "util/panic.h"

namespace rules::native_processing::pass_processor {

using ini_parser::IniFile;
using ini_parser::IniSection;
using registry_state::GeneralTypeLists;

// The row order is the order in which process_pass registers types and finish writes them out.
// Countries must stay ahead of Sides, because allocate_sides looks up country names that have to
// exist by then. Moving the Animations row would also change which section survives in finish when
// an animation shares its name with another type.
const std::array<TypeListRow, 15> kTypeListRows = {{
    {"Countries", RulesTypeFamily::Country},
    {"Sides", RulesTypeFamily::Side},
    {"OverlayTypes", RulesTypeFamily::Overlay},
    {"SuperWeaponTypes", RulesTypeFamily::SuperWeapon},
    {"Warheads", RulesTypeFamily::Warhead},
    {"SmudgeTypes", RulesTypeFamily::Smudge},
    {"TerrainTypes", RulesTypeFamily::Terrain},
    {"BuildingTypes", RulesTypeFamily::Building},
    {"VehicleTypes", RulesTypeFamily::Vehicle},
    {"AircraftTypes", RulesTypeFamily::Aircraft},
    {"InfantryTypes", RulesTypeFamily::Infantry},
    {"Animations", RulesTypeFamily::Animation},
    {"VoxelAnims", RulesTypeFamily::VoxelAnimation},
    {"Particles", RulesTypeFamily::Particle},
    {"ParticleSystems", RulesTypeFamily::ParticleSystem},
}};

namespace {

using member_reads::split_commas;

// Each of these [AI] keys is stored under its own name in the registry's list references, so the
// order here affects only the order of resolving.
constexpr std::array<std::string_view, 20> kAiBuildingLists = {
    "BuildConst",        "BuildPower",     "BuildRefinery",      "BuildBarracks",
    "BuildTech",         "BuildWeapons",   "AlliedBaseDefenses", "SovietBaseDefenses",
    "ThirdBaseDefenses", "BuildDefense",   "BuildPDefense",      "BuildAA",
    "BuildHelipad",      "BuildRadar",     "ConcreteWalls",      "NSGates",
    "EWGates",           "BuildNavalYard", "BuildDummy",         "NeutralTechBuildings"};

// The position in this array is the index into rules_prerequisite_lists, so PrerequisitePower
// fills entry 0 and PrerequisiteProc entry 5. Reordering the keys would move their lists to other
// entries.
constexpr std::array<std::string_view, 6> kPrerequisiteKeys = {"PrerequisitePower",    "PrerequisiteFactory",
                                                               "PrerequisiteBarracks", "PrerequisiteRadar",
                                                               "PrerequisiteTech",     "PrerequisiteProc"};

// Readers of neighbouring record types that the pass calls; each runs only
// when its input is there.
void color_add_apply_pass(RulesPassProcessor& processor, const IniFile& pass) {
  processor.registry.rules_color_add.apply_pass(pass);
}
void powerups_apply_pass(RulesPassProcessor& processor, const IniFile& pass) {
  // The lookup handed over finds animations but does not create them. process_pass calls this
  // after the type lists are registered, so an animation listed in the same file can be found.
  processor.registry.rules_powerups.apply_pass(pass, [&](std::string_view name) {
    return processed_type::find_existing_type(processor.registry.families, RulesTypeFamily::Animation, name);
  });
}

// Where a [General] reference is stored.
enum class GeneralSlot : std::uint8_t {
  // Refs is the general case: the name goes into the shared pointer map under its INI key. The
  // slots after List each stand for one dedicated registry field, chosen in store_general_scalar,
  // so a new slot needs a case there too.
  Refs,
  List,
  IonBlast,
  IonBeam,
  BoltExplosion,
  NullifyAnim,
  Behind,
  DropZone,
  AshGateOne,
  AshGateTwo,
  ElmGateOne,
  ElmGateTwo,
  WallTower,
  AshPower,
  ElmRegularPower,
  ElmAdvancedPower,
  ThirdPower,
  ProcAlternate,
  AlliedDisguise,
  SovietDisguise,
  ThirdDisguise,
  LightningWarhead,
  PrismType,
  V3,
  Dmisl,
  Cmisl,
};

// One row of the table that allocate_general_references walks. audio_visual lets the key be read
// from [AudioVisual] instead of [General] when the base game launch is enabled and that section is
// present. onyx_listed makes the walk skip the row in the Onyx way, where kOnyxGeneralLists has
// already read that key.
struct GeneralReference {
  std::string_view key;
  RulesTypeFamily family;
  GeneralSlot slot;  // List for a list entry
  bool audio_visual;
  bool onyx_listed;
};

using F = RulesTypeFamily;
using G = GeneralSlot;
// Rows are read from top to bottom, and resolving a name can add a type, so moving a row can
// change the order in which new types are registered. The array size has to match the number of
// rows: too small fails to compile, and too large appends rows with an empty key.
constexpr std::array<GeneralReference, 90> kGeneralReferences = {{
    {"DamageFireTypes", F::Animation, G::List, true, false},
    {"OreTwinkle", F::Animation, G::Refs, true, false},
    {"BarrelExplode", F::Animation, G::Refs, true, false},
    {"BarrelDebris", F::VoxelAnimation, G::List, true, false},
    {"BarrelParticle", F::ParticleSystem, G::Refs, true, false},
    {"NukeTakeOff", F::Animation, G::Refs, true, false},
    {"Wake", F::Animation, G::Refs, true, false},
    {"DropPod", F::Animation, G::List, true, false},
    {"DeadBodies", F::Animation, G::List, true, false},
    {"MetallicDebris", F::Animation, G::List, true, false},
    {"BridgeExplosions", F::Animation, G::List, true, true},
    {"IonBlast", F::Animation, G::IonBlast, true, false},
    {"IonBeam", F::Animation, G::IonBeam, true, false},
    {"WeatherConClouds", F::Animation, G::List, true, true},
    {"WeatherConBolts", F::Animation, G::List, true, true},
    {"WeatherConBoltExplosion", F::Animation, G::BoltExplosion, true, false},
    {"DominatorWarhead", F::Warhead, G::Refs, false, false},
    {"DominatorFirstAnim", F::Animation, G::Refs, false, false},
    {"DominatorSecondAnim", F::Animation, G::Refs, false, false},
    {"ChronoPlacement", F::Animation, G::Refs, true, false},
    {"ChronoBeam", F::Animation, G::Refs, true, false},
    {"ChronoBlast", F::Animation, G::Refs, true, false},
    {"ChronoBlastDest", F::Animation, G::Refs, true, false},
    {"WarpIn", F::Animation, G::Refs, true, false},
    {"WarpOut", F::Animation, G::Refs, true, false},
    {"WarpAway", F::Animation, G::Refs, true, false},
    {"IronCurtainInvokeAnim", F::Animation, G::Refs, true, false},
    {"ForceShieldInvokeAnim", F::Animation, G::Refs, false, false},
    {"WeaponNullifyAnim", F::Animation, G::NullifyAnim, true, false},
    {"ChronoSparkle1", F::Animation, G::Refs, true, false},
    {"InfantryExplode", F::Animation, G::Refs, true, false},
    {"FlamingInfantry", F::Animation, G::Refs, true, false},
    {"InfantryHeadPop", F::Animation, G::Refs, true, false},
    {"InfantryNuked", F::Animation, G::Refs, true, false},
    {"InfantryVirus", F::Animation, G::Refs, false, false},
    {"InfantryBrute", F::Animation, G::Refs, false, false},
    {"InfantryMutate", F::Animation, G::Refs, false, false},
    {"Behind", F::Animation, G::Behind, true, false},
    {"MoveFlash", F::Animation, G::Refs, true, false},
    {"Parachute", F::Animation, G::Refs, true, false},
    {"BombParachute", F::Animation, G::Refs, true, false},
    {"DropZoneAnim", F::Animation, G::DropZone, true, false},
    {"EMPulseSparkles", F::Animation, G::Refs, true, false},
    {"LargeVisceroid", F::Vehicle, G::Refs, false, false},
    {"SmallVisceroid", F::Vehicle, G::Refs, false, false},
    {"DropPodWeapon", F::Weapon, G::Refs, false, false},
    {"ExplosiveVoxelDebris", F::VoxelAnimation, G::List, false, false},
    {"TireVoxelDebris", F::VoxelAnimation, G::Refs, false, false},
    {"ScrapVoxelDebris", F::VoxelAnimation, G::Refs, false, false},
    {"RepairBay", F::Building, G::List, false, true},
    {"GDIGateOne", F::Building, G::AshGateOne, false, false},
    {"GDIGateTwo", F::Building, G::AshGateTwo, false, false},
    {"NodGateOne", F::Building, G::ElmGateOne, false, false},
    {"NodGateTwo", F::Building, G::ElmGateTwo, false, false},
    {"WallTower", F::Building, G::WallTower, false, false},
    {"Shipyard", F::Building, G::List, false, true},
    {"GDIPowerPlant", F::Building, G::AshPower, false, false},
    {"NodRegularPower", F::Building, G::ElmRegularPower, false, false},
    {"NodAdvancedPower", F::Building, G::ElmAdvancedPower, false, false},
    {"ThirdPowerPlant", F::Building, G::ThirdPower, false, false},
    {"PrerequisiteProcAlternate", F::Vehicle, G::ProcAlternate, false, false},
    {"BaseUnit", F::Vehicle, G::List, false, true},
    {"HarvesterUnit", F::Vehicle, G::List, false, true},
    {"PadAircraft", F::Aircraft, G::List, false, true},
    {"Paratrooper", F::Infantry, G::Refs, false, false},
    {"SecretInfantry", F::Infantry, G::List, false, true},
    {"SecretUnits", F::Vehicle, G::List, false, true},
    {"SecretBuildings", F::Building, G::List, false, true},
    {"AlliedDisguise", F::Infantry, G::AlliedDisguise, false, false},
    {"SovietDisguise", F::Infantry, G::SovietDisguise, false, false},
    {"ThirdDisguise", F::Infantry, G::ThirdDisguise, false, false},
    {"Engineer", F::Infantry, G::Refs, false, false},
    {"Technician", F::Infantry, G::Refs, false, false},
    {"Pilot", F::Infantry, G::Refs, false, false},
    {"AlliedCrew", F::Infantry, G::Refs, false, false},
    {"SovietCrew", F::Infantry, G::Refs, false, false},
    {"ThirdCrew", F::Infantry, G::Refs, false, false},
    {"AmerParaDropInf", F::Infantry, G::List, false, true},
    {"AllyParaDropInf", F::Infantry, G::List, false, true},
    {"SovParaDropInf", F::Infantry, G::List, false, true},
    {"ZudoParaDropInf", F::Infantry, G::List, false, true},
    {"AnimToInfantry", F::Infantry, G::List, false, true},
    {"LightningWarhead", F::Warhead, G::LightningWarhead, false, false},
    {"PrismType", F::Building, G::PrismType, false, false},
    {"V3RocketType", F::Aircraft, G::V3, false, false},
    {"DMislType", F::Aircraft, G::Dmisl, false, false},
    {"CMislType", F::Aircraft, G::Cmisl, false, false},
    {"VeinholeTypeClass", F::Terrain, G::Refs, false, false},
    {"DefaultMirageDisguises", F::Terrain, G::List, false, false},
    {"VehicleParachute", F::Animation, G::Refs, false, false},
}};

// The existing-types-only lists read first in the Onyx way.
constexpr std::array<std::pair<std::string_view, RulesTypeFamily>, 17> kOnyxGeneralLists = {{
    {"AmerParaDropInf", F::Infantry},
    {"AllyParaDropInf", F::Infantry},
    {"SovParaDropInf", F::Infantry},
    {"ZudoParaDropInf", F::Infantry},
    {"AnimToInfantry", F::Infantry},
    {"SecretInfantry", F::Infantry},
    {"SecretUnits", F::Vehicle},
    {"SecretBuildings", F::Building},
    {"HarvesterUnit", F::Vehicle},
    {"BaseUnit", F::Vehicle},
    {"PadAircraft", F::Aircraft},
    {"Shipyard", F::Building},
    {"RepairBay", F::Building},
    {"WeatherConClouds", F::Animation},
    {"WeatherConBolts", F::Animation},
    {"BridgeExplosions", F::Animation},
    {"DefaultMirageDisguises", F::Terrain},
}};

// A comma list of optional building names: at most 256 items, each trimmed,
// an empty item meaning none.
std::vector<std::optional<std::string>> read_side_gate(std::string_view value) {
  // Position matters to the result, so empty items are kept as none and not dropped. The value
  // "A,,B" gives A, none, B, and "A," gives A, none, because the search after the last comma still
  // yields one empty item. A blank value gives an empty list, not a list with one none. With 300
  // items the loop stops after the first 256.
  std::vector<std::optional<std::string>> gate;
  const std::string_view text = ini_value::strtrim_ascii(value);
  if (text.empty()) return gate;
  std::size_t start = 0;
  while (gate.size() < 256) {
    // When no comma is left, find returns npos and the item runs to the end of the text; the loop
    // breaks after storing it. A start equal to the text length is still valid for substr and
    // gives an empty item.
    const std::size_t comma = text.find(',', start);
    const std::string_view item = ini_value::strtrim_ascii(
        text.substr(start, comma == std::string_view::npos ? std::string_view::npos : comma - start));
    gate.push_back(item.empty() ? std::nullopt : std::optional<std::string>(item));
    if (comma == std::string_view::npos) break;
    start = comma + 1;
  }
  return gate;
}

// Most reads here pass the registry's current value as the fallback, so a [General] section that
// lacks the key leaves the result of the earlier passes in place.
void read_general_scalars(RulesPassProcessor& processor, const IniSection& general, bool onyx) {
  NativeRulesRegistryState& r = processor.registry;
  r.rules_allow_shrouded_subterannean_moves =
      general.read_bool("AllowShroudedSubteranneanMoves", r.rules_allow_shrouded_subterannean_moves);
  if (auto delays = general.read_int_list("AIHateDelays")) r.rules_ai_hate_delays = std::move(*delays);
  // The wrapper gives back what its callable returns, as its use for VehicleParachute shows. This
  // block stores its results directly, so the 0 at its end is only a placeholder.
  onyx_switch::npatch_read([&] {
    ruleset::sections::GeneralBuildingTypes& buildings = r.rules_building_types;
    if (auto walls = general.read_int_list("OverlayWalls")) {
      // The list is taken whole or not at all. "0,255" replaces the stored walls, while "0,256"
      // changes nothing, because one value outside 0 to 255 fails the test. A list without items
      // passes the test and empties the stored walls.
      if (std::ranges::all_of(*walls, [](std::int32_t w) { return w >= 0 && w <= 255; })) {
        buildings.overlay_walls.assign(walls->begin(), walls->end());
      }
    }
    if (auto one = general.value("SideGateOne")) buildings.side_gate_one = read_side_gate(*one);
    if (auto two = general.value("SideGateTwo")) buildings.side_gate_two = read_side_gate(*two);
    // The presence check keeps a missing key from storing the fallback of 9, so an unset count
    // stays unset. When the key is there, a negative number clears the count, and zero or more is
    // stored as unsigned. For example, -1 gives no count and 4 gives 4.
    if (general.value("PlayableCountries")) {
      const std::int32_t count =
          general.read_int("PlayableCountries", static_cast<std::int32_t>(buildings.playable_countries.value_or(9)));
      buildings.playable_countries =
          count < 0 ? std::nullopt : std::optional<std::uint32_t>(static_cast<std::uint32_t>(count));
    }
    return 0;
  });
  r.rules_maximum_cheer_rate = general.read_int("MaximumCheerRate", r.rules_maximum_cheer_rate);
  // The Onyx reader is called just when the key is present, so a pass without TreeFlammability
  // does not touch the Onyx controls here.
  if (onyx && general.value("TreeFlammability")) r.onyx_global_controls.read_tree_flammability(general);
  r.rules_missile_rot_var = general.read_double("MissileROTVar", r.rules_missile_rot_var);
  r.rules_safety_altitude = general.read_int("MissileSafetyAltitude", r.rules_safety_altitude);
  r.rules_wind_direction = general.read_int("WindDirection", r.rules_wind_direction);
  r.rules_parachute_max_fall_rate = general.read_int("ParachuteMaxFallRate", r.rules_parachute_max_fall_rate);
  r.rules_no_parachute_max_fall_rate = general.read_int("NoParachuteMaxFallRate", r.rules_no_parachute_max_fall_rate);
  constexpr std::array<std::string_view, 3> divisors = {"AlliedSurvivorDivisor", "SovietSurvivorDivisor",
                                                        "ThirdSurvivorDivisor"};
  // Entry 0 is Allied, 1 is Soviet and 2 is Third, the same order that the infantry disguises use
  // below.
  for (std::size_t i = 0; i < divisors.size(); ++i)
    r.rules_survivor_divisors[i] = general.read_int(divisors[i], r.rules_survivor_divisors[i]);
  r.rules_infantry_repair_step = general.read_int("IRepairStep", r.rules_infantry_repair_step);
  r.rules_unit_repair_rate = general.read_double_bits("URepairRate", r.rules_unit_repair_rate);
  r.rules_infantry_repair_rate = general.read_double_bits("IRepairRate", r.rules_infantry_repair_rate);
  r.rules_charge_to_drain_ratio = general.read_double_bits("ChargeToDrainRatio", r.rules_charge_to_drain_ratio);
  r.rules_tree_strength = general.read_int("TreeStrength", r.rules_tree_strength);
  r.rules_talk_bubble_time = general.read_talk_bubble_time(static_cast<std::uint32_t>(r.rules_talk_bubble_time));
  r.rules_attack_cursor_on_disguise = general.read_bool("AttackCursorOnDisguise", r.rules_attack_cursor_on_disguise);
  // Any one of the three keys is enough to run the reader, which then gets the whole section and
  // not just the key that was found.
  if (onyx && (general.value("DropPodHeight") || general.value("DropPodSpeed") || general.value("DropPodAngle")))
    r.onyx_global_controls.read_drop_pod_flight(general);
}

// Turns a key into a plain string for the fields that have no separate state for none. None and
// absent both become empty here, so a caller has to filter out absent first if the old value
// should survive.
std::string name_or_empty(const TypeKey& key) { return key.kind == TypeKey::Kind::Key ? key.key : std::string(); }
std::optional<std::string> name_or_none(const TypeKey& key) {
  return key.kind == TypeKey::Kind::Key ? std::optional<std::string>(key.key) : std::nullopt;
}

// Stores one resolved [General] reference in the place its slot names. The caller must have
// dropped absent keys already: whatever is not a real key is taken as an explicit none, which
// erases the map entry or clears the field. Depending on the field, none is held as an empty
// string or as an empty optional.
void store_general_scalar(RulesPassProcessor& processor, std::string_view key, GeneralSlot slot, const TypeKey& type) {
  NativeRulesRegistryState& r = processor.registry;
  ruleset::sections::GeneralBuildingTypes& b = r.rules_building_types;
  GeneralTypeLists& lists = r.rules_general_type_lists;
  switch (slot) {
    case G::Refs:
      if (type.kind == TypeKey::Kind::Key) {
        r.rules_type_references.pointers[std::string(key)] = type.key;
      } else {
        // With absent filtered out by the caller, this is reached for an explicit none, which has
        // to undo a reference set by an earlier pass.
        r.rules_type_references.pointers.erase(std::string(key));
      }
      return;
    case G::List:
      // List rows go to store_general_list, so arriving here means the table walk and this switch
      // disagree. The case has no return of its own and depends on invariant_failed not coming
      // back.
      util::invariant_failed("a list reference was stored as a scalar");
    case G::IonBlast:
      r.rules_ion_blast_anim = name_or_empty(type);
      return;
    case G::IonBeam:
      r.rules_ion_beam_anim = name_or_empty(type);
      return;
    case G::BoltExplosion:
      r.select_anim.weather_con_bolt_explosion = name_or_empty(type);
      return;
    case G::NullifyAnim:
      r.select_anim.weapon_nullify_anim = name_or_empty(type);
      return;
    case G::LightningWarhead:
      r.select_anim.lightning_warhead = name_or_empty(type);
      return;
    case G::Behind:
      r.rules_behind = name_or_none(type);
      return;
    case G::DropZone:
      r.rules_drop_zone_anim = name_or_none(type);
      return;
    case G::PrismType:
      r.rules_prism_type = name_or_none(type);
      return;
    case G::ProcAlternate:
      r.rules_prerequisite_proc_alternate = name_or_none(type);
      return;
    case G::AshGateOne:
      b.ash_gate_one = name_or_none(type);
      return;
    case G::AshGateTwo:
      b.ash_gate_two = name_or_none(type);
      return;
    case G::ElmGateOne:
      b.elm_gate_one = name_or_none(type);
      return;
    case G::ElmGateTwo:
      b.elm_gate_two = name_or_none(type);
      return;
    case G::WallTower:
      b.wall_tower = name_or_none(type);
      return;
    case G::AshPower:
      b.ash_power_plant = name_or_none(type);
      return;
    case G::ElmRegularPower:
      b.elm_regular_power = name_or_none(type);
      return;
    case G::ElmAdvancedPower:
      b.elm_advanced_power = name_or_none(type);
      return;
    case G::ThirdPower:
      b.third_power_plant = name_or_none(type);
      return;
    case G::AlliedDisguise:
      // The three disguises share one array: index 0 for Allied, 1 for Soviet, 2 for Third.
      lists.infantry_disguises[0] = name_or_none(type);
      return;
    case G::SovietDisguise:
      lists.infantry_disguises[1] = name_or_none(type);
      return;
    case G::ThirdDisguise:
      lists.infantry_disguises[2] = name_or_none(type);
      return;
    case G::V3:
      r.rules_missile_spawn.v3.type_name = name_or_empty(type);
      return;
    case G::Dmisl:
      r.rules_missile_spawn.dmisl.type_name = name_or_empty(type);
      return;
    case G::Cmisl:
      r.rules_missile_spawn.cmisl.type_name = name_or_empty(type);
      return;
  }
}

}  // namespace

// Reads the scalars first, then the lists and references. In the Onyx way the lists of
// kOnyxGeneralLists go ahead of the table and accept only types that exist already. A scalar row
// ends in one of three ways: absent leaves the old value, none clears it, and a name replaces it.
void RulesPassProcessor::allocate_general_references(const IniFile& pass) {
  RulesPassProcessor& processor = *this;
  const bool base_game = util::du2_launch::enabled();
  // Left null unless the base game launch is enabled, and that null sends the audio_visual rows to
  // [General] in the loop below.
  const IniSection* audio_visual = base_game ? pass.section("AudioVisual") : nullptr;
  const IniSection empty;
  const IniSection* general = pass.section("General");
  if (!general) {
    if (!audio_visual) return;
    general = &empty;
  }
  const bool onyx = onyx_switch::onyx_way();
  read_general_scalars(processor, *general, onyx);
  // These reads come before the table walk, so the types that the table may add are not yet there
  // to be found by them.
  if (onyx) {
    for (const auto& [key, family] : kOnyxGeneralLists)
      processor.store_general_list(key, processor.resolve_existing_list_from(*general, key, family, 2048));
  }
  for (const GeneralReference& entry : kGeneralReferences) {
    if (onyx && entry.onyx_listed) continue;
    // The choice is made per row and per section, not per key. Once [AudioVisual] is in use, a
    // flagged key that is missing there is not looked up in [General] as a second try.
    const IniSection& section = entry.audio_visual && audio_visual ? *audio_visual : *general;
    if (entry.slot == G::List) {
      processor.store_general_list(entry.key, processor.resolve_list_from(section, entry.key, entry.family));
      continue;
    }
    // VehicleParachute is resolved like the other scalars, with the same 128 limit, except that
    // the read goes through the npatch_read wrapper.
    const TypeKey type = entry.key == "VehicleParachute"
                             ? onyx_switch::npatch_read(
                                   [&] { return processor.resolve_scalar_from(section, entry.key, entry.family, 128); })
                             : processor.resolve_scalar_from(section, entry.key, entry.family, 128);
    // This check is what lets store_general_scalar treat everything other than a name as an
    // explicit none. Without it, a file that does not mention a key would wipe the reference set
    // by an earlier file.
    if (type.kind == TypeKey::Kind::Absent) continue;
    store_general_scalar(processor, entry.key, entry.slot, type);
    // The Onyx controls get this weapon in addition to the ordinary map entry written just above,
    // and an explicit none is passed on as well.
    if (onyx && entry.key == "DropPodWeapon") onyx_globals::store_drop_pod_weapon(processor, type);
  }
}

namespace {
// Replaces the whole row with what this section gives, without handing over the earlier row as a
// fallback. The row number must lie within the table, since at throws otherwise.
void difficulty_read_pass(RulesPassProcessor& processor, const IniSection& section, std::size_t row) {
  processor.registry.rules_difficulty_rows.at(row) = ruleset::sections::DifficultyRules::read_pass(section);
}
void crate_and_land_apply_pass(RulesPassProcessor& processor, const IniFile& pass,
                               const sound_ini::SoundRegistry& sounds) {
  const IniSection& section = pass.section_or_empty("CrateRules");
  // Builds a lookup for one family whose answer has three states. An empty outer optional means
  // the key is absent, a filled outer with an empty inner means an explicit none, and both filled
  // means a name. The lookups hold the section by reference, so they may be used only while this
  // function runs.
  const auto resolver = [&](RulesTypeFamily family) {
    return [&processor, &section, family](std::string_view key) -> std::optional<std::optional<std::string>> {
      TypeKey type = processor.resolve_scalar_from(section, key, family, 128);
      if (type.kind == TypeKey::Kind::Absent) return std::nullopt;
      if (type.kind == TypeKey::Kind::None) return std::optional<std::string>();
      return std::optional<std::string>(std::move(type.key));
    };
  };
  crate_rules::CrateReferences references{resolver(RulesTypeFamily::Overlay), resolver(RulesTypeFamily::Vehicle),
                                          [&](std::string_view key, std::optional<std::string> current) {
                                            return sounds.read_rules_reference(section, key, 128, std::move(current));
                                          }};
  processor.registry.rules_crate.apply_pass(pass, references);
}
void missile_spawn_read_general(RulesPassProcessor& processor, const IniSection& general) {
  processor.registry.rules_missile_spawn.read_general(general);
}
// Every pass: a catalog, once it exists, reads its types' sections from
// later files too, and any section may name a radiation type.
void helios_catalog_passes(RulesPassProcessor& processor, const IniFile& pass) {
  auto& registry = processor.registry;
  // Unlike the two catalogs below, this one is never created here; it is read only if it exists
  // already.
  if (registry.helios_radiation_types) registry.helios_radiation_types->apply_pass(pass);
  // The catalog is created by the first file that has the list section and then stays. If file 1
  // has no [ShieldTypes], file 2 has it and file 3 does not, the catalog reads files 2 and 3, and
  // file 1 is not revisited. The digital display catalog below works the same way.
  if (!registry.helios_shield_types && pass.section("ShieldTypes") != nullptr) registry.helios_shield_types.emplace();
  if (registry.helios_shield_types) registry.helios_shield_types->apply_pass(pass);
  if (!registry.helios_digital_display_types && pass.section("DigitalDisplayTypes") != nullptr) {
    registry.helios_digital_display_types.emplace();
  }
  if (registry.helios_digital_display_types) registry.helios_digital_display_types->apply_pass(pass);
}
std::expected<void, RulesError> tiberium_image_read(RulesPassProcessor& processor, std::size_t index,
                                                    const IniSection& section) {
  // The count is taken at the moment of the call, so the image read is given the number of
  // overlays registered so far, including those added by earlier steps of this pass.
  const std::size_t overlays = processed_type::family_count(processor.registry.families, RulesTypeFamily::Overlay);
  return processor.registry.tiberiums[index].tiberium_image.read_ini(section, overlays);
}
// Reads a projectile in three steps: its crush sound, then its art and image together, then its
// two weapon references. The type is looked up again after each step that may add types, because a
// family's list can move its elements when it grows and an older reference would then dangle.
void projectile_read(RulesPassProcessor& processor, std::size_t index, const IniSection& section, const IniFile& art,
                     const sound_ini::SoundRegistry& sounds) {
  auto& projectiles = processor.registry.families.at(RulesTypeFamily::Projectile);
  {
    ProcessedType& type = projectiles.at(index);
    type.object_crush_sound = sounds.read_rules_reference(section, "CrushSound", 128, type.object_crush_sound);
  }
  // Both states are taken out: the trailer may add animation types.
  auto art_state = std::move(projectiles.at(index).projectile_art);
  auto image = std::move(projectiles.at(index).object_image);
  // The names are views into registry.colors, so the colors must not change while this list is in
  // use.
  std::vector<std::string_view> schemes;
  for (const auto& color : processor.registry.colors) schemes.push_back(color.first);
  projectile_type::ProjectileArtState::read_pass(art_state, image, object_image::ObjectImageState::kPlainObjectLoad,
                                                 section, art, schemes, processor);
  ProcessedType& type = processor.registry.families.at(RulesTypeFamily::Projectile).at(index);
  type.projectile_art = std::move(art_state);
  type.object_image = std::move(image);
  // Pairing each key with a member pointer lets one body serve both fields. A name replaces the
  // field, none clears it, and an absent key matches neither branch and leaves it alone.
  for (auto [key, field] : {std::pair{"AirburstWeapon", &ProcessedType::airburst_weapon},
                            std::pair{"ShrapnelWeapon", &ProcessedType::shrapnel_weapon}}) {
    TypeKey weapon = processor.resolve_scalar_from(section, key, RulesTypeFamily::Weapon, 128);
    // Taken after the weapon is resolved, not before the loop, since resolving can add types to
    // the registry.
    ProcessedType& current = processor.registry.families.at(RulesTypeFamily::Projectile).at(index);
    if (weapon.kind == TypeKey::Kind::Key) {
      current.*field = std::move(weapon.key);
    } else if (weapon.kind == TypeKey::Kind::None) {
      current.*field = std::nullopt;
    }
  }
}
bool has_section(const IniFile& ini, std::string_view name) { return ini.section_position(name).has_value(); }

}  // namespace

// Takes the result of a list read to its storage: a dedicated field for the keys compared below,
// otherwise the shared map under the key's name. No value means the key was absent and the stored
// list stays. A list that is present but empty does replace the stored one.
void RulesPassProcessor::store_general_list(std::string_view key, std::optional<std::vector<std::string>> list) {
  GeneralTypeLists& lists = registry.rules_general_type_lists;
  std::vector<std::string>* field = nullptr;
  if (key == "MetallicDebris")
    field = &lists.metallic_debris;
  else if (key == "BridgeExplosions")
    field = &lists.bridge_explosions;
  else if (key == "WeatherConClouds")
    field = &lists.weather_con_clouds;
  else if (key == "WeatherConBolts")
    field = &lists.weather_con_bolts;
  else if (key == "AmerParaDropInf")
    field = &lists.paradrop_infantry[0];
  else if (key == "AllyParaDropInf")
    field = &lists.paradrop_infantry[1];
  else if (key == "SovParaDropInf")
    field = &lists.paradrop_infantry[2];
  else if (key == "ZudoParaDropInf")
    field = &lists.paradrop_infantry[3];
  else if (key == "AnimToInfantry")
    field = &lists.anim_to_infantry;
  else if (key == "DefaultMirageDisguises")
    field = &lists.default_mirage_disguises;
  else if (key == "SecretInfantry")
    field = &lists.secret_lab_choices[0];
  else if (key == "SecretUnits")
    field = &lists.secret_lab_choices[1];
  else if (key == "SecretBuildings")
    field = &lists.secret_lab_choices[2];
  // DropPod has no dedicated field, so this test must come first in the Onyx way, or the list
  // would end up in the shared map. Outside the Onyx way it does go to that map.
  if (key == "DropPod" && onyx_switch::onyx_way()) {
    if (list) registry.onyx_global_controls.drop_pod.locomotor.anims = std::move(*list);
  } else if (field) {
    if (list) *field = std::move(*list);
  } else if (list) {
    registry.rules_type_references.lists[std::string(key)] = std::move(*list);
  }
}

// Starts a processor from an existing registry, which is moved in. Only the registry and the image
// swap flag are carried over; everything else begins as in a newly constructed processor.
RulesPassProcessor RulesPassProcessor::with_registry_and_image_swap(NativeRulesRegistryState registry,
                                                                    bool image_swap) {
  RulesPassProcessor processor;
  processor.registry = std::move(registry);
  processor.image_swap = image_swap;
  return processor;
}

void RulesPassProcessor::compact_model_plan() {
  // An empty plan compacts to itself.
  if (registry.model_plan == voxel_model_plan::VoxelModelPlan{}) return;
  // The types hold model slots that refer to the plan, so the plan and the slots have to change
  // together. The callback gives the compaction write access to the slots of each type in the
  // families table.
  voxel_model_plan::VoxelModelPlan::compact(registry.model_plan,
                                            [this](const std::function<void(object_image::ModelSlots&)>& visit) {
                                              // The families table is ordered by family number.
                                              for (auto& [family, types] : registry.families) {
                                                for (ProcessedType& type : types) visit(type.object_image.model_slots);
                                              }
                                            });
}

// --- One pass ----------------------------------------------------------------

std::expected<void, RulesError> RulesPassProcessor::apply_pass(const IniFile& pass, const IniFile& art,
                                                               const sound_ini::EvaRegistry& eva, bool root,
                                                               const sound_ini::SoundRegistry& sounds) {
  // A failed pass returns partway through and leaves its earlier changes in the registry. Applying
  // another file on top of that would build on a half-applied state, so it is treated as a
  // programming error.
  if (poisoned_) util::invariant_failed("a processor whose pass failed is recovered before its next pass");
  auto [result, reads] = onyx_switch::record([&] { return process_pass(pass, art, eva, root, sounds); });
  // The recorded key reads are kept before the result is checked, so a failing pass still
  // contributes the keys it read up to the failure.
  key_reads.absorb(std::move(reads));
  if (!result) {
    poisoned_ = true;
    return result;
  }
  // This runs only after a pass that succeeded, and outside the recorded call, so what it does is
  // not part of the reads absorbed above.
  if (util::du2_launch::enabled()) onyx_globals::derive_du2_base_defense_values(*this);
  return {};
}

// The first definition of a color wins. If one file has Gold and a later one has GOLD with another
// value, the names match without regard to case and the first value stays. New colors go to the
// end, which keeps the order of the scheme names that later steps build from this list.
void RulesPassProcessor::allocate_colors(const IniFile& pass) {
  const IniSection* colors = pass.section("Colors");
  if (colors == nullptr) return;
  for (const auto& [key, value] : colors->raw_entries()) {
    const bool known = std::any_of(registry.colors.begin(), registry.colors.end(), [&](const auto& color) {
      return util::ascii::equals_ignore_case(color.first, key);
    });
    if (!known) registry.colors.emplace_back(std::string(key), std::string(colors->get(key).value_or(value)));
  }
}

// In such a list the values are the type names; the keys only give the order of reading. Each
// value is read with the given buffer limit, blank values are passed over, and a name that is
// registered already is found again and not added twice. A side is exempt from the none check.
void RulesPassProcessor::allocate_explicit_family(const IniFile& ini, std::string_view name, RulesTypeFamily family,
                                                  std::size_t buffer) {
  const IniSection* section = ini.section(name);
  if (section == nullptr) return;
  for (std::string_view key : section->physical_keys()) {
    const std::string value = section->read_string(key, "", buffer);
    if (value.empty()) continue;
    if (family != RulesTypeFamily::Side && is_none_name(value)) continue;
    find_or_construct_within_bound(family, value);
  }
}

// Here the key is the side's name and the value lists its members, which may be countries or other
// sides. A side that is named contributes a copy of its current member list. If side A holds
// countries 0 and 1, and country Z has index 5, then "A,Z" gives 0, 1, 5. Names that match neither
// are ignored, and repeated countries are not merged.
std::expected<void, RulesError> RulesPassProcessor::allocate_sides(const IniSection& sides) {
  for (std::string_view key : sides.physical_keys()) {
    if (key.empty()) continue;
    const auto side = find_or_construct_within_bound(RulesTypeFamily::Side, key);
    // Without an index the side could not be registered, so its members are skipped and the pass
    // goes on.
    if (!side) continue;
    const auto raw = sides.read_name(key, 128);
    const std::string text(raw.value_or(""));
    std::vector<std::int32_t> members;
    auto pieces = ini_value::strtok(text, ",");
    while (auto piece = pieces.next()) {
      const std::string_view name = *piece;
      std::vector<std::int32_t> adding;
      const std::int32_t country = country_index_of_name(name);
      if (country != type_projections::kNoHouseType) {
        adding.push_back(country);
      } else if (auto other = find_existing(RulesTypeFamily::Side, name)) {
        // The side's own entry is written only after the loop, so a side that names itself gets
        // the list it had before this line, for instance from an earlier pass.
        adding = processed_type::read_member(registry.families, RulesTypeFamily::Side, *other).side_country_members;
      }
      for (std::int32_t index : adding) {
        // The size is checked before each addition, so exactly kSideListBound members are accepted
        // and one more fails the pass. Members brought in through another side count one by one.
        // On this path the new list is not stored, though the side itself stays registered.
        if (members.size() + 1 > kSideListBound) {
          return std::unexpected(
              RulesError::invalid_value("Sides", std::string(key),
                                        "at most " + std::to_string(kSideListBound) +
                                            " Countries, counting each Side named by its own list (a TILMARK bound)",
                                        std::string(sides.get(key).value_or(""))));
        }
        members.push_back(index);
      }
    }
    auto& countries = registry.families[RulesTypeFamily::Country];
    std::optional<std::int32_t> bad;
    for (std::int32_t index : members) {
      // The loop stops at the first index outside the country list, so countries ahead of it have
      // their side set and those after it do not. The error is reported only after the member list
      // is stored.
      if (index < 0 || static_cast<std::size_t>(index) >= countries.size()) {
        bad = index;
        break;
      }
      // A country holds a single side index, so if two sides list it, the one read last wins,
      // while both keep it in their member lists.
      countries[static_cast<std::size_t>(index)].country_side_index = static_cast<std::int32_t>(*side);
    }
    processed_type::read_member(registry.families, RulesTypeFamily::Side, *side).side_country_members = members;
    if (bad) {
      return std::unexpected(RulesError::invalid_value(
          "Sides", std::string(key), "a nonnegative resolved native Country index", std::to_string(*bad)));
    }
  }
  return {};
}

// In the Onyx way the lists accept only buildings that are registered already, which is why
// process_pass calls this after the type lists. An absent key leaves the list of an earlier pass
// in place.
void RulesPassProcessor::allocate_ai_lists(const IniSection& ai, bool onyx) {
  for (std::string_view key : kAiBuildingLists) {
    auto list = onyx ? resolve_existing_list_from(ai, key, RulesTypeFamily::Building, 2048)
                     : resolve_list_from(ai, key, RulesTypeFamily::Building);
    if (list) registry.rules_type_references.lists[std::string(key)] = std::move(*list);
  }
  registry.rules_patrol_scan_minutes = ai.read_double_bits("PatrolScan", registry.rules_patrol_scan_minutes);
  registry.rules_comp_easy_bonus = ai.read_bool("CompEasyBonus", registry.rules_comp_easy_bonus);
}

void RulesPassProcessor::read_prerequisite_lists(const IniSection& general) {
  for (std::size_t i = 0; i < kPrerequisiteKeys.size(); ++i) {
    const auto value = general.read_name(kPrerequisiteKeys[i], 128);
    if (!value) continue;
    // The pieces made by split_commas are views, so the text needs a named copy that outlives the
    // parse.
    const std::string text(*value);
    registry.rules_prerequisite_lists[i] = parse_prerequisites(split_commas(text));
  }
}

// Resolves one reference and mirrors it in the shared pointer map. A name is stored under the INI
// key, none removes the entry, and an absent key leaves the entry from an earlier pass. After
// FlameDamage=X in one file and FlameDamage=none in the next, the map has no FlameDamage entry.
// The resolved key is returned for callers that need more than the map.
TypeKey RulesPassProcessor::pointer(const IniSection& section, std::string_view key, RulesTypeFamily family) {
  TypeKey resolved = resolve_scalar_from(section, key, family, 128);
  auto& pointers = registry.rules_type_references.pointers;
  if (resolved.kind == TypeKey::Kind::Key) pointers[std::string(key)] = resolved.key;
  if (resolved.kind == TypeKey::Kind::None) pointers.erase(std::string(key));
  return resolved;
}

// Most references here go through pointer into the shared map. DeathWeapon, IonCannonWarhead and
// SplashList have fields of their own, so they repeat the rules by hand: a name replaces, none
// clears, and absent keeps.
void RulesPassProcessor::allocate_combat_references(const IniSection& combat, bool onyx) {
  registry.rules_ammo_crate_damage = combat.read_int("AmmoCrateDamage", registry.rules_ammo_crate_damage);
  registry.rules_ion_cannon_damage = combat.read_int("IonCannonDamage", registry.rules_ion_cannon_damage);
  registry.rules_tiberium_explosion_damage =
      combat.read_int("TiberiumExplosionDamage", registry.rules_tiberium_explosion_damage);
  std::optional<std::vector<std::string>> splash;
  if (onyx) {
    splash = resolve_existing_list_from(combat, "SplashList", RulesTypeFamily::Animation, 2048);
  } else {
    for (std::string_view key : {"Scorches", "Scorches1", "Scorches2", "Scorches3", "Scorches4"}) {
      // The resolved lists are not stored. The call is made for what resolving does to the Smudge
      // family, and the Onyx way leaves these keys out.
      resolve_list_from(combat, key, RulesTypeFamily::Smudge);
    }
    splash = resolve_list_from(combat, "SplashList", RulesTypeFamily::Animation);
  }
  if (splash) registry.select_anim.splash_list = std::move(*splash);
  for (std::string_view key : {"FlameDamage", "FlameDamage2", "C4Warhead", "CrushWarhead"}) {
    pointer(combat, key, RulesTypeFamily::Warhead);
  }
  for (std::string_view key :
       {"V3Warhead", "DMislWarhead", "V3EliteWarhead", "DMislEliteWarhead", "CMislWarhead", "CMislEliteWarhead"}) {
    pointer(combat, key, RulesTypeFamily::Warhead);
  }
  pointer(combat, "IvanWarhead", RulesTypeFamily::Warhead);
  const TypeKey death = resolve_scalar_from(combat, "DeathWeapon", RulesTypeFamily::Weapon, 128);
  if (death.kind == TypeKey::Kind::Key) registry.rules_death_weapon = death.key;
  if (death.kind == TypeKey::Kind::None) registry.rules_death_weapon.reset();
  registry.rules_mind_control_attack_line_frames =
      combat.read_int("MindControlAttackLineFrames", registry.rules_mind_control_attack_line_frames);
  pointer(combat, "DrainAnimationType", RulesTypeFamily::Animation);
  registry.rules_drain_money_frame_delay =
      combat.read_int("DrainMoneyFrameDelay", registry.rules_drain_money_frame_delay);
  registry.rules_drain_money_amount = combat.read_int("DrainMoneyAmount", registry.rules_drain_money_amount);
  pointer(combat, "ControlledAnimationType", RulesTypeFamily::Animation);
  pointer(combat, "PermaControlledAnimationType", RulesTypeFamily::Animation);
  const TypeKey ion = resolve_scalar_from(combat, "IonCannonWarhead", RulesTypeFamily::Warhead, 128);
  if (ion.kind == TypeKey::Kind::Key) registry.rules_ion_cannon_warhead = ion.key;
  // This field is a plain string, so none is held as empty, whereas the death weapon above is an
  // optional and is reset.
  if (ion.kind == TypeKey::Kind::None) registry.rules_ion_cannon_warhead.clear();
  for (std::string_view key : {"DefaultLargeGreySmokeSystem", "DefaultSmallGreySmokeSystem", "DefaultSparkSystem",
                               "DefaultLargeRedSmokeSystem", "DefaultSmallRedSmokeSystem", "DefaultDebrisSmokeSystem",
                               "DefaultFireStreamSystem", "DefaultTestParticleSystem", "DefaultRepairParticleSystem"}) {
    pointer(combat, key, RulesTypeFamily::ParticleSystem);
  }
}

void RulesPassProcessor::allocate_special_weapons(const IniSection& special, const IniFile& pass) {
  pointer(special, "NukeWarhead", RulesTypeFamily::Warhead);
  pointer(special, "NukeProjectile", RulesTypeFamily::Projectile);
  pointer(special, "NukeDown", RulesTypeFamily::Projectile);
  pointer(special, "MutateWarhead", RulesTypeFamily::Warhead);
  pointer(special, "MutateExplosionWarhead", RulesTypeFamily::Warhead);
  pointer(special, "EMPulseWarhead", RulesTypeFamily::Warhead);
  pointer(special, "EMPulseProjectile", RulesTypeFamily::Projectile);
  // The warhead family was already read in process_type_data, before [CombatDamage], [Radiation]
  // and this section could name new warheads. Reading the family again lets a warhead first named
  // in one of them get its section from the same file. Warheads already known are read a second
  // time as well.
  if (processed_type::family_count(registry.families, RulesTypeFamily::Warhead) != 0) {
    pass_families::process_warhead_family(*this, pass);
  }
}

// Reads each numbered entry of the list and then the section of the tiberium in that slot. The
// tiberiums live in a plain list of their own, not in the families table. A negative slot or a
// failed image read ends the pass with an error, and entries handled before it stay applied.
std::expected<void, RulesError> RulesPassProcessor::process_tiberiums(const IniSection& tiberiums, const IniFile& pass,
                                                                      bool onyx) {
  for (std::string_view key : tiberiums.physical_keys()) {
    const std::int32_t slot = ini_value::crt_atoi(key);
    const std::string name = tiberiums.read_string(key, "", 24);
    // The empty check comes before the sign check, so a line such as "-1=" is passed over and does
    // not fail the pass.
    if (name.empty()) continue;
    if (slot < 0) {
      return std::unexpected(RulesError::invalid_value("Tiberiums", std::string(key),
                                                       "a nonnegative native Tiberium slot", std::string(key)));
    }
    std::size_t selected = static_cast<std::size_t>(slot);
    // A slot past the end does not leave a gap: the new tiberium is appended. With 4 tiberiums
    // present, key 7 creates index 4.
    if (selected >= registry.tiberiums.size()) {
      selected = registry.tiberiums.size();
      registry.tiberiums.emplace_back(name);
    }
    // The section is found by the stored name, not by the name in this entry. When the slot is
    // taken already, the entry's value does not rename it: if slot 0 holds Ore, then "0=Gems"
    // still reads the section [Ore].
    const IniSection* found = pass.section(registry.tiberiums[selected].native_stored_id);
    if (found == nullptr) continue;
    const IniSection section = *found;
    ProcessedType& tiberium = registry.tiberiums[selected];
    tiberium.body.overlay_rules_pass(section);
    std::vector<std::string_view> scheme_names;
    for (const auto& color : registry.colors) scheme_names.push_back(color.first);
    tiberium.tiberium_color_scheme = section.read_color_scheme("Color", tiberium.tiberium_color_scheme, scheme_names);
    if (auto debris = resolve_list_from(section, "Debris", RulesTypeFamily::Animation)) {
      // Indexed anew because resolving the debris list runs code that works on the same registry.
      registry.tiberiums[selected].tiberium_debris = std::move(*debris);
    }
    if (auto image = tiberium_image_read(*this, selected, section); !image) return image;
    if (onyx) {
      // The extension is moved out for the read and put back afterwards, because the resolver
      // works on this processor and its registry at the same time. Until it is put back, the entry
      // in the registry is in a moved-from state.
      onyx_tiberium::TiberiumExtRules ext = std::move(registry.tiberiums[selected].tiberium_ext);
      ext.read_pass(section, onyx_globals::tiberium_resolver(*this));
      registry.tiberiums[selected].tiberium_ext = std::move(ext);
    }
  }
  return {};
}

// Runs the steps of one pass in a fixed order, and a failure in the sides or the tiberiums returns
// at once with the earlier steps already applied. Type names are registered first, then global
// references, then the types' own sections, so that a type named by a list or by [General] exists
// before its section is read.
std::expected<void, RulesError> RulesPassProcessor::process_pass(const IniFile& pass, const IniFile& art,
                                                                 const sound_ini::EvaRegistry& eva, bool root,
                                                                 const sound_ini::SoundRegistry& sounds) {
  const bool onyx = onyx_switch::onyx_way();
  if (onyx) registry.onyx_global_controls.read_pass(pass);
  if (!merged_ini) merged_ini = IniFile();
  // Each pass is merged into one running INI. It supplies settings that must look across files,
  // and finish uses it as the base of its output.
  merged_ini->merge_rules_projection(pass);
  // Read from the merged INI and not from this pass, so a flag set by an earlier file still holds
  // when this file has no such key.
  art_image_swap = onyx_switch::helios_read(
      [&] { return merged_ini->section_or_empty("General").read_bool("ArtImageSwap", art_image_swap); });
  // Colors come before anything that reads a color scheme, since projectiles and tiberiums pass
  // the list of registered names along with the read.
  allocate_colors(pass);
  if (has_section(pass, "ColorAdd")) color_add_apply_pass(*this, pass);
  for (const TypeListRow& row : kTypeListRows) {
    if (row.family != RulesTypeFamily::Side) {
      allocate_explicit_family(pass, row.section, row.family, 32);
    } else if (const IniSection* sides = pass.section("Sides")) {
      // Sides hold member lists and can fail, so they do not go through the plain list reader that
      // the other rows use.
      if (auto sided = allocate_sides(*sides); !sided) return sided;
    }
  }
  if (const IniSection* ai = pass.section("AI")) allocate_ai_lists(*ai, onyx);
  if (has_section(pass, "Powerups")) powerups_apply_pass(*this, pass);
  if (const IniSection* general = pass.section("General")) {
    read_prerequisite_lists(*general);
  }
  // The second condition admits a base game file that has only [AudioVisual];
  // allocate_general_references applies the same rule at its start.
  if (pass.section("General") || (util::du2_launch::enabled() && pass.section("AudioVisual"))) {
    allocate_general_references(pass);
  }
  // Weapons listed here are registered before the type data step, so its weapon loop reads their
  // sections in this same pass.
  if (onyx) allocate_explicit_family(pass, "WeaponTypes", RulesTypeFamily::Weapon, 2048);
  if (onyx) onyx_globals::read_before_type_data(*this, pass);
  process_type_data(pass, art, eva, root, sounds);
  if (onyx) onyx_globals::read_after_type_data(*this, pass, root);
  const std::array<std::string_view, 3> difficulties = {"Easy", "Normal", "Difficult"};
  // The row number ties each section to its place in the difficulty table: Easy is 0, Normal is 1,
  // Difficult is 2.
  for (std::size_t row = 0; row < difficulties.size(); ++row) {
    if (const IniSection* section = pass.section(difficulties[row])) difficulty_read_pass(*this, *section, row);
  }
  registry.rules_land.apply_pass(pass);
  if (has_section(pass, "CrateRules")) crate_and_land_apply_pass(*this, pass, sounds);
  if (const IniSection* combat = pass.section("CombatDamage")) allocate_combat_references(*combat, onyx);
  if (const IniSection* general = pass.section("General")) missile_spawn_read_general(*this, *general);
  if (const IniSection* radiation = pass.section("Radiation"))
    pointer(*radiation, "RadSiteWarhead", RulesTypeFamily::Warhead);
  helios_catalog_passes(*this, pass);
  if (has_section(pass, "AudioVisual")) {
    audio_visual_references::allocate_audio_visual_references(*this, pass, sounds);
  }
  // Comes after the other steps that can name warheads, because it ends by reading the warhead
  // family again.
  if (const IniSection* special = pass.section("SpecialWeapons")) allocate_special_weapons(*special, pass);
  if (const IniSection* tiberiums = pass.section("Tiberiums")) {
    if (auto read = process_tiberiums(*tiberiums, pass, onyx); !read) return read;
  }
  // Reached only when no step failed; finish compacts once more for its own use.
  compact_model_plan();
  return {};
}

// --- Type data ---------------------------------------------------------------

void RulesPassProcessor::read_weapon(std::size_t index, const IniSection& section, bool onyx) {
  // Looks the weapon up again on each use and holds no reference. The reads below can add types,
  // which may move list elements in memory.
  auto weapon = [&]() -> processed_type::WeaponReadState& {
    return processed_type::read_member(registry.families, RulesTypeFamily::Weapon, index).weapon;
  };
  weapon().damage = section.read_int("Damage", weapon().damage);
  weapon().speed = section.read_speed("Speed", weapon().speed);
  weapon().range_leptons = section.read_range("Range", weapon().range_leptons);
  if (onyx) {
    // The Onyx way accepts only animations that exist already, while the other branch uses the
    // resolver that is not limited to them. In both, an absent key keeps the current list.
    if (auto anims = resolve_existing_list_from(section, "Anim", RulesTypeFamily::Animation, 2048)) {
      weapon().anim = std::move(*anims);
    }
  } else if (auto anims = resolve_list_from(section, "Anim", RulesTypeFamily::Animation)) {
    weapon().anim = std::move(*anims);
  }
  // Handles the optional name fields. A name replaces the value, none resets it, and an absent key
  // changes nothing.
  auto scalar = [&](std::string_view key, RulesTypeFamily family,
                    std::optional<std::string> processed_type::WeaponReadState::*field) {
    const TypeKey resolved = resolve_scalar_from(section, key, family, 128);
    if (resolved.kind == TypeKey::Kind::Key) weapon().*field = resolved.key;
    if (resolved.kind == TypeKey::Kind::None) (weapon().*field).reset();
  };
  scalar("AssaultAnim", RulesTypeFamily::Animation, &processed_type::WeaponReadState::assault_anim);
  scalar("OccupantAnim", RulesTypeFamily::Animation, &processed_type::WeaponReadState::occupant_anim);
  scalar("OpenToppedAnim", RulesTypeFamily::Animation, &processed_type::WeaponReadState::open_topped_anim);
  const std::string particles = section.read_string("AttachedParticleSystem", "", 20);
  if (!particles.empty() && !util::ascii::equals_ignore_case(particles, "<none>")) {
    const std::size_t system = *find_or_construct_within_bound(RulesTypeFamily::ParticleSystem, particles);
    weapon().attached_particle_system = resolved_type_key(RulesTypeFamily::ParticleSystem, system);
  }
  // Warhead and projectile are stored as an index into their family and not as a name, so an index
  // stays right only while the family keeps its order. An empty value keeps the old index, and
  // none resets it.
  auto indexed = [&](std::string_view key, RulesTypeFamily family,
                     std::optional<std::uint64_t> processed_type::WeaponReadState::*field) {
    const std::string value = section.read_string(key, "", 128);
    if (value.empty()) return;
    if (is_none_name(value)) {
      (weapon().*field).reset();
      return;
    }
    // The right side of an assignment is evaluated first, so the weapon is looked up after the new
    // type has been added.
    weapon().*field = *find_or_construct_within_bound(family, value);
  };
  indexed("Warhead", RulesTypeFamily::Warhead, &processed_type::WeaponReadState::warhead);
  indexed("Projectile", RulesTypeFamily::Projectile, &processed_type::WeaponReadState::projectile);
  if (!onyx) return;
  // These references must name a type that exists already; nothing is created for them. The result
  // has three states: an empty outer optional for an absent key, an empty inner one for none, and
  // a name otherwise, so the callers can assign the inner value directly.
  auto existing = [&](std::string_view key, RulesTypeFamily family) -> std::optional<std::optional<std::string>> {
    const TypeKey resolved = resolve_existing_type_from(section, key, family);
    if (resolved.kind == TypeKey::Kind::Key) return std::optional<std::string>(resolved.key);
    if (resolved.kind == TypeKey::Kind::None) return std::optional<std::string>();
    return std::nullopt;
  };
  if (auto bolt = existing("Bolt.ParticleSystem", RulesTypeFamily::ParticleSystem)) {
    weapon().onyx_bolt_particle_system = std::move(*bolt);
  }
  if (auto ivan = existing("IvanBomb.Warhead", RulesTypeFamily::Warhead))
    weapon().onyx_ivan_bomb_warhead = std::move(*ivan);
  if (auto abductor = existing("Abductor.Anim", RulesTypeFamily::Animation)) {
    weapon().onyx_abductor_anim = std::move(*abductor);
  }
}

// Replaces the speed read from the weapon's section with one computed from its range and the
// gravity setting, for weapons whose projectile has a ROT of 0. A missing ROT counts as 0 too, so
// Speed=40 survives with ROT=8 but not when ROT is left out. It needs both the weapon and the
// projectile loops to have run.
void RulesPassProcessor::apply_ballistic_speeds() {
  auto weapons = registry.families.find(RulesTypeFamily::Weapon);
  if (weapons == registry.families.end()) return;
  const auto* projectiles = processed_type::family_list(registry.families, RulesTypeFamily::Projectile);
  for (ProcessedType& type : weapons->second) {
    // The projectile is held as an index, so it is checked against the family's size before use. A
    // weapon without a usable projectile keeps the speed it has.
    if (!type.weapon.projectile || projectiles == nullptr || *type.weapon.projectile >= projectiles->size()) continue;
    const IniSection& body = (*projectiles)[*type.weapon.projectile].body;
    if (body.read_int("ROT", 0) != 0) continue;
    type.weapon.speed = util::native_ballistics::ballistic_launch_speed(
        type.weapon.range_leptons, util::native_ballistics::GravitySetting::integer(registry.rules_gravity),
        body.read_bool("Floater", false));
  }
}

void RulesPassProcessor::process_type_data(const IniFile& pass, const IniFile& art, const sound_ini::EvaRegistry& eva,
                                           bool root, const sound_ini::SoundRegistry& sounds) {
  const bool onyx = onyx_switch::onyx_way();
  // Asked anew at each use, so the loops below also reach types that were added to the same family
  // while they ran.
  auto count = [&](RulesTypeFamily family) { return processed_type::family_count(registry.families, family); };
  if (onyx || registry.npatch_side_extensions) onyx_house_state::read_side_extensions(*this, pass, eva, onyx);
  if (registry.onyx_armors) registry.onyx_armors->read_pass(pass);
  if (onyx) registry.onyx_mouse_cursors.read_pass(pass);
  if (registry.onyx_prerequisites) {
    registry.onyx_prerequisites->apply_pass(
        pass, [this](const std::vector<std::string_view>& names) { return parse_prerequisites(names); },
        [this](std::string_view name) -> std::optional<onyx_prerequisites::PrerequisiteAlternate> {
          auto found = find_existing_techno_type(name);
          if (!found) return std::nullopt;
          return onyx_prerequisites::PrerequisiteAlternate{found->category, std::move(found->key)};
        });
  }
  // A family pass visits only its family's members, so an empty family has
  // nothing for it to do.
  if (count(RulesTypeFamily::Country) != 0 || count(RulesTypeFamily::Side) != 0) {
    pass_families::process_house_family(*this, pass, root);
  }
  if (count(RulesTypeFamily::SuperWeapon) != 0) pass_families::process_super_weapon_family(*this, pass, eva, sounds);
  // Animations are read from the art INI; the rules file of this pass is not handed over.
  if (count(RulesTypeFamily::Animation) != 0) pass_families::process_anim_family(*this, art, sounds);
  for (RulesTypeFamily family :
       {RulesTypeFamily::Building, RulesTypeFamily::Aircraft, RulesTypeFamily::Vehicle, RulesTypeFamily::Infantry}) {
    if (count(family) != 0) pass_techno::process_techno_family(*this, family, pass, art, sounds);
  }
  // Weapons come before projectiles and warheads because reading a weapon can register new ones of
  // both. With Projectile=P and Warhead=W, both new, the later steps still read the sections of P
  // and W in this pass.
  for (std::size_t i = 0; i < count(RulesTypeFamily::Weapon); ++i) {
    if (const IniSection* section = begin_rules_member_read(RulesTypeFamily::Weapon, i, pass)) {
      const IniSection copy = *section;
      read_weapon(i, copy, onyx);
      if (onyx) {
        processed_type::read_member(registry.families, RulesTypeFamily::Weapon, i)
            .weapon.onyx_cursors.read_pass(copy, registry.onyx_mouse_cursors);
      }
    }
  }
  for (std::size_t i = 0; i < count(RulesTypeFamily::Projectile); ++i) {
    if (const IniSection* section = begin_rules_member_read(RulesTypeFamily::Projectile, i, pass)) {
      projectile_read(*this, i, *section, art, sounds);
    }
  }
  if (count(RulesTypeFamily::Warhead) != 0) pass_families::process_warhead_family(*this, pass);
  // Placed after the weapon and projectile loops and run in each pass, since a file may change the
  // weapon's range and another its projectile, and either affects the computed speed.
  apply_ballistic_speeds();
  for (RulesTypeFamily family : {RulesTypeFamily::Terrain, RulesTypeFamily::Smudge, RulesTypeFamily::Overlay}) {
    if (count(family) != 0) pass_families::process_plain_family(*this, family, pass, art, sounds);
  }
  if (count(RulesTypeFamily::Particle) != 0 || count(RulesTypeFamily::ParticleSystem) != 0 ||
      count(RulesTypeFamily::VoxelAnimation) != 0) {
    pass_families::process_particle_families(*this, pass, art, sounds);
  }
}

// --- Finishing ---------------------------------------------------------------

std::pair<IniFile, NativeTypeConstructionTrace> RulesPassProcessor::finish() && {
  // Writes the registry over the merged INI and hands out both. The lists are numbered from the
  // registry, and each written type's section is replaced by its stored body. The processor's
  // contents are moved out, so it must not be used afterwards.
  compact_model_plan();
  // Taken now because the registry is moved into the trace at the end.
  const std::uint64_t super_weapons = processed_type::family_count(registry.families, RulesTypeFamily::SuperWeapon);
  IniFile ini = merged_ini ? std::move(*merged_ini) : IniFile();
  // Builds the list section from scratch with keys counting up from 0, so gaps and odd keys in the
  // input files disappear. Two types A and B give "0=A" and "1=B". A family without a list gives
  // an empty section that still replaces the merged one.
  auto write_list = [&](std::string_view name, const std::vector<ProcessedType>* types) {
    IniSection section(name);
    if (types != nullptr) {
      for (std::size_t i = 0; i < types->size(); ++i) section.set(std::to_string(i), (*types)[i].native_stored_id);
    }
    ini.replace_first_section(std::move(section));
  };
  for (const TypeListRow& row : kTypeListRows) {
    // Sides are left as the files gave them: their section maps names to members, which a numbered
    // list of names could not express.
    if (row.family == RulesTypeFamily::Side) continue;
    write_list(row.section, processed_type::family_list(registry.families, row.family));
  }
  write_list("Tiberiums", &registry.tiberiums);
  IniSection colors("Colors");
  for (const auto& [name, value] : registry.colors) colors.set(name, value);
  ini.replace_first_section(std::move(colors));
  // Holds the names whose sections were written for families other than animations. The comparison
  // is exact, so names that differ in case count as different.
  std::set<std::string, std::less<>> written;
  for (const TypeListRow& row : kTypeListRows) {
    if (row.family == RulesTypeFamily::Side) continue;
    const auto* types = processed_type::family_list(registry.families, row.family);
    if (types == nullptr) continue;
    for (const ProcessedType& type : *types) {
      if (row.family == RulesTypeFamily::Animation) {
        // An animation gives way to a type of the same name from an earlier row: if a building and
        // an animation are both called TOWER, [TOWER] keeps the building's body. Rows after
        // Animations, such as Particles, are written later and replace an animation's section of
        // the same name.
        if (written.contains(type.native_stored_id)) continue;
      } else {
        written.insert(type.native_stored_id);
      }
      ini.replace_first_section(type.body);
    }
  }
  // These two families have no row in the list table, so their bodies are written separately and
  // no numbered list is made for them.
  for (RulesTypeFamily family : {RulesTypeFamily::Weapon, RulesTypeFamily::Projectile}) {
    if (const auto* types = processed_type::family_list(registry.families, family)) {
      for (const ProcessedType& type : *types) ini.replace_first_section(type.body);
    }
  }
  // Written last, so for a shared name the tiberium's body is the one that remains.
  for (const ProcessedType& tiberium : registry.tiberiums) ini.replace_first_section(tiberium.body);
  // The registry is moved only here, after the loops above have finished reading types and
  // tiberiums from it.
  NativeTypeConstructionTrace trace{std::move(registry), std::move(construction_events), super_weapons};
  return {std::move(ini), std::move(trace)};
}

}  // namespace rules::native_processing::pass_processor
