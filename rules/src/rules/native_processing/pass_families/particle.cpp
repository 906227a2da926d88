/*
 * Reads particles, then particle systems, then voxel animations, visiting each record whose
 * section the pass gives. Reading one record can construct others, so names are resolved into
 * locals and the record is found again by index before it is written. A particle added during its
 * own loop is still visited, but one first named by a system or later is constructed after that
 * loop has ended and is not read in this call. Voxel animations come last and also update the
 * shared model plan or borrow another type's models.
 */
#include "rules/native_processing/pass_families.h"
#include "rules/voxel_anim_type.h"
#include "util/ascii.h"
#include "util/panic.h"

namespace rules::native_processing::pass_families {

using ini_parser::IniSection;
using object_image::ModelPair;
using object_image::ObjectImageState;
using pass_processor::TypeKey;
using processed_type::ProcessedType;
using processed_type::RulesTypeFamily;
using voxel_model_plan::VoxelModelPlan;

namespace {

// Only a missing family is reported; the index must already be below the family's length.
ProcessedType& member(RulesPassProcessor& processor, RulesTypeFamily family, std::size_t index) {
  auto it = processor.registry.families.find(family);
  if (it == processor.registry.families.end()) util::invariant_failed("no entry found for key");
  return it->second[index];
}

std::size_t count(const RulesPassProcessor& processor, RulesTypeFamily family) {
  return processed_type::family_count(processor.registry.families, family);
}

// The current sound is the fallback, so a section without the key keeps it.
void read_crush_sound(RulesPassProcessor& processor, RulesTypeFamily family, std::size_t index,
                      const IniSection& section, const sound_ini::SoundRegistry& sounds) {
  ProcessedType& type = member(processor, family, index);
  type.object_crush_sound = sounds.read_rules_reference(section, "CrushSound", 128, type.object_crush_sound);
}

// The particle's index; only "<none>" names no particle.
std::optional<std::uint64_t> particle_index(RulesPassProcessor& processor, std::string_view name) {
  // Plain "none" is looked up like any other name, and so is empty text; a caller that wants empty
  // text to mean no change has to test for it first, as read_particle does.
  if (util::ascii::equals_ignore_case(name, "<none>")) return std::nullopt;
  return *processor.find_or_construct_within_bound(RulesTypeFamily::Particle, name);
}

void read_particle(RulesPassProcessor& processor, std::size_t index, const IniSection& section) {
  const TypeKey warhead = processor.resolve_scalar_from(section, "Warhead", RulesTypeFamily::Warhead, 128);
  {
    ProcessedType& particle = member(processor, RulesTypeFamily::Particle, index);
    // A result that is neither Key nor None keeps the warhead of an earlier pass.
    if (warhead.kind == TypeKey::Kind::Key) particle.particle_warhead = warhead.key;
    if (warhead.kind == TypeKey::Kind::None) particle.particle_warhead.reset();
  }
  const std::string next = section.read_string("NextParticle", "", 32);
  if (!next.empty()) {
    // The named particle may be new and may move the list that holds this one, so the index is
    // obtained before the record is looked up. With 8 particles, a new name gets index 8 and is
    // visited later in the same loop.
    const auto next_index = particle_index(processor, next);
    member(processor, RulesTypeFamily::Particle, index).particle_next = next_index;
  }
  particle_type::ParticleReadState::apply_pass(member(processor, RulesTypeFamily::Particle, index).particle_read,
                                               section);
}

void read_particle_system(RulesPassProcessor& processor, std::size_t index, const IniSection& section) {
  // Both keys are set again in every pass that gives the section.
  const std::string holds = section.read_string("HoldsWhat", "", 64);
  const auto held = particle_index(processor, holds);
  const auto word = section.read_name("BehavesLike", 64);
  const auto behavior = word ? particle_system_type::parse_behaves_like(*word) : std::nullopt;
  ProcessedType& system = member(processor, RulesTypeFamily::ParticleSystem, index);
  system.holds_what = held;
  // An absent key and a word the parser does not accept both end as Unknown, even if an earlier
  // pass had set a behavior.
  system.particle_system_behavior = behavior.value_or(particle_system_type::ParticleSystemBehavesLike::Unknown);
}

// The first techno type named so: infantry (unless the name is "none" or
// "<none>"), then vehicles, aircraft and buildings, each in index order.
const ProcessedType* share_source(const RulesPassProcessor& processor, std::string_view name) {
  // A "none" name rules out infantry only; a vehicle, aircraft or building stored under that name
  // can still match.
  const bool none = pass_processor::is_none_name(name);
  for (RulesTypeFamily family :
       {RulesTypeFamily::Infantry, RulesTypeFamily::Vehicle, RulesTypeFamily::Aircraft, RulesTypeFamily::Building}) {
    if (family == RulesTypeFamily::Infantry && none) continue;
    const auto* types = processed_type::family_list(processor.registry.families, family);
    if (types == nullptr) continue;
    for (const ProcessedType& type : *types) {
      // The pointer leads into the registry's own list, so it must be used before anything is
      // constructed in that family.
      if (util::ascii::equals_ignore_case(type.native_stored_id, name)) return &type;
    }
  }
  return nullptr;
}

// The member passed in must not sit inside a registry record: constructing the named type may move
// the records before the assignment on the last line. The caller therefore passes fields of a
// local copy.
void read_reference(RulesPassProcessor& processor, const IniSection& section, std::string_view key,
                    RulesTypeFamily family, std::optional<std::string>& member) {
  const std::string value = section.read_string(key, "", 128);
  if (value.empty()) return;
  if (pass_processor::is_none_name(value)) {
    member.reset();
    return;
  }
  const std::size_t index = *processor.find_or_construct_within_bound(family, value);
  member = processor.resolved_type_key(family, index);
}

void read_voxel_anim(RulesPassProcessor& processor, std::size_t index, const IniSection& section,
                     const ini_parser::IniFile& art) {
  {
    // Confined to its own block so that this reference is gone before the reads that can construct
    // voxel animations.
    ProcessedType& anim = member(processor, RulesTypeFamily::VoxelAnimation, index);
    ObjectImageState::read_ini(anim.object_image, section, art, ObjectImageState::kPlainObjectLoad,
                               processor.image_theater);
    auto& velocities = anim.voxel_anim_angular_velocities;
    // Slot 0 holds the minimum and slot 1 the maximum; each falls back to its own earlier value.
    velocities[0] = voxel_anim_type::read_angular_velocity(section, "MinAngularVelocity", velocities[0]);
    velocities[1] = voxel_anim_type::read_angular_velocity(section, "MaxAngularVelocity", velocities[1]);
  }
  // Constructing may move the family's records, so the references are
  // taken out while their keys are resolved.
  processed_type::VoxelAnimTypeReferences refs =
      std::move(member(processor, RulesTypeFamily::VoxelAnimation, index).voxel_anim_references);
  read_reference(processor, section, "Spawns", RulesTypeFamily::VoxelAnimation, refs.spawns);
  read_reference(processor, section, "BounceAnim", RulesTypeFamily::Animation, refs.bounce_anim);
  read_reference(processor, section, "ExpireAnim", RulesTypeFamily::Animation, refs.expire_anim);
  read_reference(processor, section, "TrailerAnim", RulesTypeFamily::Animation, refs.trailer_anim);
  {
    // Looked up again because "Spawns" may have added a voxel animation since the block above.
    ProcessedType& anim = member(processor, RulesTypeFamily::VoxelAnimation, index);
    anim.voxel_anim_damage = section.read_int("Damage", anim.voxel_anim_damage);
  }
  read_reference(processor, section, "Warhead", RulesTypeFamily::Warhead, refs.warhead);
  read_reference(processor, section, "AttachedSystem", RulesTypeFamily::ParticleSystem, refs.attached_system);
  // Until here the record holds moved-from references, so every path has to reach this line before
  // returning.
  member(processor, RulesTypeFamily::VoxelAnimation, index).voxel_anim_references = std::move(refs);

  // The share flags start from false in every pass.
  const std::array<bool, 3> share = {section.read_bool("ShareBodyData", false),
                                     section.read_bool("ShareTurretData", false),
                                     section.read_bool("ShareBarrelData", false)};
  // Nothing below constructs a type, so this reference can be kept to the end of the function.
  ProcessedType& anim = member(processor, RulesTypeFamily::VoxelAnimation, index);
  anim.voxel_anim_read = true;
  anim.voxel_anim_share_flags = share;
  ModelPair& main = anim.object_image.model_slots.main;
  if (share[0] || share[1] || share[2]) {
    const std::string source_name = section.read_string("ShareSource", "<none>", 128);
    const ProcessedType* source = share_source(processor, source_name);
    if (source == nullptr) {
      main = ModelPair{};
    } else {
      const object_image::ModelSlots& slots = source->object_image.model_slots;
      // The first flag set wins, in the order body, turret, barrel: turret and barrel together
      // give the auxiliary pair. Whichever is chosen lands in this record's main slot.
      main = share[0] ? slots.main : share[1] ? slots.auxiliary : slots.barrel;
    }
    // A sharing record uses its source's models, so it makes no allocation in the plan.
    return;
  }
  VoxelModelPlan& plan = processor.registry.model_plan;
  // The old model is retired while its handle is still at hand, since the next line overwrites it.
  // The new one is allocated under the image name read at the start of this function.
  VoxelModelPlan::retire(plan, main.vxl, voxel_model_plan::kTrueCondition);
  main.vxl = VoxelModelPlan::allocate(plan, voxel_model_plan::LibraryKind::Vxl, anim.object_image.image);
}

}  // namespace

void process_particle_families(RulesPassProcessor& processor, const ini_parser::IniFile& pass,
                               const ini_parser::IniFile& art, const sound_ini::SoundRegistry& sounds) {
  for (std::size_t i = 0; i < count(processor, RulesTypeFamily::Particle); ++i) {
    const IniSection* section = processor.begin_rules_member_read(RulesTypeFamily::Particle, i, pass);
    // A record without a section in this pass is left untouched, so values that restart in every
    // pass do so only where a section is given.
    if (section == nullptr) continue;
    read_crush_sound(processor, RulesTypeFamily::Particle, i, *section, sounds);
    read_particle(processor, i, *section);
  }
  for (std::size_t i = 0; i < count(processor, RulesTypeFamily::ParticleSystem); ++i) {
    const IniSection* section = processor.begin_rules_member_read(RulesTypeFamily::ParticleSystem, i, pass);
    if (section == nullptr) continue;
    read_crush_sound(processor, RulesTypeFamily::ParticleSystem, i, *section, sounds);
    read_particle_system(processor, i, *section);
  }
  for (std::size_t i = 0; i < count(processor, RulesTypeFamily::VoxelAnimation); ++i) {
    const IniSection* section = processor.begin_rules_member_read(RulesTypeFamily::VoxelAnimation, i, pass);
    if (section == nullptr) continue;
    read_crush_sound(processor, RulesTypeFamily::VoxelAnimation, i, *section, sounds);
    read_voxel_anim(processor, i, *section, art);
  }
}

}  // namespace rules::native_processing::pass_families
