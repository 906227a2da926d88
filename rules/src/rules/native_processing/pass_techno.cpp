/*
 * Reads the types of one techno family from a rules pass into the registry. For each type, the
 * pass processor finds the section and lays it over the body; a short-lived TypeReader then reads
 * the shared keys, the image and finally the keys peculiar to the family. Names become keys
 * through the processor, which may construct new types on the way, so the sequence of reads
 * decides indices and members are addressed by index rather than by a kept reference. The onyx
 * switch selects between two sequences, one of which looks up names that the other constructs.
 * Parsing of grouped settings is left to the TechnoReaderHost passed in.
 */
#include "rules/native_processing/pass_techno.h"

#include <string>
#include <utility>

#include "rules/native_processing/pass_techno/name_lists.h"
#include "rules/native_processing/pass_techno/steps.h"
#include "rules/onyx_switch.h"
#include "util/ascii.h"
#include "util/panic.h"

namespace rules::native_processing::pass_techno {

namespace {

using processed_type::ProcessedType;
using processed_type::TechnoTypeReferences;

using OptionalName = std::optional<std::string> TechnoTypeReferences::*;
using NameList = std::vector<std::string> TechnoTypeReferences::*;

// Lives for the reading of one type. It stores the family and index instead of a pointer, because
// a pointer could dangle once the family grows.
class TypeReader {
 public:
  TypeReader(RulesPassProcessor& processor, RulesTypeFamily family, std::size_t index, const IniSection& section,
             TechnoReaderHost& readers)
      : processor_(processor), family_(family), index_(index), section_(section), readers_(readers) {}

  // Looked up anew on every use: a resolve may append to this family.
  ProcessedType& type() { return processed_type::read_member(processor_.registry.families, family_, index_); }
  // The result is good until the next call that may construct a type; use it at once and do not
  // store it.
  TechnoTypeReferences& references() { return type().techno_references; }

  void scalar(std::string_view key, RulesTypeFamily family, OptionalName field) {
    // Resolved into a local first and the field fetched afterwards, since the resolve may append
    // to the family and move this type.
    const TypeKey resolved = processor_.resolve_scalar_from(section_, key, family, 128);
    apply_type_key(references().*field, resolved);
  }
  void list(std::string_view key, RulesTypeFamily family, NameList field) {
    auto resolved = processor_.resolve_list_from(section_, key, family);
    // A key that could not be read leaves the earlier list alone, while a list that resolved to
    // nothing replaces it with an empty one.
    if (resolved) references().*field = std::move(*resolved);
  }
  // Differs from list in that unknown names are dropped instead of constructed, and in its longer
  // buffer of 2048.
  void existing_list(std::string_view key, RulesTypeFamily family, NameList field) {
    // Retail keys read the extension's way: not counted as extension reads.
    auto resolved = processor_.resolve_existing_list_from(section_, key, family, 2048);
    if (resolved) references().*field = std::move(*resolved);
  }

  void read(const IniSection& body, const IniFile& art, const sound_ini::SoundRegistry& sounds);

 private:
  void read_image(const IniSection& body, const IniFile& art);

