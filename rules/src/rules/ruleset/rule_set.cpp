/*
 * Answers questions about the loaded rules by name, handle, list position or side number, and
 * gathers the sound names that the records use. Most name lookups fold the text to upper case and
 * probe a map with upper-case keys, then turn the handle they find into a record of this rule set.
 * Sound binding runs through an adapter that writes into the rule set's own records and then
 * rebuilds the sound name table from them. Country and side queries read the registry, and many
 * side queries first check whether Onyx plays. A missing name usually gives null or an empty
 * optional, while a broken internal index stops with an invariant failure.
 */
#include "rules/ruleset/rule_set.h"

#include <algorithm>
#include <atomic>

#include "rules/onyx_switch.h"
#include "rules/ruleset/loading.h"
#include "rules/ruleset/lookup.h"
#include "util/ascii.h"
#include "util/native_x87/masked.h"
#include "util/panic.h"

namespace rules::ruleset {

using native_processing::processed_layers::ProcessedRulesLayers;
using object_type::ObjectCategory;
using object_type::ObjectType;
using onyx_side_extension::OnyxSideExtension;

namespace {

// Shared by the whole process, so rule sets built on different threads still get different
// serials. Counting starts at 1, which leaves 0 unissued.
std::atomic<std::uint64_t> next_serial{1};

// Accepts both spellings in any letter case. An empty name is not a none name and goes on to the
// normal lookup.
bool is_none_name(std::string_view name) {
  return util::ascii::equals_ignore_case(name, "none") || util::ascii::equals_ignore_case(name, "<none>");
}

// Works only on maps whose keys were stored in upper case; a key stored with a lower-case letter
// would not be found. The value is returned as a copy, so the result stays good if the map changes
// later.
template <class V>
std::optional<V> folded_probe(const NameMap<V>& map, std::string_view name) {
  // Must be a named local, because the view used for the probe can point into its buffer.
  const FoldedName folded(name);
  if (auto it = map.find(folded.view()); it != map.end()) return it->second;
  return std::nullopt;
}

// The enum's numeric value is the row number in the type arrays and both category indexes, so
// reordering the enum would move every category to another row.
std::uint32_t row_of(ObjectCategory category) { return static_cast<std::uint32_t>(category); }

// Accepts rows 0 to 3. It runs before the row is used as an array index, since a row can also
// arrive as a plain number from a caller.
void check_row(std::uint32_t row) {
  if (row > 3) util::invariant_failed("a category row is one of the four object categories");
}

// While Onyx plays, the block of an aircraft type of that name whose custom
// missile switch is set.
const missile_spawn::MissileSpawnParams* custom_missile_block(const RuleSet& rules, std::string_view rocket) {
  if (!rules.onyx_plays) return nullptr;
  const ObjectType* type = rules.object_in_category(row_of(ObjectCategory::Aircraft), rocket);
  if (type == nullptr) return nullptr;
  const auto& missile = type->techno_combat().missile;
  // The switch decides, not the presence of the record: a type that has a missile record with the
  // switch off gives null, and the callers go on to the standard blocks.
  return missile && missile->custom ? &missile->block : nullptr;
}

}  // namespace

// Folds a name to upper case and copies it only when needed. The resulting view points at the
// caller's text, at the inner buffer or at the heap string, so it is valid only while both this
// object and the caller's text live.
FoldedName::FoldedName(std::string_view name) {
  // Finds the first character that folding would change. "GAPOWR" runs to the end and is used in
  // place; "GApowr" stops at 2 and is copied. An empty name ends at once and also needs no copy.
  std::size_t first = 0;
  while (first < name.size() && util::ascii::to_upper(name[first]) == name[first]) ++first;
  if (first == name.size()) {
    view_ = name;
    return;
  }
  char* out = nullptr;
  // A name exactly as long as the buffer still fits, because the view carries its length and no
  // terminator is written.
  if (name.size() <= buffer_.size()) {
    out = buffer_.data();
  } else {
    heap_.resize(name.size());
    out = heap_.data();
  }
  // Starts at 0 and not at the first changed character, since the output holds nothing yet and
  // needs the unchanged prefix too.
  for (std::size_t i = 0; i < name.size(); ++i) out[i] = util::ascii::to_upper(name[i]);
  view_ = std::string_view(out, name.size());
}

// An unknown name gives an empty result, but a row outside the four categories is a caller's error
// and fails.
template <class V>
std::optional<V> CategoryIndex<V>::get(std::uint32_t row, std::string_view name) const {
  check_row(row);
  return folded_probe(rows[row], name);
}

// The first entry for a name wins: try_emplace leaves an existing value alone, so a later
// duplicate, even in another letter case, is dropped. The key is folded here because get probes
// with folded names.
template <class V>
void CategoryIndex<V>::insert(std::uint32_t row, std::string_view name, V value) {
  check_row(row);
  rows[row].try_emplace(util::ascii::uppercase(name), value);
}

// The member bodies are in this source file, so other files can link only against the value types
// instantiated here. A new value type needs its own line.
template struct CategoryIndex<TypeHandle>;
template struct CategoryIndex<std::int32_t>;

// Relaxed order is enough: the atomic add alone makes the number unique, and no other data is
// handed between threads through it.
RuleSet::RuleSet() : serial_(next_serial.fetch_add(1, std::memory_order_relaxed)) {}

namespace {

// The scalar, deploy and order voice references of a type, in that order.
void bind_voices(ObjectType& type, const ini_parser::IniSection* section, const sound_ini::SoundRegistry& sounds) {
  ObjectType::bind_scalar_sound_references(type, section, sounds);
  ObjectType::bind_deploy_voice_references(type, section, sounds);
  ObjectType::bind_order_voice_references(type, section, sounds);
}

// The rule set's records as the sound binding walks them.
class RuleSetSoundTargets final : public type_sound_references::TypeSoundTargets {
 public:
  explicit RuleSetSoundTargets(RuleSet& rules) : rules_(rules) {
    // Gives each weapon and each object type a sound record at its own index, which the accessors
    // below rely on. Resizing keeps records that already exist, so a second binding starts from
    // the earlier values.
    rules.weapon_sounds.resize(rules.weapons.size());
    rules.object_type_sounds.resize(rules.objects.size());
    // Every entry first: pointers into the map stay valid once it stops growing.
    for (const auto& [listed, record] : rules.super_weapons) rules.super_weapon_sounds.try_emplace(listed);
    for (auto& [listed, record] : rules.super_weapons) {
      // The name is a view of the map's key and the other two are pointers into the maps, so no
      // super weapon may be removed while this object lives. The position in this vector follows
      // the map's iteration order, not the order of the super weapon name list.
      super_weapons_.push_back({listed, &record, &rules.super_weapon_sounds.find(listed)->second});
    }
  }

