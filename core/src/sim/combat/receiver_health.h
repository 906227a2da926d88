#pragma once

// The health commit of one receiver: the receipt decision applied to the
// victim's strength through the world's ObjectHealthHost, and the summary
// the entity commit reacts to.

#include <cstdint>
#include <optional>

#include "sim/intern/intern.h"

namespace rules::ruleset {
class RuleSet;
}
namespace sim::world {
class Simulation;
}

namespace sim::combat::receiver_health {

struct CommitContext {
  std::optional<intern::InternedId> attacking_house{};
  std::uint64_t victim = 0;
  std::optional<std::uint64_t> attacker{};
  // The damage figure of the hit.
  std::int32_t damage_figure = 0;
  // The warhead's index in the rules; -1 when it does not resolve.
  std::int32_t warhead_index = -1;
};

// The receipt decision (empty when nothing is committed).
struct ReceiverDamage {
  std::optional<std::int32_t> replacement{};
  // 1: berserk, with its frames.
  std::uint8_t kind = 0;
  std::int32_t berserk_frames = 0;
  bool commit = true;
  bool response = true;
};

inline constexpr std::uint8_t kNoCategory = 255;

struct CommitSummary {
  std::optional<std::int32_t> anger{};
  std::int32_t damage = 0;
  std::uint8_t response = 0;
  bool not_allied = false;
  std::uint8_t category = kNoCategory;
  std::uint8_t result = 0;
  bool kill = false;
  bool response_allowed = false;
  bool healed = false;
  bool alive_and_responding = false;
  bool berserk = false;
  std::uint8_t kill_kind = 0;
  std::uint8_t state = 0;
};

// What the health commit asks of the world's neighbours.
class ReceiverHealthNeighbours {
 public:
  virtual ~ReceiverHealthNeighbours() = default;
  virtual bool allied(const world::Simulation& world, intern::InternedId a, intern::InternedId b) = 0;
};

// Nothing for an empty decision or a victim that is gone or has no object
// type. `damage` is read and rewritten.
std::optional<CommitSummary> commit_receiver_health(const CommitContext& context, std::int32_t& damage,
                                                    world::Simulation& world, const rules::ruleset::RuleSet& rules,
                                                    const std::optional<ReceiverDamage>& decision,
                                                    ReceiverHealthNeighbours& neighbours);

}  // namespace sim::combat::receiver_health
