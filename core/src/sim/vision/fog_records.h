#pragma once

// The records of the fog: a cell's shroud knowledge and edge cache, the
// plane's off-map cell, sight sources and admissions, gap generator sources,
// sensor deposits and the objects remembered under fog. Each saves its
// fields in declared order.

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "sim/intern/intern.h"
#include "util/save_codec/forms.h"

namespace sim::vision {

using intern::InternedId;
using Cell = std::pair<std::uint16_t, std::uint16_t>;

// The counters from which a cell's flag byte is derived. A new cell is
// shrouded: counter 1, everything else zero.
struct ShroudKnowledge {
  std::int32_t counter = 1;
  std::int32_t gap_counter = 0;
  std::int32_t friendly_gap_counter = 0;
  bool open = false;
  bool pending = false;
  std::uint32_t local_sources = 0;
  std::uint32_t allied_sources = 0;
  bool transient_visible = false;
  friend bool operator==(const ShroudKnowledge&, const ShroudKnowledge&) = default;

  static constexpr std::string_view kSavedName = "ShroudKnowledge";
  template <class V>
  void fields(V& v) {
    v.field("counter", counter);
    v.field("gap_counter", gap_counter);
    v.field("friendly_gap_counter", friendly_gap_counter);
    v.field("open", open);
    v.field("pending", pending);
    v.field("local_sources", local_sources);
    v.field("allied_sources", allied_sources);
    v.field("transient_visible", transient_visible);
  }
};

// The edge frames of a cell, layer 0 shroud and layer 1 fog: -2 not
// computed, -1 no edge, 0 to 46 an edge piece.
struct MapCellEdgeCache {
  bool initialized = false;
  bool fog_open = false;
  std::array<std::int8_t, 2> frames{-2, -2};
  bool pending_fog = false;
  bool objects_fogged = false;
  friend bool operator==(const MapCellEdgeCache&, const MapCellEdgeCache&) = default;

  static constexpr std::string_view kSavedName = "MapCellEdgeCache";
  template <class V>
  void fields(V& v) {
    v.field("initialized", initialized);
    v.field("fog_open", fog_open);
    v.field("frames", frames);
    v.field("pending_fog", pending_fog);
    v.field("objects_fogged", objects_fogged);
  }
};

// The one cell that stands for every position off the plane.
struct DummyVisibility {
  ShroudKnowledge knowledge;
  std::uint8_t ground = 0;
  MapCellEdgeCache cache;
  friend bool operator==(const DummyVisibility&, const DummyVisibility&) = default;

  static constexpr std::string_view kSavedName = "DummyVisibility";
  template <class V>
  void fields(V& v) {
    v.field("knowledge", knowledge);
    v.field("ground", ground);
    v.field("cache", cache);
  }
};

struct SightOrigin {
  std::uint16_t x = 0;
  std::uint16_t y = 0;
  std::int32_t z = 0;  // height in leptons
  friend bool operator==(const SightOrigin&, const SightOrigin&) = default;

  static constexpr std::string_view kSavedName = "SightOrigin";
  template <class V>
  void fields(V& v) {
    v.field("x", x);
    v.field("y", y);
    v.field("z", z);
  }
};

struct SightSource {
  bool latched = false;
  InternedId owner;
  SightOrigin origin;
  std::int32_t radius = 0;
  friend bool operator==(const SightSource&, const SightSource&) = default;

  static constexpr std::string_view kSavedName = "SightSource";
  template <class V>
  void fields(V& v) {
    v.field("latched", latched);
    v.field("owner", owner);
    v.field("origin", origin);
    v.field("radius", radius);
  }
};

// The cells a viewer holds revealed for a house, in sight pattern order.
struct SightAdmission {
  bool latched = false;
  InternedId owner;
  SightOrigin origin;
  std::int32_t radius = 0;
  std::vector<Cell> cells;
  friend bool operator==(const SightAdmission&, const SightAdmission&) = default;

