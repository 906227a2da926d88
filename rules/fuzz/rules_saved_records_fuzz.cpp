// Reads fuzzer input as the saved and JSON forms of the rules records: each
// read fails cleanly or gives a value that writes back to what was read.
//
// The first byte chooses the record, the second byte's bit 0 the form
// (binary or JSON). Processed layers read back also go through the
// saved-rules check, which must answer without failing on any value read.

#include <array>
#include <cstddef>
#include <cstdint>
#include <map>
#include <span>

#include "accepting_art_checks.h"
#include "rules/aircraft_trailer.h"
#include "rules/airstrike.h"
#include "rules/art_data/anim_type_runtime_config.h"
#include "rules/attach_effect.h"
#include "rules/building_extra_power.h"
#include "rules/building_light.h"
#include "rules/building_upgrade.h"
#include "rules/campaign_loading.h"
#include "rules/color_add.h"
#include "rules/country_loading.h"
#include "rules/crate_rules.h"
#include "rules/digital_display.h"
#include "rules/foundation.h"
#include "rules/gattling_type.h"
#include "rules/gunner_turrets.h"
#include "rules/helios_radiation.h"
#include "rules/helios_shields.h"
#include "rules/helios_switch.h"
#include "rules/hunter_seeker.h"
#include "rules/infantry_sequence.h"
#include "rules/insignia_type.h"
#include "rules/locomotor_type.h"
#include "rules/missile_spawn.h"
#include "rules/mission_data.h"
#include "rules/native_processing/onyx_house_state.h"
#include "rules/native_processing/onyx_rules_ext.h"
#include "rules/native_processing/processed_layers.h"
#include "rules/native_processing/processed_type.h"
#include "rules/native_processing/processed_type/factory_records.h"
#include "rules/native_processing/processed_type/read_states.h"
#include "rules/native_processing/processed_type/references.h"
#include "rules/native_processing/processed_type_saved.h"
#include "rules/native_processing/registry_state.h"
#include "rules/npatch_switch.h"
#include "rules/object_image.h"
#include "rules/object_type.h"
#include "rules/object_type/hidden_occupancy.h"
#include "rules/onyx_abilities.h"
#include "rules/onyx_armor.h"
#include "rules/onyx_bounty.h"
#include "rules/onyx_building_globals.h"
#include "rules/onyx_building_type.h"
#include "rules/onyx_cloak_power.h"
#include "rules/onyx_country_paradrop.h"
#include "rules/onyx_country_presentation.h"
#include "rules/onyx_crew.h"
#include "rules/onyx_driver.h"
#include "rules/onyx_emp.h"
#include "rules/onyx_firestorm.h"
#include "rules/onyx_infiltration.h"
#include "rules/onyx_ion_cannon.h"
#include "rules/onyx_mouse_cursor.h"
#include "rules/onyx_prerequisites.h"
#include "rules/onyx_prism_forwarding.h"
#include "rules/onyx_production.h"
#include "rules/onyx_side_extension.h"
#include "rules/onyx_spotlight.h"
#include "rules/onyx_switch.h"
#include "rules/onyx_techno_combat.h"
#include "rules/onyx_techno_type.h"
#include "rules/onyx_tiberium.h"
#include "rules/onyx_veterancy.h"
#include "rules/onyx_warhead.h"
#include "rules/onyx_warhead_combat.h"
#include "rules/particle_type.h"
#include "rules/powerups.h"
#include "rules/prerequisite.h"
#include "rules/projectile_type.h"
#include "rules/recoil.h"
#include "rules/rule_policy.h"
#include "rules/rules_type_references.h"
#include "rules/ruleset.h"
#include "rules/ruleset/sections.h"
#include "rules/secret_lab.h"
#include "rules/shp_vehicle_sequence.h"
#include "rules/sound_ini.h"
#include "rules/sound_reference_saved.h"
#include "rules/superweapon_influence.h"
#include "rules/superweapon_targeting.h"
#include "rules/superweapon_type.h"
#include "rules/team_ai_ini.h"
#include "rules/terrain_object_type.h"
#include "rules/terrain_rules.h"
#include "rules/threat_coefficients.h"
#include "rules/tiberium_type.h"
#include "rules/tilm_ai.h"
#include "rules/voxel_model_plan.h"
#include "rules/warhead_type.h"
#include "rules/weapon_offsets.h"
#include "rules/zavido_switch.h"
#include "saved_round_trip.h"

