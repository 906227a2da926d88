#pragma once

// The mind-control rules of a rule set: overloading and the computer
// players' capture tables.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "util/native_x87.h"

namespace rules::ini_parser {
class IniFile;
}

namespace rules::mind_control_rules {

struct MindControlRules {
  std::vector<std::int32_t> overload_count;
  std::vector<std::int32_t> overload_damage;
  std::vector<std::int32_t> overload_frames;
  // Low money, low power, wounded and normal.
  std::array<std::vector<std::int32_t>, 4> ai_capture{};
  // Carried for their consumers; absent after reading.
  std::array<std::optional<std::int32_t>, 5> pending{};
  // "ZudoMindControlSound", "MindClearedSound" and
  // "MasterMindOverloadDeathSound" as the rules passes kept them; absent
  // after reading.
  std::array<std::optional<std::string>, 3> sounds{};
  std::uint32_t passed_in = 0;
  std::int32_t ai_capture_low_money_mark = 0;
  util::native_x87::NativeF32Bits ai_capture_wounded_mark;
  bool fixed_set = true;
  bool fixed_clear = false;
  std::uint8_t fixed_number = 15;

  static MindControlRules from_ini(const ini_parser::IniFile& rules, std::uint32_t passed_in);
  // Capture table 0 to 3.
  const std::vector<std::int32_t>& ai_capture_table(std::size_t index) const;

  friend bool operator==(const MindControlRules&, const MindControlRules&) = default;
};

}  // namespace rules::mind_control_rules
