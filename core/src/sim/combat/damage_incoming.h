#pragma once

// The extension modules' say on incoming damage: whether a hit is put to
// them before its receipt, what the question carries, and the damage
// preview they may call while they answer.

#include <cstdint>
#include <optional>
#include <utility>

#include "rules/warhead_type.h"
#include "sim/combat/damage_kernel.h"
#include "sim/combat/damage_receive.h"

namespace sim::world {
class Simulation;
}

namespace sim::combat::damage_incoming {

// The decision number of the question.
inline constexpr std::uint32_t kIncomingDamageDecision = 1039;

// The facts of a hit that decide whether it is asked about.
struct IncomingFacts {
  std::uint64_t victim = 0;
  bool victim_exists = false;
  std::optional<std::uint64_t> attacker = std::nullopt;
  // The attacker exists and its owner is the victim's or allied to it.
  bool attacker_friendly = false;
  std::int32_t warhead_index = -1;
  const rules::warhead_type::WarheadType* warhead = nullptr;
  std::int32_t distance = 0;
  bool ignore_defences = false;
  bool radiation_immune = false;
  bool psionic_immune = false;
  bool poison_immune = false;
  bool invulnerable = false;
  // The victim's armour (0 without a type).
  std::uint32_t armor = 0;
  damage_receive::DefenceDivisors divisors{};
  bool no_damage = false;
  std::int32_t max_damage = 0;
};

struct IncomingQuestion {
  std::uint64_t victim = 0;
  std::optional<std::uint64_t> attacker = std::nullopt;
  std::int32_t warhead_index = -1;
  std::int32_t damage = 0;
  // The preview's inputs.
  const rules::warhead_type::WarheadType* warhead = nullptr;
  std::uint32_t armor = 0;
  std::int32_t distance = 0;
  damage_receive::DefenceDivisors divisors{};
  bool no_damage = false;
  std::int32_t max_damage = 0;
};

// None unless a module registered the decision and the hit may be asked
// about (the order of the tests decides nothing else).
std::optional<IncomingQuestion> damage_incoming_ask(const IncomingFacts& facts, std::int32_t damage,
                                                    bool decision_registered);

// The extension modules' decisions (extension modules).
class IncomingDamageDecisions {
 public:
  virtual ~IncomingDamageDecisions() = default;
  // Whether a module registered the decision.
  virtual bool decision_registered(const world::Simulation& world, std::uint32_t decision) const = 0;
  // The modules' answer to the question; none leaves the damage as it is.
  virtual std::optional<std::int64_t> decide(world::Simulation& world, const IncomingQuestion& question) = 0;
};

// The damage the receipt goes on with: the modules' answer when the hit is
// put to them and the answer lies in the i32 range, else the damage.
std::int32_t incoming_damage(world::Simulation& world, const IncomingFacts& facts, std::int32_t damage,
                             IncomingDamageDecisions& decisions);

// The clamped proposed damage and the kernel's result for it; `armor`
// from 0 to 10 replaces the victim's.
std::pair<std::int32_t, std::int32_t> preview(const IncomingQuestion& question, std::int64_t proposed, bool defences,
                                              std::optional<std::int64_t> armor);

}  // namespace sim::combat::damage_incoming
