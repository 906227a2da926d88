#pragma once

// Whether a building type may stand at a place: per cell and for the whole
// foundation. The checks read one fact record per cell (what stands there,
// its occupation flags, bounds, overlay and land), which a world view
// supplies; they change nothing.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "util/error.h"

namespace sim::house::build_site {

enum class MemberCategory : std::uint8_t { Infantry, Vehicle, Aircraft, Building };

// One object of a cell: a terrain object, or an entity with its category
// (none when not stored).
struct CellMember {
  bool terrain = false;
  std::optional<MemberCategory> category{};
  // A building whose type is a laser fence section, and its owner.
  bool laser_fence = false;
  std::optional<std::uint32_t> owner{};
};

struct BuildingTypeFacts {
  std::string name{};
  bool place_anywhere = false;
  bool water_bound = false;
  bool naval = false;
  bool laser_fence = false;
  bool laser_fence_post = false;
  bool gate = false;
  // ToTile names a registered tile set.
  bool to_tile = false;
  // The registry's index of the ToOverlay name, when it names one.
  std::optional<std::uint8_t> to_overlay{};
  // Foundation cell offsets, in the foundation's order.
  std::vector<std::pair<std::int32_t, std::int32_t>> foundation{};
};

// The general names the wall and gate tests compare with (unset: empty):
// the wall tower, the two gates of the first side's wall (overlays 0 and 2)
// and of the second side's wall (overlay 26).
struct WallNames {
  std::optional<std::string> wall_tower{};
  std::optional<std::string> first_gate_one{};
  std::optional<std::string> first_gate_two{};
  std::optional<std::string> second_gate_one{};
  std::optional<std::string> second_gate_two{};
  // NPatch: per side, from side 0.
  std::vector<std::optional<std::string>> side_gate_one{};
  std::vector<std::optional<std::string>> side_gate_two{};
  std::vector<std::optional<std::uint8_t>> overlay_walls{};
};

struct SiteRules {
  bool onyx_form = false;
  bool npatch = false;
  WallNames walls;
};

// The overlay of a cell and what the registry says of it.
struct OverlayFacts {
  std::uint8_t index = 0;
  std::uint8_t data = 0;
  std::optional<std::uint32_t> owner{};
  // The registry's flag that gates may stand on it.
  bool gate_may_stand = false;
  // Whether it is ore or gems; none without a registry; an error when the
  // registry cannot tell.
  std::optional<util::Result<bool>> ore_or_gems{};
};

// The placing house: its id, whether Houses knows it, its side index.
struct PlacingHouse {
  std::uint32_t id = 0;
  bool found = false;
  std::int32_t side_index = 0;
};

struct LandFacts {
  bool buildable = false;
  // The Float movement cost; none when the land type has none.
  std::optional<std::int32_t> float_cost{};
};

// One cell of a site.
struct SiteCell {
  bool dummy = false;
  // The members, the lifted unit left out.
  std::vector<CellMember> members{};
  // A lifted unit is given, and this is one of its cells.
  bool lifted_unit = false;
  bool lifted_cell = false;
  // The ground-level occupation flag byte.
  std::uint8_t ground_occupation = 0;
  // The cell's occupier as the nearest cell object reports it (real cells).
  std::optional<CellMember> occupier{};
  // Inside the playfield bounds, height aware; false without bounds.
  bool in_bounds = false;
  std::optional<OverlayFacts> overlay{};
  std::uint32_t raw_flags = 0;
  std::uint8_t slope = 0;
  // None for a land type without semantics.
  std::optional<LandFacts> land{};
  bool water_set_tile = false;
  // The tile's answer whether it may morph into the type's tile set.
  util::Result<bool> morph_allowed = false;
};

// Whether the world has a terrain grid, and its ScenarioInit counter.
struct SiteWorld {
  bool terrain_grid = false;
  std::uint32_t scenario_init = 0;
};

// Gives the facts of cells by coordinate; a cell off the map is the dummy.
class SiteView {
 public:
  virtual ~SiteView() = default;
  virtual SiteCell cell(std::int32_t x, std::int32_t y) const = 0;
};

constexpr std::int8_t kSpeedFloat = 5;
constexpr std::int8_t kSpeedNotWaterBound = -2;

bool overlay_admits(const SiteRules& rules, const OverlayFacts& overlay, const BuildingTypeFacts* type,
                    std::optional<PlacingHouse> house, std::uint32_t raw_flags, std::uint8_t slope);

bool is_clear_to_build(const SiteWorld& world, const SiteRules& rules, const SiteCell& cell, std::int8_t speed_type,
                       const BuildingTypeFacts* type, std::optional<PlacingHouse> house);

bool can_place_building_at(const SiteWorld& world, const SiteRules& rules, const SiteView& view,
                           const BuildingTypeFacts& type, std::uint16_t x, std::uint16_t y,
                           std::optional<PlacingHouse> house);

}  // namespace sim::house::build_site
