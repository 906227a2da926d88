#pragma once

// One house's plane of the fog: per cell a flag byte derived from the
// cell's shroud knowledge, a ground byte and an edge cache, plus the one
// cell that stands for every position off the plane. Cells are row-major
// (index y × width + x). The first seven fields are the saved form.
//
// The cell flag byte: 0x01 revealed, 0x02 visible, 0x04 gap-shrouded,
// 0x08 friendly gap, 0x10 own sight, 0x20 pending, 0x40 gap-covered,
// 0x80 allied sight. The ground byte: 0x08 mapped, 0x10 ground open.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "sim/vision/fog_records.h"
#include "util/save_codec/forms.h"
#include "util/state_hasher.h"
#include "util/synced.h"

namespace sim::vision {

inline constexpr std::uint8_t kRevealed = 0x01;
inline constexpr std::uint8_t kVisible = 0x02;
inline constexpr std::uint8_t kGapShrouded = 0x04;
inline constexpr std::uint8_t kPendingBit = 0x20;
inline constexpr std::uint8_t kGroundMapped = 0x08;
inline constexpr std::uint8_t kGroundOpen = 0x10;
inline constexpr std::uint8_t kGroundSeen = kGroundMapped | kGroundOpen;

// The flag byte a cell's knowledge gives.
std::uint8_t flag_byte(const ShroudKnowledge& knowledge);

// Where a cell lies for a plane: inside away from the border, on the map
// (the border included), or off it (the plane's outside cell).
enum class CellKind : std::uint8_t { Interior = 0, MapCell = 1, Outside = 2 };

struct CellRef {
  CellKind kind = CellKind::Outside;
  std::size_t index = 0;
  friend bool operator==(const CellRef&, const CellRef&) = default;
};

// A write to a plane, applied at once or queued (tags 0 to 2).
struct RevealWrite {
  bool raise = false;
  friend bool operator==(const RevealWrite&, const RevealWrite&) = default;
};
struct SightBorderWrite {
  std::uint16_t x0 = 0;
  std::uint16_t y0 = 0;
  std::uint16_t x1 = 0;
  std::uint16_t y1 = 0;
  friend bool operator==(const SightBorderWrite&, const SightBorderWrite&) = default;
};
struct SourceCountWrite {
  bool local = false;   // local_sources, else allied_sources
  bool retain = false;  // add one, else remove one
  friend bool operator==(const SourceCountWrite&, const SourceCountWrite&) = default;
};
using PlaneWrite = std::variant<RevealWrite, SightBorderWrite, SourceCountWrite>;

// The result of revealing one cell.
struct CellRevealOutcome {
  bool changed = false;
  Cell cell{};
  bool newly_mapped = false;
  bool was_initialized = false;
  bool was_fog_open = false;
  bool was_pending_fog = false;
  friend bool operator==(const CellRevealOutcome&, const CellRevealOutcome&) = default;
};

// The working lists of a plane, not saved.
struct TrackedCells {
  std::vector<std::uint32_t> changed_cells;
  std::vector<std::uint32_t> ground_pending;
  std::vector<std::uint32_t> concealed;
  bool incremental = false;
  friend bool operator==(const TrackedCells&, const TrackedCells&) = default;
};

struct EdgeCells {
  std::vector<std::uint32_t> pending;
  std::vector<std::uint32_t> changed_ground;
  friend bool operator==(const EdgeCells&, const EdgeCells&) = default;
};

struct OwnerVisibilityFields {
  std::vector<std::uint8_t> cells;
  std::uint16_t width = 0;
  std::uint16_t height = 0;
  std::vector<std::uint8_t> ground_flags;
  util::synced::ChunkedVec<ShroudKnowledge> shroud_knowledge;
  std::vector<MapCellEdgeCache> map_cell_edge_cache;
  DummyVisibility dummy_visibility;

  static constexpr std::string_view kSavedName = "OwnerVisibility";
  template <class V>
  void fields(V& v) {
    v.field("cells", cells);
    v.field("width", width);
    v.field("height", height);
    v.field("ground_flags", ground_flags);
    v.field("shroud_knowledge", shroud_knowledge);
    v.field("map_cell_edge_cache", map_cell_edge_cache);
    v.field("dummy_visibility", dummy_visibility);
  }
};

// Reading refuses per-cell lists that are not width × height long.
class OwnerVisibility : public OwnerVisibilityFields {
 public:
  // A default plane has no cells and is not incremental: its first sight
  // frame rebuilds it.
  OwnerVisibility() = default;
  // A new plane of shrouded cells, incremental.
  static OwnerVisibility make(std::uint16_t width, std::uint16_t height);

  std::size_t cell_count() const { return cells.size(); }
  bool contains(std::int32_t x, std::int32_t y) const { return x >= 0 && y >= 0 && x < width && y < height; }

  // The cell without a terrain query.
  CellRef lookup_map_cell(std::uint16_t x, std::uint16_t y) const;

  void set_ground_bits(std::size_t index, std::uint8_t value);
  void clear_mapped_ground(std::size_t index);
  void publish_knowledge(std::size_t index);
  // The counted reveal that plane writes apply cell by cell; mode 3 is
  // forced, mode 4 only touches the cell.
  CellRevealOutcome reveal_map_cell(std::uint16_t x, std::uint16_t y, bool raise, std::uint8_t mode);
  // Applies a write to its cells; the last reveal's outcome for a reveal.
  std::optional<CellRevealOutcome> apply(const PlaneWrite& write, std::span<const Cell> cells);

  // Folds the plane into a state hasher.
  void hash_cells(util::state_hasher::StateHasher& hasher) const;

  TrackedCells tracked;
  EdgeCells edge_cells;
  // One bit per cell: the cell's edge frames must be recomputed.
  std::vector<std::uint64_t> stale_frames;

  friend bool operator==(const OwnerVisibility& a, const OwnerVisibility& b);

 private:
  // reveal_map_cell without its outcome.
  void reveal_cell(std::uint16_t x, std::uint16_t y, bool raise, std::uint8_t mode);
  void mark_stale_around(std::size_t index);
};

// The first fault of a read plane, or none.
std::optional<std::string> check_plane(const OwnerVisibilityFields& plane);

struct VisionRefusal {
  std::string text;
  const std::string& message() const { return text; }
};

}  // namespace sim::vision

template <>
struct util::save_codec::ProxyForm<sim::vision::OwnerVisibility> {
  using Proxy = sim::vision::OwnerVisibilityFields;
  static std::optional<std::string> refuse_write(const sim::vision::OwnerVisibility& plane) {
    return sim::vision::check_plane(plane);
  }
  static const Proxy& to_proxy(const sim::vision::OwnerVisibility& plane) { return plane; }
  static std::expected<void, sim::vision::VisionRefusal> from_proxy(sim::vision::OwnerVisibility& plane,
                                                                    Proxy&& fields);
};
