#pragma once

// The recorded inputs that decide whether the NPatch extension plays.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace rules::npatch_switch {

// The (section, key) pairs of the extension's keys that the data sets.
struct NPatchInputs {
  std::vector<std::pair<std::string, std::string>> keys;

  static constexpr std::string_view kSavedName = "NPatchInputs";
  template <class V>
  void fields(V& v) {
    v.field("keys", keys);
  }
  friend bool operator==(const NPatchInputs&, const NPatchInputs&) = default;
};

}  // namespace rules::npatch_switch
