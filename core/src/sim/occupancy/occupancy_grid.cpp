/*
 * Records which objects are in each cell and on which layer, in a list whose order decides the
 * "first" answers and the hash. A cell holds nothing, one occupant in place, or a list of at least
 * two, and insertion and removal move it between these forms. The grid lends every cell the same
 * spare list, so storage given up by one can serve another. Adds and removals go through the grid,
 * which counts revisions and drops emptied cells. After a load, restore_memberships has to rebuild
 * the facts that are derived from the objects themselves.
 */
#include "sim/occupancy/occupancy_grid.h"

#include <algorithm>
#include <array>
#include <set>
#include <utility>

#include <fmt/format.h>

#include "sim/entity_store/entity_store.h"
#include "util/panic.h"

namespace sim::occupancy {

namespace {

// Looks at the capacity rather than the size, because a spare list has no elements even when it
// owns storage.
bool holds_list(const std::vector<CellOccupant>& list) { return list.capacity() != 0; }

}  // namespace

std::string_view layer_name(MovementLayer layer) {
  switch (layer) {
    case MovementLayer::Ground:
      return "Ground";
    case MovementLayer::Bridge:
      return "Bridge";
    case MovementLayer::Air:
      return "Air";
    case MovementLayer::Underground:
      return "Underground";
  }
  util::invariant_failed("a movement layer is one of four");
}

// Gives the three forms one view, with a lone occupant as a span of length 1. The span points into
// the cell, so an insertion or removal can leave it dangling.
std::span<const CellOccupant> CellOccupancy::occupants() const {
  if (const auto* one = std::get_if<CellOccupant>(&form_)) return {one, 1};
  if (const auto* list = std::get_if<std::vector<CellOccupant>>(&form_)) return *list;
  return {};
}

std::span<CellOccupant> CellOccupancy::occupants_mut() {
  if (auto* one = std::get_if<CellOccupant>(&form_)) return {one, 1};
  if (auto* list = std::get_if<std::vector<CellOccupant>>(&form_)) return *list;
  return {};
}

// Compares occupants in order and ignores list capacity, so the history of a cell's storage does
// not matter but the order of its occupants does.
bool operator==(const CellOccupancy& a, const CellOccupancy& b) {
  return std::ranges::equal(a.occupants(), b.occupants());
}

// Picks the form from the count, so that the list form keeps holding at least two occupants.
void CellOccupancy::assign(std::vector<CellOccupant> occupants) {
  if (occupants.empty()) {
    form_ = std::monostate{};
  } else if (occupants.size() == 1) {
    form_ = std::move(occupants.front());
  } else {
    form_ = std::move(occupants);
  }
}

std::optional<std::uint64_t> CellOccupancy::first_on_layer(MovementLayer layer) const {
  for (const CellOccupant& o : occupants()) {
    if (o.layer == layer) return o.entity_id;
  }
  return std::nullopt;
}

// Passes over other layers, so for Ground objects 4, 9 and 7 the one after 9 is 7 even with a
// Bridge object between them. An id that is last or not on the layer gives none, which ends a walk
// whose current object has been removed.
std::optional<std::uint64_t> CellOccupancy::next_on_layer(MovementLayer layer, std::uint64_t id) const {
  bool found = false;
  for (const CellOccupant& o : occupants()) {
    if (o.layer != layer) continue;
    if (found) return o.entity_id;
    found = o.entity_id == id;
  }
  return std::nullopt;
}

std::size_t CellOccupancy::count_on_layer(MovementLayer layer) const {
  return static_cast<std::size_t>(std::ranges::count(occupants(), layer, &CellOccupant::layer));
}

std::optional<std::uint64_t> CellOccupancy::first_building_on_layer(MovementLayer layer) const {
  for (const CellOccupant& o : occupants()) {
    if (o.layer == layer && o.is_building) return o.entity_id;
  }
  return std::nullopt;
}

bool CellOccupancy::contains_entity(std::uint64_t id) const {
  return std::ranges::any_of(occupants(), [id](const CellOccupant& o) { return o.entity_id == id; });
}

// The pointers lead into the cell's own storage and hold only until its occupants change;
// snapshot_layer copies ids for callers that change the cell on the way.
std::vector<const CellOccupant*> CellOccupancy::iter_layer(MovementLayer layer) const {
  std::vector<const CellOccupant*> out;
  for (const CellOccupant& o : occupants()) {
    if (o.layer == layer) out.push_back(&o);
  }
  return out;
}

std::vector<std::uint64_t> CellOccupancy::snapshot_layer(MovementLayer layer) const {
  std::vector<std::uint64_t> out;
  for (const CellOccupant& o : occupants()) {
    if (o.layer == layer) out.push_back(o.entity_id);
  }
  return out;
}

// Non-buildings go before the first occupant of their layer and buildings after the last. From
// Ground [5, building 8], adding unit 3 gives [3, 5, 8], and adding building 9 then gives [3, 5,
// 8, 9]. An id already present is not looked for.
void CellOccupancy::insert_occupant(CellOccupant occupant, bool at_back, std::vector<CellOccupant>& spare) {
  if (empty()) {
    form_ = std::move(occupant);
    return;
  }
  if (auto* one = std::get_if<CellOccupant>(&form_)) {
    // Takes over the spare's storage and leaves the spare empty. The old occupant must move into
    // the list before form_ is assigned, since that assignment destroys what `one` points to.
    std::vector<CellOccupant> list = std::exchange(spare, {});
    list.reserve(2);
    list.push_back(std::move(*one));
    form_ = std::move(list);
  }
  auto& list = std::get<std::vector<CellOccupant>>(form_);
  const MovementLayer layer = occupant.layer;
  auto on_layer = [layer](const CellOccupant& o) { return o.layer == layer; };
  if (at_back) {
    const auto last = std::find_if(list.rbegin(), list.rend(), on_layer);
    // base() of a reverse iterator is the position just after the element found, so the building
    // lands directly behind its layer's last occupant.
    list.insert(last == list.rend() ? list.end() : last.base(), std::move(occupant));
  } else {
    const auto first = std::ranges::find_if(list, on_layer);
    list.insert(first == list.end() ? list.begin() : first, std::move(occupant));
  }
}

// Returns whether a building was removed, not whether anything was: taking out a unit and finding
// no match both give false.
bool CellOccupancy::remove_on_layer(std::uint64_t id, MovementLayer layer, std::vector<CellOccupant>& spare) {
  auto matches = [id, layer](const CellOccupant& o) { return o.entity_id == id && o.layer == layer; };
  if (auto* one = std::get_if<CellOccupant>(&form_)) {
    if (!matches(*one)) return false;
    const bool building = one->is_building;
    form_ = std::monostate{};
    return building;
  }
  auto* list = std::get_if<std::vector<CellOccupant>>(&form_);
  if (list == nullptr) return false;
  // Asked before the erase, which takes the flags away with the entries.
  const bool building = std::ranges::any_of(*list, [&](const CellOccupant& o) { return matches(o) && o.is_building; });
  std::erase_if(*list, matches);
  if (list->size() >= 2) return building;
  std::optional<CellOccupant> last;
  if (list->size() == 1) last = std::move(list->front());
  // The survivor and the storage are both moved out before form_ is assigned, because the
  // assignment destroys the list they come from.
  std::vector<CellOccupant> storage = std::move(*list);
  if (last) {
    form_ = std::move(*last);
  } else {
    form_ = std::monostate{};
  }
  // Only one list is kept in reserve. clear() drops the elements but keeps the capacity, which is
  // what holds_list looks for; if the spare already has storage, this one is freed on return.
  if (!holds_list(spare)) {
    storage.clear();
    spare = std::move(storage);
  }
  return building;
}

// None if the id has no slot or the slot has no entity. The spot is reported for every category,
// and restore_memberships keeps it for infantry only.
std::optional<OccupantFacts> store_occupant_facts(const entity_store::EntityStore& store, std::uint64_t id) {
  const EntitySlot slot = store.focused_slot(id);
  if (!slot.names_a_slot()) return std::nullopt;
  const auto* entity = store.get_slot(slot);
  if (entity == nullptr) return std::nullopt;
  return OccupantFacts{slot, entity->category, entity->seldom->sub_cell.spot};
}

void OccupancyGrid::insert(std::uint16_t x, std::uint16_t y, CellOccupant occupant) {
  ++revision_;
  if (occupant.is_building) {
    ++building_adds_;
    ++building_revision_;
  }
  // Read into a local before the call that moves the occupant, so the value does not depend on the
  // order in which arguments are evaluated.
  const bool at_back = occupant.is_building;
  cells_.get_or_insert_with(x, y, [] { return CellOccupancy{}; }).insert_occupant(std::move(occupant), at_back, spare_);
}

void OccupancyGrid::add(std::uint16_t x, std::uint16_t y, std::uint64_t id, MovementLayer layer,
                        std::optional<std::uint8_t> spot, bool is_building) {
  insert(x, y, CellOccupant{id, std::nullopt, layer, spot, is_building});
}

void OccupancyGrid::add_with_slot(std::uint16_t x, std::uint16_t y, std::uint64_t id, EntitySlot slot,
                                  MovementLayer layer, std::optional<std::uint8_t> spot, bool is_building) {
  insert(x, y, CellOccupant{id, slot, layer, spot, is_building});
}

void OccupancyGrid::remove_on_layer(std::uint16_t x, std::uint16_t y, std::uint64_t id, MovementLayer layer) {
  // Counted before the lookup, so the revision rises even when the cell or the object is not
  // found. building_revision_ rises only if a building really left.
  ++revision_;
  CellOccupancy* cell = cells_.find_for_update(x, y);
  if (cell == nullptr) return;
  const bool building = cell->remove_on_layer(id, layer, spare_);
  // Dropping an emptied cell keeps the walks over cells_ free of cells without occupants.
  if (cell->empty()) cells_.remove(x, y);
  if (building) ++building_revision_;
}

bool OccupancyGrid::contains_entity(std::uint16_t x, std::uint16_t y, std::uint64_t id) const {
  const CellOccupancy* cell = get(x, y);
  return cell != nullptr && cell->contains_entity(id);
}

std::size_t OccupancyGrid::count_on_layer(std::uint16_t x, std::uint16_t y, MovementLayer layer) const {
  const CellOccupancy* cell = get(x, y);
  return cell == nullptr ? 0 : cell->count_on_layer(layer);
}

std::optional<std::uint64_t> OccupancyGrid::first_building_on_layer(std::uint16_t x, std::uint16_t y,
                                                                    MovementLayer layer) const {
  const CellOccupancy* cell = get(x, y);
  return cell == nullptr ? std::nullopt : cell->first_building_on_layer(layer);
}

std::optional<std::uint64_t> OccupancyGrid::first_category_on_layer(std::uint16_t x, std::uint16_t y,
                                                                    MovementLayer layer, EntityCategory category,
                                                                    const OccupantLookup& lookup) const {
  const CellOccupancy* cell = get(x, y);
  if (cell == nullptr) return std::nullopt;
  // The layer is tested before the lookup, so only occupants of that layer are resolved. An id the
  // lookup does not know is passed over rather than ending the search.
  for (const CellOccupant& o : cell->occupants()) {
    if (o.layer != layer) continue;
    const auto facts = lookup(o.entity_id);
    if (facts && facts->category == category) return o.entity_id;
  }
  return std::nullopt;
}

std::optional<std::uint64_t> OccupancyGrid::first_category_on_layer(std::uint16_t x, std::uint16_t y,
                                                                    MovementLayer layer, EntityCategory category,
                                                                    const entity_store::EntityStore& store) const {
  return first_category_on_layer(x, y, layer, category,
                                 [&store](std::uint64_t id) { return store_occupant_facts(store, id); });
}

std::vector<CellKey> OccupancyGrid::occupied_cells_on_layer(MovementLayer layer) const {
  std::vector<CellKey> out;
  cells_.for_each([&](CellKey key, const CellOccupancy& cell) {
    if (cell.first_on_layer(layer)) out.push_back(key);
  });
  return out;
}

// Writes the tag and the number of groups, then for each group its cell, layer, count and ids. The
// lengths in front keep neighbouring groups from running together. Occupant order and the numeric
// layer values feed the hash, so changing either changes it; Air and Underground occupants do not
// count.
void OccupancyGrid::hash_memberships(util::state_hasher::StateHasher& hasher) const {
  hasher.write_u64(kHashTag.size());
  hasher.write(std::span(reinterpret_cast<const std::uint8_t*>(kHashTag.data()), kHashTag.size()));
  static constexpr MovementLayer kHashed[] = {MovementLayer::Ground, MovementLayer::Bridge};
  // The occupants of each hashed layer, counted in one walk of the cell.
  const auto counts = [](const CellOccupancy& cell) {
    std::array<std::size_t, 2> n{};
    for (const CellOccupant& o : cell.occupants()) {
      if (o.layer == kHashed[0]) ++n[0];
      if (o.layer == kHashed[1]) ++n[1];
    }
    return n;
  };
  // The group total is written before the groups, hence a separate walk first. A cell with two
  // Ground objects and one Bridge object adds 2.
  std::uint64_t groups = 0;
  cells_.for_each([&](CellKey, const CellOccupancy& cell) {
    const auto n = counts(cell);
    groups += (n[0] != 0 ? 1 : 0) + (n[1] != 0 ? 1 : 0);
  });
  hasher.write_u64(groups);
  cells_.for_each([&](CellKey key, const CellOccupancy& cell) {
    const auto on_layers = counts(cell);
    for (std::size_t l = 0; l < 2; ++l) {
      const MovementLayer layer = kHashed[l];
      const std::size_t n = on_layers[l];
      if (n == 0) continue;
      hasher.write_u16(key.x);
      hasher.write_u16(key.y);
      hasher.write_i64(static_cast<std::int64_t>(layer));
      hasher.write_u64(n);
      for (const CellOccupant& o : cell.occupants()) {
        if (o.layer == layer) hasher.write_u64(o.entity_id);
      }
    }
  });
}

// Checks all cells before changing one, so an error leaves the occupants as they were loaded.
std::expected<void, util::Error> OccupancyGrid::restore_memberships(const OccupantLookup& lookup) {
  std::optional<util::Error> fault;
  cells_.for_each([&](CellKey key, const CellOccupancy& cell) {
    // Once a fault is set, the remaining cells are skipped, so the error names the first one met.
    if (fault) return;
    const std::string at = fmt::format("cell ({}, {})", key.x, key.y);
    // Keyed by layer and id together: one object may be on both Ground and Bridge of a cell, but
    // not twice on the same layer.
    std::set<std::pair<MovementLayer, std::uint64_t>> seen;
    for (const CellOccupant& o : cell.occupants()) {
      if (o.layer == MovementLayer::Air || o.layer == MovementLayer::Underground) {
        fault.emplace(fmt::format("{} has unsupported list {}", at, layer_name(o.layer)));
        return;
      }
      if (!seen.emplace(o.layer, o.entity_id).second) {
        fault.emplace(fmt::format("{} repeats object {} on {}", at, o.entity_id, layer_name(o.layer)));
        return;
      }
      if (!lookup(o.entity_id)) {
        fault.emplace(fmt::format("{} references missing object {}", at, o.entity_id));
        return;
      }
    }
  });
  if (fault) return std::unexpected(std::move(*fault));

  // Slot, building flag and spot are overwritten from the object, whatever the entry held. The
  // order is left alone, since the first-on-layer answers and the hash depend on it.
  cells_.for_each_mut([&](CellKey, CellOccupancy& cell) {
    for (CellOccupant& o : cell.occupants_mut()) {
      const auto facts = lookup(o.entity_id);
      if (!facts) util::invariant_failed("validated reference");
      o.slot = facts->slot;
      o.is_building = facts->category == EntityCategory::Structure;
      o.spot = facts->category == EntityCategory::Infantry ? std::optional(facts->infantry_spot) : std::nullopt;
    }
  });
  cells_.request_resync();
  return {};
}

std::expected<void, util::Error> OccupancyGrid::restore_memberships(const entity_store::EntityStore& store) {
  return restore_memberships([&store](std::uint64_t id) { return store_occupant_facts(store, id); });
}

// The target also takes this grid's revision, while its building_adds_ and building_revision_ are
// not touched.
void OccupancyGrid::sync_into(OccupancyGrid& target) {
  cells_.sync_into(target.cells_);
  target.revision_ = revision_;
}

}  // namespace sim::occupancy
