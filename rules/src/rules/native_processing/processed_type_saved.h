/*
 * Names the record types of a processed type whose codec is compiled in a few dedicated units, and
 * gives the family enum its saved names. Each list macro takes another macro, each, and applies it
 * to every type it names. This header expands the lists with TILMARK_SAVE_CODEC_EXTERN, and the
 * writer units expand the same lists with their own macro. One list therefore serves declarations
 * and definitions alike: a type added to it reaches every unit that expands it.
 */
#pragma once

// The saved form of processed types: the family enum's trait and the
// record's codec, compiled once (processed_type_saved_*.cpp). Included
// wherever a processed type or a table of them is saved or read.

#include <array>
#include <string_view>

#include "rules/native_processing/processed_type.h"
#include "util/save_codec/forms.h"
#include "util/save_codec/instances.h"

// An explicit specialization has to be declared before the first use that would instantiate the
// template, so a unit that saves the enum needs this header ahead of that use.
template <>
struct util::save_codec::EnumForm<rules::native_processing::processed_type::RulesTypeFamily> {
  static constexpr std::string_view kName = "RulesTypeFamily";
  // The size is written by hand: an eighteenth name would not compile, but a missing one would go
  // unnoticed and leave an empty view at the end.
  static constexpr std::array<std::string_view, 17> kVariants = {
      "Country",        "Side",     "Overlay",        "SuperWeapon", "Warhead",   "Smudge",
      "Terrain",        "Building", "Vehicle",        "Aircraft",    "Infantry",  "Animation",
      "VoxelAnimation", "Particle", "ParticleSystem", "Weapon",      "Projectile"};
};

// The records compiled once, in processed_type_saved_<family>.cpp.
#define TILMARK_PROCESSED_TYPE_SAVED_RECORDS(each)                      \
  each(rules::native_processing::processed_type::ProcessedType);        \
  each(rules::native_processing::processed_type::TechnoTypeReferences); \
  each(rules::native_processing::processed_type::WeaponReadState);      \
  each(rules::native_processing::processed_type::WeaponSlots)

// The lists end without a semicolon, so the one here closes the last entry. Their type names are
// qualified from the global namespace because that is where the lists are expanded.
TILMARK_PROCESSED_TYPE_SAVED_RECORDS(TILMARK_SAVE_CODEC_EXTERN);

// The record's larger parts, compiled once in
// processed_type_saved_onyx_<family>.cpp and
// processed_type_saved_superweapon_<family>.cpp, so that no one unit compiles
// the whole record and a test of one part stops at it.
#define TILMARK_PROCESSED_TYPE_SAVED_ONYX_PARTS(each)                      \
  each(rules::onyx_abilities::PromotionAbilities);                         \
  each(rules::onyx_armor::OnyxWarheadVerses);                              \
  each(rules::onyx_bounty::BountyTypeRules);                               \
  each(rules::onyx_building_type::BuildingTypeExtRules);                   \
  each(rules::onyx_cloak_power::CloakPowerTypeRules);                      \
  each(rules::onyx_crew::CrewTypeRules);                                   \
  each(rules::onyx_driver::DriverTypeRules);                               \
  each(rules::onyx_emp::EmpTypeRules);                                     \
  each(rules::native_processing::onyx_house_state::CountryVeterancyState); \
  each(rules::native_processing::onyx_house_state::OnyxSideState);         \
  each(rules::onyx_infiltration::InfiltrationTypeRules);                   \
  each(rules::onyx_mouse_cursor::SuperWeaponCursors);                      \
  each(rules::onyx_mouse_cursor::TechnoCursors);                           \
  each(rules::onyx_production::ProductionTypeRules);                       \
  each(rules::onyx_spotlight::SpotlightTypeRules);                         \
  each(rules::onyx_techno_type::OnyxTechnoTypeRules);                      \
  each(rules::onyx_tiberium::TiberiumExtRules);                            \
  each(rules::onyx_veterancy::AcademyTypeRules);                           \
  each(rules::onyx_veterancy::VeterancyTypeRules);                         \
  each(rules::onyx_warhead::AttachEffectRules);                            \
  each(rules::onyx_warhead::OnyxWarheadRules)

// A list of its own, so that a unit can compile these records without the Onyx parts, as the JSON
// writer for the super weapon records does.
#define TILMARK_PROCESSED_TYPE_SAVED_SUPERWEAPON_PARTS(each)         \
  each(rules::hunter_seeker::HunterSeekerSettings);                  \
  each(rules::insignia_type::OnyxInsignia);                          \
  each(rules::superweapon_influence::SuperWeaponInfluence);          \
  each(rules::superweapon_influence::TechnoSuperWeaponRules);        \
  each(rules::superweapon_targeting::OnyxSuperWeaponTargetingState); \
  each(rules::superweapon_type::OnyxSuperWeaponAvailability);        \
  each(rules::superweapon_type::OnyxSuperWeaponCharge);              \
  each(rules::superweapon_type::OnyxSuperWeaponLaunch);              \
  each(rules::superweapon_type::OnyxSuperWeaponPresentation);        \
  each(rules::superweapon_type::SuperWeaponBuildingRequirements);    \
  each(rules::superweapon_type::UnitDeliveryRules)

// A writer unit includes this header first, so it meets the extern form of each type before it
// expands its own form.
TILMARK_PROCESSED_TYPE_SAVED_ONYX_PARTS(TILMARK_SAVE_CODEC_EXTERN);
TILMARK_PROCESSED_TYPE_SAVED_SUPERWEAPON_PARTS(TILMARK_SAVE_CODEC_EXTERN);
