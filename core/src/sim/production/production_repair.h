#pragma once

// The computer player's sell and repair latches of an object.

#include <string_view>

namespace sim::production::production_repair {

struct AiSellRepair {
  friend bool operator==(const AiSellRepair&, const AiSellRepair&) = default;

  static constexpr std::string_view kSavedName = "AiSellRepair";
  template <class V>
  void fields(V&) {}
};

}  // namespace sim::production::production_repair
