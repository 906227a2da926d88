#pragma once

// The logic list: the ordered ids of every object that takes a turn in the
// object pass, with the bookkeeping the pass uses to tell which entries are
// still the ones it planned for. Each entry keeps the sequence number at
// which it joined (ascending along the list); the change counter moves on
// every change.

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <vector>

namespace sim::world::logic_list {

class LogicList {
 public:
  const std::vector<std::uint64_t>& ids() const { return ids_; }
  const std::vector<std::uint64_t>& join_sequences() const { return joins_; }
  std::size_t size() const { return ids_.size(); }
  std::uint64_t next_join() const { return next_join_; }
  std::uint64_t change_counter() const { return changes_; }
  // The join sequence of a current member.
  std::optional<std::uint64_t> membership(std::uint64_t id) const;

  // Appends the id; false when it is already a member.
  bool join(std::uint64_t id);
  // Removes the id; false when it is not a member. Linear in the list.
  bool leave(std::uint64_t id);

  // The position of the first entry that joined at or after the sequence.
  std::size_t first_joined_at_or_after(std::uint64_t sequence) const;

 private:
  std::vector<std::uint64_t> ids_;
  std::vector<std::uint64_t> joins_;
  std::map<std::uint64_t, std::uint64_t> members_;
  std::uint64_t next_join_ = 0;
  std::uint64_t changes_ = 0;
};

}  // namespace sim::world::logic_list