namespace {

// Reads the input as ProcessedRulesLayers through the form of read_as that takes a callback, and
// runs the saved-state check on the value from there. The wrapper keeps the two parameters of the
// plain readers, so it fits the Reader type and can sit in the table beside them. The table also
// holds the plain read_as of the same type: a failure that shows up only through this wrapper
// therefore points to validate_saved_state or its checks, and one that shows up through both
// points to the reading or the writing back.
void read_checked_layers(std::span<const std::uint8_t> input, bool json) {
  using rules::native_processing::processed_layers::ProcessedRulesLayers;
  // The record type is spelled out because neither the span nor the flag names it, so it could not
  // be deduced. The callback captures nothing and gets the layers by const reference, so it works
  // on the value read from this input alone. That value comes from arbitrary bytes: its layers may
  // contradict each other in ways that rules loaded from real files would not, and the check has
  // to cope with that, since nothing here filters the value before handing it over.
  rules_fuzz::read_as<ProcessedRulesLayers>(input, json, [](const ProcessedRulesLayers& layers) {
    // A new checks object is built for each value, so none is carried from one input to the next.
    // The answer of validate_saved_state is dropped on purpose: bytes can decode to layers that
    // the check rightly refuses, so both acceptance and refusal count as a pass. What is tested is
    // that the call comes back at all, without a crash, an abort or an escaping exception.
    // Requiring a positive answer here would report harmless inputs as failures.
    const rules_test::AcceptingChecks checks;
    (void)layers.validate_saved_state(checks);
  });
}

using Reader = void (*)(std::span<const std::uint8_t>, bool);

// The position in this table is part of the input layout, because the entry point turns the first
// byte into an index. Inserting, removing or reordering an entry makes stored fuzzer inputs read
// as other records; appending at the end keeps bytes 0 to 196 as they are and changes only the
// meaning of the higher ones. Each element must convert to Reader, so read_as needs a form with
// exactly the span and the flag: a default argument for the callback would not do, as function
// pointers ignore defaults. Enums and standard containers are listed like any record.
constexpr Reader kReaders[] = {
    &rules_fuzz::read_as<rules::aircraft_trailer::AircraftTrailer>,
    &rules_fuzz::read_as<rules::airstrike::AirstrikeSettings>,
    &rules_fuzz::read_as<rules::art_data::AnimTypeRuntimeConfig>,
    &rules_fuzz::read_as<rules::attach_effect::AttachEffectType>,
    &rules_fuzz::read_as<rules::attach_effect::AttachEffectTypeCatalog>,
    &rules_fuzz::read_as<rules::building_extra_power::BuildingExtraPower>,
    &rules_fuzz::read_as<rules::building_light::BuildingLightRules>,
    &rules_fuzz::read_as<rules::building_upgrade::BuildingPowerUpArt>,
    &rules_fuzz::read_as<rules::building_upgrade::BuildingUpgradeRules>,
    &rules_fuzz::read_as<rules::campaign_loading::SavedScenarioNames>,
    &rules_fuzz::read_as<rules::color_add::ColorAddEntry>,
    &rules_fuzz::read_as<rules::color_add::ColorAddTable>,
    &rules_fuzz::read_as<rules::color_add::ColorAddSelectors>,
    &rules_fuzz::read_as<rules::country_loading::OnyxCountryLoading>,
    &rules_fuzz::read_as<rules::crate_rules::CrateRules>,
    &rules_fuzz::read_as<rules::digital_display::DigitalDisplayType>,
    &rules_fuzz::read_as<rules::digital_display::DigitalDisplayTypeCatalog>,
    &rules_fuzz::read_as<rules::foundation::CustomFoundation>,
    &rules_fuzz::read_as<rules::gattling_type::GattlingStages>,
    &rules_fuzz::read_as<rules::gunner_turrets::GunnerTurrets>,
    &rules_fuzz::read_as<rules::helios_radiation::RadiationType>,
    &rules_fuzz::read_as<rules::helios_radiation::RadiationTypeCatalog>,
    &rules_fuzz::read_as<rules::helios_shields::ShieldType>,
    &rules_fuzz::read_as<rules::helios_shields::ShieldTypeCatalog>,
    &rules_fuzz::read_as<rules::helios_switch::HeliosInputs>,
    &rules_fuzz::read_as<rules::hunter_seeker::HunterSeekerSettings>,
    &rules_fuzz::read_as<rules::infantry_sequence::InfantrySequenceEntry>,
    &rules_fuzz::read_as<rules::infantry_sequence::SequenceSoundIndex>,
    &rules_fuzz::read_as<rules::infantry_sequence::InfantrySequenceBank>,
    &rules_fuzz::read_as<rules::insignia_type::InsigniaTypeCatalog>,
    &rules_fuzz::read_as<rules::insignia_type::OnyxInsignia>,
    &rules_fuzz::read_as<rules::missile_spawn::MissileSpawnParams>,
    &rules_fuzz::read_as<rules::missile_spawn::MissileSpawnRules>,
    &rules_fuzz::read_as<rules::native_processing::onyx_house_state::OnyxSideState>,
    &rules_fuzz::read_as<rules::native_processing::onyx_house_state::OnyxCountryState>,
    &rules_fuzz::read_as<rules::native_processing::onyx_house_state::CountryVeterancyState>,
    &rules_fuzz::read_as<rules::native_processing::onyx_rules_ext::OnyxGlobalControls>,
    &rules_fuzz::read_as<rules::native_processing::processed_layers::ProcessedRulesLayers>,
    &rules_fuzz::read_as<rules::native_processing::processed_type::OnyxFactoryOwners>,
    &rules_fuzz::read_as<rules::native_processing::processed_type::OnyxExplicitFactory>,
    &rules_fuzz::read_as<rules::native_processing::processed_type::WeaponReadState>,
    &rules_fuzz::read_as<rules::native_processing::processed_type::WarheadAnimReadState>,
    &rules_fuzz::read_as<rules::native_processing::processed_type::SelectAnimRulesState>,
    &rules_fuzz::read_as<rules::native_processing::processed_type::TechnoTypeReferences>,
    &rules_fuzz::read_as<rules::native_processing::processed_type::AnimTypeReferences>,
    &rules_fuzz::read_as<rules::native_processing::processed_type::VoxelAnimTypeReferences>,
    &rules_fuzz::read_as<rules::native_processing::processed_type::WeaponSlots>,
    &rules_fuzz::read_as<rules::native_processing::registry_state::GeneralTypeLists>,
    &rules_fuzz::read_as<rules::native_processing::registry_state::NativeTypeConstructionTrace>,
    &rules_fuzz::read_as<rules::npatch_switch::NPatchInputs>,
    &rules_fuzz::read_as<rules::object_image::ObjectImageLoad>,
    &rules_fuzz::read_as<rules::object_image::ModelPair>,
    &rules_fuzz::read_as<rules::object_image::ModelGunSlots>,
    &rules_fuzz::read_as<rules::object_image::ModelSlots>,
    &rules_fuzz::read_as<rules::object_image::ObjectImageState>,
    &rules_fuzz::read_as<rules::object_type::InfantryArt>,
    &rules_fuzz::read_as<rules::object_type::InfantryPips>,
    &rules_fuzz::read_as<rules::object_type::InfantryInfiltration>,
    &rules_fuzz::read_as<rules::onyx_abilities::PromotionAbilities>,
    &rules_fuzz::read_as<rules::onyx_armor::Versus>,
    &rules_fuzz::read_as<rules::onyx_armor::ArmorDefinition>,
    &rules_fuzz::read_as<rules::onyx_armor::ArmorCatalog>,
    &rules_fuzz::read_as<rules::onyx_armor::OnyxWarheadVerses>,
    &rules_fuzz::read_as<rules::onyx_bounty::BountyTypeRules>,
    &rules_fuzz::read_as<rules::onyx_building_type::BuildingTypeExtRules>,
    &rules_fuzz::read_as<rules::onyx_cloak_power::CloakPowerTypeRules>,
    &rules_fuzz::read_as<rules::onyx_country_paradrop::OnyxCountryParadrop>,
    &rules_fuzz::read_as<rules::onyx_country_presentation::OnyxCountryPresentation>,
    &rules_fuzz::read_as<rules::onyx_crew::CrewTypeRules>,
    &rules_fuzz::read_as<rules::onyx_driver::DriverTypeRules>,
    &rules_fuzz::read_as<rules::onyx_emp::EmpTypeRules>,
    &rules_fuzz::read_as<rules::onyx_infiltration::InfiltrationTypeRules>,
    &rules_fuzz::read_as<rules::onyx_mouse_cursor::MouseCursors>,
    &rules_fuzz::read_as<rules::onyx_mouse_cursor::TechnoCursors>,
    &rules_fuzz::read_as<rules::onyx_mouse_cursor::SuperWeaponCursors>,
    &rules_fuzz::read_as<rules::onyx_mouse_cursor::WeaponCursors>,
    &rules_fuzz::read_as<rules::onyx_prerequisites::PrerequisiteAlternate>,
    &rules_fuzz::read_as<rules::onyx_prerequisites::GenericPrerequisite>,
    &rules_fuzz::read_as<rules::onyx_prerequisites::GenericPrerequisites>,
    &rules_fuzz::read_as<rules::onyx_production::ProductionTypeRules>,
    &rules_fuzz::read_as<rules::onyx_side_extension::OnyxSideExtension>,
    &rules_fuzz::read_as<rules::onyx_spotlight::SpotlightTypeRules>,
    &rules_fuzz::read_as<rules::onyx_switch::OnyxInputs>,
    &rules_fuzz::read_as<rules::onyx_techno_type::OnyxPrerequisiteRules>,
    &rules_fuzz::read_as<rules::onyx_techno_type::OnyxTechnoTypeRules>,
    &rules_fuzz::read_as<rules::onyx_tiberium::TiberiumExtRules>,
    &rules_fuzz::read_as<rules::onyx_veterancy::VeterancyTypeRules>,
    &rules_fuzz::read_as<rules::onyx_veterancy::AcademyTypeRules>,
    &rules_fuzz::read_as<rules::onyx_warhead::AttachEffectRules>,
    &rules_fuzz::read_as<rules::onyx_warhead::OnyxWarheadRules>,
    &rules_fuzz::read_as<rules::particle_type::ParticleReadState>,
    &rules_fuzz::read_as<rules::powerups::PowerupTable>,
    &rules_fuzz::read_as<rules::projectile_type::ProjectileArtState>,
    &rules_fuzz::read_as<rules::recoil::RecoilConfig>,
    &rules_fuzz::read_as<rules::rules_type_references::RulesTypeReferences>,
    &rules_fuzz::read_as<rules::ruleset::SpotlightRules>,
    &rules_fuzz::read_as<rules::ruleset::sections::DetailRules>,
    &rules_fuzz::read_as<rules::ruleset::sections::DifficultyRules>,
    &rules_fuzz::read_as<rules::ruleset::sections::PrismSupportRules>,
    &rules_fuzz::read_as<rules::ruleset::sections::GeneralBuildingTypes>,
    &rules_fuzz::read_as<rules::secret_lab::SecretLabRules>,
    &rules_fuzz::read_as<rules::shp_vehicle_sequence::UnitShpReadState>,
    &rules_fuzz::read_as<rules::sound_ini::GlobalSoundReferences>,
    &rules_fuzz::read_as<rules::superweapon_influence::TechnoSuperWeaponRules>,
    &rules_fuzz::read_as<rules::superweapon_influence::SuperWeaponInfluence>,
    &rules_fuzz::read_as<rules::superweapon_targeting::OnyxSuperWeaponTargetingState>,
    &rules_fuzz::read_as<rules::superweapon_type::TechnoTypeReference>,
    &rules_fuzz::read_as<rules::superweapon_type::SuperWeaponBuildingRequirements>,
    &rules_fuzz::read_as<rules::superweapon_type::OnyxSuperWeaponAvailability>,
    &rules_fuzz::read_as<rules::superweapon_type::OnyxSuperWeaponPresentation>,
    &rules_fuzz::read_as<rules::superweapon_type::OnyxSuperWeaponCharge>,
    &rules_fuzz::read_as<rules::superweapon_type::OnyxSuperWeaponLaunch>,
    &rules_fuzz::read_as<rules::superweapon_type::UnitDeliveryRules>,
    &rules_fuzz::read_as<rules::terrain_object_type::TerrainRadarColorReadPass>,
    &rules_fuzz::read_as<rules::terrain_object_type::TerrainTypeReadState>,
    &rules_fuzz::read_as<rules::terrain_rules::SpeedCostProfile>,
    &rules_fuzz::read_as<rules::terrain_rules::LandTypeSemantics>,
    &rules_fuzz::read_as<rules::terrain_rules::TerrainRules>,
    &rules_fuzz::read_as<rules::tiberium_type::TiberiumImageState>,
    &rules_fuzz::read_as<rules::voxel_model_plan::VoxelModelPlan>,
    &rules_fuzz::read_as<rules::warhead_type::WarheadWeb>,
    &rules_fuzz::read_as<rules::weapon_offsets::WeaponSlotGeometry>,
    &rules_fuzz::read_as<rules::weapon_offsets::WeaponOffsets>,
    &rules_fuzz::read_as<rules::zavido_switch::ZavidoInputs>,
    &rules_fuzz::read_as<rules::onyx_techno_type::AmmoTypeRules>,
    &rules_fuzz::read_as<rules::attach_effect::AnimationDrawOffset>,
    &rules_fuzz::read_as<rules::native_processing::onyx_rules_ext::BountyGlobalRules>,
    &rules_fuzz::read_as<rules::onyx_building_globals::BuildingGlobalRules>,
    &rules_fuzz::read_as<rules::superweapon_influence::ChronoshiftRules>,
    &rules_fuzz::read_as<rules::native_processing::onyx_rules_ext::CloakPowerGlobalRules>,
    &rules_fuzz::read_as<rules::onyx_techno_type::CombatTypeRules>,
    &rules_fuzz::read_as<rules::onyx_mouse_cursor::CursorTypeEntry>,
    &rules_fuzz::read_as<rules::onyx_techno_type::CustomMissileRules>,
    &rules_fuzz::read_as<rules::onyx_techno_type::DamagePresentationRules>,
    &rules_fuzz::read_as<rules::native_processing::onyx_rules_ext::DropPodLocomotorRules>,
    &rules_fuzz::read_as<rules::onyx_techno_type::FallRateTypeRules>,
    &rules_fuzz::read_as<rules::onyx_firestorm::FirestormGlobalRules>,
    &rules_fuzz::read_as<rules::native_processing::onyx_rules_ext::ForestFireRules>,
    &rules_fuzz::read_as<rules::insignia_type::InsigniaType>,
    &rules_fuzz::read_as<rules::onyx_warhead::IonCannonRules>,
    &rules_fuzz::read_as<rules::onyx_warhead::KillDriverRules>,
    &rules_fuzz::read_as<rules::voxel_model_plan::LibraryRequest>,
    &rules_fuzz::read_as<rules::onyx_mouse_cursor::MouseCursor>,
    &rules_fuzz::read_as<rules::onyx_techno_type::MovementTypeRules>,
    &rules_fuzz::read_as<rules::native_processing::registry_state::NativeRulesRegistryState>,
    &rules_fuzz::read_as<rules::superweapon_type::OnyxChronosphereRules>,
    &rules_fuzz::read_as<rules::superweapon_type::OnyxDominatorRules>,
    &rules_fuzz::read_as<rules::native_processing::onyx_rules_ext::OnyxDropPodGlobalRules>,
    &rules_fuzz::read_as<rules::superweapon_type::OnyxDropPodRules>,
    &rules_fuzz::read_as<rules::superweapon_type::OnyxEMPulseRules>,
    &rules_fuzz::read_as<rules::native_processing::onyx_rules_ext::OnyxGeneralRules>,
    &rules_fuzz::read_as<rules::superweapon_type::OnyxLightningRules>,
    &rules_fuzz::read_as<rules::superweapon_type::OnyxMutateRules>,
    &rules_fuzz::read_as<rules::superweapon_type::OnyxNukeRules>,
    &rules_fuzz::read_as<rules::superweapon_type::OnyxParaDropPlane>,
    &rules_fuzz::read_as<rules::superweapon_type::OnyxParaDropRules>,
    &rules_fuzz::read_as<rules::superweapon_type::OnyxSpyPlaneRules>,
    &rules_fuzz::read_as<rules::superweapon_type::OnyxSuperWeaponEva>,
    &rules_fuzz::read_as<rules::superweapon_type::OnyxSuperWeaponLighting>,
    &rules_fuzz::read_as<rules::superweapon_type::OnyxSuperWeaponMessages>,
    &rules_fuzz::read_as<rules::superweapon_type::OnyxSuperWeaponTexts>,
    &rules_fuzz::read_as<rules::onyx_techno_type::PresentationTypeRules>,
    &rules_fuzz::read_as<rules::onyx_prism_forwarding::PrismForwardingRules>,
    &rules_fuzz::read_as<rules::native_processing::processed_type::ProcessedType>,
    &rules_fuzz::read_as<rules::recoil::RecoilControl>,
    &rules_fuzz::read_as<rules::onyx_building_type::ResidualBuildingTypeRules>,
    &rules_fuzz::read_as<rules::onyx_techno_type::ResidualTypeRules>,
    &rules_fuzz::read_as<rules::onyx_building_type::RubbleSwitch>,
    &rules_fuzz::read_as<rules::secret_lab::SecretLabHouseRules>,
    &rules_fuzz::read_as<rules::onyx_techno_type::SelfHealingTypeRules>,
    &rules_fuzz::read_as<rules::superweapon_targeting::TargetRequirements>,
    &rules_fuzz::read_as<rules::onyx_techno_combat::TechnoCombatGlobalRules>,
    &rules_fuzz::read_as<rules::threat_coefficients::ThreatCoefficients>,
    &rules_fuzz::read_as<rules::onyx_tiberium::TiberiumGlobalRules>,
    &rules_fuzz::read_as<rules::onyx_tiberium::TiberiumTechnoRules>,
    &rules_fuzz::read_as<rules::onyx_building_globals::TunnelType>,
    &rules_fuzz::read_as<rules::onyx_techno_type::TypeRoleRules>,
    &rules_fuzz::read_as<rules::native_processing::onyx_rules_ext::VeterancyGlobalRules>,
    &rules_fuzz::read_as<rules::onyx_warhead_combat::WarheadCombatRules>,
    &rules_fuzz::read_as<rules::native_processing::onyx_rules_ext::WarheadGlobalRules>,
    &read_checked_layers,
    &rules_fuzz::read_as<rules::superweapon_type::OnyxParaDropOwner>,
    &rules_fuzz::read_as<rules::superweapon_type::DeliveryOwner>,
    &rules_fuzz::read_as<rules::native_processing::processed_type::RulesTypeFamily>,
    &rules_fuzz::read_as<rules::sound_ini::SoundReference>,
    &rules_fuzz::read_as<std::map<std::uint64_t, rules::sound_ini::SoundReference>>,
    &rules_fuzz::read_as<rules::infantry_sequence::SequenceKind>,
    &rules_fuzz::read_as<rules::rule_policy::RulePolicy>,
    &rules_fuzz::read_as<rules::object_type::BuildingHiddenOccupancyProfile>,
    &rules_fuzz::read_as<rules::foundation::Foundation>,
    &rules_fuzz::read_as<std::array<std::vector<rules::prerequisite::Prerequisite>, 6>>,
    &rules_fuzz::read_as<std::optional<rules::mission_data::MissionType>>,
    &rules_fuzz::read_as<rules::tilm_ai::AiProfile>,
    &rules_fuzz::read_as<rules::team_ai_ini::TeamAiDefinitionSource>,
    &rules_fuzz::read_as<rules::locomotor_type::MovementZone>,
    &rules_fuzz::read_as<rules::locomotor_type::LocomotorKind>,
    &rules_fuzz::read_as<rules::campaign_loading::CampaignScenarioNames>,
};

}  // namespace

