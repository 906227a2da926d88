#pragma once

// Radiation sites: squares of cells around an impact cell whose level falls
// off with the distance from the centre and steps down until the site dies,
// each lighting its area. Without Helios a cell keeps one level that every
// covering site adds to (x87 arithmetic, stored as doubles); with Helios a
// cell keeps one integer level per site. Every map is ordered (cells by x,
// then y; sites by id) so iteration and the state hash are fixed.

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "map/lighting.h"
#include "sim/components/timer.h"
#include "sim/intern/intern.h"
#include "util/native_x87.h"
#include "util/save_codec/forms.h"
#include "util/save_codec/native_float_forms.h"
#include "util/state_hasher.h"

namespace map::resolved_terrain::grid {
struct ResolvedTerrainGrid;
}  // namespace map::resolved_terrain::grid
namespace rules::ruleset {
class RuleSet;
}  // namespace rules::ruleset

namespace sim::vision::radiation {

using RadSiteId = std::uint64_t;
using RadCell = std::pair<std::uint16_t, std::uint16_t>;
using Grid = map::resolved_terrain::grid::ResolvedTerrainGrid;
using map::lighting::PointLight;

struct RadiationLight {
  timer::CdTimer timer{};
  std::array<std::int32_t, 3> base_tint{};
  std::int32_t decrement = 0;
  std::optional<PointLight> source;

  static constexpr std::string_view kSavedName = "RadiationLight";
  template <class V>
  void fields(V& v) {
    v.field("timer", timer);
    v.field("base_tint", base_tint);
    v.field("decrement", decrement);
    v.field("source", source);
  }
  friend bool operator==(const RadiationLight&, const RadiationLight&) = default;
};

struct RadSite {
  RadCell center{};
  std::int32_t spread = 0;
  std::int32_t radius_leptons = 0;
  std::int32_t level = 0;
  std::int32_t level_steps = 0;
  std::int32_t duration = 0;
  std::int32_t remaining = 0;
  timer::CdTimer level_timer{};
  RadiationLight light;
  std::optional<std::string> rad_type;
  std::optional<intern::InternedId> firing_house;
  std::optional<std::uint64_t> invoker;
  RadSiteId id = 0;

  std::optional<PointLight> light_source() const { return light.source; }
  void hash_into(util::state_hasher::StateHasher& hasher) const;

  static constexpr std::string_view kSavedName = "RadSite";
  template <class V>
  void fields(V& v) {
    v.field("center", center);
    v.field("spread", spread);
    v.field("radius_leptons", radius_leptons);
    v.field("level", level);
    v.field("level_steps", level_steps);
    v.field("duration", duration);
    v.field("remaining", remaining);
    v.field("level_timer", level_timer);
    v.field("light", light);
    v.field("rad_type", rad_type);
    v.field("firing_house", firing_house);
    v.field("invoker", invoker);
    v.field("id", id);
  }
  friend bool operator==(const RadSite&, const RadSite&) = default;
};

// One radiation detonation, as the damage code queues it.
struct RadDetonation {
  std::optional<std::uint64_t> invoker;
  std::optional<std::string> rad_type;
  std::optional<intern::InternedId> firing_house;
  std::int32_t level = 0;
  std::int32_t spread = 0;
  RadCell cell{};
};

// A site's light changed: its light now, none once it lost it or died.
struct RadSiteLight {
  RadSiteId site = 0;
  RadCell center{};
  std::optional<PointLight> light;
  friend bool operator==(const RadSiteLight&, const RadSiteLight&) = default;
};

// The saved record: the older form keyed by centre and the current one keyed
// by id; the writer fills the one the state needs.
struct RadiationStateWire {
  std::map<RadCell, util::native_x87::NativeF64Bits> cells;
  std::map<RadCell, RadSite> sites;
  std::vector<RadCell> creation_order;
  std::map<RadCell, std::map<RadSiteId, std::int32_t>> site_cells;
  std::map<RadSiteId, RadSite> sites_by_id;
  std::vector<RadSiteId> creation_order_by_id;
  std::uint64_t next_site_id = 0;

