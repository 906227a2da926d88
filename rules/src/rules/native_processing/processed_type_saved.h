#pragma once

// The saved form of processed types: the family enum's trait and the
// record's codec, compiled once (processed_type_saved_*.cpp). Included
// wherever a processed type or a table of them is saved or read.

#include <array>
#include <string_view>

#include "rules/native_processing/processed_type.h"
#include "util/save_codec/forms.h"
#include "util/save_codec/instances.h"

template <>
struct util::save_codec::EnumForm<rules::native_processing::processed_type::RulesTypeFamily> {
  static constexpr std::string_view kName = "RulesTypeFamily";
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

TILMARK_PROCESSED_TYPE_SAVED_RECORDS(TILMARK_SAVE_CODEC_EXTERN);