  RulesPassProcessor& processor_;
  RulesTypeFamily family_;
  std::size_t index_;
  const IniSection& section_;
  TechnoReaderHost& readers_;
};

// The sequence of the scalar and list calls is significant: new names are appended as they are
// met. Moving a key can shift the indices of types constructed after it, even where the key's own
// value stays the same.
void TypeReader::read(const IniSection& body, const IniFile& art, const sound_ini::SoundRegistry& sounds) {
  const bool onyx = onyx_switch::onyx_way();
  // A copy, because the type may move before gunner_turrets needs the name much further down.
  const std::string name = type().native_stored_id;
  type().object_crush_sound = sounds.read_rules_reference(section_, "CrushSound", 128, type().object_crush_sound);
  scalar("DeathWeapon", RulesTypeFamily::Weapon, &TechnoTypeReferences::death_weapon);
  // In the onyx way these five lists are lookups and can go together, as they add no types. The
  // other way constructs, so its debris lists are read here and its remaining lists at their own
  // places below.
  if (onyx) {
    existing_list("DamageParticleSystems", RulesTypeFamily::ParticleSystem,
                  &TechnoTypeReferences::damage_particle_systems);
    existing_list("DestroyParticleSystems", RulesTypeFamily::ParticleSystem,
                  &TechnoTypeReferences::destroy_particle_systems);
    existing_list("Dock", RulesTypeFamily::Building, &TechnoTypeReferences::dock);
    existing_list("DebrisTypes", RulesTypeFamily::VoxelAnimation, &TechnoTypeReferences::debris_types);
    existing_list("DebrisAnims", RulesTypeFamily::Animation, &TechnoTypeReferences::debris_anims);
  } else {
    list("DebrisTypes", RulesTypeFamily::VoxelAnimation, &TechnoTypeReferences::debris_types);
    list("DebrisAnims", RulesTypeFamily::Animation, &TechnoTypeReferences::debris_anims);
  }
  read_weapon_slots(processor_, family_, index_, section_, readers_);
  // Comes after the weapon slots and before DeploysInto because it may construct buildings. If the
  // family has 40 buildings and both keys give one new name, Dock's becomes index 40 and
  // DeploysInto's 41; swapping the lines would swap the numbers.
  if (!onyx) list("Dock", RulesTypeFamily::Building, &TechnoTypeReferences::dock);
  scalar("DeploysInto", RulesTypeFamily::Building, &TechnoTypeReferences::deploys_into);
  scalar("UndeploysInto", RulesTypeFamily::Vehicle, &TechnoTypeReferences::undeploys_into);
  scalar("PowersUnit", RulesTypeFamily::Vehicle, &TechnoTypeReferences::powers_unit);
  list("Explosion", RulesTypeFamily::Animation, &TechnoTypeReferences::explosion);
  list("DestroyAnim", RulesTypeFamily::Animation, &TechnoTypeReferences::destroy_anim);
  scalar("NaturalParticleSystem", RulesTypeFamily::ParticleSystem, &TechnoTypeReferences::natural_particle_system);
  scalar("RefinerySmokeParticleSystem", RulesTypeFamily::ParticleSystem,
         &TechnoTypeReferences::refinery_smoke_particle_system);
  // Follows the two scalar particle systems, so new names in those get the lower indices.
  if (!onyx) {
    list("DamageParticleSystems", RulesTypeFamily::ParticleSystem, &TechnoTypeReferences::damage_particle_systems);
    list("DestroyParticleSystems", RulesTypeFamily::ParticleSystem, &TechnoTypeReferences::destroy_particle_systems);
  }
  type().is_gattling = section_.read_bool("IsGattling", type().is_gattling);
  // Must follow the IsGattling read, as it is given the flag just updated.
  readers_.gattling_stages(type().gattling_stages, section_, type().is_gattling);
  type().lepton_mind_control_offset = section_.read_int("LeptonMindControlOffset", type().lepton_mind_control_offset);
  type().tech_level = section_.read_int("TechLevel", type().tech_level);

  // Taken out: the team resolver may construct aircraft.
  airstrike::AirstrikeSettings airstrike = std::exchange(type().airstrike, airstrike::AirstrikeSettings{});
  // The resolver returns nullopt for an empty or none team and otherwise constructs a missing
  // aircraft. When the type being read is itself an aircraft, that can move it, so the settings
  // are held in a local during the call.
  readers_.airstrike(airstrike, section_, [this](std::string_view team) -> std::optional<std::string> {
    if (team.empty() || pass_processor::is_none_name(team)) return std::nullopt;
    const auto aircraft = processor_.find_or_construct_within_bound(RulesTypeFamily::Aircraft, team);
    if (!aircraft) return std::nullopt;
    return processor_.resolved_type_key(RulesTypeFamily::Aircraft, *aircraft);
  });
  // type() is looked up afresh here, after any aircraft has been added.
  type().airstrike = std::move(airstrike);

  scalar("UnloadingClass", RulesTypeFamily::Vehicle, &TechnoTypeReferences::unloading_class);
  scalar("DeployingAnim", RulesTypeFamily::Animation, &TechnoTypeReferences::deploying_anim);
  scalar("Enslaves", RulesTypeFamily::Infantry, &TechnoTypeReferences::enslaves);
  scalar("Spawns", RulesTypeFamily::Aircraft, &TechnoTypeReferences::spawns);
  type().radial_fire_segments = section_.read_int("RadialFireSegments", type().radial_fire_segments);
  readers_.threat_coefficients(type().threat_coefficients, section_,
                               processor_.registry.rules_threat_coefficient_defaults);
  // The field reference and the resolve are arguments of one call, which is sound because this
  // resolve never constructs. A constructing resolve would need the two steps that scalar uses.
  apply_type_key(references().water_image,
                 processor_.resolve_existing_type_from(section_, "WaterImage", RulesTypeFamily::Vehicle));

  const std::size_t prerequisite_buffer = onyx ? 2048 : 128;
  // No list returned means that the previous prerequisites stay; a returned one replaces them
  // whole. The same holds for the override.
  if (auto list = read_prerequisite_list(processor_, section_, "Prerequisite", prerequisite_buffer)) {
    type().prerequisite = std::move(*list);
  }
  if (auto list = read_prerequisite_list(processor_, section_, "PrerequisiteOverride", prerequisite_buffer)) {
    type().prerequisite_override = std::move(*list);
  }
  readers_.recoil(type().recoil, section_);
  const auto category = processed_type::object_category_of(family_);
  readers_.gunner_turrets(type().gunner_turrets, name, section_, *category, type().weapon_slots.weapon_count);
  if (onyx) readers_.onyx_insignia(type().onyx_insignia, section_);
  if (family_ == RulesTypeFamily::Infantry) {
    object_type::InfantryPips& pips = type().infantry_pips;
    pips.pip = section_.read_pip_with("Pip", pips.pip, processor_.npatch_fixes);
    pips.occupy_pip = section_.read_pip_with("OccupyPip", pips.occupy_pip, processor_.npatch_fixes);
    type().infantry_civilian = section_.read_bool("Civilian", type().infantry_civilian);
    // Read from the body, so a Cyborg key from an earlier pass still counts. The line can only
    // switch the flag on; outside the onyx way process_techno_family_with clears it beforehand.
    if (body.read_bool("Cyborg", false)) type().infantry_damage_sparks = true;
    readers_.infantry_infiltration(type().infantry_infiltration, section_);
  }
  // Has to precede read_family_keys, whose reader copies the image name when it is built.
  read_image(body, art);
  if (onyx) {
    read_onyx_block(processor_, family_, index_, section_, readers_);
  } else {
    ExistingResolvers resolvers;
    // These resolvers only look up, so the techno_combat reference passed beside them stays valid.
    // They capture this and must not outlive the reader.
    resolvers.type = [this](std::string_view key, RulesTypeFamily family) {
      return processor_.resolve_existing_type_from(section_, key, family);
    };
    readers_.parachute_anim(type().techno_combat, resolvers);
  }
  read_family_keys(processor_, family_, index_, section_, body, art, sounds, readers_);
}

void TypeReader::read_image(const IniSection& body, const IniFile& art) {
  // May be held for the whole method, since nothing below is given a way to append types.
  object_image::ObjectImageState& image = type().object_image;
  if (onyx_switch::onyx_way()) {
    image.alternate_theater_art = section_.read_onyx_bool("AlternateTheaterArt", image.alternate_theater_art);
  }
  readers_.read_image(image, section_, art, processor_.image_theater);
  if (family_ != RulesTypeFamily::Building) {
    // The swap needs both processor settings and is not applied to buildings. It runs before the
    // plain SHP load, which works on the state it leaves.
    if (processor_.art_image_swap && processor_.image_swap) readers_.helios_art_image_swap(image, art);
    readers_.load_plain_shp(image);
  }
  // Looked up after the image has been read, so it follows the name as it now stands. A missing
  // art section reads as an empty one, and the reads below then keep their old values.
  const IniSection& image_section = art.section_or_empty(image.image);
  if (auto palette = image_section.read_name("Palette", 32)) {
    references().palette_binding = util::ascii::lowercase(*palette);
  }
  type().voxel_shadow_index = image_section.read_int("ShadowIndex", type().voxel_shadow_index);
  processed_type::WeaponSlots& slots = type().weapon_slots;
  readers_.weapon_offsets(slots.offsets, image_section, slots.turret_count, slots.weapon_count);
  if (family_ == RulesTypeFamily::Vehicle) readers_.unit_multi_turret_offsets(slots.offsets, image_section);
  // What follows concerns voxel models alone; the offsets above apply to other images as well.
  if (!image.voxel) return;
  // A swapped image takes precedence for the model, but the art keys above still come from
  // image.image. With image "A" and swap "B", offsets are read from section A and the model
  // requested is B.
  image.voxel_load = image.image_swap.value_or(image.image);
  voxel_model_plan::GenericVoxelRequest request;
  request.name = *image.voxel_load;
  request.turret_count = slots.turret_count;
  request.vehicle = family_ == RulesTypeFamily::Vehicle;
  request.apc = type().native_stored_id == "APC";
  // Taken from the body because no field remembers the last value: reading the pass section would
  // give false whenever this pass does not repeat the key. NoSpawnAlt is read the same way.
  request.turret = body.read_bool("Turret", false);
  request.gattling = type().is_gattling;
  request.no_spawn_alt = body.read_bool("NoSpawnAlt", false);
  readers_.load_generic(processor_.registry.model_plan, image.model_slots, request);
}

}  // namespace

void process_techno_family(pass_processor::RulesPassProcessor& processor, RulesTypeFamily family, const IniFile& pass,
                           const IniFile& art, const sound_ini::SoundRegistry& sounds) {
  process_techno_family_with(processor, family, pass, art, sounds, owned_techno_readers());
}

void process_techno_family_with(pass_processor::RulesPassProcessor& processor, RulesTypeFamily family,
                                const IniFile& pass, const IniFile& art, const sound_ini::SoundRegistry& sounds,
                                TechnoReaderHost& readers) {
  if (!processed_type::is_techno_family(family)) {
    util::invariant_failed("internal error: entered unreachable code: only Techno families enter the Techno reader");
  }
  for (std::size_t index = 0; index < processor.registry.families[family].size(); ++index) {
    // Done before the section lookup, so it also reaches infantry that this pass does not mention.
    if (family == RulesTypeFamily::Infantry && !onyx_switch::onyx_way()) {
      processed_type::read_member(processor.registry.families, family, index).infantry_damage_sparks = false;
    }
    const IniSection* found = processor.begin_rules_member_read(family, index, pass);
    if (found == nullptr) continue;
    // A copy, since the registry's own body may move when reading constructs a type. It is taken
    // after begin_rules_member_read and so includes this pass; later overlays on the type's body
    // do not show in it.
    const IniSection body = processed_type::read_member(processor.registry.families, family, index).body;
    TypeReader(processor, family, index, *found, readers).read(body, art, sounds);
  }
}

}  // namespace rules::native_processing::pass_techno
