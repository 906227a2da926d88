/*
 * Collects written ids into a list that gives way to an everything answer once it passes its
 * bound. Both note paths ask admits before has_room, so a dropped note cannot cause the overflow,
 * and take hands the list over and opens the next epoch.
 */
#include "sim/entity_store/touch_log.h"

namespace sim::touch_log {

void Touched::absorb(Touched other) {
  Ids* mine = std::get_if<Ids>(&value_);
  if (mine == nullptr) return;
  Ids* theirs = std::get_if<Ids>(&other.value_);
  if (theirs == nullptr) {
    value_ = All{};
    return;
  }
  mine->insert(mine->end(), theirs->begin(), theirs->end());
}

bool TouchLog::admits(std::uint64_t id, bool mobile) const {
  if (all_) return false;
  if (mobile && structures_only_) return false;
  return noted_.empty() || noted_.back() != id;
}

bool TouchLog::has_room(std::size_t stored) {
  const std::size_t bound = 4 * stored + 4096;
  if (noted_.size() > bound) {
    make_all();
    return false;
  }
  return true;
}

void TouchLog::note(std::uint64_t id, bool mobile, std::size_t stored) {
  if (!admits(id, mobile) || !has_room(stored)) return;
  noted_.push_back(id);
}

void TouchLog::note_at(std::uint64_t id, std::size_t slot, bool mobile, std::size_t stored) {
  if (!admits(id, mobile)) return;
  if (slot < marks_.size() && marks_[slot] == Mark{id, epoch_}) return;
  if (!has_room(stored)) return;
  noted_.push_back(id);
  if (slot >= marks_.size()) marks_.resize(slot + 1);
  marks_[slot] = Mark{id, epoch_};
}

Touched TouchLog::take() {
  Touched answer = all_ ? Touched::all() : Touched::ids(std::move(noted_));
  noted_.clear();
  all_ = false;
  // A new epoch outdates the slot marks without rewriting them. When the counter wraps to 0 they
  // are cleared and counting resumes at 1, or a mark from the earlier round could match again.
  if (++epoch_ == 0) {
    marks_.clear();
    epoch_ = 1;
  }
  return answer;
}

}  // namespace sim::touch_log