  static constexpr std::string_view kSavedName = "RadiationStateWire";
  template <class V>
  void fields(V& v) {
    v.field("cells", cells);
    v.field("sites", sites);
    v.field("creation_order", creation_order);
    v.field("site_cells", site_cells);
    v.field("sites_by_id", sites_by_id);
    v.field("creation_order_by_id", creation_order_by_id);
    v.field("next_site_id", next_site_id);
  }
};

class RadiationState {
 public:
  std::vector<RadSiteId> creation_order_by_id;
  std::map<RadCell, util::native_x87::NativeF64Bits> cells;
  std::map<RadCell, std::map<RadSiteId, std::int32_t>> site_cells;
  std::map<RadSiteId, RadSite> sites_by_id;
  std::uint64_t next_site_id = 0;
  // Not saved: grows with every change a detonation or a load makes.
  std::uint64_t revision = 0;

  // Creates or reinforces a site; a cell outside the map is ignored.
  void apply_detonation(const RadDetonation& detonation, std::int32_t frame, std::string_view theater,
                        const rules::ruleset::RuleSet& rules, const Grid* grid, std::vector<RadSiteLight>& lights);
  // One frame of ageing: level steps, light fading and deaths, newest site
  // first.
  void tick_decay(std::int32_t frame, const rules::ruleset::RuleSet& rules, const Grid* grid,
                  std::vector<RadSiteLight>& lights);

  // The cell's level, truncated, or the cap when it is not below it.
  std::int32_t damaging_level(std::uint16_t x, std::uint16_t y, std::int32_t cap) const;
  // The (site, level) pairs of the cell in ascending id; none without Helios.
  std::vector<std::pair<RadSiteId, std::int32_t>> cell_site_levels(std::uint16_t x, std::uint16_t y) const;
  // The level of the site a unit deploying at the cell would reinforce.
  std::int32_t deployment_site_level(std::uint16_t x, std::uint16_t y, std::int32_t spread,
                                     std::optional<std::string_view> name, const rules::ruleset::RuleSet& rules) const;
  const RadSite* site(RadSiteId id) const;
  const std::map<RadSiteId, RadSite>& sites() const { return sites_by_id; }

  // After a load: every timer runs out at once.
  void restart_timers_after_load(std::int32_t frame);
  // With Helios, stock levels become per-site levels of the default type.
  void adopt_stock_fields_for_helios(const rules::ruleset::RuleSet& rules, const Grid* grid);

  RadiationStateWire to_wire() const;
  static RadiationState from_wire(RadiationStateWire wire);

  // The frame's fold: levelled cells, site cells, the next id and every site
  // newest first.
  void hash_state(util::state_hasher::StateHasher& hasher) const;
  void hash_site_cells(util::state_hasher::StateHasher& hasher) const;

  friend bool operator==(const RadiationState& a, const RadiationState& b) {
    return a.creation_order_by_id == b.creation_order_by_id && a.cells == b.cells && a.site_cells == b.site_cells &&
           a.sites_by_id == b.sites_by_id && a.next_site_id == b.next_site_id;
  }

 private:
  void spread_site(RadSiteId id, const Grid* grid, bool helios, std::int32_t level_max);
  void store_site_level(const RadCell& cell, RadSiteId id, std::int32_t level);
  void subtract_cell(const RadCell& cell, const util::native_x87::X87Value& amount);
};

// The order check after a restore: none when the order and the sites agree.
std::optional<std::string> validate_site_order(const RadiationState& state);

// The site's type name as the catalog spells it, "Radiation" without one.
std::string site_radiation_type_name(const rules::ruleset::RuleSet& rules, const RadSite& site);
// None without Helios; else the catalog's spelling of the name.
std::optional<std::string> bound_radiation_type(const rules::ruleset::RuleSet& rules,
                                                std::optional<std::string_view> name);

// The distance in leptons between two cell centres, heights included.
std::int32_t cell_distance_leptons(const Grid* grid, const RadCell& a, const RadCell& b);

}  // namespace sim::vision::radiation

template <>
struct util::save_codec::ProxyForm<sim::vision::radiation::RadiationState> {
  using Proxy = sim::vision::radiation::RadiationStateWire;
  static Proxy to_proxy(const sim::vision::radiation::RadiationState& state) { return state.to_wire(); }
  static void from_proxy(sim::vision::radiation::RadiationState& state, Proxy&& wire);
};
