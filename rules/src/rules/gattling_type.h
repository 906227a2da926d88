#pragma once

// Gattling stage thresholds and rates (WeaponStages, Stage1-6, EliteStage1-6, RateUp, RateDown).

#include <array>
#include <cstdint>
#include <string_view>

namespace rules::ini_parser {
class IniSection;
}

namespace rules::gattling_type {

// Slot 0 the stage count, 1-6 the normal thresholds, 7-12 the elite ones,
// 13 the rate up and 14 the rate down. Stage keys are written by position,
// so numbers beyond 6 land in the following slots.
struct GattlingStages {
  std::array<std::int32_t, 15> block{};

  // Reads one pass's keys; each default is the current value.
  void apply_pass(const ini_parser::IniSection& section, bool is_gattling);

  std::int32_t weapon_stages() const { return block[0]; }
  std::int32_t rate_up() const { return block[13]; }
  std::int32_t rate_down() const { return block[14]; }
  // The threshold of a stage, 0 when its slot is outside the block.
  std::int32_t threshold(std::int32_t stage, bool elite) const;

  static constexpr std::string_view kSavedName = "GattlingStages";
  template <class V>
  void fields(V& v) {
    v.field("block", block);
  }
  friend bool operator==(const GattlingStages&, const GattlingStages&) = default;
};

}  // namespace rules::gattling_type
