#pragma once

// The smudge grid of the live map: per cell the smudge type whose footprint
// covers it and the cell's place in that footprint, and the placed smudge
// objects by their ids. Cells are kept row by row (index y × width + x) in
// chunks of 256; the saved form is the flat list, and the objects are saved
// as the bare map.

#include <cstdint>
#include <expected>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "util/save_codec/forms.h"
#include "util/synced.h"

namespace sim::smudge_grid {

struct SimCoord {
  std::int32_t x = 0;
  std::int32_t y = 0;
  std::int32_t z = 0;
  friend bool operator==(const SimCoord&, const SimCoord&) = default;

  static constexpr std::string_view kSavedName = "SimCoord";
  template <class V>
  void fields(V& v) {
    v.field("x", x);
    v.field("y", y);
    v.field("z", z);
  }
};

struct SmudgeCell {
  std::optional<std::uint16_t> type_id;
  std::uint8_t frame_offset = 0;  // footprint row × footprint width + column
  friend bool operator==(const SmudgeCell&, const SmudgeCell&) = default;

  static constexpr std::string_view kSavedName = "SmudgeCell";
  template <class V>
  void fields(V& v) {
    v.field("type_id", type_id);
    v.field("frame_offset", frame_offset);
  }
};

struct SmudgeObject {
  std::uint64_t stable_id = 0;
  std::int32_t native_unique_id = 0;
  std::uint16_t type_id = 0;
  SimCoord location;
  bool object_alive = false;
  bool in_limbo = false;
  friend bool operator==(const SmudgeObject&, const SmudgeObject&) = default;

  static constexpr std::string_view kSavedName = "SmudgeObject";
  template <class V>
  void fields(V& v) {
    v.field("stable_id", stable_id);
    v.field("native_unique_id", native_unique_id);
    v.field("type_id", type_id);
    v.field("location", location);
    v.field("object_alive", object_alive);
    v.field("in_limbo", in_limbo);
  }
};

using SmudgeObjects = std::map<std::uint64_t, SmudgeObject>;

struct SmudgeGridFields {
  std::uint16_t width = 0;
  std::uint16_t height = 0;
  util::synced::ChunkedVec<SmudgeCell> cells;
  util::synced::Synced<SmudgeObjects> objects;

  static constexpr std::string_view kSavedName = "SmudgeGrid";
  template <class V>
  void fields(V& v) {
    v.field("width", width);
    v.field("height", height);
    v.field("cells", cells);
    v.field("objects", objects);
  }
};

// Reading refuses a cell list that is not width × height long and an object
// kept under another id.
struct SmudgeGrid : SmudgeGridFields {};

// The first fault, or none.
std::optional<std::string> check_grid(const SmudgeGridFields& grid);

struct SmudgeGridRefusal {
  std::string text;
  const std::string& message() const { return text; }
};

}  // namespace sim::smudge_grid

template <>
struct util::save_codec::ProxyForm<sim::smudge_grid::SmudgeGrid> {
  using Proxy = sim::smudge_grid::SmudgeGridFields;
  static std::optional<std::string> refuse_write(const sim::smudge_grid::SmudgeGrid& grid) {
    return sim::smudge_grid::check_grid(grid);
  }
  static const Proxy& to_proxy(const sim::smudge_grid::SmudgeGrid& grid) { return grid; }
  static std::expected<void, sim::smudge_grid::SmudgeGridRefusal> from_proxy(sim::smudge_grid::SmudgeGrid& grid,
                                                                             Proxy&& fields);
};