  type_sound_references::AudioVisualSounds& audio_visual_sounds() override { return rules_.audio_visual_sounds; }
  bool built_under_base_game_launch() const override { return rules_.du2_mode; }

  std::size_t weapon_count() const override { return rules_.weapons.size(); }
  std::string_view weapon_name(std::size_t index) const override { return rules_.weapons.at(index).name; }
  type_sound_references::WeaponSounds& weapon_sounds(std::size_t index) override {
    return rules_.weapon_sounds.at(index);
  }

  std::size_t super_weapon_count() const override { return super_weapons_.size(); }
  std::string_view super_weapon_name(std::size_t index) const override { return super_weapons_.at(index).name; }
  type_sound_references::SuperWeaponSounds& super_weapon_sounds(std::size_t index) override {
    return *super_weapons_.at(index).sounds;
  }
  // Null tells the binding that this super weapon has no unit delivery and so no place for an
  // activation sound. Otherwise the binding can write straight into the record through the
  // pointer.
  std::optional<std::string>* super_weapon_extension_activation_sound(std::size_t index) override {
    auto& delivery = super_weapons_.at(index).record->unit_delivery;
    return delivery ? &delivery->activation_sound : nullptr;
  }

  // Warheads without Onyx combat rules are passed over, as they have no record to hold an
  // override. The section is found by the warhead's own name.
  void bind_warhead_sound_overrides(const ini_parser::IniFile& merged,
                                    const sound_ini::SoundRegistry& sounds) override {
    for (auto& warhead : rules_.warheads) {
      if (warhead.onyx_combat_rules) {
        warhead.onyx_combat_rules->combat.bind_sound_overrides(merged.section(warhead.name), sounds);
      }
    }
  }

  std::size_t object_type_count() const override { return rules_.objects.size(); }
  ObjectCategory object_type_category(std::size_t index) const override { return rules_.objects.at(index).category; }
  const ini_parser::IniSection* object_type_section(std::size_t index,
                                                    const ProcessedRulesLayers& layers) const override {
    return layers.ini().section(rules_.objects.at(index).id);
  }
  type_sound_references::ObjectTypeSounds& object_type_sounds(std::size_t index) override {
    return rules_.object_type_sounds.at(index);
  }
  void bind_object_type_voices(std::size_t index, const ini_parser::IniSection* section,
                               const sound_ini::SoundRegistry& sounds) override {
    bind_voices(rules_.objects.at(index), section, sounds);
  }
  void bind_sequence_sounds(std::size_t index, const sound_ini::SoundRegistry& sounds) override {
    ObjectType::bind_sequence_sounds(rules_.objects.at(index), sounds);
  }

  // The copy has to come first. The binding wrote into the separate sound records, but the rebuild
  // reads the special and start sounds from the super weapon records, so without it the table
  // would hold the names from before the binding.
  void rebuild_sound_names() override {
    for (const auto& entry : super_weapons_) {
      entry.record->special_sound = entry.sounds->special_sound;
      entry.record->start_sound = entry.sounds->start_sound;
    }
    rules_.rebuild_sound_names();
  }

