#pragma once

// What a bouncing piece asks of the map as it moves. Every question takes a
// point in leptons (x, y, z; 256 to a cell) and answers for the cell that
// contains it (the map's off-map cell outside the map). The answers are
// pure reads: asking changes nothing the motion could see.

#include <array>
#include <cstdint>
#include <optional>

namespace sim::bounce {

using LeptonPoint = std::array<std::int32_t, 3>;

class BounceTerrain {
 public:
  virtual ~BounceTerrain() = default;
  // The ground height under the point, in leptons.
  virtual std::int32_t ground_height_leptons(const LeptonPoint& point) const = 0;
  // The deck height of the bridge over the point's cell, when the cell has a
  // known deck.
  virtual std::optional<std::int32_t> selected_fixed_deck_z(const LeptonPoint& point) const = 0;
  // Whether the cell holds something the piece bounces on near the ground
  // (a wall, certain overlays).
  virtual bool has_bounce_surface(const LeptonPoint& point) const = 0;
  // The cell's ramp type, 0 flat.
  virtual std::uint8_t ramp(const LeptonPoint& point) const = 0;
  virtual std::int32_t cell_height_level(const LeptonPoint& point) const = 0;
  // The direction (0 to 8) of the cliff face met between the cell of `from`
  // and the cell of `to`; none when there is no cliff to face.
  virtual std::optional<std::uint8_t> cliff_face_direction(const LeptonPoint& from, const LeptonPoint& to) const = 0;
  // Bit 8 of the cell's flags: a bridge deck spans the cell.
  virtual bool is_high_bridge(const LeptonPoint& point) const = 0;
};

}  // namespace sim::bounce
