/*
 * Turns slider percentages into object counts and puts that many objects, as far as room allows,
 * on cells in play. place_slider_objects collects the play cells once and runs the passes in a
 * fixed order, buildings before units. The building passes test whole foundations, while
 * spawn_foots sorts cells into land and water and lets scatter put single objects on them. All
 * passes work on the same grid and append to the same output, and limits on tries mean that a
 * crowded map gets fewer objects.
 */
#include "map/rmg/slider_objects.h"

#include <algorithm>

#include "map/rmg/grid.h"
#include "map/rmg/rng.h"
#include "map/rmg/sites.h"

namespace map::rmg::embellish {
namespace {

constexpr std::int64_t kStartClearance = 196;  // 14 cells from every start
// Each is XORed into the map's 16-bit seed. They must differ from one another, or two kinds would
// make the same draws, and changing one moves that kind's objects for an existing seed.
constexpr std::uint16_t kTechSeed = 0x7EC1;
constexpr std::uint16_t kDerelictSeed = 0x5B17;
constexpr std::uint16_t kCivilianSeed = 0x3A71;
constexpr std::uint16_t kAnimalSeed = 0x6C2D;
constexpr std::uint16_t kWildSeed = 0x51BE;

// Compares squares and allows the limit itself: 13 cells straight away gives 169 and fails, 14
// gives 196 and passes.
bool far_from_starts(std::span<const fairness::Start> starts, std::int32_t x, std::int32_t y) {
  return std::none_of(starts.begin(), starts.end(), [&](const fairness::Start& s) {
    return sites::distance_sq(s.first, s.second, x, y) < kStartClearance;
  });
}

std::int32_t pick(rng::RmgRng& rng, std::size_t n) { return rng.uniform(0, static_cast<std::int32_t>(n) - 1); }

// Fisher-Yates from the back: m is compared before it is lowered, so four entries are swapped at m
// = 3, 2 and 1. Fewer than two entries make no draw.
void shuffle(std::vector<std::size_t>& perm, rng::RmgRng& rng) {
  for (std::size_t m = perm.size(); m-- > 1;)
    std::swap(perm[m], perm[static_cast<std::size_t>(rng.uniform(0, static_cast<std::int32_t>(m)))]);
}

// The type is drawn once per building and kept for its 100 tries; if none fits, that building is
// given up. Neither types nor play may be empty.
void extra_tech_buildings(const fairness::FairCtx& ctx, std::span<const fairness::Start> starts,
                          std::span<const sites::Cell> play, std::span<const urban_catalog::TechType> types,
                          std::int32_t extra, std::uint16_t seed, urban_records::ObjectOutput& out) {
  rng::RmgRng rng = rng::RmgRng::seeded(seed ^ kTechSeed);
  for (std::int32_t b = 0; b < extra; ++b) {
    const urban_catalog::TechType& type = types[static_cast<std::size_t>(pick(rng, types.size()))];
    if (type.foot.empty()) continue;
    for (std::int32_t attempt = 0; attempt < 100; ++attempt) {
      const auto [x, y] = play[static_cast<std::size_t>(pick(rng, play.size()))];
      const grid::GridCell* anchor = ctx.grid.get(x, y);
      if (!far_from_starts(starts, x, y) || anchor == nullptr) continue;
      // The whole foundation must be free and on the anchor's level. The level read relies on
      // free_ground, asked first, rejecting cells for which get returns null.
      const bool fits = std::all_of(type.foot.begin(), type.foot.end(), [&](const urban_catalog::Cell& d) {
        const grid::GridCell* cell = ctx.grid.get(x + d.first, y + d.second);
        return sites::free_ground(ctx, x + d.first, y + d.second) && cell->level == anchor->level;
      });
      if (!fits) continue;
      sites::place_building(ctx.grid, out, type.name, type.foot, x, y);
      break;
    }
  }
}

// The tries are shared by all the buildings rather than counted for each. The cell list is
// filtered once up front, so site_fits has to test the grid again as it stands at each try.
void derelict_buildings(const fairness::FairCtx& ctx, std::span<const fairness::Start> starts,
                        std::span<const sites::Cell> play, const urban_catalog::UrbanCatalog& catalog,
                        std::int32_t percent, std::uint16_t seed, urban_records::ObjectOutput& out) {
  std::vector<const urban_catalog::UrbanStructure*> types;
  for (const auto& s : catalog.derelicts)
    if (s.foot) types.push_back(&s);
  if (types.empty()) return;
  // The shift multiplies by 0.6 and truncates: 50 percent gives 30. The play area caps this at one
  // per 900 cells, so 9000 cells allow only 10, and the outer max still asks for one on a small
  // map.
  const std::int64_t by_percent = (static_cast<std::int64_t>(std::min(percent, 100)) * 314580) >> 19;
  const std::int64_t count =
      std::max<std::int64_t>(std::min(by_percent, static_cast<std::int64_t>(play.size() / 900)), 1);
  std::vector<sites::Cell> cells;
  for (const auto& [x, y] : play)
    if (sites::free_ground(ctx, x, y) && far_from_starts(starts, x, y)) cells.emplace_back(x, y);
  if (cells.empty()) return;
  rng::RmgRng rng = rng::RmgRng::seeded(seed ^ kDerelictSeed);
  std::vector<sites::Cell> placed;
  for (std::int64_t attempt = 0; attempt < count * 120 && static_cast<std::int64_t>(placed.size()) < count; ++attempt) {
    const auto [x, y] = cells[static_cast<std::size_t>(pick(rng, cells.size()))];
    const urban_catalog::UrbanStructure& type = *types[static_cast<std::size_t>(pick(rng, types.size()))];
    // 143 is one below 12 squared, so anchors end up at least 12 cells apart.
    const bool crowded = std::any_of(placed.begin(), placed.end(), [&](const sites::Cell& c) {
      return sites::distance_sq(c.first, c.second, x, y) <= 143;
    });
    if (crowded || !sites::site_fits(ctx, x, y, *type.foot, 1, 0)) continue;
    sites::place_building(ctx.grid, out, type.name, *type.foot, x, y);
    // Marks the object just placed, which relies on place_building having appended it last.
    out.objects.back().spare = 1;
    placed.emplace_back(x, y);
  }
}

}  // namespace

// Multiplies by 0.4, truncates and wants at least one: 50 percent wants 20, so 15 already placed
// leave 5. A surplus gives 0, not a negative number.
std::int32_t extra_tech(std::int32_t percent, std::size_t tech_placed) {
  if (percent < 1) return 0;
  const std::int64_t wanted =
      std::max<std::int64_t>((static_cast<std::int64_t>(std::min(percent, 100)) * 209720) >> 19, 1);
  const auto placed = static_cast<std::int64_t>(tech_placed);
  return placed < wanted ? static_cast<std::int32_t>(wanted - placed) : 0;
}

// Deals the names like a deck of cards: each entry is used once before any returns, so three names
// and seven objects make two full rounds and one more. Cells are checked only against taken, so
// the caller must pass cells that suit the names.
void scatter(grid::RmgGrid& grid, std::span<const Cell> cells, std::span<const NamedKind> names, std::int32_t count,
             rng::RmgRng& rng, urban_records::ObjectOutput& out, std::vector<Cell>& taken) {
  if (names.empty() || cells.empty() || count <= 0) return;
  std::vector<std::size_t> perm(names.size());
  for (std::size_t i = 0; i < perm.size(); ++i) perm[i] = i;
  shuffle(perm, rng);
  // Starting at the end makes the first placement find the deck used up, so two or more names are
  // shuffled twice before the first is dealt. Dropping either shuffle would shift the later draws.
  std::size_t next = names.size();
  std::int32_t placed = 0;
  std::int64_t tries = 0;
  const std::int64_t max_tries = static_cast<std::int64_t>(count) * 60;
  for (;;) {
    const auto [x, y] = cells[static_cast<std::size_t>(pick(rng, cells.size()))];
    ++tries;
    const bool near = std::any_of(taken.begin(), taken.end(),
                                  [&](const Cell& c) { return sites::distance_sq(c.first, c.second, x, y) < 9; });
    if (near) {
      if (tries >= max_tries) return;
      continue;
    }
    if (next == names.size()) {
      if (names.size() >= 2) shuffle(perm, rng);
      next = 0;
    }
    const NamedKind& name = names[perm[next]];
    if (grid::GridCell* cell = grid.get_mut(x, y)) cell->occupied = 1;
    rmg_construction_trace::RmgConstructionEntry event;
    event.name = name.first;
    event.cell = std::pair(static_cast<std::uint16_t>(x), static_cast<std::uint16_t>(y));
    // Both sizes are read before the appends below, so they are the positions the object and the
    // event are about to take.
    event.entity_index = out.placement_base + out.objects.size();
    event.ordinal = out.trace.entries.size();
    event.source = 2;
    out.trace.entries.push_back(std::move(event));
    const std::int32_t facing = rng.uniform(0, 7);
    out.objects.push_back({name.first, static_cast<std::int16_t>(x), static_cast<std::int16_t>(y), 0, name.second,
                           static_cast<std::uint8_t>(facing * 32)});
    taken.emplace_back(x, y);
    ++placed;
    if (tries >= max_tries || placed == count) return;
    ++next;
  }
}

void spawn_foots(const fairness::FairCtx& ctx, std::span<const fairness::Start> starts,
                 std::span<const Cell> play_cells, const urban_catalog::SpawnFoots& foots, std::int32_t percent,
                 std::uint16_t seed, urban_records::ObjectOutput& out) {
  using entities::EntityCategory;
  std::vector<NamedKind> land;
  std::vector<NamedKind> water;
  for (const auto& n : foots.infantry_land) land.emplace_back(n, EntityCategory::Infantry);
  for (const auto& n : foots.vehicles_land) land.emplace_back(n, EntityCategory::Unit);
  for (const auto& n : foots.infantry_water) water.emplace_back(n, EntityCategory::Infantry);
  for (const auto& n : foots.vehicles_water) water.emplace_back(n, EntityCategory::Unit);
  if (land.empty() && water.empty()) return;
  std::vector<Cell> land_cells;
  std::vector<Cell> water_cells;
  for (const auto& [x, y] : play_cells) {
    if (!far_from_starts(starts, x, y)) continue;
    if (sites::free_ground(ctx, x, y)) land_cells.emplace_back(x, y);
    if (sites::open_water(ctx, x, y)) water_cells.emplace_back(x, y);
  }
  // Multiplies by 1.2 and truncates, so 50 percent gives 60; the next line caps it at one per 90
  // play cells.
  std::int64_t o = (static_cast<std::int64_t>(std::min(percent, 100)) * 629160) >> 19;
  o = std::max<std::int64_t>(std::min(o, static_cast<std::int64_t>(play_cells.size() / 90)), 1);
  // About a third goes to water: o = 100 gives 17100 >> 9 = 33 there and leaves 67 for land. With
  // o = 1 the minimum of one water object uses up the whole amount and land gets none.
  const std::int64_t w = water.empty() || water_cells.empty() ? 0 : std::max<std::int64_t>((o * 171) >> 9, 1);
  const std::int64_t l = land.empty() ? 0 : std::max<std::int64_t>(o - w, 0);
  rng::RmgRng rng = rng::RmgRng::seeded(seed);
  // Shared by both calls, so land and water objects keep their distance from each other as well.
  std::vector<Cell> taken;
  scatter(ctx.grid, land_cells, land, static_cast<std::int32_t>(l), rng, out, taken);
  scatter(ctx.grid, water_cells, water, static_cast<std::int32_t>(w), rng, out, taken);
}

void place_slider_objects(const fairness::FairCtx& ctx, const SliderInputs& input,
                          std::span<const fairness::Start> starts, const urban_catalog::UrbanCatalog& catalog,
                          std::span<const urban_catalog::TechType> tech_types, std::size_t tech_placed,
                          urban_records::ObjectOutput& out) {
  const std::int32_t extra = extra_tech(input.tech, tech_placed);
  if ((extra == 0 || tech_types.empty()) && input.derelicts <= 0 && input.civilians <= 0 && input.animals <= 0 &&
      input.wild <= 0)
    return;
  const std::vector<sites::Cell> play = sites::play_cells(ctx);
  if (play.empty()) return;
  if (extra > 0 && !tech_types.empty()) extra_tech_buildings(ctx, starts, play, tech_types, extra, input.seed16, out);
  if (input.derelicts > 0) derelict_buildings(ctx, starts, play, catalog, input.derelicts, input.seed16, out);
  if (input.civilians > 0)
    spawn_foots(ctx, starts, play, catalog.civilians, input.civilians, input.seed16 ^ kCivilianSeed, out);
  if (input.animals > 0)
    spawn_foots(ctx, starts, play, catalog.animals, input.animals, input.seed16 ^ kAnimalSeed, out);
  if (input.wild > 0) spawn_foots(ctx, starts, play, catalog.wild, input.wild, input.seed16 ^ kWildSeed, out);
}

}  // namespace map::rmg::embellish
