/*
 * Runs radiation sites: a detonation creates or reinforces a site, ticks wear it down, and damage
 * reads the level of a cell. The rules choose between two books. Without helios_plays, sites add
 * into one shared x87 level per cell in cells, and decay subtracts from it. With it, site_cells
 * keeps an integer level per cell and site, which decay recomputes. Sites are stored by id, while
 * creation_order_by_id sets the update order, newest first. Light changes are appended to the
 * caller's list, and the closing part saves, repairs and hashes the state.
 */
#include "sim/vision/radiation.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <iterator>
#include <limits>
#include <set>

#include "map/resolved_terrain/grid.h"
#include "rules/object_image.h"
#include "rules/ruleset/rule_set.h"
#include "sim/occupancy/cell_reference.h"
#include "util/ascii.h"
#include "util/lepton.h"
#include "util/log.h"
#include "util/native_x87/sqrt_approx.h"
#include "util/panic.h"
#include "util/save_codec/layout.h"
#include "util/wrapping.h"

namespace sim::vision::radiation {

namespace {

using util::native_x87::NativeF64Bits;
using util::native_x87::X87Chop53;
using util::native_x87::X87Value;
using util::state_hasher::StateHasher;
using Effective = rules::helios_radiation::EffectiveRadiation;

constexpr std::string_view kLogTarget = "radiation";
// The side of the square map assumed when there is no grid.
constexpr std::uint16_t kNoGridSize = 512;
constexpr std::int32_t kLevelHeight = 104;
// An upper limit only: negative intensities and tints pass below it.
constexpr std::int32_t kMaxLight = 2000;
constexpr std::string_view kDefaultType = "Radiation";
constexpr std::string_view kStoreSentence = "a radiation level fits a double";

std::pair<std::uint16_t, std::uint16_t> map_size(const Grid* grid) {
  if (grid == nullptr) return {kNoGridSize, kNoGridSize};
  return {grid->width, grid->height};
}

// Callers do their sum in 64 bits first, so that it is clamped here instead of overflowing.
std::int32_t saturate(std::int64_t v) {
  return static_cast<std::int32_t>(
      std::clamp<std::int64_t>(v, std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max()));
}

// a / b in 32 bits; the one quotient that does not fit (the minimum by -1)
// wraps. b is not 0.
std::int32_t wrapping_div(std::int32_t a, std::int32_t b) {
  if (b == -1) return util::wrapping::neg(a);
  return a / b;
}

std::int32_t saturating_dec(std::int32_t v) { return v == std::numeric_limits<std::int32_t>::min() ? v : v - 1; }

// A double's truncation, held to the i32 range (not-a-number gives 0).
std::int32_t trunc_i32(double v) {
  // The range tests must precede the cast, since casting a double outside the i32 range is
  // undefined behaviour.
  if (std::isnan(v)) return 0;
  if (v >= 2147483647.0) return std::numeric_limits<std::int32_t>::max();
  if (v <= -2147483648.0) return std::numeric_limits<std::int32_t>::min();
  return static_cast<std::int32_t>(v);
}

// Visits the square of cells around the centre row by row, clipped to the map. Centre (1, 5) with
// spread 2 on a 512 map gives x 0 to 3 and y 3 to 7, 20 cells. A negative spread visits nothing.
// The corners can lie beyond the site's radius, so visitors rely on the share functions giving 0
// there.
template <class Visit>
void for_each_square_cell(const RadCell& centre, std::int32_t spread, std::pair<std::uint16_t, std::uint16_t> size,
                          Visit&& visit) {
  const std::int64_t x0 = std::max<std::int64_t>(saturate(std::int64_t{centre.first} - spread), 0);
  const std::int64_t x1 = std::min<std::int64_t>(saturate(std::int64_t{centre.first} + spread), size.first - 1);
  const std::int64_t y0 = std::max<std::int64_t>(saturate(std::int64_t{centre.second} - spread), 0);
  const std::int64_t y1 = std::min<std::int64_t>(saturate(std::int64_t{centre.second} + spread), size.second - 1);
  for (std::int64_t y = y0; y <= y1; ++y) {
    for (std::int64_t x = x0; x <= x1; ++x)
      visit(RadCell{static_cast<std::uint16_t>(x), static_cast<std::uint16_t>(y)});
  }
}

// A cell is 256 leptons wide and the radius reaches half a cell past the spread: spread 2 gives
// 640, spread 0 gives 128.
std::int32_t radius_of(std::int32_t spread) { return saturate(std::int64_t{spread} * 256 + 128); }

X87Value load(NativeF64Bits bits) {
  return util::native_x87::load_f64_or_stop(bits, "a stored radiation level is finite");
}

NativeF64Bits store(const X87Value& v) { return util::native_x87::store_f64_or_stop(v, kStoreSentence); }

// ((radius - d) / radius) x level on the x87; 0 beyond the radius, and for a
// radius of 0 (which only a save holds; the native 0 / 0 is not-a-number).
X87Value stock_share(const RadSite& site, std::int32_t d) {
  // With radius 640, level 100 and distance 320 the share is 0.5 × 100 = 50; at distance 641 it is
  // 0.
  if (d > site.radius_leptons || site.radius_leptons == 0) return X87Value::zero();
  const X87Value radius = X87Chop53::load_i32(site.radius_leptons);
  const X87Value near = X87Chop53::sub(radius, X87Chop53::load_i32(d));
  const X87Value ratio = *X87Chop53::div(near, radius);
  return X87Chop53::mul(ratio, X87Chop53::load_i32(site.level));
}

// trunc(double(radius - d) / radius × level); 0 beyond the radius or for a
// radius below 1.
std::int32_t helios_share(const RadSite& site, std::int32_t d) {
  if (site.radius_leptons < 1 || d > site.radius_leptons) return 0;
  return trunc_i32(static_cast<double>(std::int64_t{site.radius_leptons} - d) / site.radius_leptons * site.level);
}

// The per-site level that is left with `steps_left` of `level_steps`.
std::int32_t helios_remaining_level(const RadSite& site, std::int32_t d, std::int32_t steps_left) {
  // The factors apply from left to right in doubles and are truncated once, at the end; another
  // order could round differently. Radius 640, level 100, distance 320, 10 steps and 7 left give
  // 50 / 10 × 7 = 35.
  if (site.radius_leptons < 1 || site.level_steps < 1 || d > site.radius_leptons) return 0;
  const double value = static_cast<double>(std::int64_t{site.radius_leptons} - d) / site.radius_leptons * site.level /
                       site.level_steps * steps_left;
  return std::max(trunc_i32(value), 0);
}

// An unknown invoker on either side matches: a site of invoker 7 merges with a detonation that
// names none, but not with one of invoker 9.
bool compatible_invoker(const RadSite& site, const RadDetonation& detonation) {
  return !site.invoker || !detonation.invoker || *site.invoker == *detonation.invoker;
}

// The view points into the site's own string, so it must not outlive that string or a change to
// it.
std::optional<std::string_view> type_of(const RadSite& site) {
  if (!site.rad_type) return std::nullopt;
  return std::string_view(*site.rad_type);
}

// The saved decimal of a 16.16 fixed-point factor, for the log.
double fixed_decimal(std::int32_t factor) { return factor / 65536.0; }

// The count comes first and the bytes are laid out low byte first by hand, so the hash does not
// depend on the host's byte order.
void hash_i32s(StateHasher& hasher, const std::array<std::int32_t, 3>& values) {
  hasher.write_u64(3);
  std::array<std::uint8_t, 12> bytes{};
  for (std::size_t i = 0; i < 3; ++i) {
    const auto raw = static_cast<std::uint32_t>(values[i]);
    for (std::size_t b = 0; b < 4; ++b) bytes[i * 4 + b] = static_cast<std::uint8_t>(raw >> (8 * b));
  }
  hasher.write(bytes);
}

// Activation: timers started, the light's strength and tint from the site's
// level; whether the light changed.
bool activate_site(RadSite& site, std::int32_t frame, std::string_view theater, const Effective& effective, bool onyx,
                   bool helios) {
  // The floor of 1 only guards the division; the timer below gets the delay as the rules give it.
  const std::int32_t level_delay = std::max(effective.level_delay, 1);
  // Duration 95 with delay 10 gives 9 steps. A duration shorter than the delay gives 0, which the
  // stock level code has to treat apart because it divides by this count.
  site.level_steps = site.duration / level_delay;
  site.level_timer = timer::CdTimer::started(frame, effective.level_delay);
  site.light.timer = timer::CdTimer::started(frame, effective.light_delay);
  // A site without duration gives no light; the result says whether there was one to take away.
  if (site.duration < 1) {
    const bool had = site.light.source.has_value();
    site.light.source.reset();
    return had;
  }
  // The factor is 16.16 fixed point, so level 500 with factor 32768 gives 250. The product is
  // formed in 64 bits because it can exceed 32.
  const auto intensity = static_cast<std::int32_t>(
      std::min<std::int64_t>(std::int64_t{site.level} * effective.light_factor / 65536, kMaxLight));
  std::array<std::int32_t, 3> colour{};
  // Scales a colour byte to thousandths: 255 becomes 1000 and 128 becomes 501.
  for (std::size_t i = 0; i < 3; ++i) colour[i] = std::int32_t{effective.color[i]} * 1000 / 255;
  // With neither onyx nor helios, theater value 2 overrides the first and third channels; the
  // second keeps the rule's colour.
  if (!onyx && !helios && rules::object_image::ImageTheater::from_name(theater).value == 2) {
    colour[0] = -501;
    colour[2] = -501;
  }
  for (std::size_t i = 0; i < 3; ++i) {
    site.light.base_tint[i] = static_cast<std::int32_t>(
        std::min<std::int64_t>(std::int64_t{colour[i]} * effective.tint_factor / 65536, kMaxLight));
  }
  // The decrement spreads the intensity over the light steps: intensity 100, duration 300 and
  // delay 100 give 3 steps of 33. A delay longer than the duration gives no step, hence a
  // decrement of 0 in place of a division by 0.
  const std::int32_t steps = site.duration / std::max(effective.light_delay, 1);
  site.light.decrement = effective.light_delay <= site.duration && steps != 0 ? wrapping_div(intensity, steps) : 0;
  if (!site.light.source) {
    site.light.source = map::lighting::radiation_point_light(site.center.first, site.center.second, site.radius_leptons,
                                                             intensity, site.light.base_tint);
    return true;
  }
  // An existing light is updated in place, and the caller learns whether its values really
  // changed.
  return site.light.source->update_parameters(intensity, site.light.base_tint);
}

}  // namespace

// The length, in leptons, of the line between two cells, height included. The ground height is
// taken at the middle of each cell (128, 128); without a grid, or where no height can be told, it
// counts as 0. The root is an approximation, and the shares depend on its exact result, so an
// exact square root is no substitute.
std::int32_t cell_distance_leptons(const Grid* grid, const RadCell& a, const RadCell& b) {
  auto height = [&](const RadCell& cell) -> std::int32_t {
    if (grid == nullptr) return 0;
    const occupancy::CellFacts facts = occupancy::get_cellclass_fallback(grid, cell.first, cell.second).facts();
    return util::lepton::ground_height_with_level_height(facts.level, facts.slope_type, 128, 128, kLevelHeight,
                                                         util::lepton::kRampTable)
        .value_or(0);
  };
  const std::int32_t dx = (std::int32_t{a.first} - b.first) * 256;
  const std::int32_t dy = (std::int32_t{a.second} - b.second) * 256;
  const std::int32_t dz = height(a) - height(b);
  return util::native_x87::sqrt_approx_length(std::array<std::int32_t, 3>{dx, dz, dy});
}

// Gives nothing only when helios_plays is off; otherwise there is a name, which
// deployment_site_level() relies on when it dereferences the result. A missing or empty name
// becomes the default type.
std::optional<std::string> bound_radiation_type(const rules::ruleset::RuleSet& rules,
                                                std::optional<std::string_view> name) {
  if (!rules.helios_plays) return std::nullopt;
  const std::string_view wanted = name && !name->empty() ? *name : kDefaultType;
  // A name of 32 characters or more is not looked up and stays as it is. A shorter one takes the
  // catalog's spelling if the catalog has it.
  if (wanted.size() >= 32) return std::string(wanted);
  if (const auto* type = rules.radiation_types.entry(wanted)) return type->name;
  return std::string(wanted);
}

// Unlike bound_radiation_type() this always gives a name, so that untyped sites can be compared as
// the default type.
std::string site_radiation_type_name(const rules::ruleset::RuleSet& rules, const RadSite& site) {
  if (!site.rad_type || site.rad_type->empty()) return std::string(kDefaultType);
  if (site.rad_type->size() < 32) {
    if (const auto* type = rules.radiation_types.entry(*site.rad_type)) return type->name;
  }
  return *site.rad_type;
}

// A cell without an entry counts as level 0. An entry that would fall to 0 or below is erased: 5
// less 5 leaves no entry, 5 less 3 leaves 2.
void RadiationState::subtract_cell(const RadCell& cell, const X87Value& amount) {
  const auto found = cells.find(cell);
  const X87Value before = found == cells.end() ? X87Value::zero() : load(found->second);
  const X87Value after = X87Chop53::sub(before, amount);
  const NativeF64Bits bits = store(after);
  if (after.negative || bits.bits() == 0) {
    if (found != cells.end()) cells.erase(found);
    return;
  }
  cells.insert_or_assign(cell, bits);
}

// Keeps the rule that site_cells holds neither a level of 0 nor a cell without levels.
// damaging_level() depends on it, since the mere presence of a cell there hides the shared level
// in cells.
void RadiationState::store_site_level(const RadCell& cell, RadSiteId id, std::int32_t level) {
  if (level != 0) {
    site_cells[cell][id] = level;
    return;
  }
  const auto found = site_cells.find(cell);
  if (found == site_cells.end()) return;
  found->second.erase(id);
  if (found->second.empty()) site_cells.erase(found);
}

// Adds the site's full share to each cell of its square, using its current level. On a
// reinforcement the old contribution must already be off, or it would count twice. An unknown id
// does nothing.
void RadiationState::spread_site(RadSiteId id, const Grid* grid, bool helios, std::int32_t level_max) {
  const auto found = sites_by_id.find(id);
  if (found == sites_by_id.end()) return;
  const RadSite& site = found->second;
  for_each_square_cell(site.center, site.spread, map_size(grid), [&](const RadCell& cell) {
    const std::int32_t d = cell_distance_leptons(grid, site.center, cell);
    if (!helios) {
      const auto held = cells.find(cell);
      const X87Value before = held == cells.end() ? X87Value::zero() : load(held->second);
      // The trip through store and load brings the share to a double before the addition; leaving
      // it out could change the last bits of the sum.
      const NativeF64Bits sum = store(X87Chop53::add(before, load(store(stock_share(site, d)))));
      if (sum.bits() == 0) {
        if (held != cells.end()) cells.erase(held);
      } else {
        cells.insert_or_assign(cell, sum);
      }
      return;
    }
    // In this form the per-site levels replace the shared one, so a leftover shared level is
    // dropped.
    cells.erase(cell);
    const std::int32_t share = helios_share(site, d);
    std::int32_t level = share;
    if (const auto at = site_cells.find(cell); at != site_cells.end()) {
      if (const auto old = at->second.find(id); old != at->second.end()) {
        // Only a cell that still holds a level of this site is capped: share 30 on an old 20 with
        // a maximum of 40 gives 40.
        level = std::min(saturate(std::int64_t{share} + old->second), level_max);
      }
    }
    store_site_level(cell, id, level);
  });
}

// Works in one of two ways: a matching site has its old contribution removed, gets new values and
// is spread again, or a new site is made and spread. A centre off the map changes nothing, not
// even the revision.
void RadiationState::apply_detonation(const RadDetonation& detonation, std::int32_t frame, std::string_view theater,
                                      const rules::ruleset::RuleSet& rules, const Grid* grid,
                                      std::vector<RadSiteLight>& lights) {
  const auto size = map_size(grid);
  if (detonation.cell.first >= size.first || detonation.cell.second >= size.second) return;
  const bool helios = rules.helios_plays;
  const bool onyx = rules.onyx_plays;
  std::optional<std::string> bound;
  RadSite* existing = nullptr;
  if (helios) {
    bound = bound_radiation_type(rules, detonation.rad_type ? std::optional<std::string_view>(*detonation.rad_type)
                                                            : std::optional<std::string_view>(kDefaultType));
    // The match needs the same centre, the same spread, the same type name without regard to case,
    // and compatible invokers. Ids are walked upwards, so the lowest one wins.
    for (auto& [id, site] : sites_by_id) {
      if (site.center == detonation.cell && site.spread == detonation.spread &&
          util::ascii::equals_ignore_case(site_radiation_type_name(rules, site), *bound) &&
          compatible_invoker(site, detonation)) {
        existing = &site;
        break;
      }
    }
  } else {
    // Here the centre alone decides; spread and type play no part.
    for (auto& [id, site] : sites_by_id) {
      if (site.center == detonation.cell) {
        existing = &site;
        break;
      }
    }
  }
  if (existing != nullptr) {
    RadSite& site = *existing;
    const Effective effective = rules.effective_radiation(type_of(site));
    const std::int32_t level_delay = std::max(effective.level_delay, 1);
    std::int32_t carried = 0;
    std::int32_t added = detonation.level;
    if (helios) {
      // The unspent part of the level is carried over: level 100 with 30 of 90 frames remaining
      // carries 3000 / 90 = 33.
      carried = site.duration == 0 ? 0 : wrapping_div(util::wrapping::mul(site.remaining, site.level), site.duration);
      // The room is measured from the site's old level, not from the carried one: at level 80 with
      // a maximum of 100, a detonation of 50 adds 20.
      added = std::min(detonation.level, saturate(std::int64_t{effective.level_max} - site.level));
    } else if (site.duration != 0) {
      // The same proportion as above, but the product is formed on the x87 and so does not wrap at
      // 32 bits.
      const X87Value product = X87Chop53::mul(X87Chop53::load_i32(site.level), X87Chop53::load_i32(site.remaining));
      carried = X87Chop53::ftol_i32_low_masked(*X87Chop53::div(product, X87Chop53::load_i32(site.duration)));
    }
    // The old contribution comes off with the old values.
    const std::int32_t steps_left = site.remaining / level_delay + (helios ? 0 : 1);
    for_each_square_cell(site.center, site.spread, size, [&](const RadCell& cell) {
      const std::int32_t d = cell_distance_leptons(grid, site.center, cell);
      if (helios) {
        cells.erase(cell);
        std::int32_t old = 0;
        if (const auto at = site_cells.find(cell); at != site_cells.end()) {
          if (const auto level = at->second.find(site.id); level != at->second.end()) old = level->second;
        }
        // Takes off what the site should still hold here by its steps, never going below 0.
        // Whatever is left stays as the old level that spread_site() adds to.
        store_site_level(
            cell, site.id,
            saturate(std::max<std::int64_t>(std::int64_t{old} - helios_remaining_level(site, d, steps_left), 0)));
        return;
      }
      const X87Value share = stock_share(site, d);
      if (site.level_steps == 0) {
        // No steps: a positive share takes the whole level (the native
        // infinity), a zero share leaves the cell (where it would store
        // not-a-number).
        if (share.significand != 0 && !share.negative) cells.erase(cell);
        return;
      }
      // A share of 50 over 10 steps with 3 left takes 15 off the cell.
      const X87Value per_step = *X87Chop53::div(share, X87Chop53::load_i32(site.level_steps));
      subtract_cell(cell, X87Chop53::mul(per_step, X87Chop53::load_i32(steps_left)));
    });
    // The order matters: the duration comes from the new level, activate_site() reads both, and
    // spread_site() then spreads the new level.
    site.level = util::wrapping::add(added, carried);
    site.duration = util::wrapping::mul(effective.duration_multiple, site.level);
    site.remaining = site.duration;
    const bool changed = activate_site(site, frame, theater, effective, onyx, helios);
    const RadSiteId id = site.id;
    spread_site(id, grid, helios, effective.level_max);
    // A reinforced site reports its light only if it changed, while a new site further down
    // reports in either case.
    if (changed) lights.push_back({id, site.center, site.light.source});
  } else {
    const Effective effective =
        rules.effective_radiation(bound ? std::optional<std::string_view>(*bound) : std::optional<std::string_view>());
    RadSite site;
    // Only helios caps the first level; the duration below follows from the capped value.
    site.level = helios ? std::min(detonation.level, effective.level_max) : detonation.level;
    site.duration = util::wrapping::mul(effective.duration_multiple, site.level);
    if (helios) {
      util::log::info(kLogTarget,
                      "radiation site ({}, {}) type=\"{}\" level={} duration={} color=({}, {}, {}) level_factor={} "
                      "light_factor={} tint_factor={}",
                      detonation.cell.first, detonation.cell.second, bound ? *bound : std::string("<no catalog>"),
                      site.level, site.duration, effective.color[0], effective.color[1], effective.color[2],
                      std::bit_cast<double>(effective.level_factor.bits()), fixed_decimal(effective.light_factor),
                      fixed_decimal(effective.tint_factor));
    }
    // Id 0 is never given out, since from_wire() takes it to mean that a site has no id. Ids in
    // use are skipped, and after the largest the search goes on from 1.
    RadSiteId id = std::max<RadSiteId>(next_site_id, 1);
    while (sites_by_id.contains(id)) id = id == std::numeric_limits<RadSiteId>::max() ? 1 : id + 1;
    next_site_id = id == std::numeric_limits<RadSiteId>::max() ? 1 : id + 1;
    site.center = detonation.cell;
    site.spread = detonation.spread;
    site.radius_leptons = radius_of(detonation.spread);
    site.remaining = site.duration;
    // activate_site() sets both timers again below, once the site is in the map.
    site.level_timer = timer::CdTimer::started(frame, effective.level_delay);
    site.light.timer = timer::CdTimer{timer::CdTimer::kStopped, 0};
    if (helios) {
      site.rad_type = bound;
      // House and invoker are kept only where the type provides for them. A site without an
      // invoker can later be reinforced by anyone.
      if (effective.has_owner) site.firing_house = detonation.firing_house;
      if (effective.has_invoker) site.invoker = detonation.invoker;
    }
    site.id = id;
    sites_by_id.emplace(id, std::move(site));
    creation_order_by_id.push_back(id);
    // The local site has been moved from, so the stored one is looked up and used from here on. It
    // has to be in the map before spread_site(), which finds it by id.
    const auto inserted = sites_by_id.find(id);
    util::check_invariant(inserted != sites_by_id.end(), "site present in merge branch");
    activate_site(inserted->second, frame, theater, effective, onyx, helios);
    spread_site(id, grid, helios, effective.level_max);
    lights.push_back({id, inserted->second.center, inserted->second.light.source});
  }
  ++revision;
}

// Ages each site by one: the remaining time drops, a due level step and a due light step are
// taken, and a site with no time left is removed.
void RadiationState::tick_decay(std::int32_t frame, const rules::ruleset::RuleSet& rules, const Grid* grid,
                                std::vector<RadSiteLight>& lights) {
  if (sites_by_id.empty() || creation_order_by_id.empty()) return;
  const bool helios = rules.helios_plays;
  const auto size = map_size(grid);
  // Works on a copy because an expiring site is erased from creation_order_by_id inside the loop.
  // The walk runs from the newest site to the oldest.
  const std::vector<RadSiteId> order = creation_order_by_id;
  for (auto it = order.rbegin(); it != order.rend(); ++it) {
    const auto found = sites_by_id.find(*it);
    if (found == sites_by_id.end()) continue;
    RadSite& site = found->second;
    // Comes before the timer tests, so the step count and the tint below already use the lowered
    // value.
    site.remaining = saturating_dec(site.remaining);
    const Effective effective = rules.effective_radiation(type_of(site));
    if (site.level_timer.has_run_out(frame)) {
      // Remaining 29 with delay 10 leaves 2 steps.
      const std::int32_t steps_left = site.remaining / std::max(effective.level_delay, 1);
      for_each_square_cell(site.center, site.spread, size, [&](const RadCell& cell) {
        if (helios) {
          const auto at = site_cells.find(cell);
          // Decay never creates a level: a cell where the site holds none is passed over.
          if (at == site_cells.end() || !at->second.contains(site.id)) return;
          // The level is worked out anew from the steps left and replaces the old one, so rounding
          // does not add up from step to step. It also replaces any surplus that a reinforcement
          // had left on the cell.
          store_site_level(cell, site.id,
                           helios_remaining_level(site, cell_distance_leptons(grid, site.center, cell), steps_left));
          return;
        }
        // The shared form instead takes off one step's part each time: a share of 50 over 10 steps
        // costs the cell 5.
        const X87Value share = stock_share(site, cell_distance_leptons(grid, site.center, cell));
        if (share.significand == 0) return;
        if (site.level_steps == 0) {
          // As in a reinforcement: no steps take the whole level.
          if (!share.negative) cells.erase(cell);
          return;
        }
        subtract_cell(cell, load(store(*X87Chop53::div(share, X87Chop53::load_i32(site.level_steps)))));
      });
      site.level_timer = timer::CdTimer::started(frame, effective.level_delay);
    }
    if (site.light.timer.has_run_out(frame)) {
      site.light.timer = timer::CdTimer::started(frame, effective.light_delay);
      if (site.light.source) {
        // The tint is scaled from the base tint on each step: base 600 with 30 of 90 frames left
        // gives 200. The intensity differs in that it drops from its current value by a fixed
        // decrement. A duration of 0 gives a tint of 0.
        map::lighting::Rgb tint{};
        if (site.duration != 0) {
          for (std::size_t i = 0; i < 3; ++i) {
            tint[i] = wrapping_div(util::wrapping::mul(site.light.base_tint[i], site.remaining), site.duration);
          }
        }
        const std::int32_t intensity = util::wrapping::sub(site.light.source->intensity, site.light.decrement);
        if (site.light.source->update_parameters(intensity, tint)) {
          lights.push_back({site.id, site.center, site.light.source});
        }
      }
    }
    if (site.remaining < 1) {
      // Id and centre are copied because site refers to the map entry that is erased before the
      // light is reported.
      const RadSiteId id = site.id;
      const RadCell centre = site.center;
      if (helios) {
        for_each_square_cell(site.center, site.spread, size, [&](const RadCell& cell) { cells.erase(cell); });
        // Goes through all cells rather than the square, so that no level of this id outlives its
        // site, and removes cells that become empty.
        for (auto cell = site_cells.begin(); cell != site_cells.end();) {
          cell->second.erase(id);
          cell = cell->second.empty() ? site_cells.erase(cell) : std::next(cell);
        }
      }
      sites_by_id.erase(found);
      std::erase(creation_order_by_id, id);
      // A light entry without a source reports that the site's light is gone.
      lights.push_back({id, centre, std::nullopt});
    }
  }
}

// Per-site levels take precedence and are summed; the shared level counts only where a cell has
// none. Sites of 30 and 25 give 55, which a cap of 40 turns into 40. A cell with neither counts as
// 0.
std::int32_t RadiationState::damaging_level(std::uint16_t x, std::uint16_t y, std::int32_t cap) const {
  X87Value level = X87Value::zero();
  if (const auto at = site_cells.find({x, y}); at != site_cells.end()) {
    std::int32_t sum = 0;
    for (const auto& entry : at->second) sum = util::wrapping::add(sum, entry.second);
    level = X87Chop53::load_i32(sum);
  } else if (const auto held = cells.find({x, y}); held != cells.end()) {
    level = load(held->second);
  }
  // The comparison comes before the conversion, so a level at or above the cap is never converted
  // to an integer.
  if (X87Chop53::compare(level, X87Chop53::load_i32(cap)) == std::strong_ordering::less) {
    return X87Chop53::ftol_i32_low_masked(level);
  }
  return cap;
}

// Copies the levels in id order. The list is empty for a cell that has only a shared level.
std::vector<std::pair<RadSiteId, std::int32_t>> RadiationState::cell_site_levels(std::uint16_t x,
                                                                                 std::uint16_t y) const {
  const auto at = site_cells.find({x, y});
  if (at == site_cells.end()) return {};
  return {at->second.begin(), at->second.end()};
}

// With helios this is the full level of the first site that matches centre, spread and type name,
// whatever time it has left. Otherwise name and spread are ignored and the level is scaled by the
// time left: level 100 with 30 of 90 frames gives 33. No site gives 0.
std::int32_t RadiationState::deployment_site_level(std::uint16_t x, std::uint16_t y, std::int32_t spread,
                                                   std::optional<std::string_view> name,
                                                   const rules::ruleset::RuleSet& rules) const {
  const RadCell cell{x, y};
  if (rules.helios_plays) {
    const std::string bound = *bound_radiation_type(rules, name ? name : std::optional<std::string_view>(kDefaultType));
    for (const auto& [id, site] : sites_by_id) {
      if (site.center == cell && site.spread == spread &&
          util::ascii::equals_ignore_case(site_radiation_type_name(rules, site), bound)) {
        return site.level;
      }
    }
    return 0;
  }
  for (const auto& [id, site] : sites_by_id) {
    if (site.center != cell) continue;
    return site.duration <= 0 ? 0 : wrapping_div(util::wrapping::mul(site.remaining, site.level), site.duration);
  }
  return 0;
}

// The pointer is null for an unknown id and holds only until that site is erased.
const RadSite* RadiationState::site(RadSiteId id) const {
  const auto found = sites_by_id.find(id);
  return found == sites_by_id.end() ? nullptr : &found->second;
}

// Both timers start at the given frame with a duration of 0. tick_decay() brings back the rules'
// delays when it finds a timer run out and restarts it.
void RadiationState::restart_timers_after_load(std::int32_t frame) {
  for (auto& [id, site] : sites_by_id) {
    site.level_timer = timer::CdTimer::started(frame, 0);
    site.light.timer = timer::CdTimer::started(frame, 0);
  }
}

// Turns a state without type names into the helios form: shared levels are dropped, untyped sites
// get the default type, and their per-site levels are rebuilt from the steps left. Sites that
// already have a type are left alone, so a second call finds nothing more to change.
void RadiationState::adopt_stock_fields_for_helios(const rules::ruleset::RuleSet& rules, const Grid* grid) {
  if (!rules.helios_plays) return;
  bool changed = !cells.empty();
  cells.clear();
  const auto size = map_size(grid);
  for (auto& [id, site] : sites_by_id) {
    if (site.rad_type) continue;
    site.rad_type = bound_radiation_type(rules, std::nullopt);
    changed = true;
    bool has_level = false;
    for_each_square_cell(site.center, site.spread, size, [&](const RadCell& cell) {
      const auto at = site_cells.find(cell);
      has_level = has_level || (at != site_cells.end() && at->second.contains(id));
    });
    // A site that already holds a level somewhere in its square keeps its levels as they are.
    if (has_level) continue;
    // Has to follow the naming above, because the delay is looked up by the site's type.
    const std::int32_t steps_left = site.remaining / std::max(rules.effective_radiation(type_of(site)).level_delay, 1);
    for_each_square_cell(site.center, site.spread, size, [&](const RadCell& cell) {
      const std::int32_t d = cell_distance_leptons(grid, site.center, cell);
      const std::int32_t level = site.radius_leptons <= 0 ? 0 : helios_remaining_level(site, d, steps_left);
      if (level != 0) store_site_level(cell, id, level);
    });
  }
  if (changed) ++revision;
}

// Writes one of two forms. The older one, keyed by centre, serves only while there are no per-site
// levels, no typed sites and no shared centres; otherwise the sites are written by id.
RadiationStateWire RadiationState::to_wire() const {
  RadiationStateWire wire;
  wire.cells = cells;
  wire.site_cells = site_cells;
  wire.next_site_id = next_site_id;
  const bool typed = std::any_of(sites_by_id.begin(), sites_by_id.end(),
                                 [](const auto& entry) { return entry.second.rad_type.has_value(); });
  // The older form holds one site per centre: two sites sharing a centre
  // (which only a loaded or Helios state makes) keep the current form so
  // that neither is lost.
  std::set<RadCell> centres;
  bool shared_centre = false;
  for (const auto& [id, site] : sites_by_id) shared_centre = shared_centre || !centres.insert(site.center).second;
  if (site_cells.empty() && !typed && !shared_centre) {
    auto put = [&](const RadSite& site) {
      if (!wire.sites.contains(site.center)) wire.creation_order.push_back(site.center);
      wire.sites.insert_or_assign(site.center, site);
    };
    // Sites go in by creation order first. The second pass visits all of them again, but adds to
    // the order only those that the list lacked.
    for (const RadSiteId id : creation_order_by_id) {
      if (const auto found = sites_by_id.find(id); found != sites_by_id.end()) put(found->second);
    }
    for (const auto& [id, site] : sites_by_id) put(site);
    return wire;
  }
  wire.sites_by_id = sites_by_id;
  wire.creation_order_by_id = creation_order_by_id;
  return wire;
}

// Accepts sites keyed by id, by centre or both, and restores the rules the other methods need:
// unique ids other than 0 for sites keyed by centre, an order naming each site once, and a next id
// beyond those in use.
RadiationState RadiationState::from_wire(RadiationStateWire wire) {
  RadiationState state;
  // If all sites are keyed by centre and have id 0, numbering starts at 1 and the saved counter is
  // ignored.
  const bool older =
      wire.sites_by_id.empty() && !wire.sites.empty() &&
      std::all_of(wire.sites.begin(), wire.sites.end(), [](const auto& entry) { return entry.second.id == 0; });
  std::uint64_t counter = older ? 1 : wire.next_site_id;
  state.sites_by_id = std::move(wire.sites_by_id);
  std::vector<RadSiteId> order = std::move(wire.creation_order_by_id);
  auto adopt = [&](RadSite site) {
    RadSiteId id = site.id;
    // A site keeps its own id unless that is 0 or taken. Three older sites with id 0 become 1, 2
    // and 3 in creation order.
    if (id == 0 || state.sites_by_id.contains(id)) {
      id = std::max<std::uint64_t>(counter, 1);
      while (state.sites_by_id.contains(id)) id = id == std::numeric_limits<RadSiteId>::max() ? 1 : id + 1;
      counter = id == std::numeric_limits<RadSiteId>::max() ? 1 : id + 1;
    }
    site.id = id;
    state.sites_by_id.emplace(id, std::move(site));
    order.push_back(id);
  };
  for (const RadCell& centre : wire.creation_order) {
    const auto found = wire.sites.find(centre);
    if (found == wire.sites.end()) continue;
    adopt(std::move(found->second));
    // Erased once adopted, so that the loop below takes up only sites the saved order did not
    // name.
    wire.sites.erase(found);
  }
  for (auto& [centre, site] : wire.sites) adopt(std::move(site));
  // The map key decides where it and the id inside the site disagree.
  for (auto& [id, site] : state.sites_by_id) site.id = id;
  std::set<RadSiteId> seen;
  // Unknown and repeated ids are dropped, and sites missing from the order follow in id order:
  // sites 1, 2 and 3 with the order 3, 3, 9 give 3, 1, 2.
  for (const RadSiteId id : order) {
    if (state.sites_by_id.contains(id) && seen.insert(id).second) state.creation_order_by_id.push_back(id);
  }
  for (const auto& [id, site] : state.sites_by_id) {
    if (!seen.contains(id)) state.creation_order_by_id.push_back(id);
  }
  if (state.sites_by_id.empty()) {
    state.next_site_id = counter;
  } else {
    const RadSiteId largest = state.sites_by_id.rbegin()->first;
    // A largest id of 7 with a counter of 3 makes the next id 8. At the top of the range past is
    // 0, so that adding 1 cannot overflow and the counter decides.
    const std::uint64_t past = largest == std::numeric_limits<RadSiteId>::max() ? 0 : largest + 1;
    state.next_site_id = std::max({counter, past, std::uint64_t{1}});
  }
  state.cells = std::move(wire.cells);
  // A level that is not a finite number cannot take part in the x87
  // arithmetic: such an entry is dropped.
  std::erase_if(state.cells, [](const auto& entry) { return !X87Chop53::load_f64(entry.second.bits()).has_value(); });
  state.site_cells = std::move(wire.site_cells);
  // Levels of 0 and empty cells are never kept.
  for (auto cell = state.site_cells.begin(); cell != state.site_cells.end();) {
    std::erase_if(cell->second, [](const auto& level) { return level.second == 0; });
    cell = cell->second.empty() ? state.site_cells.erase(cell) : std::next(cell);
  }
  return state;
}

// The order and width of the writes are part of the hash, so changing either changes the hash of
// an equal state. Each optional part follows a 1 or 0 that tells whether it is there.
void RadSite::hash_into(StateHasher& hasher) const {
  hasher.write_u64(id);
  hasher.write_u16(center.first);
  hasher.write_u16(center.second);
  for (const std::int32_t v : {spread, radius_leptons, level, level_steps, duration, remaining, level_timer.start_frame,
                               level_timer.duration, light.timer.start_frame, light.timer.duration}) {
    hasher.write_i32(v);
  }
  hash_i32s(hasher, light.base_tint);
  hasher.write_i32(light.decrement);
  hasher.write_i64(light.source ? 1 : 0);
  if (light.source) {
    const PointLight& source = *light.source;
    hasher.write_i32(source.center_x);
    hasher.write_i32(source.center_y);
    hasher.write_i32(source.radius_leptons);
    hasher.write_i32(source.intensity);
    hash_i32s(hasher, source.tint);
    hasher.write_u8(source.active);
    hasher.write_u8(source.detail);
  }
  hasher.write_i64(rad_type ? 1 : 0);
  if (rad_type) {
    hasher.write(std::span(reinterpret_cast<const std::uint8_t*>(rad_type->data()), rad_type->size()));
    // Closes the name with a byte that UTF-8 text never contains, so its end cannot run into the
    // next field.
    hasher.write_u8(0xFF);
  }
  hasher.write_i64(firing_house ? 1 : 0);
  if (firing_house) hasher.write_u32(firing_house->value);
  hasher.write_i64(invoker ? 1 : 0);
  if (invoker) hasher.write_u64(*invoker);
}

void RadiationState::hash_site_cells(StateHasher& hasher) const {
  for (const auto& [cell, levels] : site_cells) {
    hasher.write_u16(cell.first);
    hasher.write_u16(cell.second);
    for (const auto& [id, level] : levels) {
      hasher.write_u64(id);
      hasher.write_i32(level);
    }
  }
}

void RadiationState::hash_state(StateHasher& hasher) const {
  // Every levelled cell of either form in cell order; a cell of both counts
  // with its per-site sum, as the damage code reads it.
  auto stock = cells.begin();
  auto typed = site_cells.begin();
  while (stock != cells.end() || typed != site_cells.end()) {
    // On a tie the per-site entry leads and both iterators advance. With shared levels at (2, 1)
    // and (4, 0) and per-site levels at (2, 1), the hash gets (2, 1) with the per-site sum and
    // then (4, 0) with its shared level.
    const bool take_typed = typed != site_cells.end() && (stock == cells.end() || typed->first <= stock->first);
    const RadCell cell = take_typed ? typed->first : stock->first;
    NativeF64Bits bits = stock != cells.end() && stock->first == cell ? stock->second : NativeF64Bits{};
    if (take_typed) {
      std::int32_t sum = 0;
      for (const auto& entry : typed->second) sum = util::wrapping::add(sum, entry.second);
      // The sum is hashed as the bits of a double, the same form a shared level has.
      bits = NativeF64Bits::from_bits(std::bit_cast<std::uint64_t>(static_cast<double>(sum)));
      ++typed;
    }
    if (stock != cells.end() && stock->first == cell) ++stock;
    hasher.write_u16(cell.first);
    hasher.write_u16(cell.second);
    hasher.write_f64_bits(bits);
  }
  hash_site_cells(hasher);
  hasher.write_u64(next_site_id);
  // Newest first, as tick_decay() walks them, so two states that differ only in site order hash
  // differently.
  for (auto it = creation_order_by_id.rbegin(); it != creation_order_by_id.rend(); ++it) {
    if (const RadSite* found = site(*it)) found->hash_into(hasher);
  }
}

std::optional<std::string> validate_site_order(const RadiationState& state) {
  std::set<RadSiteId> seen;
  for (const RadSiteId id : state.creation_order_by_id) {
    if (!seen.insert(id).second) return "duplicate radiation site in update order";
    const RadSite* found = state.site(id);
    if (found == nullptr || found->id != id) return "radiation update order has no matching site";
  }
  // The listed ids are distinct and all exist by now, so equal counts prove that no site is left
  // out.
  if (seen.size() != state.sites_by_id.size()) return "radiation site is missing from update order";
  return std::nullopt;
}

}  // namespace sim::vision::radiation

void util::save_codec::ProxyForm<sim::vision::radiation::RadiationState>::from_proxy(
    sim::vision::radiation::RadiationState& state, Proxy&& wire) {
  // In this mode the state is only reset to its default, and the wire form is not converted.
  if (layout::describing()) {
    state = sim::vision::radiation::RadiationState{};
    return;
  }
  state = sim::vision::radiation::RadiationState::from_wire(std::move(wire));
}
