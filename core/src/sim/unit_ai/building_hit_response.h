#pragma once

// What a building does when it is hit: it warns its owner and, once the
// world applies its follow-ups, records who hit it and answers the
// attacker or turns its facing.

#include <cstdint>
#include <optional>
#include <vector>

#include "sim/combat/damage_area.h"
#include "sim/unit_ai/neighbours.h"

namespace sim::unit_ai {

// A building to answer its attacker.
struct RetaliationFollowUp {
  std::uint64_t building = 0;
  std::uint64_t attacker = 0;
  friend bool operator==(const RetaliationFollowUp&, const RetaliationFollowUp&) = default;
};

// The owner's warning when a C4 charge goes off on the building.
void building_c4_alarm(Simulation& world, const rules::ruleset::RuleSet& rules, std::uint64_t building,
                       AiNeighbours& neighbours);

// The hit response: the notice it sent, or none. A response is given only
// to a stored attacker and with the low flag byte set; the retaliation is
// appended to `follow_ups` even when no notice is sent.
std::optional<UnderAttackNotice> building_hit_response(Simulation& world, const rules::ruleset::RuleSet& rules,
                                                       std::uint64_t building, std::optional<std::uint64_t> attacker,
                                                       std::uint16_t flags, AiNeighbours& neighbours,
                                                       std::vector<RetaliationFollowUp>& follow_ups);

// The retaliation follow-up.
void building_hit_retaliation(Simulation& world, const rules::ruleset::RuleSet& rules, std::uint64_t building,
                              std::uint64_t attacker, AiNeighbours& neighbours);

// The world's buildings' answers to their hits: the hit responses queue
// their retaliations here until the world applies its follow-ups.
class BuildingRetaliations final : public combat::damage_area::BuildingHits {
 public:
  explicit BuildingRetaliations(AiNeighbours& neighbours) : neighbours_(neighbours) {}

  void building_hit_response(Simulation& world, const rules::ruleset::RuleSet& rules, std::uint64_t building,
                             std::uint64_t attacker, std::uint16_t flags) override;

  bool pending() const { return !pending_.empty(); }
  // Runs the queued retaliations in order, those they queue included.
  void apply(Simulation& world, const rules::ruleset::RuleSet& rules);

 private:
  AiNeighbours& neighbours_;
  std::vector<RetaliationFollowUp> pending_;
};

}  // namespace sim::unit_ai
