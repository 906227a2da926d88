/*
 * Keeps three containers in step: ids in turn order, their join sequences at the same positions,
 * and a map from id to sequence. Joining appends under a fresh sequence, so the sequences stay
 * ascending and can be binary searched.
 */
#include "sim/object_pass/logic_list.h"

#include <algorithm>

namespace sim::world::logic_list {

std::optional<std::uint64_t> LogicList::membership(std::uint64_t id) const {
  const auto it = members_.find(id);
  if (it == members_.end()) return std::nullopt;
  return it->second;
}

bool LogicList::join(std::uint64_t id) {
  if (!members_.emplace(id, next_join_).second) return false;
  ids_.push_back(id);
  joins_.push_back(next_join_);
  // A sequence is not reused: an id that leaves and rejoins gets a higher one at the end.
  ++next_join_;
  ++changes_;
  return true;
}

bool LogicList::leave(std::uint64_t id) {
  const auto it = members_.find(id);
  if (it == members_.end()) return false;
  // Join sequences ascend, so the entry is found by its sequence.
  const auto at = std::lower_bound(joins_.begin(), joins_.end(), it->second);
  const auto index = static_cast<std::ptrdiff_t>(at - joins_.begin());
  ids_.erase(ids_.begin() + index);
  joins_.erase(at);
  members_.erase(it);
  ++changes_;
  return true;
}

std::size_t LogicList::first_joined_at_or_after(std::uint64_t sequence) const {
  return static_cast<std::size_t>(std::lower_bound(joins_.begin(), joins_.end(), sequence) - joins_.begin());
}

}  // namespace sim::world::logic_list
