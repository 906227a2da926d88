#pragma once

// The computer player's sell and repair latches of an object.

#include <string_view>

namespace sim::production::production_repair {

struct AiSellRepair {
  bool was_attacked_by_enemy = false;
  bool ai_sellable = false;
  bool ai_repairable = false;
  friend bool operator==(const AiSellRepair&, const AiSellRepair&) = default;

  static constexpr std::string_view kSavedName = "AiSellRepair";
  template <class V>
  void fields(V& v) {
    v.field("was_attacked_by_enemy", was_attacked_by_enemy);
    v.field("ai_sellable", ai_sellable);
    v.field("ai_repairable", ai_repairable);
  }
};

}  // namespace sim::production::production_repair
