/*
 * Chooses the next target so that fire spreads over the candidates instead of staying on the best
 * one. `select` works on two lists kept in the state: it trims the history to what is still
 * offered, then scores the candidates missing from it. It does not add its choice to the history,
 * so a repeated call with unchanged lists gives the same answer. `pointer_expired` takes a
 * vanished target out of both lists.
 */
#include "sim/game_entity/distributed_fire.h"

#include <algorithm>
#include <tuple>

namespace sim::game_entity::distributed_fire {
namespace {

// An ordering key under which equal targets have equal keys: absent, then
// entities by id, then cells.
using Key = std::tuple<int, std::uint64_t>;

// The leading number keeps the kinds apart: entity 5 gives {1, 5} and cell (0, 5) gives {2, 5}.
// Cell (3, 4) packs to 0x30004.
Key key_of(const Target& target) {
  if (!target) return {0, 0};
  if (const auto* entity = std::get_if<combat::attack_target::EntityTarget>(&*target)) return {1, entity->id};
  const auto& cell = std::get<combat::attack_target::CellTarget>(*target);
  return {2, (static_cast<std::uint64_t>(cell.x) << 16) | cell.y};
}

// A sorted set of keys, so that membership costs a logarithm however long
// the lists a save brings.
class KeySet {
 public:
  template <class It, class Project>
  KeySet(It first, It last, Project project) {
    for (; first != last; ++first) keys_.push_back(key_of(project(*first)));
    std::sort(keys_.begin(), keys_.end());
  }
  bool contains(const Target& target) const { return std::binary_search(keys_.begin(), keys_.end(), key_of(target)); }

 private:
  std::vector<Key> keys_;
};

}  // namespace

Selection DistributedFireState::select() {
  if (candidates.empty()) {
    history.clear();
    return NoCandidates{};
  }
  const KeySet offered(candidates.begin(), candidates.end(),
                       [](const DistributedFireCandidate& c) -> const Target& { return c.target; });
  std::erase_if(history, [&](const Target& entry) { return !offered.contains(entry); });

  // Built after the trimming and holding its own keys, so clearing the history below does not
  // change what `fired` answers.
  const KeySet fired(history.begin(), history.end(), [](const Target& t) -> const Target& { return t; });
  const bool some_new = std::any_of(candidates.begin(), candidates.end(),
                                    [&](const DistributedFireCandidate& c) { return !fired.contains(c.target); });
  if (!some_new) history.clear();
  const DistributedFireCandidate* best = nullptr;
  for (const auto& candidate : candidates) {
    // A new candidate with score 0 still shuts out those already fired at; the answer is then an
    // absent target.
    if (some_new && fired.contains(candidate.target)) continue;
    // The strict comparison lets the earliest of equal scores win: 3, 5, 5 picks the second.
    if (candidate.score > (best ? best->score : 0)) best = &candidate;
  }
  if (best == nullptr) return Target{};
  return best->target;
}

void DistributedFireState::pointer_expired(const Target& target) {
  const auto candidate = std::find_if(candidates.begin(), candidates.end(),
                                      [&](const DistributedFireCandidate& c) { return c.target == target; });
  if (candidate != candidates.end()) candidates.erase(candidate);
  const auto entry = std::find(history.begin(), history.end(), target);
  if (entry != history.end()) history.erase(entry);
}

}  // namespace sim::game_entity::distributed_fire
