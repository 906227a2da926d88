/*
 * Walks the animation list by index and fills each record from its art section: sounds first, then
 * image state, then references to other types. Resolving a reference can add to the list being
 * walked, so records are looked up again by index, and an animation added on the way gets its own
 * visit in the same call. A separate step then loads theater images for the whole list, building
 * on the image state that the pass left in each record.
 */
#include "rules/art_data.h"
#include "rules/native_processing/pass_families.h"
#include "util/ascii.h"
#include "util/panic.h"

namespace rules::native_processing::pass_families {

using ini_parser::IniSection;
using object_image::ObjectImageState;
using pass_processor::TypeKey;
using processed_type::AnimTypeReferences;
using processed_type::ProcessedType;
using processed_type::RulesTypeFamily;

namespace {

// The index is not checked, so it must be below the family's current length. The reference holds
// only until the next call that may construct an animation.
ProcessedType& animation(RulesPassProcessor& processor, std::size_t index) {
  auto it = processor.registry.families.find(RulesTypeFamily::Animation);
  if (it == processor.registry.families.end()) util::invariant_failed("no entry found for key");
  return it->second[index];
}

// A reference key: empty leaves the member, "none" clears it, a name finds
// or constructs its type.
void read_reference(RulesPassProcessor& processor, const IniSection& section, std::string_view key,
                    RulesTypeFamily family, std::optional<std::string>& member) {
  // An absent key reads as the empty default, so it is handled just like an empty value.
  const std::string value = section.read_string(key, "", 128);
  if (value.empty()) return;
  if (pass_processor::is_none_name(value)) {
    member.reset();
    return;
  }
  const std::size_t index = *processor.find_or_construct_within_bound(family, value);
  member = processor.resolved_type_key(family, index);
}

}  // namespace

void process_anim_family(RulesPassProcessor& processor, const ini_parser::IniFile& art,
                         const sound_ini::SoundRegistry& sounds) {
  // Sampled once, so every animation in this call is read under the same setting.
  const bool onyx = onyx_switch::onyx_way();
  for (std::size_t i = 0; i < processed_type::family_count(processor.registry.families, RulesTypeFamily::Animation);
       ++i) {
    const std::string name = animation(processor, i).native_stored_id;
    const IniSection* section = art_data::sim_art_section(art, name);
    // Without an art section the record keeps what it had, and anim_art_read is not set here.
    if (section == nullptr) continue;
    {
      ProcessedType& type = animation(processor, i);
      type.object_crush_sound = sounds.read_rules_reference(*section, "CrushSound", 128, type.object_crush_sound);
      type.anim_art_read = true;
      AnimTypeReferences& refs = type.anim_references;
      refs.start_sound = sounds.read_rules_reference(*section, "StartSound", 128, refs.start_sound);
      // "Report" counts only while no start sound is known, from this section or an earlier pass.
      // If an earlier pass set one, a later section with only "Report" does not change it.
      if (!refs.start_sound) refs.start_sound = sounds.read_rules_reference(*section, "Report", 128, std::nullopt);
      refs.stop_sound = sounds.read_rules_reference(*section, "StopSound", 128, refs.stop_sound);
      refs.bounce_sound = sounds.read_rules_reference(*section, "BounceSound", 128, refs.bounce_sound);
      refs.expire_sound = sounds.read_rules_reference(*section, "ExpireSound", 128, refs.expire_sound);
      ObjectImageState& image = type.object_image;
      ObjectImageState::read_ini(image, *section, art, ObjectImageState::kAnimationLoad, processor.image_theater);
      // An image state without an image name has nothing to load, so the theater flags are not
      // read either. Where there is a name, the flags come first because the load takes the state
      // that holds them.
      if (!image.image.empty()) {
        image.theater = section->read_bool("Theater", image.theater);
        image.new_theater = section->read_bool("NewTheater", image.new_theater);
        ObjectImageState::load_anim_shp(image, name, processor.image_theater, false);
      }
    }
    // Constructing may move the family's records, so the references are
    // taken out while their keys are resolved.
    AnimTypeReferences refs = std::move(animation(processor, i).anim_references);
    // The order of these reads decides the order in which unknown names are constructed. With 10
    // animations and new names under both "Next" and "Spawns", they take indexes 10 and 11, and
    // the loop reaches both later.
    read_reference(processor, *section, "Next", RulesTypeFamily::Animation, refs.next);
    read_reference(processor, *section, "Spawns", RulesTypeFamily::Animation, refs.spawns);
    read_reference(processor, *section, "TiberiumSpawnType", RulesTypeFamily::Overlay, refs.tiberium_spawn_type);
    read_reference(processor, *section, "BounceAnim", RulesTypeFamily::Animation, refs.bounce_anim);
    read_reference(processor, *section, "ExpireAnim", RulesTypeFamily::Animation, refs.expire_anim);
    read_reference(processor, *section, "TrailerAnim", RulesTypeFamily::Animation, refs.trailer_anim);
    read_reference(processor, *section, "Warhead", RulesTypeFamily::Warhead, refs.warhead);
    // Only "<none>" clears the particle: "none" is a particle's name here.
    const std::string particle = section->read_string("SpawnsParticle", "", 32);
    // An empty value fails both tests and keeps the earlier particle.
    if (util::ascii::equals_ignore_case(particle, "<none>")) {
      refs.spawns_particle.reset();
    } else if (!particle.empty()) {
      const std::size_t index = *processor.find_or_construct_within_bound(RulesTypeFamily::Particle, particle);
      refs.spawns_particle = processor.resolved_type_key(RulesTypeFamily::Particle, index);
    }
    if (onyx) {
      // A result that is neither Key nor None leaves the earlier weapon in place.
      const TypeKey weapon = processor.resolve_existing_type_from(*section, "Weapon", RulesTypeFamily::Weapon);
      if (weapon.kind == TypeKey::Kind::Key) refs.weapon = weapon.key;
      if (weapon.kind == TypeKey::Kind::None) refs.weapon.reset();
    }
    // Puts the references back through a fresh lookup. Until this runs the record holds only
    // moved-from values, so no path between the move and this line may skip it.
    animation(processor, i).anim_references = std::move(refs);
  }
}

// Indexing the map adds an empty animation family if there is none, so the loop then has nothing
// to do. Holding the list by reference is fine here because the loaders receive one record's image
// state and name, not the processor, and cannot grow the list.
void init_anim_theater(RulesPassProcessor& processor) {
  auto& animations = processor.registry.families[RulesTypeFamily::Animation];
  for (ProcessedType& type : animations) {
    ObjectImageState::init_anim_theater(type.object_image, type.native_stored_id, processor.image_theater);
  }
}

}  // namespace rules::native_processing::pass_families
