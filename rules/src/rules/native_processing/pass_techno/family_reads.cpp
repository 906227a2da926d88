/*
 * Reads the keys that belong to a single techno family: vehicle, building, aircraft or infantry.
 * read_family_keys builds a FamilyReader for one type and dispatches on the family. The reader
 * draws on three sources: the pass section for values given now, the merged body for flags that no
 * field stores, and the art section of the type's image. Names are resolved through the pass
 * processor, which may append types, so values are resolved before the type is fetched again and
 * written. The type's image must already have been read, because the reader takes the image name
 * when it is built.
 */
#include <array>
#include <string>
#include <utility>
#include <variant>

#include "rules/ini_value.h"
#include "rules/locomotor_type.h"
#include "rules/native_processing/pass_techno/steps.h"
#include "rules/onyx_switch.h"
#include "util/ascii.h"
#include "util/panic.h"

namespace rules::native_processing::pass_techno {

namespace {

using processed_type::ProcessedType;

// Foundation names by size number.
constexpr std::array<std::string_view, foundation::kStockFoundationCount> kFoundationNames = {
    "1x1", "2x1", "1x2", "2x2", "2x3", "3x2", "3x3", "3x5", "4x2", "3x3Refinery", "1x3",
    "3x1", "4x3", "1x4", "1x5", "2x6", "2x5", "5x3", "4x4", "3x4", "6x4",         "0x0"};

// An object kind number: "AircraftType".
constexpr std::int32_t kAircraftKind = 3;

// Bound to one type for a single call. It holds references to the caller's section, body and art,
// which must outlive it.
class FamilyReader {
 public:
  FamilyReader(RulesPassProcessor& processor, RulesTypeFamily family, std::size_t index, const IniSection& section,
               const IniSection& body, const IniFile& art, TechnoReaderHost& readers)
      : processor_(processor),
        family_(family),
        index_(index),
        section_(section),
        body_(body),
        art_(art),
        readers_(readers),
        image_name_(type().object_image.image),
        image_section_(art.section_or_empty(image_name_)) {}

  // Fetched by index each time, because a resolve in between may have grown the family and moved
  // the type.
  ProcessedType& type() { return processed_type::read_member(processor_.registry.families, family_, index_); }

  void vehicle();
  void building();
  void aircraft();
  void infantry(const sound_ini::SoundRegistry& sounds);

 private:
  void onyx_building();
  void building_foundation();
  void read_stock_foundation(std::uint8_t size);
  void secret_lab();
  void prism_and_factory();
  // Lookup only: unknown names are dropped, and nullopt means that the key could not be read.
  std::optional<std::vector<std::string>> existing_list(std::string_view key, RulesTypeFamily family) {
    return onyx_switch::onyx_read([&] { return processor_.resolve_existing_list_from(section_, key, family, 2048); });
  }