// The fuzzer calls this many times in one process, so one input must not influence the next; the
// only data shared between calls here is the constexpr table. The buffer belongs to the fuzzer and
// may be read only during the call, and the readers get a view into it, not a copy. The layout is
// one byte for the record, one byte for the form, then the payload. The name and the C linkage are
// fixed by libFuzzer, which finds the function by its symbol.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // Both control bytes must be present before anything is read. With size 1, data[1] would lie
  // outside the buffer, and size - 2 would wrap round to a huge unsigned value and give the span a
  // false length. An empty input would already fail at data[0]. Size 2 is let through: data + 2
  // then points just past the end, which is a valid pointer for an empty span, so the chosen
  // reader is also tried on an empty payload, an edge case it has to handle.
  if (size < 2) return 0;
  // Derived from the array, so a new entry is counted without further change. The table now has
  // 197 entries, and a single byte can select at most 256. Up to that size every entry can be
  // reached; an entry at index 256 or later would compile but never run, and a larger table would
  // need a wider selector. Since 256 is not a multiple of 197, bytes 197 to 255 wrap to indexes 0
  // to 58, so those 59 entries have two selecting bytes and the others have one.
  constexpr std::size_t kCount = sizeof(kReaders) / sizeof(kReaders[0]);
  // The remainder keeps the index within the table for any first byte. For example, an input that
  // starts with 200 and 3 gives 200 % 197 = 3, the AttachEffectType reader, and 3 & 1 = 1, the
  // JSON form; with 2 as its second byte the same payload would be read as binary. The upper seven
  // bits of the second byte are ignored. byte 180 selects read_checked_layers, while 37 and 234
  // both select the plain reader of the same layers. The payload starts at the third byte, so
  // neither control byte reaches the reader.
  kReaders[data[0] % kCount](std::span<const std::uint8_t>(data + 2, size - 2), (data[1] & 1) != 0);
  // Readers return nothing, so a failed read and a successful one both end here with 0, which
  // tells libFuzzer that the input may be kept in the corpus if it adds coverage. A broken rule is
  // never reported through this value: it has to stop the process inside the reader. Returning -1
  // for input that does not parse would keep such inputs out of the corpus, and with them the
  // starting points from which the fuzzer works its way towards input that does parse.
  return 0;
}
