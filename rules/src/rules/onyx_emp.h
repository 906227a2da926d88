#pragma once

// A type's EMP settings.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "rules/saved_real.h"
#include "util/native_x87.h"

namespace rules::ini_parser {
class IniSection;
}

namespace rules::onyx_emp {

// "EMP.Sparkles" as resolved: not given, none, or an animation key.
using Sparkles = std::optional<std::optional<std::string>>;

// `sparkles`: not given, given as none, or a name.
struct EmpTypeRules {
  saved_real::Real64 modifier = saved_real::Real64::from_bits(0x3FF0000000000000ull);
  std::int32_t threshold = -1;  // -1 stands for "inair"
  std::optional<bool> immune;
  Sparkles sparkles;
  bool veteran_immune = false;  // saved; no rules key sets them
  bool elite_immune = false;

  static constexpr std::string_view kSavedName = "EmpTypeRules";
  template <class V>
  void fields(V& v) {
    v.field("modifier", modifier);
    v.field("threshold", threshold);
    v.field("immune", immune);
    v.field("sparkles", sparkles);
    v.field("veteran_immune", veteran_immune);
    v.field("elite_immune", elite_immune);
  }
  friend bool operator==(const EmpTypeRules&, const EmpTypeRules&) = default;

  // Reads one pass's keys; a given sparkles reference replaces the stored one.
  static void read_pass(EmpTypeRules& emp, const ini_parser::IniSection& section, const Sparkles& resolved);
};

}  // namespace rules::onyx_emp
