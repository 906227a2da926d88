#pragma once

// The overlay mark: what putting an overlay on a cell actually writes. The
// slope test, wall joins, the low-bridge span grown from a trigger overlay,
// the high-bridge direction, crate placement, the density of new ore and
// the cells recalculated, decided once for every host that owns cells (the
// running world, the authored map load, the bridge constructor).
//
// A host provides (with its own Cell handle and Error types):
//   Cell cell(u16 x, u16 y)                  any coordinate gives a handle
//   std::pair<u16, u16> coord(Cell)          inverse of cell
//   bool in_bounds(u16 x, u16 y)             inside the playable area
//   u8 slope(Cell)                           0 flat, below 5 the simple ramps
//   i32 identity(Cell), u8 data(Cell)        reflect this mark's writes at once
//   expected<void, Error> write_identity(Cell, i32), write_data(Cell, u8)
//   expected<void, Error> recalc(Cell), recalc_ordinary(Cell)
//   u32 scenario_init()                      non-zero while the scenario is set up
//   bool admits_authored_bridge_grade(Cell)
//   expected<void, Error> set_bridge_direction(Cell, BridgeStampFamily, u8 direction)
//   expected<bool, Error> wall_clear_to_build(Cell)
//   expected<void, Error> wall_cleanup(Cell), merge_wall_zones(Cell),
//                         increment_wall_neighbor_count(Cell)
//   expected<bool, Error> passable(Cell, u8 speed_type, bool flag)
//   expected<Anim, Error> spawn_cell_anim(Cell, std::string_view, MarkCoord at, MarkCoord coord)
//   void tint_cell_anim(Anim, TiberiumTypeId)
//   Error tiberium_error(TiberiumImageError)
//   u32 next_scenario_raw()                  advances the scenario generator
// Every host error ends the mark at once; earlier writes stay.

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <expected>
#include <optional>
#include <string>
#include <utility>

#include "map/bridge_facts.h"
#include "map/tiberium_cell.h"
#include "rules/overlay_types.h"

namespace map::overlay_mark {

using rules::overlay_types::OverlayTypeFlags;
using rules::overlay_types::OverlayTypeRegistry;
using tiberium_cell::TiberiumTypes;

enum class MarkOutcome : std::uint8_t {
  SlopeRefused = 0,  // nothing written
  WallRefused = 1,   // nothing written
  Marked = 2,        // ran to its end, the overlay possibly not written
};

struct MarkCoord {
  std::int32_t x = 0;  // leptons
  std::int32_t y = 0;
  std::int32_t z = 0;
  friend bool operator==(MarkCoord, MarkCoord) = default;
};

struct MarkRequest {
  const TiberiumTypes* tiberium_types = nullptr;  // none: no ore density, no tinting
  const OverlayTypeFlags& flags;                  // of the overlay placed
  const OverlayTypeRegistry& registry;
  std::uint16_t rx = 0;
  std::uint16_t ry = 0;
  MarkCoord coord{};  // for the cell animation only
  std::uint8_t overlay_id = 0;
  std::optional<std::uint8_t> water_crate_image{};
  std::optional<std::uint8_t> crate_image{};
  std::optional<std::uint8_t> wood_crate_image{};
};

// The rules' three crate image names.
struct MarkCrateImages {
  std::optional<std::string> wood_crate_img;
  std::optional<std::string> crate_img;
  std::optional<std::string> water_crate_img;

  struct Resolved {
    std::optional<std::uint8_t> wood_crate_image;
    std::optional<std::uint8_t> crate_image;
    std::optional<std::uint8_t> water_crate_image;
    friend bool operator==(const Resolved&, const Resolved&) = default;
  };
  // Each name's overlay index, ASCII case ignored; unset or unknown gives none.
  Resolved resolve(const OverlayTypeRegistry& registry) const;
};

using CellXY = std::pair<std::uint16_t, std::uint16_t>;

// One step in direction & 7, wrapping at 16 bits.
CellXY step(CellXY cell, std::uint8_t direction);
CellXY offset(CellXY cell, std::int16_t dx, std::int16_t dy);

// Overlay 178 on any slope, any other below slope 5.
constexpr bool overlay_mark_accepts_slope(std::uint8_t overlay, std::uint8_t slope) {
  return overlay == 178 || slope < 5;
}

// The spans grown from the low-bridge trigger overlays (122 to 125 use the
// first table, 233 to 236 the second).
struct LowBridgeTable {
  std::array<std::uint8_t, 4> end_piece_direction;  // per trigger number
  std::array<std::uint8_t, 4> end_piece_overlay;    // per trigger number
  std::array<std::uint8_t, 4> scan_direction;       // per trigger number
  std::array<std::uint8_t, 4> far_end_anchor;       // by scan direction / 2
  std::array<std::uint8_t, 2> body_base;            // by (scan direction / 2) mod 2
  std::uint8_t first_trigger = 0;
};

struct LowBridgeTables {
  static const LowBridgeTable kTableA;
  static const LowBridgeTable kTableB;
  // Per trigger number: where the end piece starts from the marked cell.
  static constexpr std::array<std::pair<std::int16_t, std::int16_t>, 4> kStartOffsets = {
      {{0, -1}, {0, -1}, {-1, 0}, {-1, 0}}};
  // Row 0 for trigger numbers 0 and 1, row 1 for 2 and 3.
  static constexpr std::array<std::array<std::pair<std::int16_t, std::int16_t>, 3>, 2> kBodyOffsets = {
      {{{{0, -1}, {0, 0}, {0, 1}}}, {{{-1, 0}, {0, 0}, {1, 0}}}}};

