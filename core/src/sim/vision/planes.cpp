/*
 * Holds the planes behind two mechanisms: a queue of deferred writes on each plane, and a journal
 * of copies taken at first touch. A write reaches its plane at once or waits with its cells until
 * something settles that plane. Code that hands out a plane for change notes the house first and
 * settles second, while reading demands an empty queue. settle() ends deferral and drains the
 * queues in parallel; end_journal() compares the copies with the planes as they then stand.
 */
#include "sim/vision/planes.h"

#include <algorithm>

#include "sim/parallel/operations.h"
#include "util/panic.h"

namespace sim::vision {

namespace {

constexpr std::string_view kReadWhileWaiting = "a sight plane read while its writes wait";

// At least one cell away from each border: on a plane 10 wide, x runs from 1 to 8.
bool interior(const OwnerVisibility& plane, const Cell& cell) {
  return cell.first >= 1 && cell.second >= 1 && cell.first + 1 < plane.width && cell.second + 1 < plane.height;
}

}  // namespace

OwnerVisibility& Plane::settled() {
  for (const QueuedWrite& queued : writes) {
    util::check_invariant(queued.start <= queued.end && queued.end <= cells.size(),
                          "a queued plane write's cells lie inside its buffer");
    visibility.apply(queued.write, std::span(cells).subspan(queued.start, queued.end - queued.start));
  }
  // The ranges in writes index into cells, so the two lists must be emptied together.
  writes.clear();
  cells.clear();
  return visibility;
}

const OwnerVisibility& Plane::read() const {
  util::check_invariant(!waiting(), kReadWhileWaiting);
  return visibility;
}

Planes::Planes(std::map<InternedId, OwnerVisibility> planes) {
  for (auto& [house, visibility] : planes) planes_[house].visibility = std::move(visibility);
}

// Only the first touch of a house counts. The copy is taken after settling, so writes queued
// before that touch belong to the old picture; an empty entry records that the house had no plane.
void Planes::note(InternedId house) {
  if (!journal_ || journal_->contains(house)) return;
  const auto found = planes_.find(house);
  if (found == planes_.end()) {
    journal_->emplace(house, std::nullopt);
    return;
  }
  journal_->emplace(house, static_cast<const OwnerVisibilityFields&>(found->second.settled()));
}

void Planes::note_every() {
  if (!journal_) return;
  std::vector<InternedId> houses;
  houses.reserve(planes_.size());
  for (const auto& entry : planes_) houses.push_back(entry.first);
  for (const InternedId house : houses) note(house);
}

const OwnerVisibility* Planes::get(InternedId house) const {
  const auto found = planes_.find(house);
  if (found == planes_.end()) return nullptr;
  return &found->second.read();
}

// The size matters only for a new plane; an existing one keeps its own.
OwnerVisibility& Planes::get_or_insert(InternedId house, std::uint16_t width, std::uint16_t height) {
  note(house);
  const auto found = planes_.find(house);
  if (found != planes_.end()) return found->second.settled();
  return planes_[house].visibility = OwnerVisibility::make(width, height);
}

// Noting comes first, so that the journal copy predates both the write and a plane made here.
void Planes::write(InternedId house, std::uint16_t width, std::uint16_t height, const PlaneWrite& write,
                   std::span<const Cell> list) {
  note(house);
  const bool deferred =
      write_through_ && std::find(write_through_->begin(), write_through_->end(), house) == write_through_->end();
  auto found = planes_.find(house);
  if (found == planes_.end()) {
    found = planes_.emplace(house, Plane{}).first;
    found->second.visibility = OwnerVisibility::make(width, height);
  }
  Plane& plane = found->second;
  bool queue = deferred;
  // A count write may wait whatever its cells are. Other writes wait only if their whole list is
  // interior; a single border cell sends the list through at once.
  if (queue && !std::holds_alternative<SourceCountWrite>(write)) {
    queue = std::all_of(list.begin(), list.end(), [&](const Cell& cell) { return interior(plane.visibility, cell); });
  }
  if (!queue) {
    // Settling first applies the older queued writes, which keeps the order of writes on this
    // plane.
    plane.settled().apply(write, list);
    return;
  }
  // With 5 cells already buffered, a list of 3 takes the range 5 to 8, end excluded.
  const std::size_t start = plane.cells.size();
  plane.cells.insert(plane.cells.end(), list.begin(), list.end());
  plane.writes.push_back({write, start, plane.cells.size()});
}

std::optional<OwnerVisibility> Planes::insert(InternedId house, OwnerVisibility visibility) {
  note(house);
  const auto found = planes_.find(house);
  if (found == planes_.end()) {
    planes_[house].visibility = std::move(visibility);
    return std::nullopt;
  }
  // The queue moves out with the old plane, so its waiting writes land on the returned plane and
  // not on the new one.
  Plane old = std::move(found->second);
  found->second = Plane{};
  found->second.visibility = std::move(visibility);
  return std::move(old.settled());
}

void Planes::settle() {
  write_through_.reset();
  std::vector<Plane*> waiting;
  for (auto& entry : planes_) {
    if (entry.second.waiting()) waiting.push_back(&entry.second);
  }
  // Each plane is listed once, so no two calls work on the same queue.
  parallel::for_each_mut(waiting, [](Plane*& plane) { plane->settled(); });
}

void Planes::open_journal() {
  util::check_invariant(!journal_, "plane journals do not nest");
  journal_.emplace();
}

std::vector<std::pair<InternedId, bool>> Planes::end_journal() {
  std::vector<std::pair<InternedId, bool>> changes;
  if (!journal_) return changes;
  auto journal = std::move(*journal_);
  journal_.reset();
  for (const auto& [house, copy] : journal) {
    const auto found = planes_.find(house);
    if (found == planes_.end()) {
      // A house whose plane is gone changed only if it had one when first touched.
      changes.emplace_back(house, copy.has_value());
    } else {
      const OwnerVisibility& plane = found->second.settled();
      changes.emplace_back(house, !copy || !grids_match(*copy, plane));
    }
  }
  return changes;
}

// Compares the saved fields only; the working lists and stale frame bits do not count as a change.
bool grids_match(const OwnerVisibilityFields& copy, const OwnerVisibility& plane) {
  return copy.width == plane.width && copy.height == plane.height && copy.dummy_visibility == plane.dummy_visibility &&
         copy.cells == plane.cells && copy.ground_flags == plane.ground_flags &&
         copy.shroud_knowledge == plane.shroud_knowledge && copy.map_cell_edge_cache == plane.map_cell_edge_cache;
}

bool operator==(const Planes& a, const Planes& b) {
  if (a.planes_.size() != b.planes_.size()) return false;
  for (auto i = a.planes_.begin(), j = b.planes_.begin(); i != a.planes_.end(); ++i, ++j) {
    if (i->first != j->first || !(i->second.read() == j->second.read())) return false;
  }
  return true;
}

}  // namespace sim::vision
