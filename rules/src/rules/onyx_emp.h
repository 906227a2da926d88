#pragma once

// A type's EMP settings.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "util/native_x87.h"

namespace rules::onyx_emp {

// `sparkles`: not given, given as none, or a name.
struct EmpTypeRules {
  util::native_x87::NativeF64Bits modifier = util::native_x87::NativeF64Bits::from_bits(0x3FF0000000000000ull);
  std::int32_t threshold = -1;
  std::optional<bool> immune;
  std::optional<std::optional<std::string>> sparkles;
  bool veteran_immune = false;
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
};

}  // namespace rules::onyx_emp
