#pragma once

// The computer player's sell and repair latches of an object.

namespace sim::production::production_repair {

struct AiSellRepair {
  friend bool operator==(const AiSellRepair&, const AiSellRepair&) = default;
};

}  // namespace sim::production::production_repair
