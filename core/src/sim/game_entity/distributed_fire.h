#pragma once

// Distributed fire: the candidates a target scan offers and the targets
// already fired at, from which the next target is picked.

#include <cstdint>
#include <optional>
#include <string_view>
#include <variant>
#include <vector>

#include "sim/game_entity/combat/attack_target.h"

namespace sim::game_entity::distributed_fire {

using Target = std::optional<combat::attack_target::TargetKind>;

struct DistributedFireCandidate {
  Target target;
  // Only a positive score can be chosen.
  std::int32_t score = 0;

  friend bool operator==(const DistributedFireCandidate&, const DistributedFireCandidate&) = default;

  static constexpr std::string_view kSavedName = "DistributedFireCandidate";
  template <class V>
  void fields(V& v) {
    v.field("target", target);
    v.field("score", score);
  }
};

// The answer of `select` when there were no candidates at all.
struct NoCandidates {
  friend bool operator==(NoCandidates, NoCandidates) = default;
};
// Either no candidates, or the chosen target (absent when no candidate had a
// positive score).
using Selection = std::variant<NoCandidates, Target>;

struct DistributedFireState {
  std::vector<DistributedFireCandidate> candidates;
  // Targets fired at, oldest first.
  std::vector<Target> history;

  // Picks the next target, preferring candidates not yet fired at; forgets
  // history entries that are no longer candidates and starts the history
  // afresh once every candidate has been fired at.
  Selection select();
  // Drops the first candidate and the first history entry with the target.
  void pointer_expired(const Target& target);

  bool is_empty() const { return candidates.empty() && history.empty(); }

  friend bool operator==(const DistributedFireState&, const DistributedFireState&) = default;

  static constexpr std::string_view kSavedName = "DistributedFireState";
  template <class V>
  void fields(V& v) {
    v.field("candidates", candidates);
    v.field("history", history);
  }
};

}  // namespace sim::game_entity::distributed_fire
