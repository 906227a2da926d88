#pragma once

// The objects standing in each cell, on the ground and on a bridge deck over
// it, in the order of the retail engine's per-cell object chains: on each
// layer the non-building occupants newest first, then the building
// occupants oldest first. The order is part of the simulation: callers take
// the first building or the next object after one from it, and the state
// hash folds it.

#include <cstdint>
#include <expected>
#include <functional>
#include <optional>
#include <span>
#include <string_view>
#include <variant>
#include <vector>

#include "map/entities.h"
#include "sim/entity_store/slot.h"
#include "sim/game_entity/motion/locomotor.h"
#include "sim/occupancy/cell_map.h"
#include "util/error.h"
#include "util/save_codec/forms.h"
#include "util/state_hasher.h"

namespace sim::entity_store {
class EntityStore;
}

namespace sim::occupancy {

using entity_store::EntitySlot;
using ::map::entities::EntityCategory;
using movement::locomotor::MovementLayer;

struct CellOccupant {
  std::uint64_t entity_id = 0;
  // Lets walkers reach the entity without a lookup by id; none when the
  // adder did not know it.
  std::optional<EntitySlot> slot;
  MovementLayer layer = MovementLayer::Ground;
  // The infantry sub-cell spot (0 to 4); none for everything else.
  std::optional<std::uint8_t> spot;
  bool is_building = false;

  friend bool operator==(const CellOccupant&, const CellOccupant&) = default;

  // Only the id and the layer are saved; the rest is rebuilt after a load.
  static constexpr std::string_view kSavedName = "CellOccupant";
  template <class V>
  void fields(V& v) {
    v.field("entity_id", entity_id);
    v.field("layer", layer);
  }
};

// One cell's occupant list: empty, one occupant held inline, or a list of
// two or more. Every reader sees one list.
class CellOccupancy {
 public:
  CellOccupancy() = default;
  explicit CellOccupancy(std::vector<CellOccupant> occupants) { assign(std::move(occupants)); }

  std::span<const CellOccupant> occupants() const;
  std::size_t size() const { return occupants().size(); }
  bool empty() const { return std::holds_alternative<std::monostate>(form_); }

  std::optional<std::uint64_t> first_on_layer(MovementLayer layer) const;
  // The id of the occupant on the layer after the first one with that id;
  // none when there is none or the id is not on the layer.
  std::optional<std::uint64_t> next_on_layer(MovementLayer layer, std::uint64_t id) const;
  std::size_t count_on_layer(MovementLayer layer) const;
  std::optional<std::uint64_t> first_building_on_layer(MovementLayer layer) const;
  bool contains_entity(std::uint64_t id) const;
  // The occupants on the layer in list order; and their ids as a new list.
  std::vector<const CellOccupant*> iter_layer(MovementLayer layer) const;
  std::vector<std::uint64_t> snapshot_layer(MovementLayer layer) const;

  // At back: after the last occupant on the same layer (or at the end);
  // otherwise before the first one on the same layer (or at the front). A
  // list growing from one occupant to two takes the spare's storage.
  void insert_occupant(CellOccupant occupant, bool at_back, std::vector<CellOccupant>& spare);
  // Removes every occupant with the id on the layer; the freed list storage
  // goes to the spare when it has none. True when a building was removed.
  bool remove_on_layer(std::uint64_t id, MovementLayer layer, std::vector<CellOccupant>& spare);
  // Every occupant for writing, in list order.
  std::span<CellOccupant> occupants_mut();

  friend bool operator==(const CellOccupancy& a, const CellOccupancy& b);

  static constexpr std::string_view kSavedName = "CellOccupancy";
  template <class V>
  void fields(V& v) {
    using util::save_codec::VisitKind;
    if constexpr (V::kKind == VisitKind::Read || V::kKind == VisitKind::JsonRead) {
      std::vector<CellOccupant> read;
      if constexpr (V::kKind == VisitKind::JsonRead) {
        // The JSON object reader walks the fields a second time for missing
        // keys and reads nothing into a key it has already read, so the
        // list starts as it stands.
        const auto current = occupants();
        read.assign(current.begin(), current.end());
      }
      v.field("occupants", read);
      assign(std::move(read));
    } else {
      auto list = occupants();
      std::vector<CellOccupant> written(list.begin(), list.end());
      v.field("occupants", written);
    }
  }

