#pragma once

// The rules-extension compatibility kind under which rules were processed.

#include <array>
#include <cstdint>
#include <string_view>

#include "util/save_codec/forms.h"

namespace rules::compatibility {

// Retail and the fifteen combinations of the Onyx, Helios, NPatch and the
// engine's own extension rules; the saved index is the position here.
enum class RulesCompatibility : std::uint32_t {
  Retail,
  Onyx,
  Helios,
  Npatch,
  OnyxHelios,
  OnyxNpatch,
  HeliosNpatch,
  OnyxHeliosNpatch,
  TilmX,
  OnyxTilmX,
  HeliosTilmX,
  NpatchTilmX,
  OnyxHeliosTilmX,
  OnyxNpatchTilmX,
  HeliosNpatchTilmX,
  OnyxHeliosNpatchTilmX,
};

// Whether this build supports the kind: only the retail rules.
constexpr bool matches_build(RulesCompatibility kind) { return kind == RulesCompatibility::Retail; }

}  // namespace rules::compatibility

template <>
struct util::save_codec::EnumForm<rules::compatibility::RulesCompatibility> {
  static constexpr std::string_view kName = "RulesCompatibility";
  static constexpr std::array<std::string_view, 16> kVariants = {"Retail",
                                                                 "Onyx",
                                                                 "Helios",
                                                                 "Npatch",
                                                                 "OnyxHelios",
                                                                 "OnyxNpatch",
                                                                 "HeliosNpatch",
                                                                 "OnyxHeliosNpatch",
                                                                 "TilmX",
                                                                 "OnyxTilmX",
                                                                 "HeliosTilmX",
                                                                 "NpatchTilmX",
                                                                 "OnyxHeliosTilmX",
                                                                 "OnyxNpatchTilmX",
                                                                 "HeliosNpatchTilmX",
                                                                 "OnyxHeliosNpatchTilmX"};
};
