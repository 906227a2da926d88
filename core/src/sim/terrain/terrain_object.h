#pragma once

// The terrain objects of a match (trees, rocks, tiberium spawners and other
// terrain pieces) and their saved form. Objects are kept by id; each
// occupied cell names its first object, and `next_in_cell` continues the
// cell's list. The per-cell grid of ids and the change journals are working
// members: a read store starts with the grid empty and the journals empty
// and overflowed.

#include <array>
#include <cstdint>
#include <expected>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "sim/intern/intern.h"
#include "sim/terrain/terrain_spawn.h"
#include "util/save_codec/forms.h"
#include "util/synced.h"

namespace sim::terrain_object {

using intern::InternedId;
using Cell = std::pair<std::uint16_t, std::uint16_t>;

// Not placed on the map.
struct NullLocation {
  friend bool operator==(const NullLocation&, const NullLocation&) = default;
};
// Centred on a cell, at a height in leptons.
struct CenteredLocation {
  Cell cell{};
  std::int32_t z_leptons = 0;
  friend bool operator==(const CenteredLocation&, const CenteredLocation&) = default;
  template <class V>
  void fields(V& v) {
    v.field("cell", cell);
    v.field("z_leptons", z_leptons);
  }
};
using TerrainLocation = std::variant<NullLocation, CenteredLocation>;

enum class TerrainObjectLifecycle : std::uint8_t { Live = 0, Limbo = 1, Destroyed = 2 };

struct TerrainObjectState {
  std::uint64_t stable_id = 0;
  std::optional<std::int32_t> native_unique_id;
  InternedId type_ref;
  TerrainLocation location{};
  std::optional<std::uint64_t> next_in_cell;  // none at the end of the cell's list
  std::int32_t health = 0;
  std::int32_t max_health = 0;
  std::int32_t occupation_bits = 0;
  bool spawns_tiberium = false;
  TerrainObjectLifecycle lifecycle = TerrainObjectLifecycle::Live;
  bool on_fire = false;
  // Registered in the world's logic vector; not saved, false when read.
  bool in_logic_vector = false;
  friend bool operator==(const TerrainObjectState&, const TerrainObjectState&) = default;

  static constexpr std::string_view kSavedName = "TerrainObjectState";
  template <class V>
  void fields(V& v) {
    v.field("stable_id", stable_id);
    v.field("native_unique_id", native_unique_id, util::save_codec::kJsonDefault);
    v.field("type_ref", type_ref);
    v.field("location", location);
    v.field("next_in_cell", next_in_cell);
    v.field("health", health);
    v.field("max_health", max_health);
    v.field("occupation_bits", occupation_bits);
    v.field("spawns_tiberium", spawns_tiberium);
    v.field("lifecycle", lifecycle);
    v.field("on_fire", on_fire, util::save_codec::kJsonDefault);
  }
};

using TerrainObjects = std::map<std::uint64_t, TerrainObjectState>;
using CellHeads = std::map<Cell, std::uint64_t>;

struct TerrainObjectStoreFields {
  std::map<std::uint64_t, terrain_spawn::TerrainAnimationState> animations;
  util::synced::Synced<TerrainObjects> objects;
  util::synced::Synced<CellHeads> cells;
  std::set<Cell> tiberium_spawning_cells;

  static constexpr std::string_view kSavedName = "TerrainObjectStore";
  template <class V>
  void fields(V& v) {
    v.field("animations", animations);
    v.field("objects", objects);
    v.field("cells", cells);
    v.field("tiberium_spawning_cells", tiberium_spawning_cells);
  }
};

// A change journal: the ids touched since the presentation last took them,
// or overflowed when it dropped them.
struct TerrainObjectJournal {
  std::vector<std::uint64_t> ids;
  bool overflowed = false;
};

// Reading refuses an object kept under another id and a `next_in_cell` list
// that comes back to an object it has passed.
struct TerrainObjectStore : TerrainObjectStoreFields {
  // Per cell, row by row, the id of the cell's first object (0: none).
  std::vector<std::uint64_t> cell_grid;
  TerrainObjectJournal changed;
  TerrainObjectJournal removed;
};

// The first fault, or none; bounded by the number of objects.
std::optional<std::string> check_store(const TerrainObjectStoreFields& store);

struct TerrainObjectRefusal {
  std::string text;
  const std::string& message() const { return text; }
};

}  // namespace sim::terrain_object

template <>
struct util::save_codec::VariantForm<sim::terrain_object::TerrainLocation> {
  static constexpr std::string_view kName = "TerrainLocation";
  static constexpr std::array<VariantInfo, 2> kVariants = {
      {{"Null", VariantKind::Unit}, {"Centered", VariantKind::Struct}}};
};

template <>
struct util::save_codec::EnumForm<sim::terrain_object::TerrainObjectLifecycle> {
  static constexpr std::string_view kName = "TerrainObjectLifecycle";
  static constexpr std::array<std::string_view, 3> kVariants = {"Live", "Limbo", "Destroyed"};
};

template <>
struct util::save_codec::ProxyForm<sim::terrain_object::TerrainObjectStore> {
  using Proxy = sim::terrain_object::TerrainObjectStoreFields;
  static std::optional<std::string> refuse_write(const sim::terrain_object::TerrainObjectStore& store) {
    return sim::terrain_object::check_store(store);
  }
  static const Proxy& to_proxy(const sim::terrain_object::TerrainObjectStore& store) { return store; }
  static std::expected<void, sim::terrain_object::TerrainObjectRefusal> from_proxy(
      sim::terrain_object::TerrainObjectStore& store, Proxy&& fields);
};
