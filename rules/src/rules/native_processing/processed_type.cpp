/*
 * Creates types in the per-family lists and finds them again by name or index. A mention of a name
 * goes through find_or_construct_type, which searches first and otherwise appends a type, gives it
 * its family's starting values and records it in the techno order and the event list. Those three
 * containers are changed together, so new types should be added through this path and not by
 * editing a list. Types are passed around as indices, because growing a list may move its
 * elements.
 */
#include "rules/native_processing/processed_type.h"

#include "rules/onyx_switch.h"
#include "util/ascii.h"
#include "util/du2_launch.h"
#include "util/log.h"
#include "util/panic.h"

namespace rules::native_processing::processed_type {

namespace {

constexpr std::string_view kLogTarget = "tilmark_rules::rules::native_processing::processed_type";

// Indexed by the number of the family, so the order must follow the enum. Too many names do not
// compile, but too few would silently leave empty ones at the end.
constexpr std::array<std::string_view, kFamilyCount> kFamilyNames = {
    "Country",        "Side",     "Overlay",        "SuperWeapon", "Warhead",   "Smudge",
    "Terrain",        "Building", "Vehicle",        "Aircraft",    "Infantry",  "Animation",
    "VoxelAnimation", "Particle", "ParticleSystem", "Weapon",      "Projectile"};

// True for the second and later bytes of a UTF-8 character. For "é", stored as C3 A9, C3 masks to
// C0 and starts a character, while A9 masks to 80 and continues it.
constexpr bool continues_sequence(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

// The starting values that depend on the Onyx answer.
void apply_onyx_starting_values(ProcessedType& type, RulesTypeFamily family) {
  switch (family) {
    case RulesTypeFamily::Country: {
      auto& onyx = type.country_veterancy.onyx;
      // Looked up by the stored name, so a country whose name was cut gets the values for the cut
      // name.
      onyx.loading = country_loading::OnyxCountryLoading::for_country_id(type.native_stored_id);
      onyx.presentation = onyx_country_presentation::for_country_id(type.native_stored_id);
      break;
    }
    case RulesTypeFamily::Side:
      type.onyx_side = onyx_house_state::OnyxSideState{};
      break;
    case RulesTypeFamily::Warhead:
      type.onyx_verses = onyx_armor::OnyxWarheadVerses{};
      type.onyx_warhead = onyx_warhead::OnyxWarheadRules{};
      break;
    default:
      break;
  }
  // Kept outside the switch because a building needs this value as well as the shared techno
  // values below.
  if (family == RulesTypeFamily::Building) type.explicit_factory = OnyxExplicitFactory{};
  if (is_techno_family(family)) {
    type.emp_type = onyx_emp::EmpTypeRules{};
    type.promotion_abilities = onyx_abilities::PromotionAbilities{};
    type.self_attach_effect = onyx_warhead::AttachEffectRules{};
    type.factory_owners = OnyxFactoryOwners{};
  }
}

// Terrain types start with wood armor and a terrain read state, in both ways.
void apply_terrain_starting_values(ProcessedType& type) {
  type.armor_id = armor::kWood;
  type.terrain_type_read_state = terrain_object_type::TerrainTypeReadState::initial();
}

}  // namespace

std::string_view family_name(RulesTypeFamily family) { return kFamilyNames[static_cast<std::size_t>(family)]; }

// Only these four families have an object category; callers must handle the absent answer for the
// others.
std::optional<object_type::ObjectCategory> object_category_of(RulesTypeFamily family) {
  switch (family) {
    case RulesTypeFamily::Building:
      return object_type::ObjectCategory::Building;
    case RulesTypeFamily::Vehicle:
      return object_type::ObjectCategory::Vehicle;
    case RulesTypeFamily::Aircraft:
      return object_type::ObjectCategory::Aircraft;
    case RulesTypeFamily::Infantry:
      return object_type::ObjectCategory::Infantry;
    default:
      return std::nullopt;
  }
}

// Cuts only where a new character starts, so a multi-byte character stays whole. With "abc" and a
// count of 2, `seen` reaches 2 at "c" and the result is "ab". A text of exactly `count` characters
// is returned in full, and the result still points into the argument.
std::string_view first_characters(std::string_view text, std::size_t count) {
  std::size_t seen = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (continues_sequence(text[i])) continue;
    if (seen == count) return text.substr(0, i);
    ++seen;
  }
  return text;
}

std::size_t character_count(std::string_view text) {
  std::size_t count = 0;
  for (char c : text) count += !continues_sequence(c);
  return count;
}

// `name` is already moved from when the body runs, so both lines read the stored member instead.
// The image name starts as the type's own name, limited to the stored length.
ProcessedType::ProcessedType(std::string name) : native_stored_id(std::move(name)) {
  body = ini_parser::IniSection(native_stored_id);
  object_image.image = std::string(first_characters(native_stored_id, kStoredNameCharacters));
}

// Particle has no construction kind, so the numbers above it close the gap. By the table of names
// Particle is 13, so ParticleSystem goes from 14 to 13, while Infantry keeps 10.
std::optional<NativeTypeConstructionKind> construction_kind(RulesTypeFamily family) {
  const auto number = static_cast<std::uint32_t>(family);
  if (family == RulesTypeFamily::Particle) return std::nullopt;
  const auto particle = static_cast<std::uint32_t>(RulesTypeFamily::Particle);
  return static_cast<NativeTypeConstructionKind>(number < particle ? number : number - 1);
}

const std::vector<ProcessedType>* family_list(const FamiliesTable& families, RulesTypeFamily family) {
  const auto it = families.find(family);
  return it == families.end() ? nullptr : &it->second;
}

std::size_t family_count(const FamiliesTable& families, RulesTypeFamily family) {
  const auto* list = family_list(families, family);
  return list == nullptr ? 0 : list->size();
}

// Ignores ASCII case and returns the lowest matching index. If two types share a name, the later
// one cannot be reached by name.
std::optional<std::size_t> find_existing_type(const FamiliesTable& families, RulesTypeFamily family,
                                              std::string_view name) {
  const auto* list = family_list(families, family);
  if (list == nullptr) return std::nullopt;
  for (std::size_t i = 0; i < list->size(); ++i) {
    if (util::ascii::equals_ignore_case((*list)[i].native_stored_id, name)) return i;
  }
  return std::nullopt;
}

std::size_t find_or_construct_type(FamiliesTable& families, TechnoTypeOrder& techno_order, ConstructionEvents& events,
                                   RulesTypeFamily family, std::string_view name) {
  if (auto existing = find_existing_type(families, family, name)) return *existing;
  return construct_type(families, techno_order, events, family, name);
}

// Does not look for an existing type, so calling it directly with a known name adds a duplicate.
// The lookup in the table creates the family's entry when this is its first type.
std::size_t construct_type(FamiliesTable& families, TechnoTypeOrder& techno_order, ConstructionEvents& events,
                           RulesTypeFamily family, std::string_view name) {
  std::vector<ProcessedType>& list = families[family];
  const std::string_view cut = first_characters(name, kStoredNameCharacters);
  if (cut.size() != name.size()) {
    // The retail engine stores the cut name, so the full name never finds it
    // again: every later mention constructs a further type.
    util::log::warn(kLogTarget, "{} name \"{}\" is longer than {} characters; stored as \"{}\"", family_name(family),
                    name, kStoredNameCharacters, cut);
  }
  const std::size_t index = list.size();
  // This reference holds only until the list grows again; nothing below appends to it. Callers
  // receive the index for that reason.
  ProcessedType& type = list.emplace_back(std::string(cut));
  if (family == RulesTypeFamily::Infantry) type.infantry_sequence_bank = infantry_sequence::InfantrySequenceBank{};
  if (family == RulesTypeFamily::Animation && util::du2_launch::enabled()) {
    object_image::ObjectImageState::load_du2_anim_constructor(type.object_image, type.native_stored_id);
  }
  // When the Onyx way is off, these members stay as the constructor left them.
  if (onyx_switch::onyx_way()) apply_onyx_starting_values(type, family);
  if (family == RulesTypeFamily::Terrain) apply_terrain_starting_values(type);
  // One order shared by the techno families, which the separate lists could not give: a vehicle
  // made between two buildings keeps its place here.
  if (is_techno_family(family)) techno_order.emplace_back(family, index);
  // Particles have no kind and so leave no event. The event copies the stored name, which may be
  // the cut one.
  if (auto kind = construction_kind(family))
    events.push_back(NativeTypeConstructionEvent{type.native_stored_id, *kind});
  return index;
}

// For indices that must already be right: a missing family or an index past the end is a broken
// invariant, not an error to report. Using find avoids adding an empty family by accident.
ProcessedType& read_member(FamiliesTable& families, RulesTypeFamily family, std::size_t index) {
  const auto it = families.find(family);
  if (it == families.end()) util::invariant_failed("a pass's member index comes from its family's list");
  if (index >= it->second.size()) util::invariant_failed("a pass's member index lies inside its family's list");
  return it->second[index];
}

// Shares the checks with the overload above. Casting const away does no harm because that overload
// only looks up, and the result is const again.
const ProcessedType& read_member(const FamiliesTable& families, RulesTypeFamily family, std::size_t index) {
  return read_member(const_cast<FamiliesTable&>(families), family, index);
}

const KeyTriple kSuperWeaponKeyTriple = {{{"Nuke.Payload", RulesTypeFamily::Weapon},
                                          {"Nuke.TakeOff", RulesTypeFamily::Animation},
                                          {"Nuke.PsiWarning", RulesTypeFamily::Animation}}};
const KeyTriple kWarheadKeyTriple = {{{"IonCannon.Blast", RulesTypeFamily::Animation},
                                      {"IonCannon.Beam", RulesTypeFamily::Animation},
                                      {"IonCannon.Warhead", RulesTypeFamily::Warhead}}};

// Results keep the positions of the keys, so entry 2 of the warhead triple is the
// "IonCannon.Warhead" answer. The resolver is called in that order too, so one that constructs
// types appends them in key order.
std::array<KeyResolution, 3> resolve_key_triple(const KeyTriple& triple,
                                                const std::function<KeyResolution(const KeyFamily&)>& resolver) {
  std::array<KeyResolution, 3> results;
  for (std::size_t i = 0; i < triple.size(); ++i) results[i] = resolver(triple[i]);
  return results;
}

}  // namespace rules::native_processing::processed_type