  RulesPassProcessor& processor_;
  RulesTypeFamily family_;
  std::size_t index_;
  const IniSection& section_;
  const IniSection& body_;
  const IniFile& art_;
  TechnoReaderHost& readers_;
  // Must stay declared after processor_, family_ and index_: members are initialized in
  // declaration order, and this one's initializer calls type(), which uses those three. Being a
  // copy, it survives a move of the type.
  std::string image_name_;
  // Initialized from image_name_, so it has to come after it.
  const IniSection& image_section_;
};

void FamilyReader::vehicle() {
  using locomotor_type::SpeedType;
  const bool crusher = body_.read_bool("Crusher", false);
  constexpr std::uint8_t kUnset = 255;
  // Goes through int8 so that a speed type of -1 becomes 255, the value of kUnset.
  auto number = [](SpeedType speed) { return static_cast<std::uint8_t>(static_cast<std::int8_t>(speed)); };
  // The first read falls back on the type's current speed. If the result is still unset, the
  // second read repeats the key with a default chosen by Crusher. An unset vehicle with
  // Crusher=yes and no SpeedType gets 255, then Track; without Crusher it gets Wheel.
  std::uint8_t speed = section_.read_speed_type("SpeedType", number(type().unit_speed_type));
  if (speed == kUnset) {
    speed = section_.read_speed_type("SpeedType", number(crusher ? SpeedType::Track : SpeedType::Wheel));
  }
  type().unit_speed_type = static_cast<SpeedType>(static_cast<std::int8_t>(speed));
  readers_.unit_shp(type().unit_shp, image_section_, body_.read_bool("Turret", false));
}

// Its type references are lookups, resolved here because most of the host readers below get
// finished keys and not the processor. A missing SuperWeapons key keeps the current list.
void FamilyReader::onyx_building() {
  if (auto weapons = existing_list("SuperWeapons", RulesTypeFamily::SuperWeapon)) {
    type().additional_super_weapons = std::move(*weapons);
  }
  readers_.infiltration(
      type().infiltration, section_,
      processor_.resolve_existing_type_from(section_, "SpyEffect.SuperWeapon", RulesTypeFamily::SuperWeapon));
  BuildingExtInputs inputs;
  inputs.rubble_destroyed =
      processor_.resolve_existing_type_from(section_, "Rubble.Destroyed", RulesTypeFamily::Building);
  inputs.rubble_intact = processor_.resolve_existing_type_from(section_, "Rubble.Intact", RulesTypeFamily::Building);
  inputs.rubble_destroyed_anim =
      processor_.resolve_existing_type_from(section_, "Rubble.Destroyed.Anim", RulesTypeFamily::Animation);
  inputs.rubble_intact_anim =
      processor_.resolve_existing_type_from(section_, "Rubble.Intact.Anim", RulesTypeFamily::Animation);
  inputs.occupants = existing_list("CanBeOccupiedBy", RulesTypeFamily::Infantry);
  const auto tunnel = onyx_switch::onyx_read([&] { return section_.read_name("Tunnel", 2048); });
  if (tunnel) inputs.tunnel = readers_.tunnel_index(processor_, std::string(*tunnel));
  const auto boons = onyx_switch::onyx_read([&] { return section_.read_name("SecretLab.PossibleBoons", 2048); });
  // The boons input has three states: left empty when the key is missing, set but holding nullopt
  // for "<default>", and set with a list otherwise. Collapsing the two optionals would lose the
  // difference between not given and reset to default.
  if (boons) {
    if (util::ascii::equals_ignore_case(*boons, "<default>")) {
      inputs.boons.emplace(std::nullopt);
    } else {
      inputs.boons.emplace(processor_.resolve_existing_techno_type_list_from(section_, "SecretLab.PossibleBoons"));
    }
  }
  readers_.building_ext(type().building_type_ext, section_, image_section_, inputs);
  const auto academy_types = processor_.resolve_existing_techno_type_list_from(section_, "Academy.Types");
  const auto academy_ignore = processor_.resolve_existing_techno_type_list_from(section_, "Academy.Ignore");
  readers_.academy(type().academy, section_, academy_types, academy_ignore);
  readers_.building_production(type().production, section_);
  readers_.building_cursors(type().onyx_cursors, section_, processor_.registry.onyx_mouse_cursors);
}

// The foundation is either a stock number or a custom shape. The stock read is skipped once a
// custom one is held; in the onyx way the custom reader runs in both cases and sees what the stock
// read stored.
void FamilyReader::building_foundation() {
  // The number is passed by value because read_stock_foundation overwrites the variant that stock
  // points into.
  if (const auto* stock = std::get_if<std::uint8_t>(&type().building_foundation)) read_stock_foundation(*stock);
  if (onyx_switch::onyx_way()) readers_.custom_foundation(type().building_foundation, image_section_);
}

// Reads the art section of the image first, then the one named after the type itself, with the
// first result as the default of the second.
void FamilyReader::read_stock_foundation(std::uint8_t size) {
  // A number past the table yields an empty default instead of an out-of-range access.
  const std::string_view current = size < kFoundationNames.size() ? kFoundationNames[size] : std::string_view();
  const std::uint8_t first =
      readers_.foundation_def(art_.section_or_empty(image_name_).read_string("Foundation", current, 32));
  const std::string_view first_name = first < kFoundationNames.size() ? kFoundationNames[first] : std::string_view();
  const std::uint8_t second =
      readers_.foundation_def(art_.section_or_empty(type().native_stored_id).read_string("Foundation", first_name, 32));
  // A second result of 0 counts as no answer: with 5 (3x2) from the image and 0 (1x1) from the
  // type's own section, 5 is stored. Any other second number wins.
  type().building_foundation = second != 0 ? second : first;
}

void FamilyReader::secret_lab() {
  constexpr std::array<std::pair<std::string_view, RulesTypeFamily>, 3> kOverrides = {{
      {"SecretInfantry", RulesTypeFamily::Infantry},
      {"SecretUnit", RulesTypeFamily::Vehicle},
      {"SecretBuilding", RulesTypeFamily::Building},
  }};
  // The array position is also the slot in secret_lab.overrides, so reordering the table would
  // move stored overrides to other slots as well as change the order of construction.
  for (std::size_t i = 0; i < kOverrides.size(); ++i) {
    const auto& [key, family] = kOverrides[i];
    const std::string value = section_.read_string(key, "", 128);
    // An empty value keeps the override from an earlier pass, whereas a none name clears it.
    if (value.empty()) continue;
    if (pass_processor::is_none_name(value)) {
      type().secret_lab.overrides[i].reset();
      continue;
    }
    // Techno families have no construction bound.
    const auto found = processor_.find_or_construct_within_bound(family, value);
    // The key is made before type() is fetched, since the line above may have appended to the
    // building family, the one this type belongs to.
    std::string resolved = processor_.resolved_type_key(family, *found);
    type().secret_lab.overrides[i] = std::move(resolved);
  }
  type().secret_lab.enabled = section_.read_bool("SecretLab", type().secret_lab.enabled);
}

void FamilyReader::prism_and_factory() {
  // Resolved before the host reader is called, which takes the finished list; nullopt tells it
  // that the key was not read.
  const auto targets = existing_list("PrismForwarding.Targets", RulesTypeFamily::Building);
  const std::string name = type().native_stored_id;
  if (readers_.prism_forwarding(type().building_type_ext, section_, name, processor_.registry.rules_prism_type,
                                targets)) {
    // Done only when prism_forwarding returns true. It receives the processor and the index, not a
    // reference to the type.
    place_prism_support_weapons(processor_, index_, section_, readers_);
  }
  // Both flags come from the body, so a value set in an earlier pass still counts. Aircraft repair
  // requires UnitRepair together with a Factory of the aircraft kind; UnitRepair alone is not
  // enough.
  const bool unit_repair = body_.read_bool("UnitRepair", false);
  const bool aircraft_repair = unit_repair && body_.read_factory("Factory", 0) == kAircraftKind;
  // Fetched only after the prism step, which was handed the processor.
  auto& factory = type().explicit_factory;
  if (!factory) util::invariant_failed("BuildingType owns its Onyx extension");
  processed_type::OnyxExplicitFactory::read_pass(*factory, section_, aircraft_repair);
}

void FamilyReader::building() {
  const bool onyx = onyx_switch::onyx_way();
  if (onyx) {
    onyx_building();
  } else {
    type().building_has_spotlight = section_.read_bool("HasSpotlight", type().building_has_spotlight);
  }
  readers_.building_light(type().building_light, section_);

  building_extra_power::BuildingExtraPower& power = type().building_extra_power;
  // Output and drain are two fields for one signed key, so the default rebuilds the signed value.
  // With output 0 and drain 50 the default is -50; if the key is missing, the branch below stores
  // drain 50 and output 0 again.
  const std::int32_t extra = section_.read_int("ExtraPower", power.output > 0 ? power.output : -power.drain);
  if (extra < 0) {
    // Negated as unsigned because negating INT32_MIN as a signed number would overflow. An extra
    // of -200 gives a drain of 200.
    power.drain = static_cast<std::int32_t>(0u - static_cast<std::uint32_t>(extra));
    power.output = 0;
  } else {
    power.output = extra;
  }

  readers_.building_upgrade(type().building_upgrade, section_, image_section_);
  constexpr std::array<std::pair<std::string_view, std::array<std::int32_t, 3> ProcessedType::*>, 3> kTriples = {{
      {"TargetCoordOffset", &ProcessedType::building_target_coord_offset},
      {"HalfDamageSmokeLocation1", &ProcessedType::building_half_damage_smoke_location1},
      {"HalfDamageSmokeLocation2", &ProcessedType::building_half_damage_smoke_location2},
  }};
  for (const auto& [key, field] : kTriples) {
    const auto value = section_.read_name(key, 64);
    if (!value) continue;
    // Scanned into a temporary so that a value yielding fewer than three numbers, such as "10,20",
    // cannot leave the field half changed.
    std::array<std::int32_t, 3> read{};
    if (ini_value::scan_int_fields(*value, read) == 3) type().*field = read;
  }
  building_foundation();

  // Read before the secret lab keys, and both may construct vehicles: if FreeUnit and SecretUnit
  // each give a new name, FreeUnit's gets the lower index.
  const TypeKey free_unit = processor_.resolve_scalar_from(section_, "FreeUnit", RulesTypeFamily::Vehicle, 128);
  apply_type_key(type().techno_references.free_unit, free_unit);
  secret_lab();

  // Expressed as a made-up section laid over the type's body, so later readers of the body see
  // Invisible and RadarVisible as if the rules had given them. body_ is the caller's copy and does
  // not change.
  if (body_.read_bool("InvisibleInGame", false)) {
    IniSection invisible(type().native_stored_id);
    invisible.set("Invisible", "yes");
    invisible.set("RadarVisible", "no");
    type().body.overlay_rules_pass(invisible);
  }
  if (!image_name_.empty()) {
    // The name comes from art, not from the rules section, yet a missing overlay type is still
    // constructed. A null section skips the key and keeps the earlier reference.
    if (const IniSection* art_section = readers_.sim_art_section(art_, image_name_)) {
      const TypeKey overlay = processor_.resolve_scalar_from(*art_section, "ToOverlay", RulesTypeFamily::Overlay, 128);
      apply_type_key(type().techno_references.to_overlay, overlay);
    }
  }
  if (auto names = readers_.building_voxel_read_names(body_)) {
    readers_.load_building(processor_.registry.model_plan, type().object_image.model_slots, *names);
  }
  if (onyx) prism_and_factory();
}

void FamilyReader::aircraft() {
  // Stays default-built when there is no image name or no art section, and is applied below in
  // that state too.
  TypeKey trailer;
  if (!image_name_.empty()) {
    if (const IniSection* art_section = readers_.sim_art_section(art_, image_name_)) {
      trailer = processor_.resolve_scalar_from(*art_section, "Trailer", RulesTypeFamily::Animation, 128);
    }
  }
  // The reference is taken after the trailer has been resolved, so no construction can happen
  // while it is held.
  aircraft_trailer::AircraftTrailer& record = type().aircraft_trailer;
  record.spawn_delay = image_section_.read_int("SpawnDelay", record.spawn_delay);
  apply_type_key(record.animation, trailer);
}

void FamilyReader::infantry(const sound_ini::SoundRegistry& sounds) {
  // OccupyWeapon is resolved first, so when both names are new it gets the lower weapon index.
  for (auto [key, field] :
       {std::pair{"OccupyWeapon", &processed_type::TechnoTypeReferences::occupy_weapon},
        std::pair{"EliteOccupyWeapon", &processed_type::TechnoTypeReferences::elite_occupy_weapon}}) {
    const TypeKey weapon = processor_.resolve_scalar_from(section_, key, RulesTypeFamily::Weapon, 128);
    apply_type_key(type().techno_references.*field, weapon);
  }
  // Constructs missing animations, before those of DeathAnims. An unreadable key keeps the earlier
  // bodies.
  if (auto bodies = processor_.resolve_list_from(section_, "DeadBodies", RulesTypeFamily::Animation)) {
    type().techno_references.dead_bodies = std::move(*bodies);
  }
  // Only the allocation of the names matters.
  (void)processor_.resolve_list_from(section_, "DeathAnims", RulesTypeFamily::Animation);
  object_type::InfantryArt& art = type().infantry_art;
  art.crawls = image_section_.read_bool("Crawls", art.crawls);
  constexpr std::array<std::string_view, 4> kFrames = {"FireUp", "FireProne", "SecondaryFire", "SecondaryProne"};
  // The position in kFrames is the slot in discharge_frames, so the two must stay in step. A
  // missing key keeps the slot's number.
  for (std::size_t i = 0; i < kFrames.size(); ++i) {
    art.discharge_frames[i] = image_section_.read_int(kFrames[i], art.discharge_frames[i]);
  }
  auto& bank = type().infantry_sequence_bank;
  // The bank is made when the type is constructed and not here, so a missing one is a broken
  // invariant and not an input error.
  if (!bank) util::invariant_failed("InfantryType constructor owns a sequence bank");
  readers_.infantry_sequences(*bank, art_, image_name_, sounds);
}

}  // namespace

// The last step of reading a type. The section is the pass's own and the body the merged copy;
// passing one for the other would compile but change which passes a flag is read from.
void read_family_keys(RulesPassProcessor& processor, RulesTypeFamily family, std::size_t index,
                      const IniSection& section, const IniSection& body, const IniFile& art,
                      const sound_ini::SoundRegistry& sounds, TechnoReaderHost& readers) {
  FamilyReader reader(processor, family, index, section, body, art, readers);
  switch (family) {
    case RulesTypeFamily::Vehicle:
      reader.vehicle();
      return;
    case RulesTypeFamily::Building:
      reader.building();
      return;
    case RulesTypeFamily::Aircraft:
      reader.aircraft();
      return;
    case RulesTypeFamily::Infantry:
      reader.infantry(sounds);
      return;
    // Reached only if a caller passes a family outside the four above, so it stops the program
    // rather than skipping the type.
    default:
      util::invariant_failed("internal error: entered unreachable code: only Techno families enter the Techno reader");
  }
}

}  // namespace rules::native_processing::pass_techno