 private:
  void assign(std::vector<CellOccupant> occupants);

  std::variant<std::monostate, CellOccupant, std::vector<CellOccupant>> form_;
};

// What the restore after a load needs to know of one stored entity.
struct OccupantFacts {
  EntitySlot slot;
  EntityCategory category = EntityCategory::Unit;
  std::uint8_t infantry_spot = 0;
};
// The facts of the entity with that id, or none when no entity has it.
using OccupantLookup = std::function<std::optional<OccupantFacts>(std::uint64_t)>;

// The facts the entity store knows of an id: its slot, category and, for
// infantry, its current sub-cell spot.
std::optional<OccupantFacts> store_occupant_facts(const entity_store::EntityStore& store, std::uint64_t id);

class OccupancyGrid {
 public:
  static constexpr std::string_view kHashTag = "cell-membership-v1";

  void add(std::uint16_t x, std::uint16_t y, std::uint64_t id, MovementLayer layer, std::optional<std::uint8_t> spot,
           bool is_building);
  void add_with_slot(std::uint16_t x, std::uint16_t y, std::uint64_t id, EntitySlot slot, MovementLayer layer,
                     std::optional<std::uint8_t> spot, bool is_building);
  void remove_on_layer(std::uint16_t x, std::uint16_t y, std::uint64_t id, MovementLayer layer);

  const CellOccupancy* get(std::uint16_t x, std::uint16_t y) const { return cells_.get(x, y); }
  bool contains_entity(std::uint16_t x, std::uint16_t y, std::uint64_t id) const;
  std::size_t count_on_layer(std::uint16_t x, std::uint16_t y, MovementLayer layer) const;
  std::optional<std::uint64_t> first_building_on_layer(std::uint16_t x, std::uint16_t y, MovementLayer layer) const;
  // The first occupant on the layer whose entity has the category;
  // occupants the lookup does not know are skipped.
  std::optional<std::uint64_t> first_category_on_layer(std::uint16_t x, std::uint16_t y, MovementLayer layer,
                                                       EntityCategory category, const OccupantLookup& lookup) const;
  std::optional<std::uint64_t> first_category_on_layer(std::uint16_t x, std::uint16_t y, MovementLayer layer,
                                                       EntityCategory category,
                                                       const entity_store::EntityStore& store) const;
  // The cells with an occupant on the layer, in key order.
  std::vector<CellKey> occupied_cells_on_layer(MovementLayer layer) const;

  // Folds the ground and bridge chains in key order under kHashTag.
  void hash_memberships(util::state_hasher::StateHasher& hasher) const;

  // After a load: checks every list (no air or underground occupant, no
  // repeated id on a layer, every id known) and then rebuilds the fields
  // that are not saved. A fault leaves the grid as loaded.
  std::expected<void, util::Error> restore_memberships(const OccupantLookup& lookup);
  std::expected<void, util::Error> restore_memberships(const entity_store::EntityStore& store);

  // Brings the presentation copy's map and revision level with this grid.
  void sync_into(OccupancyGrid& target);

  const CellMap<CellOccupancy>& cells() const { return cells_; }
  std::uint64_t revision() const { return revision_; }
  std::uint64_t building_adds() const { return building_adds_; }
  std::uint64_t building_revision() const { return building_revision_; }

  static constexpr std::string_view kSavedName = "OccupancyGrid";
  template <class V>
  void fields(V& v) {
    v.field("cells", cells_);
  }

 private:
  void insert(std::uint16_t x, std::uint16_t y, CellOccupant occupant);

  CellMap<CellOccupancy> cells_;
  // Always empty; only its storage is lent between cells.
  std::vector<CellOccupant> spare_;
  std::uint64_t building_adds_ = 0;
  std::uint64_t building_revision_ = 0;
  std::uint64_t revision_ = 0;
};

// "Ground", "Bridge", "Air" or "Underground".
std::string_view layer_name(MovementLayer layer);

}  // namespace sim::occupancy
