/*
 * Reads the crush sound for each member of the family the caller names, and for terrain and
 * overlays goes on to their own keys; other families get the sound alone. Members that the pass
 * gives no section are skipped. Overlay images that depend on the theater are not loaded during
 * the pass but in a separate step over the whole list.
 */
#include "rules/native_processing/pass_families.h"
#include "util/panic.h"

namespace rules::native_processing::pass_families {

using ini_parser::IniSection;
using object_image::ObjectImageState;
using pass_processor::TypeKey;
using processed_type::ProcessedType;
using processed_type::RulesTypeFamily;

namespace {

ProcessedType& member(RulesPassProcessor& processor, RulesTypeFamily family, std::size_t index) {
  auto it = processor.registry.families.find(family);
  if (it == processor.registry.families.end()) util::invariant_failed("no entry found for key");
  return it->second[index];
}

void read_overlay(RulesPassProcessor& processor, std::size_t index, const IniSection& section,
                  const ini_parser::IniFile& art) {
  const IniSection* art_section;
  {
    ProcessedType& overlay = member(processor, RulesTypeFamily::Overlay, index);
    // The art section found by the image read is kept, as the damage levels below come from art
    // and not from the rules section.
    art_section = ObjectImageState::read_ini(overlay.object_image, section, art, ObjectImageState::kPlainObjectLoad,
                                             processor.image_theater);
    overlay.overlay_explodes = section.read_bool("Explodes", overlay.overlay_explodes);
  }
  // Resolved with no overlay reference held; the record is looked up again afterwards. A result
  // that is neither Key nor None keeps the earlier animation.
  const TypeKey cell_anim = processor.resolve_scalar_from(section, "CellAnim", RulesTypeFamily::Animation, 128);
  ProcessedType& overlay = member(processor, RulesTypeFamily::Overlay, index);
  if (cell_anim.kind == TypeKey::Kind::Key) overlay.overlay_cell_anim = cell_anim.key;
  if (cell_anim.kind == TypeKey::Kind::None) overlay.overlay_cell_anim.reset();
  // The second try goes by image name, so it must follow the image read. If that fails too, the
  // empty section stands in and the current damage levels serve as the fallback.
  if (art_section == nullptr) art_section = art.section(overlay.object_image.image);
  const IniSection& levels = art_section != nullptr ? *art_section : IniSection::empty();
  overlay.overlay_damage_levels = levels.read_int("DamageLevels", overlay.overlay_damage_levels);
  // Theater overlays wait for init_overlay_theater, so only the others load their shape here.
  if (!overlay.object_image.theater) ObjectImageState::load_plain_shp(overlay.object_image);
}

}  // namespace

void process_plain_family(RulesPassProcessor& processor, RulesTypeFamily family, const ini_parser::IniFile& pass,
                          const ini_parser::IniFile& art, const sound_ini::SoundRegistry& sounds) {
  for (std::size_t i = 0; i < processed_type::family_count(processor.registry.families, family); ++i) {
    const IniSection* found = processor.begin_rules_member_read(family, i, pass);
    if (found == nullptr) continue;
    const IniSection& section = *found;
    {
      ProcessedType& type = member(processor, family, i);
      type.object_crush_sound = sounds.read_rules_reference(section, "CrushSound", 128, type.object_crush_sound);
    }
    if (family == RulesTypeFamily::Terrain) {
      ProcessedType& terrain = member(processor, family, i);
      // Created the first time a pass gives this terrain a section; later passes read on top of
      // the same state instead of starting over.
      if (!terrain.terrain_type_read_state)
        terrain.terrain_type_read_state = terrain_object_type::TerrainTypeReadState::initial();
      terrain_object_type::TerrainTypeReadState::read_pass(*terrain.terrain_type_read_state, section, art,
                                                           terrain.object_image, processor.image_theater,
                                                           processor.registry.rules_tree_strength);
    } else if (family == RulesTypeFamily::Overlay) {
      read_overlay(processor, i, section, art);
    }
  }
}

// Goes through the list without looking at sections, so overlays that were constructed but never
// read are included. A missing family is created empty and gives no iterations.
void init_overlay_theater(RulesPassProcessor& processor) {
  for (ProcessedType& type : processor.registry.families[RulesTypeFamily::Overlay]) {
    ObjectImageState::init_overlay_theater(type.object_image);
  }
}

}  // namespace rules::native_processing::pass_families