  // The table and the trigger number k (0 to 3) of a trigger overlay.
  static std::optional<std::pair<const LowBridgeTable*, std::uint8_t>> for_trigger(std::uint8_t overlay);
};

inline constexpr std::uint8_t kSpeedTrack = 1;
inline constexpr std::uint8_t kSpeedFloat = 5;

template <class Host>
using MarkResult = std::expected<MarkOutcome, typename Host::Error>;
template <class Host>
using VoidResult = std::expected<void, typename Host::Error>;

// Sets the density of the tiberium overlay already written into the cell.
template <class Host>
VoidResult<Host> germinate(Host& host, const TiberiumTypes* types, const OverlayTypeRegistry& registry,
                           typename Host::Cell cell) {
  if (types == nullptr) return {};
  const std::int32_t overlay = host.identity(cell);
  const auto [x, y] = host.coord(cell);
  const bool valid = overlay >= 0 && overlay <= 255;
  const auto spread = tiberium_cell::spread_cell_germinate_without_randomization(
      *types, registry, valid, static_cast<std::uint8_t>(overlay), x, y,
      [&host](std::uint16_t cx, std::uint16_t cy) -> std::optional<std::int32_t> {
        return host.identity(host.cell(cx, cy));
      });
  if (!spread) return std::unexpected(host.tiberium_error(spread.error()));
  if (*spread) return host.write_data(cell, (*spread)->density);
  return {};
}

namespace detail {

template <class Host>
MarkResult<Host> recalc_and_mark(Host& host, typename Host::Cell cell) {
  if (auto done = host.recalc(cell); !done) return std::unexpected(done.error());
  return MarkOutcome::Marked;
}

template <class Host>
VoidResult<Host> write_piece(Host& host, CellXY at, std::int32_t overlay, std::uint8_t data) {
  const auto cell = host.cell(at.first, at.second);
  if (auto done = host.write_identity(cell, overlay); !done) return done;
  if (auto done = host.write_data(cell, data); !done) return done;
  return host.recalc(cell);
}

template <class Host>
MarkResult<Host> low_bridge_span(Host& host, CellXY marked, const LowBridgeTable& table, std::uint8_t k) {
  const auto marked_cell = host.cell(marked.first, marked.second);
  const auto [sx, sy] = LowBridgeTables::kStartOffsets[k];
  const std::uint8_t end_direction = table.end_piece_direction[k];
  const std::array<CellXY, 3> end = {offset(marked, sx, sy), step(offset(marked, sx, sy), end_direction),
                                     step(step(offset(marked, sx, sy), end_direction), end_direction)};
  for (const CellXY& c : end) {
    if (host.identity(host.cell(c.first, c.second)) != -1) return recalc_and_mark(host, marked_cell);
  }
  for (std::uint8_t i = 0; i < 3; ++i) {
    if (auto done = write_piece(host, end[i], table.end_piece_overlay[k], i); !done) {
      return std::unexpected(done.error());
    }
  }
  const std::uint8_t scan = table.scan_direction[k];
  const std::uint8_t anchor = table.far_end_anchor[scan / 2];
  CellXY q = step(marked, scan);
  bool found = false;
  while (host.in_bounds(q.first, q.second)) {
    const auto cell = host.cell(q.first, q.second);
    if (host.identity(cell) == anchor && host.data(cell) == 1) {
      found = true;
      break;
    }
    q = step(q, scan);
  }
  if (!found) return recalc_and_mark(host, marked_cell);
  const std::uint8_t back = scan ^ 4;
  const CellXY s = step(q, back);
  const auto distance = [](std::uint16_t a, std::uint16_t b) {
    return std::abs(std::int32_t{static_cast<std::int16_t>(a)} - static_cast<std::int16_t>(b));
  };
  const std::int32_t n = std::max(distance(s.first, end[0].first), distance(s.second, end[0].second));
  const std::uint8_t base = table.body_base[(scan / 2) % 2];
  const auto& body = LowBridgeTables::kBodyOffsets[k / 2];
  CellXY w = s;
  for (std::int32_t column = 0; column < n; ++column) {
    for (std::uint8_t j = 0; j < 3; ++j) {
      const CellXY at = offset(w, body[j].first, body[j].second);
      const std::uint32_t r = host.next_scenario_raw();
      if (auto done = write_piece(host, at, base + static_cast<std::int32_t>(r % 4), j); !done) {
        return std::unexpected(done.error());
      }
    }
    w = step(w, back);
  }
  return recalc_and_mark(host, marked_cell);
}

}  // namespace detail

template <class Host>
MarkResult<Host> mark_overlay(Host& host, const MarkRequest& request) {
  using rules::terrain_rules::LandType;
  const std::uint8_t overlay = request.overlay_id;
  const OverlayTypeFlags& flags = request.flags;
  const auto cell = host.cell(request.rx, request.ry);
  const auto stamp = bridge_facts::high_bridge_stamp_for_overlay(overlay);
  const bool high_bridge = stamp.has_value();
  const std::uint8_t slope = host.slope(cell);
  if (!overlay_mark_accepts_slope(overlay, slope) && (!high_bridge || !host.admits_authored_bridge_grade(cell))) {
    return MarkOutcome::SlopeRefused;
  }
  if (high_bridge) {
    if (auto done = host.set_bridge_direction(cell, stamp->first, stamp->second); !done) {
      return std::unexpected(done.error());
    }
  } else if (overlay == 167 || (overlay == 126 && host.scenario_init() == 0)) {
    return detail::recalc_and_mark(host, cell);
  }

  if (flags.land == LandType::Railroad) {
    if (auto done = host.write_data(cell, 0); !done) return std::unexpected(done.error());
    if (auto done = host.write_identity(cell, overlay); !done) return std::unexpected(done.error());
    return detail::recalc_and_mark(host, cell);
  }

  if (flags.wall) {
    const auto clear = host.wall_clear_to_build(cell);
    if (!clear) return std::unexpected(clear.error());
    if (!*clear) return MarkOutcome::WallRefused;
    if (auto done = host.write_data(cell, 0); !done) return std::unexpected(done.error());
    if (auto done = host.write_identity(cell, overlay); !done) return std::unexpected(done.error());
    if (auto done = host.wall_cleanup(cell); !done) return std::unexpected(done.error());
    if (host.scenario_init() == 0) {
      if (auto done = host.merge_wall_zones(cell); !done) return std::unexpected(done.error());
    }
    const CellXY at = host.coord(cell);
    for (std::uint8_t d = 0; d < 8; ++d) {
      const CellXY n = step(at, d);
      if (auto done = host.increment_wall_neighbor_count(host.cell(n.first, n.second)); !done) {
        return std::unexpected(done.error());
      }
    }
    return detail::recalc_and_mark(host, cell);
  }

  if (const auto trigger = LowBridgeTables::for_trigger(overlay)) {
    return detail::low_bridge_span(host, CellXY{request.rx, request.ry}, *trigger->first, trigger->second);
  }

  bool write = true;
  if (host.scenario_init() == 0) {
    std::expected<bool, typename Host::Error> placeable = true;
    if (request.water_crate_image == overlay) {
      placeable = host.passable(cell, kSpeedFloat, false);
    } else if (request.crate_image == overlay || request.wood_crate_image == overlay) {
      placeable = host.passable(cell, kSpeedTrack, false);
    } else if (!high_bridge) {
      placeable = host.passable(cell, kSpeedTrack, true);
      if (placeable && *placeable && overlay == 102) placeable = slope < 5;
    }
    if (!placeable) return std::unexpected(placeable.error());
    const std::int32_t present = host.identity(cell);
    const bool overridden = present >= 0 && present <= 255 && [&] {
      const OverlayTypeFlags* existing = request.registry.flags(static_cast<std::uint8_t>(present));
      return existing != nullptr && existing->overrides;
    }();
    write = *placeable && !overridden;
  }
  if (write) {
    if (auto done = host.write_identity(cell, overlay); !done) return std::unexpected(done.error());
    if (!high_bridge) {
      if (auto done = host.write_data(cell, 0); !done) return std::unexpected(done.error());
    }
    if (flags.land == LandType::Tiberium) {
      if (auto done = host.write_data(cell, 1); !done) return std::unexpected(done.error());
      if (auto done = germinate(host, request.tiberium_types, request.registry, cell); !done) {
        return std::unexpected(done.error());
      }
    }
    if (flags.crate) {
      if (auto done = host.write_data(cell, 255); !done) return std::unexpected(done.error());
    }
  }
  if (flags.cell_anim) {
    const MarkCoord& c = request.coord;
    const MarkCoord at{static_cast<std::int32_t>(static_cast<std::uint32_t>(c.x) + 384),
                       static_cast<std::int32_t>(static_cast<std::uint32_t>(c.y) + 384), c.z};
    auto anim = host.spawn_cell_anim(cell, *flags.cell_anim, at, c);
    if (!anim) return std::unexpected(anim.error());
    const std::int32_t present = host.identity(cell);
    if (request.tiberium_types != nullptr && present >= 0 && present <= 255) {
      const auto type = request.registry.tiberium_type_for_overlay(request.tiberium_types->images(),
                                                                   static_cast<std::uint8_t>(present));
      if (!type) return std::unexpected(host.tiberium_error(type.error()));
      if (*type) host.tint_cell_anim(*anim, **type);
    }
  }
  if (high_bridge || flags.cell_anim) return detail::recalc_and_mark(host, cell);
  if (auto done = host.recalc_ordinary(cell); !done) return std::unexpected(done.error());
  return MarkOutcome::Marked;
}

}  // namespace map::overlay_mark