  static constexpr std::string_view kSavedName = "SightAdmission";
  template <class V>
  void fields(V& v) {
    v.field("latched", latched);
    v.field("owner", owner);
    v.field("origin", origin);
    v.field("radius", radius);
    v.field("cells", cells);
  }
};

struct GapGeneratorSource {
  std::uint64_t stable_id = 0;
  InternedId owner;
  std::uint16_t rx = 0;
  std::uint16_t ry = 0;
  std::int32_t radius = 0;
  friend auto operator<=>(const GapGeneratorSource&, const GapGeneratorSource&) = default;

  static constexpr std::string_view kSavedName = "GapGeneratorSource";
  template <class V>
  void fields(V& v) {
    v.field("stable_id", stable_id);
    v.field("owner", owner);
    v.field("rx", rx);
    v.field("ry", ry);
    v.field("radius", radius);
  }
};

struct BuildingSensorDeposit {
  InternedId owner;
  Cell center{};
  std::optional<std::uint16_t> sight;
  std::optional<std::uint16_t> detect_radius;
  friend bool operator==(const BuildingSensorDeposit&, const BuildingSensorDeposit&) = default;

  static constexpr std::string_view kSavedName = "BuildingSensorDeposit";
  template <class V>
  void fields(V& v) {
    v.field("owner", owner);
    v.field("center", center);
    v.field("sight", sight);
    v.field("detect_radius", detect_radius);
  }
};

enum class FoggedDrawKind : std::uint8_t { Building = 0, Animation = 1 };

struct FoggedDrawRecord {
  FoggedDrawKind kind = FoggedDrawKind::Building;
  std::uint32_t type_ref = 0;
  std::int32_t frame = 0;
  bool no_zshape = false;
  std::int32_t z_adjust = 0;
  friend bool operator==(const FoggedDrawRecord&, const FoggedDrawRecord&) = default;

  static constexpr std::string_view kSavedName = "FoggedDrawRecord";
  template <class V>
  void fields(V& v) {
    v.field("kind", kind);
    v.field("type_ref", type_ref);
    v.field("frame", frame);
    v.field("no_zshape", no_zshape);
    v.field("z_adjust", z_adjust);
  }
};

// How a building looked when its viewer last saw it.
struct FrozenBuilding {
  InternedId owner;
  std::array<std::int32_t, 3> location{};  // x, y, z in leptons
  std::int32_t level = 0;
  bool visible = false;
  std::vector<FoggedDrawRecord> records;
  friend bool operator==(const FrozenBuilding&, const FrozenBuilding&) = default;

  static constexpr std::string_view kSavedName = "FrozenBuilding";
  template <class V>
  void fields(V& v) {
    v.field("owner", owner);
    v.field("location", location);
    v.field("level", level);
    v.field("visible", visible);
    v.field("records", records);
  }
};

// An object remembered under fog by one viewing house.
struct FoggedObjectFootprintRecord {
  std::uint64_t id = 0;
  InternedId viewer;
  std::uint64_t source_entity_id = 0;
  std::vector<Cell> occupied_cells;
  std::optional<FrozenBuilding> drawing;
  friend bool operator==(const FoggedObjectFootprintRecord&, const FoggedObjectFootprintRecord&) = default;

  static constexpr std::string_view kSavedName = "FoggedObjectFootprintRecord";
  template <class V>
  void fields(V& v) {
    v.field("id", id);
    v.field("viewer", viewer);
    v.field("source_entity_id", source_entity_id);
    v.field("occupied_cells", occupied_cells);
    v.field("drawing", drawing);
  }
};

}  // namespace sim::vision

template <>
struct util::save_codec::EnumForm<sim::vision::FoggedDrawKind> {
  static constexpr std::string_view kName = "FoggedDrawKind";
  static constexpr std::array<std::string_view, 2> kVariants = {"Building", "Animation"};
};
