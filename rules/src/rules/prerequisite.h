#pragma once

// Prerequisites: a built-in group, a building type or a generic
// prerequisite of the extension's catalog.

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>
#include <variant>

#include "util/ascii.h"

#include "util/save_codec/forms.h"

namespace rules::prerequisite {

enum class PrerequisiteGroup : std::uint32_t { Power, Factory, Barracks, Radar, Tech, Proc };

inline constexpr std::array<std::string_view, 6> kGroupNames = {"POWER", "FACTORY", "BARRACKS",
                                                                "RADAR", "TECH",    "PROC"};

// The group whose token equals `token` ignoring ASCII case, or nothing.
std::optional<PrerequisiteGroup> from_token(std::string_view token);

// Alternative 0: a group; 1: an index into the Building family; 2: an index
// into the generic prerequisite catalog.
using Prerequisite = std::variant<PrerequisiteGroup, std::int32_t, std::uint32_t>;

// The text form of a group.
inline constexpr std::array<std::string_view, 6> kGroupTexts = {"Power", "Factory", "Barracks",
                                                                "Radar", "Tech",    "Proc"};

// The group an INI token names, compared without regard to case; nothing
// for any other token.
inline std::optional<PrerequisiteGroup> from_token(std::string_view token) {
  for (std::size_t g = 0; g < kGroupNames.size(); ++g) {
    if (util::ascii::equals_ignore_case(token, kGroupNames[g])) return static_cast<PrerequisiteGroup>(g);
  }
  return std::nullopt;
}

inline constexpr std::size_t kGroupPrerequisite = 0;
inline constexpr std::size_t kTypePrerequisite = 1;
inline constexpr std::size_t kGenericPrerequisite = 2;

}  // namespace rules::prerequisite

template <>
struct util::save_codec::EnumForm<rules::prerequisite::PrerequisiteGroup> {
  static constexpr std::string_view kName = "PrerequisiteGroup";
  static constexpr std::array<std::string_view, 6> kVariants = rules::prerequisite::kGroupTexts;
};

template <>
struct util::save_codec::VariantForm<rules::prerequisite::Prerequisite> {
  static constexpr std::string_view kName = "Prerequisite";
  static constexpr std::array<VariantInfo, 3> kVariants = {
      {{"Group", VariantKind::Newtype}, {"Building", VariantKind::Newtype}, {"GenericGroup", VariantKind::Newtype}}};
};
