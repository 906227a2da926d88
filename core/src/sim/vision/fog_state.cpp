/*
 * Keeps the fog's sight records in step with each house's plane, and hashes, journals and checks
 * the whole. Retaining an admission adds its cells to the plane's source counts and taking it
 * removes the same cells, so the stored list must stay as it was counted. begin_sight_frame
 * settles the grid size, drops last frame's transient sight and returns the houses it rebuilt in
 * full, which mark_untracked_sight takes. While a journal is open, note_sight and note_map save
 * the earlier state, so they must run before a change. hash_state needs the digests of
 * plane_digests, in plane order.
 */
#include "sim/vision/fog_state.h"

#include <algorithm>
#include <array>

#include <fmt/format.h>

#include "sim/parallel/operations.h"
#include "sim/vision/sight_pattern.h"
#include "util/native_x87/sqrt_approx.h"
#include "util/panic.h"
#include "util/save_codec/layout.h"

namespace sim::vision {

namespace {

using util::state_hasher::StateHasher;
using util::state_hasher::write_tag;

// Plane digests move to the worker pool from this many plane cells on.
constexpr std::size_t kParallelDigestCells = 0x100000;
// Admission cells are packed at 4 bytes each, so one block is a 4096-byte buffer.
constexpr std::size_t kCellBlock = 1024;
// A blocker more than this many levels above the viewer hides the cell.
constexpr std::int32_t kBlockingLevels = 3;
// Leptons in one height level: a z of 208 is level 2.
constexpr std::int32_t kLevelHeight = 104;

// Bytes are cut out by shifting, so the result does not depend on the host's byte order. No length
// is written here; callers hash the count first.
template <class T>
void hash_little_endian(StateHasher& hasher, std::span<const T> values) {
  std::vector<std::uint8_t> bytes(values.size() * sizeof(T));
  for (std::size_t i = 0; i < values.size(); ++i) {
    // Going through the unsigned type gives negative values a fixed byte form: an int16 of -2
    // becomes 0xFFFE and is stored as FE FF.
    const auto raw = static_cast<std::make_unsigned_t<T>>(values[i]);
    for (std::size_t b = 0; b < sizeof(T); ++b) bytes[i * sizeof(T) + b] = static_cast<std::uint8_t>(raw >> (8 * b));
  }
  hasher.write(bytes);
}

// Each list is preceded by its length, so the same numbers split differently between two houses
// feed different input. The map supplies a fixed house order.
void hash_counts(StateHasher& hasher, const std::map<InternedId, std::vector<std::int16_t>>& counts) {
  hasher.write_u64(counts.size());
  for (const auto& [house, list] : counts) {
    hasher.write_u32(house.value);
    hasher.write_u64(list.size());
    hash_little_endian<std::int16_t>(hasher, list);
  }
}

// Covers the fields that sources and admissions share; the admission's cells follow separately in
// hash_admissions.
template <class Record>
void hash_sight_head(StateHasher& hasher, const ViewerKey& key, const Record& record) {
  hasher.write_u64(key.first);
  hasher.write_u32(key.second.value);
  hasher.write_u8(record.latched);
  hasher.write_u32(record.owner.value);
  hasher.write_u16(record.origin.x);
  hasher.write_u16(record.origin.y);
  hasher.write_i32(record.origin.z);
  hasher.write_i32(record.radius);
}

// Cells are packed low byte first into a reused block. 1500 cells go out as one write of 4096
// bytes and one of 1904; an empty list adds only its head and a zero count.
void hash_admissions(StateHasher& hasher, const std::map<ViewerKey, SightAdmission>& admissions) {
  hasher.write_u64(admissions.size());
  std::array<std::uint8_t, kCellBlock * 4> block{};
  for (const auto& [key, admission] : admissions) {
    hash_sight_head(hasher, key, admission);
    const std::size_t n = admission.cells.size();
    hasher.write_u64(n);
    for (std::size_t start = 0; start < n; start += kCellBlock) {
      const std::size_t end = std::min(start + kCellBlock, n);
      for (std::size_t i = start; i < end; ++i) {
        std::uint8_t* out = block.data() + (i - start) * 4;
        const Cell& cell = admission.cells[i];
        out[0] = static_cast<std::uint8_t>(cell.first);
        out[1] = static_cast<std::uint8_t>(cell.first >> 8);
        out[2] = static_cast<std::uint8_t>(cell.second);
        out[3] = static_cast<std::uint8_t>(cell.second >> 8);
      }
      hasher.write(std::span(block.data(), (end - start) * 4));
    }
  }
}

// The leading 1 or 0 keeps an absent value apart from a present zero.
void hash_optional_u16(StateHasher& hasher, const std::optional<std::uint16_t>& value) {
  hasher.write_u64(value ? 1 : 0);
  if (value) hasher.write_u16(*value);
}

}  // namespace

// Sets the size only; a house's plane is created later, on demand, with this width and height.
FogState::FogState(std::uint16_t w, std::uint16_t h) {
  width = w;
  height = h;
}

// Common lookup of the plane queries. Returns null for a house without a plane or a position
// outside it, and sets index only on success. Rows follow one another: on a plane 100 cells wide,
// (3, 2) is index 203.
const OwnerVisibility* FogState::plane_at(InternedId house, std::int32_t x, std::int32_t y, std::size_t& index) const {
  const OwnerVisibility* plane = by_owner.get(house);
  if (plane == nullptr || !plane->contains(x, y)) return nullptr;
  index = static_cast<std::size_t>(y) * plane->width + static_cast<std::size_t>(x);
  return plane;
}

bool FogState::is_cell_revealed(InternedId house, std::int32_t x, std::int32_t y) const {
  std::size_t i = 0;
  const OwnerVisibility* plane = plane_at(house, x, y, i);
  return plane != nullptr && (plane->cells[i] & kRevealed) != 0;
}

bool FogState::is_cell_visible(InternedId house, std::int32_t x, std::int32_t y) const {
  std::size_t i = 0;
  const OwnerVisibility* plane = plane_at(house, x, y, i);
  return plane != nullptr && (plane->cells[i] & kVisible) != 0;
}

bool FogState::is_ground_open(InternedId house, std::int32_t x, std::int32_t y) const {
  std::size_t i = 0;
  const OwnerVisibility* plane = plane_at(house, x, y, i);
  return plane != nullptr && (plane->ground_flags[i] & kGroundOpen) != 0;
}

bool FogState::has_ground_bits(InternedId house, std::int32_t x, std::int32_t y) const {
  std::size_t i = 0;
  const OwnerVisibility* plane = plane_at(house, x, y, i);
  return plane != nullptr && (plane->ground_flags[i] & kGroundSeen) != 0;
}

// The cell must have the required bit and must not be gap shrouded. Masking both bits and
// comparing with the required one tests this in one step, so a visible cell under a gap still
// fails.
bool FogState::shows_objects_to(InternedId house, std::int32_t x, std::int32_t y, bool need_visible) const {
  std::size_t i = 0;
  const OwnerVisibility* plane = plane_at(house, x, y, i);
  if (plane == nullptr) return false;
  const std::uint8_t required = need_visible ? kVisible : kRevealed;
  return (plane->cells[i] & (required | kGapShrouded)) == required;
}

bool FogState::is_cloaked_by_house(std::uint32_t house_index, std::int32_t x, std::int32_t y) const {
  // A mask holds 32 houses; a house past them never borrows another's bit.
  if (house_index >= 32 || x < 0 || y < 0 || x >= width || y >= height) return false;
  const std::size_t i = static_cast<std::size_t>(y) * width + static_cast<std::size_t>(x);
  // The mask list may be empty, which check_fog accepts, so being inside the grid is not enough to
  // index it.
  if (i >= cloaked_by_houses.size()) return false;
  return ((cloaked_by_houses[i] >> house_index) & 1) != 0;
}

// Reads a per-house count, not a flag: the cell is sensed while the count is above zero. A house
// without a list has no sensors.
bool FogState::has_sensor_for_house(InternedId house, std::int32_t x, std::int32_t y) const {
  const auto found = sensors_by_house.find(house);
  if (found == sensors_by_house.end() || x < 0 || y < 0 || x >= width || y >= height) return false;
  const std::size_t i = static_cast<std::size_t>(y) * width + static_cast<std::size_t>(x);
  return i < found->second.size() && found->second[i] > 0;
}

// Returns a copy even when the latch is down, so a caller that needs live sight must test latched
// itself.
std::optional<SightSource> FogState::source_sight(std::uint64_t viewer, InternedId house) const {
  const auto found = sight_sources.find({viewer, house});
  if (found == sight_sources.end()) return std::nullopt;
  return found->second;
}

// Latches a new source for the viewer and house. Returns false and keeps the old geometry if one
// is already latched; an unlatched record is overwritten.
bool FogState::retain_source_sight(std::uint64_t viewer, InternedId house, const SightGeometry& geometry) {
  // With no sources left, the empty owner list is exact, so a stale list becomes current again
  // without a scan.
  if (!source_owners_current_ && sight_sources.empty()) {
    source_owners_current_ = true;
    source_owners_.clear();
  }
  const ViewerKey key{viewer, house};
  const auto found = sight_sources.find(key);
  if (found != sight_sources.end() && found->second.latched) return false;
  note_sight(viewer, house);
  // A stale list is left alone because begin_sight_frame rebuilds it from the sources. A current
  // one gains the house once, at the end.
  if (source_owners_current_ &&
      std::find(source_owners_.begin(), source_owners_.end(), house) == source_owners_.end()) {
    source_owners_.push_back(house);
  }
  sight_sources[key] = SightSource{true, geometry.owner, geometry.origin, geometry.radius};
  return true;
}

// Keys sort by viewer first, so the viewer's records are neighbours and the scan can start at
// house 0 and stop at the next viewer. Unlatched records count too.
std::vector<InternedId> FogState::source_sight_viewers(std::uint64_t viewer) const {
  std::vector<InternedId> houses;
  for (auto it = sight_sources.lower_bound(ViewerKey{viewer, InternedId{0}});
       it != sight_sources.end() && it->first.first == viewer; ++it) {
    houses.push_back(it->first.second);
  }
  return houses;
}

// Only the first call for a key within a journal stores anything, so the entry keeps the state
// from before the first change. Without an open journal this does nothing.
void FogState::note_sight(std::uint64_t viewer, InternedId house) {
  if (!journal_ || journal_->sight_records.contains({viewer, house})) return;
  journal_->sight_records.emplace(ViewerKey{viewer, house}, sight_caches(viewer, house));
}

// Copies whatever the three stores hold for the key; a missing record stays an empty optional,
// which tells the journal that it did not exist.
SightRecords FogState::sight_caches(std::uint64_t viewer, InternedId house) const {
  SightRecords records;
  const ViewerKey key{viewer, house};
  if (const auto s = sight_sources.find(key); s != sight_sources.end()) records.source = s->second;
  if (const auto a = sight_admissions.find(key); a != sight_admissions.end()) records.admission = a->second;
  if (const auto a = alternate_sight_admissions.find(key); a != alternate_sight_admissions.end()) {
    records.alternate = a->second;
  }
  return records;
}

// Adds the admission's cells to the house's plane and then stores it latched. A viewer can hold a
// primary and an alternate admission for the same house at once, each counted on its own.
void FogState::retain_sight_admission(std::uint64_t viewer, InternedId house, SightAdmission admission,
                                      bool alternate) {
  note_sight(viewer, house);
  admission.latched = true;
  // The first flag tells the house's own sight from another owner's; the second is true to add and
  // false in take_sight_admission. The cells are read here, before the move below empties them.
  by_owner.write(house, width, height, SourceCountWrite{admission.owner == house, true}, admission.cells);
  auto& store = alternate ? alternate_sight_admissions : sight_admissions;
  const auto [slot, inserted] = store.try_emplace(ViewerKey{viewer, house}, SightAdmission{});
  // A primary slot may already exist, since taking it leaves an unlatched record behind. A latched
  // one would lose the cell list needed to remove its counts.
  if (!inserted) {
    util::check_invariant(!slot->second.latched, "source already retained");
  }
  slot->second = std::move(admission);
}

// Releases an admission and returns it with its cells, or nothing if none is held. An alternate
// record is erased; a primary one stays, unlatched and without cells.
std::optional<SightAdmission> FogState::take_sight_admission(std::uint64_t viewer, InternedId house, bool alternate) {
  note_sight(viewer, house);
  const ViewerKey key{viewer, house};
  SightAdmission taken;
  if (alternate) {
    const auto found = alternate_sight_admissions.find(key);
    if (found == alternate_sight_admissions.end()) return std::nullopt;
    taken = std::move(found->second);
    alternate_sight_admissions.erase(found);
  } else {
    const auto found = sight_admissions.find(key);
    if (found == sight_admissions.end() || !found->second.latched) return std::nullopt;
    SightAdmission& held = found->second;
    // Only the cells are moved out. The kept record retains owner, origin and radius, which
    // clear_sight_latch can still report.
    taken = SightAdmission{held.latched, held.owner, held.origin, held.radius, std::move(held.cells)};
    held.latched = false;
    // A moved-from vector has no guaranteed content, so it is emptied explicitly.
    held.cells.clear();
  }
  // Uses the same owner test and the same cells as the retaining write, so that the removal
  // mirrors the addition.
  by_owner.write(house, width, height, SourceCountWrite{taken.owner == house, false}, taken.cells);
  return taken;
}

// Unlatches the source and releases the primary admission; the alternate one is not touched. The
// result describes the state before the call: the source's geometry without cells if there is a
// source, otherwise a copy of the primary admission.
std::optional<SightAdmission> FogState::clear_sight_latch(std::uint64_t viewer, InternedId house) {
  const ViewerKey key{viewer, house};
  std::optional<SightAdmission> result;
  const auto source = sight_sources.find(key);
  if (source != sight_sources.end()) {
    result =
        SightAdmission{source->second.latched, source->second.owner, source->second.origin, source->second.radius, {}};
  } else if (const auto found = sight_admissions.find(key); found != sight_admissions.end()) {
    // Must be copied before take_sight_admission below strips the record of its cells and latch.
    result = found->second;
  }
  note_sight(viewer, house);
  if (source != sight_sources.end()) source->second.latched = false;
  const auto primary = sight_admissions.find(key);
  if (primary != sight_admissions.end() && primary->second.latched) {
    // The latch was just tested, so this returns a value and can be dereferenced.
    const auto taken = take_sight_admission(viewer, house, false);
    by_owner.note(house);
    OwnerVisibility& plane = by_owner.get_or_insert(house, width, height);
    for (const Cell& cell : taken->cells) {
      // Off-plane cells must be skipped, as their index could fall in another row: on a plane 100
      // wide, (100, 2) gives 300, which is cell (0, 3).
      if (plane.contains(cell.first, cell.second)) {
        plane.publish_knowledge(std::size_t{cell.second} * plane.width + cell.first);
      }
    }
  }
  return result;
}

// Erases the viewer's records from all three stores. The planes' source counts are not lowered
// here; that is the work of take_sight_admission.
void FogState::forget_sight_source(std::uint64_t viewer) {
  // Marks the journal as changed as a whole instead of noting each key.
  if (journal_) journal_->changed = true;
  auto drop = [viewer](auto& store) {
    auto it = store.lower_bound(ViewerKey{viewer, InternedId{0}});
    while (it != store.end() && it->first.first == viewer) it = store.erase(it);
  };
  const std::size_t before = sight_sources.size();
  drop(sight_sources);
  drop(sight_admissions);
  drop(alternate_sight_admissions);
  // Another viewer may still see for the same house, so houses cannot simply be struck from the
  // owner list; it is marked stale and rebuilt at the next sight frame.
  if (sight_sources.size() != before) source_owners_current_ = false;
}

// Drops the planes and the records tied to the old grid, then takes the new size.
void FogState::reset_to(std::uint16_t w, std::uint16_t h) {
  if (journal_) journal_->changed = true;
  // Has to come before the clear, while there are still planes to note.
  by_owner.note_every();
  by_owner.clear();
  gap_sources.clear();
  sight_admissions.clear();
  sight_sources.clear();
  alternate_sight_admissions.clear();
  whole_map_revealed_owners.clear();
  fogged_object_cells.clear();
  fogged_objects.clear();
  fogged_live_objects.clear();
  sensors_by_house.clear();
  unit_sensor_centers.clear();
  npatch_sensor_deposits.clear();
  disguise_detect_by_house.clear();
  // Ids can start again from 0 because the remembered objects that carried them are gone.
  next_fogged_object_id = 0;
  source_owners_.clear();
  source_owners_current_ = true;
  width = w;
  height = h;
}

// Prepares the planes for a new frame and returns the houses that went through the full rebuild.
// The size is the fog's own if set, then the terrain's; object cells are used only when no terrain
// is given, so terrain with a zero side yields no size.
std::set<InternedId> FogState::begin_sight_frame(std::span<const Cell> object_cells,
                                                 std::optional<std::pair<std::uint16_t, std::uint16_t>> terrain) {
  std::uint16_t w = 0;
  std::uint16_t h = 0;
  if (width != 0 && height != 0) {
    w = width;
    h = height;
  } else if (terrain && terrain->first != 0 && terrain->second != 0) {
    w = terrain->first;
    h = terrain->second;
  } else if (!terrain) {
    for (const Cell& cell : object_cells) {
      // The size is one more than the largest coordinate: objects at (4, 9) and (7, 2) give 8 by
      // 10. The cap stops coordinate 65535 from wrapping to a size of 0.
      w = std::max<std::uint16_t>(w, static_cast<std::uint16_t>(std::min(cell.first + 1, 65535)));
      h = std::max<std::uint16_t>(h, static_cast<std::uint16_t>(std::min(cell.second + 1, 65535)));
    }
  }
  if (w == 0 || h == 0) {
    const bool sized = width != 0 || height != 0 || !by_owner.empty();
    if (sized) *this = FogState{};
    return {};
  }
  // A complete stored size was adopted above, so a difference means that the fog had a zero side
  // until now.
  if (w != width || h != height) {
    reset_to(w, h);
    return {};
  }
  if (!source_owners_current_) {
    source_owners_.clear();
    for (const auto& entry : sight_sources) {
      if (std::find(source_owners_.begin(), source_owners_.end(), entry.first.second) == source_owners_.end()) {
        source_owners_.push_back(entry.first.second);
      }
    }
    source_owners_current_ = true;
  }
  // Runs before the loop below edits planes directly.
  by_owner.note_every();
  std::set<InternedId> rebuilt;
  for (auto& [house, plane_entry] : by_owner.raw()) {
    OwnerVisibility& plane = plane_entry.settled();
    // A tracked plane revisits only the cells on its lists; any other gets one full pass and is
    // tracked from then on.
    if (plane.tracked.incremental) {
      std::vector<std::uint32_t> ground = std::move(plane.tracked.ground_pending);
      plane.tracked.ground_pending.clear();
      // Relies on the visible bits of the last frame, so it must precede the publishing below,
      // which may change them.
      for (const std::uint32_t i : ground) {
        if ((plane.cells[i] & kVisible) != 0) plane.set_ground_bits(i, plane.ground_flags[i] | kGroundSeen);
      }
      std::vector<std::uint32_t> changed;
      changed.swap(plane.tracked.changed_cells);
      // The transient marks are all lowered before the first of these cells is published again.
      for (const std::uint32_t i : changed) plane.shroud_knowledge.write(i).transient_visible = false;
      for (const std::uint32_t i : changed) plane.publish_knowledge(i);
      changed.clear();
      // Hands the emptied buffer back to keep its capacity, and discards whatever the list
      // gathered during publishing.
      plane.tracked.changed_cells.swap(changed);
      plane.tracked.changed_cells.clear();
    } else {
      for (ShroudKnowledge& k : plane.shroud_knowledge.write_all()) k.transient_visible = false;
      for (std::size_t i = 0; i < plane.cells.size(); ++i) {
        if ((plane.cells[i] & kVisible) != 0) plane.set_ground_bits(i, plane.ground_flags[i] | kGroundSeen);
      }
      // Keeps bits 0, 5 and 6 of the flag byte, so 0x63 becomes 0x61. The ground pass above reads
      // the bytes before they are trimmed, and every cell is published afterwards.
      for (std::uint8_t& byte : plane.cells) byte &= 0x61;
      plane.tracked.changed_cells.clear();
      plane.tracked.ground_pending.clear();
      plane.tracked.concealed.clear();
      plane.tracked.incremental = true;
      for (std::size_t i = 0; i < plane.cells.size(); ++i) plane.publish_knowledge(i);
      rebuilt.insert(house);
    }
  }
  return rebuilt;
}

// For the rebuilt houses, marks the ground as seen under each latched primary admission and
// publishes those cells again. Houses whose planes were already tracked are skipped.
void FogState::mark_untracked_sight(const std::set<InternedId>& rebuilt) {
  for (const auto& [key, admission] : sight_admissions) {
    if (!admission.latched || !rebuilt.contains(key.second)) continue;
    OwnerVisibility& plane = by_owner.get_or_insert(key.second, width, height);
    for (const Cell& cell : admission.cells) {
      if (!plane.contains(cell.first, cell.second)) continue;
      const std::size_t i = std::size_t{cell.second} * plane.width + cell.first;
      plane.set_ground_bits(i, plane.ground_flags[i] | kGroundSeen);
      plane.publish_knowledge(i);
    }
  }
}

// Opens the fog's journal and that of the planes together. The reference is good only until
// end_journal, which destroys the object.
MapJournal& FogState::journal() {
  util::check_invariant(!journal_, "fog journals do not nest");
  journal_.emplace();
  by_owner.open_journal();
  return *journal_;
}

// Like note_sight, keeps only the first state per house within a journal.
void FogState::note_map(InternedId house) {
  if (!journal_ || journal_->map_states.contains(house)) return;
  journal_->map_states.emplace(house, map_state(house));
}

MapState FogState::map_state(InternedId house) const {
  MapState state;
  state.whole_map_revealed = whole_map_revealed_owners.contains(house);
  if (const auto found = gap_sources.find(house); found != gap_sources.end()) state.gap_sources = found->second;
  return state;
}

JournalEnd FogState::end_journal() {
  util::check_invariant(journal_.has_value(), "journaling");
  JournalEnd end{std::move(*journal_), by_owner.end_journal()};
  // Moving the content out leaves the optional engaged, so without the reset the next journal()
  // would fail its nesting check.
  journal_.reset();
  return end;
}

// One digest per plane, in by_owner order, computed apart from the main hash so that the work can
// be spread over threads.
std::vector<std::uint64_t> FogState::plane_digests() const {
  std::vector<const OwnerVisibility*> planes;
  planes.reserve(by_owner.size());
  by_owner.for_each([&](InternedId, const OwnerVisibility& plane) { planes.push_back(&plane); });
  auto digest = [](const OwnerVisibility* plane) {
    StateHasher hasher;
    plane->hash_cells(hasher);
    return hasher.finish();
  };
  // Four houses on 512 by 512 cells reach 0x100000 and use the pool; three make 786432 and are
  // hashed here in turn.
  if (planes.size() * width * height < kParallelDigestCells) {
    std::vector<std::uint64_t> digests;
    digests.reserve(planes.size());
    for (const OwnerVisibility* plane : planes) digests.push_back(digest(plane));
    return digests;
  }
  return parallel::map(planes, digest);
}

// The order of the writes is part of the result, so moving or adding one changes the hash of the
// same state. The digests are matched to houses by position alone and must come from these planes,
// unchanged since.
void FogState::hash_state(std::span<const std::uint64_t> digests, StateHasher& hasher) const {
  hasher.write_u16(width);
  hasher.write_u16(height);
  std::size_t next = 0;
  by_owner.for_each([&](InternedId house, const OwnerVisibility&) {
    // With too few digests, the remaining houses add nothing to the hash.
    if (next >= digests.size()) return;
    hasher.write_u32(house.value);
    hasher.write_u64(digests[next++]);
  });
  hasher.write_u64(gap_sources.size());
  for (const auto& [house, sources] : gap_sources) {
    hasher.write_u32(house.value);
    hasher.write_u64(sources.size());
    for (const GapGeneratorSource& source : sources) {
      hasher.write_u64(source.stable_id);
      hasher.write_u32(source.owner.value);
      hasher.write_u16(source.rx);
      hasher.write_u16(source.ry);
      hasher.write_i32(source.radius);
    }
  }
  // An empty store writes neither tag nor count, so it leaves the hash input as if the section did
  // not exist. The alternate admissions, live objects and building deposits work the same way.
  if (!sight_sources.empty()) {
    write_tag(hasher, "client-sight-sources-v1");
    hasher.write_u64(sight_sources.size());
    for (const auto& [key, source] : sight_sources) hash_sight_head(hasher, key, source);
  }
  hash_admissions(hasher, sight_admissions);
  if (!alternate_sight_admissions.empty()) {
    write_tag(hasher, "alternate-sight-admissions-v1");
    hash_admissions(hasher, alternate_sight_admissions);
  }
  hasher.write_u64(whole_map_revealed_owners.size());
  for (const InternedId house : whole_map_revealed_owners) hasher.write_u32(house.value);
  // Unlike the optional sections, this tag is written even when nothing is remembered.
  write_tag(hasher, "fogged-object-footprints-v1");
  hasher.write_u64(next_fogged_object_id);
  hasher.write_u64(fogged_object_cells.size());
  for (const auto& [key, ids] : fogged_object_cells) {
    hasher.write_u32(std::get<0>(key).value);
    hasher.write_u16(std::get<1>(key));
    hasher.write_u16(std::get<2>(key));
    hasher.write_u64(ids.size());
    hash_little_endian<std::uint64_t>(hasher, ids);
  }
  hasher.write_u64(fogged_objects.size());
  for (const auto& [key, record] : fogged_objects) {
    hasher.write_u64(key);
    hasher.write_u64(record.id);
    hasher.write_u32(record.viewer.value);
    hasher.write_u64(record.source_entity_id);
    hasher.write_u64(record.occupied_cells.size());
    for (const Cell& cell : record.occupied_cells) {
      hasher.write_u16(cell.first);
      hasher.write_u16(cell.second);
    }
    // The presence word marks whether the drawing's fields follow, before the loop moves on to the
    // next object.
    hasher.write_u64(record.drawing ? 1 : 0);
    if (!record.drawing) continue;
    const FrozenBuilding& drawing = *record.drawing;
    hasher.write_u32(drawing.owner.value);
    for (const std::int32_t word : drawing.location) hasher.write_i32(word);
    hasher.write_i32(drawing.level);
    hasher.write_u8(drawing.visible);
    hasher.write_u64(drawing.records.size());
    for (const FoggedDrawRecord& draw : drawing.records) {
      hasher.write_u64(static_cast<std::uint64_t>(draw.kind));
      hasher.write_u32(draw.type_ref);
      hasher.write_i32(draw.frame);
      hasher.write_u8(draw.no_zshape);
      hasher.write_i32(draw.z_adjust);
    }
  }
  if (!fogged_live_objects.empty()) {
    write_tag(hasher, "fogged-live-objects-v1");
    hasher.write_u64(fogged_live_objects.size());
    for (const auto& [house, id] : fogged_live_objects) {
      hasher.write_u32(house.value);
      hasher.write_u64(id);
    }
  }
  hash_counts(hasher, sensors_by_house);
  if (!npatch_sensor_deposits.empty()) {
    write_tag(hasher, "npatch-building-sensor-deposits-v1");
    hasher.write_u64(npatch_sensor_deposits.size());
    for (const auto& [id, deposit] : npatch_sensor_deposits) {
      hasher.write_u64(id);
      hasher.write_u32(deposit.owner.value);
      hasher.write_u16(deposit.center.first);
      hasher.write_u16(deposit.center.second);
      hash_optional_u16(hasher, deposit.sight);
      hash_optional_u16(hasher, deposit.detect_radius);
    }
  }
  hash_counts(hasher, disguise_detect_by_house);
  hasher.write_u64(cloaked_by_houses.size());
  hash_little_endian<std::uint32_t>(hasher, cloaked_by_houses);
}

// Compares state only: the journal and the cached source owner list are left out, so a stale cache
// does not make two fogs differ.
bool operator==(const FogState& a, const FogState& b) {
  return a.width == b.width && a.height == b.height && a.by_owner == b.by_owner &&
         a.sight_admissions == b.sight_admissions && a.sight_sources == b.sight_sources &&
         a.alternate_sight_admissions == b.alternate_sight_admissions &&
         a.whole_map_revealed_owners == b.whole_map_revealed_owners && a.gap_sources == b.gap_sources &&
         a.fogged_object_cells == b.fogged_object_cells && a.fogged_objects == b.fogged_objects &&
         a.fogged_live_objects == b.fogged_live_objects && a.next_fogged_object_id == b.next_fogged_object_id &&
         a.sensors_by_house == b.sensors_by_house && a.unit_sensor_centers == b.unit_sensor_centers &&
         a.npatch_sensor_deposits == b.npatch_sensor_deposits &&
         a.disguise_detect_by_house == b.disguise_detect_by_house && a.cloaked_by_houses == b.cloaked_by_houses;
}

// Appends the cells seen from a point to the list, in sight pattern order, without clearing what
// it holds. The first n pattern entries cover the radius.
void extend_reveal_cells(std::vector<Cell>& cells, std::uint16_t x, std::uint16_t y, std::int32_t radius,
                         std::int32_t z, const std::optional<CellHeights>& heights, std::uint16_t width,
                         std::uint16_t height) {
  const std::size_t n = sight_pattern::covered(radius);
  if (n == 0) return;
  // Height moves the seen area equally along both axes: an adjusted height of 60 gives a shift of
  // 2, and a viewer at (50, 40) sees around (48, 38).
  const std::int32_t shift = util::native_x87::adjust_for_z_standard(z) / 30;
  const std::int32_t cx = std::int32_t{x} - shift;
  const std::int32_t cy = std::int32_t{y} - shift;
  // Heights that do not match the grid are ignored, and nothing then blocks the view; the match
  // also keeps the lookup below in range.
  const bool blocking = heights.has_value() && heights->levels.size() == std::size_t{width} * height;
  const std::int32_t viewer_level = z / kLevelHeight;
  cells.reserve(cells.size() + n);
  for (std::size_t i = 0; i < n; ++i) {
    const sight_pattern::Offset offset = sight_pattern::kOffset[i];
    const std::int32_t tx = cx + offset.dx;
    const std::int32_t ty = cy + offset.dy;
    // Tested while still signed, since a negative coordinate would wrap when narrowed to 16 bits.
    if (tx < 0 || ty < 0 || tx >= width || ty >= height) continue;
    if (blocking) {
      const sight_pattern::Offset step = sight_pattern::kStep[i];
      // The blocker is looked up from the unshifted viewer position, one pattern step further and
      // 2 cells on along both axes.
      const std::int32_t bx = std::int32_t{x} + offset.dx + step.dx + 2;
      const std::int32_t by = std::int32_t{y} + offset.dy + step.dy + 2;
      // A blocker position off the grid hides nothing.
      if (bx >= 0 && by >= 0 && bx < width && by < height) {
        const std::int32_t level = heights->levels[static_cast<std::size_t>(by) * width + static_cast<std::size_t>(bx)];
        // For a viewer on level 2, a blocker on level 5 still lets the cell through and one on
        // level 6 hides it.
        if (level - viewer_level > kBlockingLevels) continue;
      }
    }
    cells.emplace_back(static_cast<std::uint16_t>(tx), static_cast<std::uint16_t>(ty));
  }
}

// Builds a latched admission but counts nothing; that happens in retain_sight_admission. A fog
// without a size yields none.
std::optional<SightAdmission> sight_admission(const FogState& fog, const SightGeometry& geometry,
                                              const std::optional<CellHeights>& heights) {
  if (fog.width == 0 || fog.height == 0) return std::nullopt;
  SightAdmission admission{true, geometry.owner, geometry.origin, geometry.radius, {}};
  // Only the cells are limited to radius 10: a geometry radius of 12 is stored as 12 but reveals
  // as 10.
  extend_reveal_cells(admission.cells, geometry.origin.x, geometry.origin.y, std::clamp(geometry.radius, 0, 10),
                      geometry.origin.z, heights, fog.width, fog.height);
  return admission;
}

// Adds a tenth of the base for each full height step, rounding down for positive values: base 6 at
// height 208 with steps of 104 gives 120 * 6 / 100 = 7. A step of zero or less leaves the base
// unchanged.
std::int32_t sight_radius(std::int32_t base_sight, std::int32_t height, std::int32_t leptons_per_step) {
  const std::int64_t levels = leptons_per_step > 0 ? height / leptons_per_step : 0;
  return static_cast<std::int32_t>(((levels * 10 + 100) * base_sight) / 100);
}

// Returns a message for the first mismatch with the fog's size, or nothing when the checks pass.
// The queries index these lists by cell, so their lengths must equal width times height.
std::optional<std::string> check_fog(const FogStateFields& fog) {
  const std::size_t n = std::size_t{fog.width} * fog.height;
  for (const auto& [house, plane] : fog.by_owner.raw()) {
    if (plane.visibility.width != fog.width || plane.visibility.height != fog.height) {
      return fmt::format("a fog of {} by {} cells holds a sight plane of {} by {} for house {}", fog.width, fog.height,
                         plane.visibility.width, plane.visibility.height, house.value);
    }
  }
  auto per_cell = [&](std::string_view what,
                      const std::map<InternedId, std::vector<std::int16_t>>& lists) -> std::optional<std::string> {
    for (const auto& [house, list] : lists) {
      if (list.size() != n) {
        return fmt::format("a fog of {} by {} cells holds {} {} for house {}", fog.width, fog.height, list.size(), what,
                           house.value);
      }
    }
    return std::nullopt;
  };
  if (auto fault = per_cell("sensor counts", fog.sensors_by_house)) return fault;
  if (auto fault = per_cell("disguise detection counts", fog.disguise_detect_by_house)) return fault;
  for (const auto& [key, ids] : fog.fogged_object_cells) {
    if (std::get<1>(key) >= fog.width || std::get<2>(key) >= fog.height) {
      return fmt::format("a fog of {} by {} cells holds fogged objects at ({}, {})", fog.width, fog.height,
                         std::get<1>(key), std::get<2>(key));
    }
  }
  // No masks at all is a valid state; a partial list is not.
  if (!fog.cloaked_by_houses.empty() && fog.cloaked_by_houses.size() != n) {
    return fmt::format("a fog of {} by {} cells holds {} cloak masks", fog.width, fog.height,
                       fog.cloaked_by_houses.size());
  }
  return std::nullopt;
}

}  // namespace sim::vision

// Checks the loaded fields before touching the target, so a refusal leaves the fog as it was.
std::expected<void, sim::vision::VisionRefusal> util::save_codec::ProxyForm<sim::vision::FogState>::from_proxy(
    sim::vision::FogState& fog, Proxy&& fields) {
  // The size check is skipped while the layout is only being described.
  if (!layout::describing()) {
    if (auto fault = sim::vision::check_fog(fields)) return std::unexpected(sim::vision::VisionRefusal{*fault});
  }
  // Starting from a fresh fog resets the members outside the saved fields, such as an open
  // journal, before the saved part is moved in.
  fog = sim::vision::FogState{};
  static_cast<Proxy&>(fog) = std::move(fields);
  return {};
}
