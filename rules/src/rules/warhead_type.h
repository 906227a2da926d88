#pragma once

// A warhead's web settings.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "rules/ini_parser.h"
#include "util/native_x87.h"

namespace rules::warhead_type {

struct WarheadWeb {
  bool webby = false;
  std::int32_t duration = 0;
  std::int32_t duration_variation = 0;
  std::int32_t radius = 0;

  static constexpr std::string_view kSavedName = "WarheadWeb";
  template <class V>
  void fields(V& v) {
    v.field("webby", webby);
    v.field("duration", duration);
    v.field("duration_variation", duration_variation);
    v.field("radius", radius);
  }
  friend bool operator==(const WarheadWeb&, const WarheadWeb&) = default;

  // One pass's web keys over the previous settings (300, 25, 2 when there
  // are none); settings equal to those defaults with the flag off are none.
  static std::optional<WarheadWeb> read_pass(const std::optional<WarheadWeb>& previous,
                                             const ini_parser::IniSection& section);
};

using Verses = std::array<util::native_x87::NativeF64Bits, 11>;

// One Verses token: a percentage when it holds "%" (its integer part times
// 0.01 in the x87 emulation), else its leading number, else 0.0.
util::native_x87::NativeF64Bits verses_value(std::string_view token);
// `Verses` of the section: the first eleven tokens set armours 0 to 10 in
// order, the others stay 1.0; a key that gives nothing keeps `defaults`.
Verses read_verses(const ini_parser::IniSection& section, const Verses& defaults);

}  // namespace rules::warhead_type