 private:
  // Owns nothing; each member refers to an entry of the rule set's maps.
  struct SuperWeaponEntry {
    std::string_view name;
    superweapon_type::SuperWeaponType* record;
    type_sound_references::SuperWeaponSounds* sounds;
  };
  RuleSet& rules_;
  std::vector<SuperWeaponEntry> super_weapons_;
};

}  // namespace

// The adapter lives for this one call, so its pointers into the maps need to hold no longer than
// the binding itself.
void RuleSet::bind_type_sound_references(const ProcessedRulesLayers& layers, const sound_ini::SoundRegistry& sounds) {
  RuleSetSoundTargets targets(*this);
  type_sound_references::bind_type_sound_references(targets, layers, sounds);
}

// Builds the table anew from the records and replaces the old one, so it has to run again after a
// record's sound changes. The gathered list holds views, not copies, so no record may change until
// the table is built. A sound used by two types is gathered twice; duplicates are not removed
// here.
void RuleSet::rebuild_sound_names() {
  std::vector<std::string_view> names;
  // Skips a name that is not set. A name that is set but empty is still added.
  const auto add = [&](const std::optional<std::string>& name) {
    if (name) names.push_back(*name);
  };
  // For sounds with two levels of presence: adds the name only when the outer value is set and the
  // inner one holds a string.
  const auto add_named = [&](const std::optional<std::optional<std::string>>& name) {
    if (name && *name) names.push_back(**name);
  };
  const auto add_all = [&](const std::vector<std::string>& list) {
    names.insert(names.end(), list.begin(), list.end());
  };
  for (const std::string_view name : general.sound_names()) names.push_back(name);
  // The rebuild can run without the binding adapter, so the records are brought to the number of
  // types here too. Types without bound sounds get an empty record, and the index below stays in
  // range.
  object_type_sounds.resize(objects.size());
  for (std::size_t i = 0; i < objects.size(); ++i) {
    const ObjectType& type = objects[i];
    const auto& own = object_type_sounds[i];
    const auto& voices = type.bound.sounds;
    const auto& behaviour = type.behaviour;
    // Takes addresses so that the initializer list does not copy the vectors. The list of single
    // names below does the same for its optional strings.
    for (const auto* list : {&own.voice_select, &own.voice_select_enslaved, &own.voice_select_deactivated,
                             &voices.voice_move, &voices.voice_attack, &behaviour.voice_die, &behaviour.die_sound,
                             &own.move_sound, &own.voice_comment, &own.voice_feedback, &own.voice_special_attack}) {
      add_all(*list);
    }
    for (const auto* name : {&voices.voice_harvest,
                             &voices.voice_deploy,
                             &voices.voice_undeploy,
                             &voices.voice_enter,
                             &voices.voice_capture,
                             &voices.voice_repair,
                             &voices.create_sound,
                             &voices.damage_sound,
                             &behaviour.crashing_sound,
                             &behaviour.voice_crashing,
                             &own.sinking_sound,
                             &own.voice_sinking,
                             &own.voice_falling,
                             &own.turret_rotate_sound,
                             &own.activate_sound,
                             &own.deactivate_sound,
                             &own.ambient_sound,
                             &behaviour.impact_water_sound,
                             &behaviour.impact_land_sound,
                             &type.projected.crush_sound,
                             &behaviour.deploy_sound,
                             &own.buildup_sound,
                             &own.working_sound,
                             &own.not_working_sound,
                             &behaviour.undeploy_sound,
                             &own.enter_water_sound,
                             &own.leave_water_sound,
                             &behaviour.packup_sound,
                             &behaviour.enter_transport_sound,
                             &behaviour.leave_transport_sound,
                             &behaviour.chrono_in_sound,
                             &behaviour.chrono_out_sound,
                             &voices.mind_cleared_sound,
                             &behaviour.aux_sound1,
                             &behaviour.aux_sound2}) {
      add(*name);
    }
    for (const auto& name : voices.voice_attack_overrides) add(name);
    for (const auto& name : voices.vehicle_thief_sounds) add(name);
    for (const auto& name : voices.promotion_sounds) add_named(name);
    for (const auto& name : voices.cloak_sounds) add_named(name);
    for (const auto& name : type.bound.techno_combat.presentation.airstrike_voices) add_named(name);
    for (const auto& sound : voices.sequence_sounds) names.push_back(sound.sound_name);
  }
  for (const auto& sounds : weapon_sounds) {
    add_all(sounds.report);
    add_all(sounds.down_report);
  }
  // A handle is the position in the configs, so counting up to the size reaches each of them.
  for (std::size_t i = 0; i < art_registry.anim_configs.size(); ++i) {
    const auto& config = art_registry.anim_configs.by_handle(static_cast<art_data::AnimConfigHandle>(i));
    for (const auto* name : {&config.start_sound, &config.stop_sound, &config.bounce_sound, &config.expire_sound}) {
      add(*name);
    }
  }
  for (const auto& type : voxel_anim_types) {
    for (const auto* name : {&type.start_sound, &type.stop_sound, &type.bounce_sound, &type.expire_sound}) add(*name);
  }
  // Walks the name list and not the map, so the order follows the list. A listed name without a
  // record is skipped, and a record that is not listed adds nothing.
  for (const std::string& listed : super_weapon_names) {
    if (const auto it = super_weapons.find(listed); it != super_weapons.end()) {
      add(it->second.special_sound);
      add(it->second.start_sound);
    }
  }
  for (const auto& name : mind_control.sounds) add(name);
  // The id is passed on as one byte, so the walk stops after 255. With 300 overlays and no cap, id
  // 256 would wrap to 0 and add the first names again.
  const std::size_t overlay_count = std::min<std::size_t>(overlays->len(), 256);
  for (std::size_t id = 0; id < overlay_count; ++id) {
    if (const auto name = overlays->name(static_cast<std::uint8_t>(id))) names.push_back(*name);
  }
  sound_names = SoundNames::build(names);
}

void RuleSet::bind_terrain_type_sound_references(const ProcessedRulesLayers& layers,
                                                 const sound_ini::SoundRegistry& sounds) {
  // A rule set without a terrain family has nothing to bind, and the null list ends the call.
  const auto* terrains = native_processing::processed_type::family_list(
      layers.registry().families, native_processing::processed_type::RulesTypeFamily::Terrain);
  if (terrains == nullptr) return;
  for (const native_processing::processed_type::ProcessedType& processed : *terrains) {
    // The map is keyed by upper-case names, so the stored id is folded before the search. A
    // processed terrain type without a record is passed over.
    const auto it = terrain_object_types.find(util::ascii::uppercase(processed.native_stored_id));
    if (it == terrain_object_types.end()) continue;
    // Overwrites whatever the record held before; the reference is read with no default.
    it->second.ambient_sound = sounds.read_rules_reference(processed.body, "AmbientSound", 128, std::nullopt);
  }
}

// Only the Onyx way; each reference starts from its default event when
// the EVA INI lists it.
void RuleSet::bind_type_eva_references(const ini_parser::IniFile& rules, const sound_ini::EvaRegistry& eva) {
  if (!onyx_switch::onyx_way()) return;
  for (auto& [listed, super_weapon] : super_weapons) {
    // The section is found by the record's own name, not by the key it is listed under.
    const ini_parser::IniSection* section = rules.section(super_weapon.name);
    super_weapon.eva_impatient = eva.read_rules_reference(section, "EVA.Impatient", "");
    super_weapon.eva_insufficient_funds =
        eva.read_rules_reference(section, "EVA.InsufficientFunds", "EVA_InsufficientFunds");
    super_weapon.eva_select_target = eva.read_rules_reference(section, "EVA.SelectTarget", "EVA_SelectTarget");
  }
  for (ObjectType& type : objects) {
    const ini_parser::IniSection* section = rules.section(type.id);
    const bool building = type.category == ObjectCategory::Building;
    auto& out = type.projected.eva;
    // Both promotions share one default event, so a type that sets neither key announces veteran
    // and elite alike.
    out.veteran_promoted = eva.read_rules_reference(section, "EVA.VeteranPromoted", "EVA_UnitPromoted");
    out.elite_promoted = eva.read_rules_reference(section, "EVA.ElitePromoted", "EVA_UnitPromoted");
    // A building gets no default here. Its default loss event comes with the separate building
    // reference below, which other categories do not get.
    out.lost = eva.read_rules_reference(section, "EVA.Lost", building ? "" : "EVA_UnitLost");
    // Set whether or not an event was found, so it tells that the binding ran, not that there is
    // an event. When the Onyx way is off, the early return leaves it untouched.
    out.lost_bound = true;
    if (building) out.building_lost = eva.read_rules_reference(section, "LostEvaEvent", "EVA_TechBuildingLost");
  }
}

// A type of the same name, in any letter case, is replaced as a whole, not merged. The key is made
// first, because the name is gone once the type has been moved.
void RuleSet::install_map_terrain_type(terrain_object_type::TerrainObjectType type) {
  std::string key = util::ascii::uppercase(type.name);
  terrain_object_types.insert_or_assign(std::move(key), std::move(type));
}

// Types.

const ObjectType& RuleSet::object(TypeHandle handle) const {
#ifndef NDEBUG
  // The serial is compared in debug builds only. In other builds just the index range is checked,
  // so callers must keep a handle with the rule set that issued it.
  if (handle.serial != serial_) util::invariant_failed("a type handle is used only on the rule set that issued it");
#endif
  if (handle.index >= objects.size()) util::invariant_failed("a type handle indexes the rule set's object types");
  return objects[handle.index];
}

// An empty handle gives null, but a handle with an index out of range still fails in the lookup.
const ObjectType* RuleSet::object_of(std::optional<TypeHandle> handle) const {
  return handle ? &object(*handle) : nullptr;
}

// Takes no category, so a name gives at most one handle here even if several categories use it.
// The lookup with a category row tells them apart.
std::optional<TypeHandle> RuleSet::type_handle(std::string_view name) const { return folded_probe(type_handles, name); }

const ObjectType* RuleSet::object(std::string_view name) const { return object_of(type_handle(name)); }

std::optional<TypeHandle> RuleSet::type_handle_in_category(std::uint32_t row, std::string_view name) const {
  return category_index.get(row, name);
}

const ObjectType* RuleSet::object_in_category(std::uint32_t row, std::string_view name) const {
  return object_of(type_handle_in_category(row, name));
}

const std::vector<std::string>& RuleSet::type_array_ids(ObjectCategory category) const {
  const std::uint32_t row = row_of(category);
  check_row(row);
  return type_arrays[row];
}

// Goes from position to id and from id to record. Null therefore means either a position outside
// the list or an id that is listed but has no object. The negative check comes before the cast,
// which would turn -1 into a huge index.
const ObjectType* RuleSet::type_array_at(ObjectCategory category, std::int32_t position) const {
  const auto& ids = type_array_ids(category);
  if (position < 0 || static_cast<std::size_t>(position) >= ids.size()) return nullptr;
  return object_in_category(row_of(category), ids[static_cast<std::size_t>(position)]);
}

// Reads the positions stored at loading instead of searching the list, so a name listed twice has
// the one position that was stored.
std::optional<std::int32_t> RuleSet::type_array_index(std::uint32_t row, std::string_view name) const {
  return array_positions.get(row, name);
}

const ObjectType* RuleSet::building_type_at(std::int32_t position) const {
  return type_array_at(ObjectCategory::Building, position);
}

std::optional<std::int32_t> RuleSet::building_type_index(std::string_view name) const {
  return type_array_index(row_of(ObjectCategory::Building), name);
}

// Compares letter for letter: "E1" does not find "e1". The first match in native order ends the
// search.
const ObjectType* RuleSet::native_techno_type_exact(std::string_view name) const {
  for (const auto& entry : native_techno_order) {
    if (entry.name == name) return object_of(entry.handle);
  }
  return nullptr;
}

// Unlike the exact search, this ignores letter case. The none names are refused before the lookup,
// so they give null even if a type were called that.
const ObjectType* RuleSet::onyx_find_techno_type(std::string_view name) const {
  if (is_none_name(name)) return nullptr;
  const auto position = folded_probe(native_techno_names, name);
  if (!position) return nullptr;
  // The name map and the order list must be built together; this catches a position left over from
  // a longer list.
  if (*position >= native_techno_order.size()) {
    util::invariant_failed("a native techno name indexes the native techno order");
  }
  return object_of(native_techno_order[*position].handle);
}

// Searches the listed ids, so it can return a position for a building that has no object. The
// first of two equal ids wins.
std::optional<std::int32_t> RuleSet::onyx_find_building(std::string_view name) const {
  if (is_none_name(name)) return std::nullopt;
  const auto& buildings = type_array_ids(ObjectCategory::Building);
  for (std::size_t i = 0; i < buildings.size(); ++i) {
    if (util::ascii::equals_ignore_case(buildings[i], name)) {
      // Checked before the narrowing cast, which would otherwise give a wrong position.
      if (i > static_cast<std::size_t>(INT32_MAX)) {
        util::invariant_failed("BuildingTypes exceeds native i32 index space");
      }
      return static_cast<std::int32_t>(i);
    }
  }
  return std::nullopt;
}

// Tries the four categories in row order, so a name used in several gives the type with the lowest
// row.
const ObjectType* RuleSet::ai_trigger_object(std::string_view name) const {
  // Folds once for all rows. The lookups fold again, but find the text already in upper case and
  // make no further copy.
  const FoldedName folded(name);
  for (std::uint32_t row = 0; row < 4; ++row) {
    if (const auto* found = object_in_category(row, folded.view())) return found;
  }
  return nullptr;
}

// Searches rows 0 to 2 only, so a name that exists just in row 3 gives null.
const ObjectType* RuleSet::task_force_member_object(std::string_view name) const {
  const FoldedName folded(name);
  for (std::uint32_t row = 0; row < 3; ++row) {
    if (const auto* found = object_in_category(row, folded.view())) return found;
  }
  return nullptr;
}

// Keeps the order, spelling and duplicates of the input and drops only the names without a type in
// that category.
std::vector<std::string> RuleSet::ids_with_objects(ObjectCategory category,
                                                   const std::vector<std::string>& names) const {
  std::vector<std::string> found;
  for (const auto& name : names) {
    if (type_handle_in_category(row_of(category), name)) found.push_back(name);
  }
  return found;
}

bool RuleSet::harvester_can_dock_at(std::string_view harvester, std::string_view building) const {
  const auto* harvester_type = object(harvester);
  // The building must be a known type too: a name that merely stands in the dock list is not
  // enough.
  if (harvester_type == nullptr || !type_handle(building)) return false;
  for (const auto& dock : harvester_type->docks) {
    if (util::ascii::equals_ignore_case(dock, building)) return true;
  }
  return false;
}

bool RuleSet::is_build_tech(std::string_view name) const {
  for (const auto& entry : build_tech) {
    if (util::ascii::equals_ignore_case(entry, name)) return true;
  }
  return false;
}

const std::vector<std::string>& RuleSet::prerequisite_list(std::uint8_t kind) const {
  if (kind >= prerequisite_groups.size()) util::invariant_failed("a prerequisite group kind is one of the six groups");
  return prerequisite_groups[kind];
}

// The result refers to a list inside the rule set and is not a copy. The two fallbacks below
// differ for sides outside 0 to 2, so they cannot be merged into one.
const std::vector<std::string>& RuleSet::base_defense_types(std::int32_t side) const {
  const auto& [allied, soviet, third] = base_defenses;
  const auto& extensions = registry.side_extensions;
  // Without a usable extension, every side but 0 and 1 takes the third list. This covers -1 and a
  // side past the end as well as side 2.
  if ((side <= 2 && !onyx_plays) || side < 0 || static_cast<std::size_t>(side) >= extensions.size()) {
    return side == 0 ? allied : side == 1 ? soviet : third;
  }
  // An own list wins, even an empty one. Without it, sides 1 and 2 keep their lists and the rest
  // take the allied one: with an extension side 5 gives allied, without one it would have given
  // the third.
  if (const auto& own = extensions[static_cast<std::size_t>(side)].base_defenses) return *own;
  return side == 1 ? soviet : side == 2 ? third : allied;
}

const terrain_object_type::TerrainObjectType* RuleSet::terrain_object_type_case_insensitive(
    std::string_view name) const {
  const FoldedName folded(name);
  const auto it = terrain_object_types.find(folded.view());
  return it == terrain_object_types.end() ? nullptr : &it->second;
}

std::optional<WeaponHandle> RuleSet::weapon_handle(std::string_view name) const {
  return lookup_ci(weapon_names, name);
}

std::optional<WarheadHandle> RuleSet::warhead_handle(std::string_view name) const {
  return lookup_ci(warhead_names, name);
}

std::optional<ProjectileHandle> RuleSet::projectile_handle(std::string_view name) const {
  return lookup_ci(projectile_names, name);
}

// Countries.

std::optional<CountryIdx> RuleSet::country_index(std::string_view name) const {
  return folded_probe(registry.country_index_map, name);
}

// The view points into the registry, so it is good only until the registry is replaced.
std::optional<std::string_view> RuleSet::country_name(std::uint16_t index) const {
  if (index >= registry.country_names.size()) return std::nullopt;
  return registry.country_names[index];
}

// Uses the house name map, not the country index map that country_index probes. The random entry
// stands for no fixed country, so it is refused before the lookup.
std::optional<CountryIdx> RuleSet::country_index_of_name(std::string_view name) const {
  if (util::ascii::equals_ignore_case(name, "<random>")) return std::nullopt;
  return folded_probe(registry.house_name_map, name);
}

std::optional<CountryIdx> RuleSet::trigger_house_type_index(std::string_view name) const {
  // Here the none entry means the first country, if there is one. Plain "none" without brackets is
  // looked up like any other name.
  if (util::ascii::equals_ignore_case(name, "<none>")) {
    if (registry.country_names.empty()) return std::nullopt;
    return CountryIdx{0};
  }
  return country_index_of_name(name);
}

// No name at all gives the first country, but a name that is not found gives nothing; there is no
// fall back to the first country.
std::optional<std::string_view> RuleSet::scenario_country_name(std::optional<std::string_view> name) const {
  if (!name) return country_name(0);
  const auto index = country_index_of_name(*name);
  if (!index) return std::nullopt;
  return country_name(index->value);
}

std::optional<std::uint16_t> RuleSet::onyx_find_country(std::string_view name) const {
  return native_processing::type_projections::onyx_country_index_of_name(name, registry.country_names);
}

std::int32_t RuleSet::house_type_index_of_name(std::string_view name) const {
  // Shows two parallel vectors as one range of pairs, so the search can walk them without a joined
  // copy being made.
  struct Members {
    const CountrySideRegistry& registry;
    struct Iter {
      const CountrySideRegistry* registry;
      std::size_t at;
      std::pair<std::string_view, const std::optional<std::string>&> operator*() const {
        return {registry->country_names[at], registry->country_house_names[at].name};
      }
      Iter& operator++() {
        ++at;
        return *this;
      }
      // Comparing positions is enough, as begin and end come from the same registry.
      bool operator!=(const Iter& other) const { return at != other.at; }
    };
    Iter begin() const { return {&registry, 0}; }
    Iter end() const { return {&registry, registry.country_names.size()}; }
  };
  // The range takes its end from the country names alone, so a shorter house name list would be
  // read past its end.
  if (registry.country_house_names.size() != registry.country_names.size()) {
    util::invariant_failed("every country has its house names");
  }
  return native_processing::type_projections::house_type_index_of_name(name, Members{registry});
}

std::uint32_t RuleSet::country_owner_mask(std::string_view name) const {
  std::string_view wanted = name;
  // A country with a parent gets the parent's bit, so both share one owner mask. Only one level is
  // followed: a parent of the parent is not looked up.
  if (const auto index = country_index(name)) {
    if (const auto& parent = registry.country_house_names[index->value].parent) wanted = *parent;
  }
  // Only the low five bits of the index select the bit: -1 gives bit 31,
  // -2 (for "<random>") bit 30.
  const auto index = static_cast<std::uint32_t>(house_type_index_of_name(wanted));
  // Index 3 gives 8, and index 35 masks to 3 and shares that bit. The mask also keeps the shift
  // below 32, beyond which C++ leaves the result undefined.
  return std::uint32_t{1} << (index & 31u);
}

// Tells three cases apart: empty for an unknown country or one without a side entry, present unset
// with index 0 for a country that has no side, and present set with the side's index. Read the
// index only when present is set, since 0 is also a real side.
std::optional<RuleSet::CountrySide> RuleSet::country_side_index(std::string_view name) const {
  const auto index = country_index(name);
  if (!index || index->value >= registry.country_sides.size()) return std::nullopt;
  const auto& side = registry.country_sides[index->value];
  return CountrySide{side.has_value(), side ? side->value : std::uint8_t{0}};
}

// Folds the three cases into one number: a country without a side gives -1, while an unknown
// country still gives nothing.
std::optional<std::int32_t> RuleSet::country_side_index_raw(std::string_view name) const {
  const auto side = country_side_index(name);
  if (!side) return std::nullopt;
  return side->present ? std::int32_t{side->index} : -1;
}

// Sides.

std::optional<SideIdx> RuleSet::side_index(std::string_view name) const {
  return folded_probe(registry.side_index_map, name);
}

std::optional<std::string_view> RuleSet::side_name(std::uint8_t index) const {
  if (index >= registry.side_names.size()) return std::nullopt;
  return registry.side_names[index];
}

// Does not ask whether Onyx plays, so it also answers for sides 0 to 2 when Onyx is off. Queries
// that must not do so go through gated_side_extension.
const OnyxSideExtension* RuleSet::side_extension(std::int32_t side) const {
  if (side < 0 || static_cast<std::size_t>(side) >= registry.side_extensions.size()) return nullptr;
  return &registry.side_extensions[static_cast<std::size_t>(side)];
}

// Sides 0 to 2 show their extension only while Onyx plays; from side 3 on it is given either way.
// Negative sides give null in both cases.
const OnyxSideExtension* RuleSet::gated_side_extension(std::int32_t side) const {
  if (side <= 2 && !onyx_plays) return nullptr;
  return side_extension(side);
}

// Reads the ungated extension, so the voice index is available for sides 0 to 2 without Onyx.
std::optional<std::int32_t> RuleSet::side_eva_voice_index(std::int32_t side) const {
  const auto* extension = side_extension(side);
  if (extension == nullptr) return std::nullopt;
  return extension->eva_voice_index;
}

// The outer optional is empty when the side has no extension, the inner one when the extension
// names no hunter seeker. Callers must test both.
std::optional<std::optional<std::string>> RuleSet::side_hunter_seeker(std::int32_t side) const {
  const auto* extension = side_extension(side);
  if (extension == nullptr) return std::nullopt;
  return extension->hunter_seeker;
}

// Packs a presence flag into the lowest byte and the three colour bytes above it. Colour (255,
// 128, 0) gives 0x0080FF01. Black gives 1 and so differs from 0, which means no extension.
std::uint32_t RuleSet::side_tooltip_color(std::int32_t side) const {
  const auto* extension = gated_side_extension(side);
  if (extension == nullptr) return 0;
  const auto& color = extension->tooltip_color;
  return 1u | std::uint32_t{color[0]} << 8 | std::uint32_t{color[1]} << 16 | std::uint32_t{color[2]} << 24;
}

std::optional<RuleSet::SideParadrop> RuleSet::side_paradrop(std::int32_t side) const {
  const auto* extension = gated_side_extension(side);
  if (extension == nullptr) return std::nullopt;
  // The types and the counts are taken as a pair. If an extension sets only one of them, both come
  // from the general rules, so a list is not matched with counts from elsewhere.
  if (extension->paradrop_types && extension->paradrop_num) {
    return SideParadrop{*extension->paradrop_types, *extension->paradrop_num};
  }
  // Sides 1 and 2 have their own general lists; side 0 and all sides from 3 on use the allied one.
  const auto& retail = side == 2 ? general.zudo_para_drop : side == 1 ? general.sov_para_drop : general.ally_para_drop;
  return SideParadrop{retail.types, retail.counts};
}

// Has the same two levels as side_hunter_seeker, but sides 0 to 2 answer only while Onyx plays.
std::optional<std::optional<std::string>> RuleSet::side_paradrop_aircraft(std::int32_t side) const {
  const auto* extension = gated_side_extension(side);
  if (extension == nullptr) return std::nullopt;
  return extension->paradrop_aircraft;
}

std::optional<std::optional<std::string>> RuleSet::side_parachute_override(std::int32_t side) const {
  const auto* extension = gated_side_extension(side);
  if (extension == nullptr) return std::nullopt;
  return extension->parachute_anim;
}

std::optional<std::int32_t> RuleSet::side_message_text_color_index(std::int32_t side) const {
  const auto* extension = gated_side_extension(side);
  if (extension == nullptr) return std::nullopt;
  return extension->message_text_color_index;
}

std::optional<std::int32_t> RuleSet::side_sidebar_mix_file_index(std::uint8_t side) const {
  const auto* extension = gated_side_extension(side);
  if (extension == nullptr) return std::nullopt;
  return extension->sidebar_mix_file_index;
}

// Returns three states in one byte: 2 when no extension applies, otherwise 1 or 0 for the switch.
// A caller that tests for non-zero would take the missing extension for a set switch.
std::uint8_t RuleSet::side_sidebar_zudo_file_names(std::uint8_t side) const {
  const auto* extension = gated_side_extension(side);
  if (extension == nullptr) return 2;
  return extension->sidebar_zudo_file_names ? 1 : 0;
}

std::optional<RuleSet::GraphicalText> RuleSet::side_graphical_text(std::int32_t side) const {
  const auto* extension = gated_side_extension(side);
  if (extension == nullptr) return std::nullopt;
  return GraphicalText{extension->graphical_text_image, extension->graphical_text_palette};
}

// Voxel animations and missiles.

const voxel_anim_type::VoxelAnimType& RuleSet::voxel_anim_type(std::uint32_t id) const {
  if (id >= voxel_anim_types.size()) util::invariant_failed("a voxel animation type id indexes the rule set's list");
  return voxel_anim_types[id];
}

// For ids that may lie outside the list: gives null where voxel_anim_type fails.
const voxel_anim_type::VoxelAnimType* RuleSet::find_voxel_anim_type(std::uint32_t id) const {
  return id < voxel_anim_types.size() ? &voxel_anim_types[id] : nullptr;
}

std::optional<std::uint32_t> RuleSet::voxel_anim_type_id_by_name(std::string_view name) const {
  return folded_probe(voxel_anim_names, name);
}

// Custom missiles of the Onyx rules are not consulted: the object types do
// not carry that record yet.
RuleSet::RocketBlock RuleSet::rocket_block(std::string_view rocket) const {
  const auto& blocks = missile_spawn;
  // An aircraft's custom block comes before the standard ones, even if the rocket also has the
  // name of a standard block.
  if (const auto* custom = custom_missile_block(*this, rocket)) {
    // The flag depends on the type name inside the chosen block, not on the rocket asked for. A
    // custom block that carries the cmisl type name sets it too.
    return {*custom, util::ascii::equals_ignore_case(custom->type_name, blocks.cmisl.type_name)};
  }
  // The v3 name is tested first and wins if two blocks share a name. A rocket that matches neither
  // v3 nor cmisl gets the dmisl block, so this lookup has no failure result.
  const auto& params = util::ascii::equals_ignore_case(rocket, blocks.v3.type_name)      ? blocks.v3
                       : util::ascii::equals_ignore_case(rocket, blocks.cmisl.type_name) ? blocks.cmisl
                                                                                         : blocks.dmisl;
  return {params, util::ascii::equals_ignore_case(params.type_name, blocks.cmisl.type_name)};
}

// Unlike rocket_block, an unknown rocket gives nothing here and not the dmisl values. A custom
// block again comes first.
std::optional<std::int32_t> RuleSet::spawn_missile_wait_frames(std::string_view rocket) const {
  const auto& blocks = missile_spawn;
  const missile_spawn::MissileSpawnParams* params = custom_missile_block(*this, rocket);
  if (params == nullptr && util::ascii::equals_ignore_case(rocket, blocks.v3.type_name)) params = &blocks.v3;
  if (params == nullptr && (util::ascii::equals_ignore_case(rocket, blocks.dmisl.type_name) ||
                            util::ascii::equals_ignore_case(rocket, blocks.cmisl.type_name))) {
    // Both names lead to the dmisl block, so the pause and tilt of a cmisl rocket are read from
    // there.
    params = &blocks.dmisl;
  }
  if (params == nullptr) return std::nullopt;
  // Added in 64 bits, since two large frame counts could overflow 32. A pause of 2147483647 and a
  // tilt of 1 are held at 2147483647.
  const std::int64_t sum = std::int64_t{params->pause_frames} + params->tilt_frames;
  return static_cast<std::int32_t>(std::clamp<std::int64_t>(sum, INT32_MIN, INT32_MAX));
}

// Time.

std::int32_t native_minutes_to_frames(util::native_x87::NativeF64Bits minutes) {
  return general::minutes_to_frames(minutes);
}

std::optional<std::string_view> RuleSet::drop_zone_anim() const {
  if (!drop_zone_anim_name) return std::nullopt;
  return std::string_view(*drop_zone_anim_name);
}

// The delay is stored in minutes and converted on each call, so a changed value takes effect at
// once.
std::int32_t RuleSet::c4_delay_frames() const { return native_minutes_to_frames(c4_delay); }

// Half the delay, at 900 frames a minute. A delay of 0.03 minutes gives about 27 frames, half of
// that is about 13.5, and the conversion drops the fraction to leave 13.
std::int32_t RuleSet::c4_flash_frames() const {
  using util::native_x87::MaskedX87Chop53;
  const auto product = MaskedX87Chop53::mul(MaskedX87Chop53::load_f64(c4_delay.bits()), MaskedX87Chop53::load_i32(900));
  const auto half = MaskedX87Chop53::load_f64(general::real(0.5).bits());
  return MaskedX87Chop53::ftol_i32_low_masked(MaskedX87Chop53::mul(product, half));
}

void RuleSet::refresh_country_side_projection(
    const std::vector<native_processing::type_projections::CountryRow>& countries,
    const std::vector<native_processing::type_projections::SideRow>& sides) {
  // The registry is replaced before the house masks are projected, so they are made with the new
  // countries in place. Names, lists and extension pointers handed out from the old registry must
  // not be used after this.
  registry = project_country_side_registry(countries, sides);
  project_house_masks();
}

}  // namespace rules::ruleset
