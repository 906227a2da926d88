#pragma once

// A techno type's extension rules.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "rules/prerequisite.h"

namespace rules::onyx_techno_type {

struct OnyxPrerequisiteRules {
  std::vector<std::vector<prerequisite::Prerequisite>> extra_lists;
  std::vector<prerequisite::Prerequisite> negatives;
  std::uint32_t theaters = 0;
  std::uint32_t stolen_techs = 0;

  static constexpr std::string_view kSavedName = "OnyxPrerequisiteRules";
  template <class V>
  void fields(V& v) {
    v.field("extra_lists", extra_lists);
    v.field("negatives", negatives);
    v.field("theaters", theaters);
    v.field("stolen_techs", stolen_techs);
  }
  friend bool operator==(const OnyxPrerequisiteRules&, const OnyxPrerequisiteRules&) = default;
};

struct OnyxTechnoTypeRules {
  OnyxPrerequisiteRules prerequisites;

  static constexpr std::string_view kSavedName = "OnyxTechnoTypeRules";
  template <class V>
  void fields(V& v) {
    v.field("prerequisites", prerequisites);
  }
  friend bool operator==(const OnyxTechnoTypeRules&, const OnyxTechnoTypeRules&) = default;
};

}  // namespace rules::onyx_techno_type
