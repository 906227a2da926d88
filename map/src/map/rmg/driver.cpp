/*
 * Runs whole map generations: it gathers options, settings and theater data into the pipeline's
 * input, runs the pipeline, and turns the outcome into a map file with lighting, entities and
 * damage. When the options ask for fair starts, base room or sea access, several seeds are
 * generated and the first acceptable one, or else the best scored, is returned. Each run owns its
 * grid, scratch and generators, which is what lets candidates run on separate threads. Side
 * choices such as damage use generators of their own, seeded from the map's seed, so they leave
 * the main sequence untouched.
 */
#include "map/rmg/driver.h"

#include <algorithm>
#include <system_error>
#include <thread>

#include "fmt/format.h"
#include "map/rmg/grid.h"
#include "map/rmg/randomize.h"
#include "map/rmg/rng.h"
#include "map/rmg/settings.h"
#include "map/rmg/x87.h"
#include "map/tileset.h"
#include "rules/overlay_types.h"
#include "rules/terrain_rules.h"
#include "util/ascii.h"
#include "util/log.h"
#include "util/panic.h"
#include "util/retail_trig.h"

namespace map::rmg::driver {
namespace {

constexpr std::string_view kLogTarget = "tilmark_map::map::rmg::build";
using util::native_x87::X87Chop53;

// Seeds of the steps that must not disturb the main generator.
constexpr std::uint32_t kPickSeed = 46877;
// Mixed by exclusive or with the map's seed, so one seed gives the same damage each time.
constexpr std::uint32_t kRuinsSeed = 54438;
constexpr std::uint32_t kDerelictSeed = 11411;

// The time option is the index into the light tables. Nothing is returned when it is out of range
// or a table is too short, so a short table cannot be read past its end.
std::optional<Lighting> lighting_of(const options::RmgOptions& options, const settings::RmgSettings& settings) {
  const std::int32_t t = options.time;
  if (t < 0 || static_cast<std::size_t>(t) >= settings.level_light.size()) return std::nullopt;
  const auto at = static_cast<std::size_t>(t);
  Lighting light;
  light.level = settings.level_light[at];
  // A mood replaces the ambient light and the colours, but the level light still comes from the
  // time of day.
  if (const extras::MoodLight* mood = settings.extras.mood(options.extras.get(extras::Extra::Mood))) {
    light.ambient = mood->ambient;
    light.red = mood->red;
    light.green = mood->green;
    light.blue = mood->blue;
    return light;
  }
  const bool temperate = options.theater == 0;
  const auto& ambient = temperate ? settings.temperate_ambient_light : settings.snow_ambient_light;
  const auto& rgb = temperate ? settings.temperate_ambient_rgb : settings.snow_ambient_rgb;
  if (ambient.size() <= at || rgb[0].size() <= at || rgb[1].size() <= at || rgb[2].size() <= at) return std::nullopt;
  light.ambient = ambient[at];
  light.red = rgb[0][at];
  light.green = rgb[1][at];
  light.blue = rgb[2][at];
  return light;
}

bool is_tech_name(std::span<const urban_catalog::TechType> tech, std::string_view name) {
  return std::any_of(tech.begin(), tech.end(),
                     [&](const auto& type) { return util::ascii::equals_ignore_case(type.name, name); });
}

// objects[i] must be the entity at first + i, so the caller has to append the objects in order and
// without gaps. Tech buildings and anything but structures are left out and use no draws.
void war_damage(map_file::MapFile& map, std::size_t first, std::span<const urban_records::UrbanObject> objects,
                const options::RmgOptions& options, std::span<const urban_catalog::TechType> tech, std::uint16_t s) {
  const std::uint8_t ruins = options.extras.get(extras::Extra::Ruins);
  if (ruins != 1 && ruins != 2) return;
  const std::int32_t chance = ruins == 1 ? 35 : 75;
  rng::RmgRng rng = rng::RmgRng::seeded(kRuinsSeed ^ s);
  for (std::size_t i = 0; i < objects.size(); ++i) {
    if (objects[i].kind != entities::EntityCategory::Structure || is_tech_name(tech, objects[i].name)) continue;
    // Both numbers are drawn before the chance is looked at, so the two ruin settings read the
    // same sequence: for the same objects, every building hit at 35 percent is hit at 75 percent
    // too, with the same health.
    const std::int32_t d = rng.uniform(0, 99);
    const std::int32_t h = rng.uniform(51, 153);
    if (d < chance && first + i < map.entities.size()) map.entities[first + i].health = h;
  }
}

// Runs after war_damage and takes the lower of the old and the drawn health, so it never repairs a
// building.
void derelicts_and_damage(map_file::MapFile& map, std::size_t first,
                          std::span<const urban_records::UrbanObject> objects, const options::RmgOptions& options,
                          std::uint16_t s) {
  if (options.derelicts <= 0 && options.damage <= 0) return;
  rng::RmgRng rng = rng::RmgRng::seeded(kDerelictSeed ^ s);
  if (options.derelicts > 0) {
    for (std::size_t i = 0; i < objects.size(); ++i) {
      // Bit 0 of `spare` marks the objects that become derelict.
      if ((objects[i].spare & 1) == 0 || first + i >= map.entities.size()) continue;
      entities::MapEntity& entity = map.entities[first + i];
      entity.structure.derelict = true;
      entity.powered = false;
      entity.health = std::min(entity.health, rng.uniform(34, 200));
    }
  }
  if (options.damage > 0) {
    const std::int64_t d = std::min(options.damage, 100);
    // The highest health a damaged building may keep falls by about 1.66 for each percent: 199 at
    // 1, 117 at 50 and 34 at 100. It stops at the lower bound of the draw, so the range is never
    // reversed.
    const auto top = static_cast<std::int32_t>(200 - ((d * 870338) >> 19));
    // Goes over every structure on the map, not just the urban objects, and so can also hit
    // derelicts.
    for (entities::MapEntity& entity : map.entities) {
      if (entity.category != entities::EntityCategory::Structure) continue;
      if (rng.uniform(0, 99) < d) entity.health = std::min(entity.health, rng.uniform(34, top));
    }
  }
}

// The result points into the theater, the blocks and the settings, which must all outlive the
// pipeline run. The urban source and the waterfall flag are not set here; generate_once fills them
// in.
pipeline::PipelineInput pipeline_input(const options::RmgOptions& o, const settings::RmgSettings& settings,
                                       const ResolvedTheaterInputs& theater, const tile_blocks::TileBlocks& blocks,
                                       const GenerationObjects& objects) {
  using extras::Extra;
  pipeline::PipelineInput in;
  in.farm_fence = theater.farm_fence;
  in.town_fence = theater.town_fence;
  in.fair_tech_name = settings.extras.fair_tech;
  in.tech_count = o.tech_buildings;
  in.derelicts = o.derelicts;
  in.civilians = o.civilians;
  in.animals = o.animals;
  in.wild = o.wild;
  in.seed16 = o.seed_u16();
  in.base_room = o.extras.get(Extra::BaseRoom);
  in.roads = o.extras.get(Extra::Roads);
  in.fair_derricks = o.extras.get(Extra::FairTech);
  in.landmark = o.extras.get(Extra::Landmark);
  in.centre_gems = o.extras.get(Extra::CentreGems);
  in.countryside = o.extras.get(Extra::Countryside);
  in.town_fences = o.extras.get(Extra::Fences);
  in.wheel_impassable = theater.wheel_impassable;
  in.tiles = &theater.tiles;
  in.tile_blocks = &blocks;
  const std::vector<bool>* morphable = &theater.tile_morphable;
  // Holds a pointer to the theater's table rather than a copy. Tile numbers outside the table,
  // negative ones included, count as not morphable.
  in.is_morphable = [morphable](std::int32_t tile) {
    return tile >= 0 && static_cast<std::size_t>(tile) < morphable->size() &&
           (*morphable)[static_cast<std::size_t>(tile)];
  };
  in.zone_facts = theater.zone_facts;
  in.tech_types = objects.tech;
  in.urban_catalog = &settings.urban;
  in.trig = theater.trig;
  in.map_type = o.map_type;
  in.accessibility = o.accessibility;
  in.region_size = o.region_size;
  in.theater = o.theater;
  in.players = o.num_players;
  in.water = o.water_amount;
  in.resources = o.resources;
  in.tiberium = o.tiberium;
  in.min_tiberium = settings.min_tiberium;
  in.max_tiberium = settings.max_tiberium;
  in.tiberium_layout = o.tiberium_layout;
  in.ruggedness = o.ruggedness;
  in.vegetation = o.vegetation;
  in.width_index = o.width;
  in.max_trees = settings.max_trees;
  in.urban_presence = o.urban_presence;
  in.fair_starts = o.tilm_fair;
  in.sea_access = o.extras.get(Extra::SeaAccess) != 0;
  in.urban_enabled = objects.urban_enabled ? 1 : 0;
  in.cliff_back = theater.cliff_back;
  in.ore_variant = o.extras.get(Extra::OreVariant);
  in.town_variant = o.extras.get(Extra::TownVariant);
  return in;
}

// These are the options whose success depends on the seed; candidate_seeds and
// generate_map_observed must agree on them, so both ask here.
bool searches_candidates(const options::RmgOptions& options) {
  return options.tilm_fair || options.extras.get(extras::Extra::BaseRoom) != 0 ||
         options.extras.get(extras::Extra::SeaAccess) != 0;
}

// Only for a run that succeeded; a missing report stops the program as a broken invariant.
const fairness::FairnessReport& report_of(const GeneratedMapRun& run) {
  if (!run.generated.fairness) util::invariant_failed("a run of the pipeline carries its fairness report");
  return *run.generated.fairness;
}

}  // namespace

std::string GenerationError::message() const {
  return fmt::format("random map with seed {}: {}", seed, zones.message());
}

// A land type without a row or without a wheel speed stays passable in this table.
std::array<bool, 16> wheel_impassable_from_rules(const rules::terrain_rules::TerrainRules& terrain) {
  std::array<bool, 16> out{};
  for (std::uint8_t i = 0; i < 16; ++i) {
    const auto* row = terrain.semantics_for_land_type(i);
    if (row == nullptr || !row->speed_costs.wheel) continue;
    // Anything but a clear "greater than one percent" blocks wheels, so a speed of exactly one
    // percent is impassable.
    out[i] = rules::terrain_rules::compare_speed_to_one_percent(*row->speed_costs.wheel) !=
             util::native_x87::MaskedX87Ordering::Greater;
  }
  return out;
}

std::vector<zones::OverlayZoneFacts> zone_facts_from_registry(
    const rules::overlay_types::OverlayTypeRegistry& overlays) {
  std::vector<zones::OverlayZoneFacts> facts;
  for (std::uint32_t id = 0; id < 256; ++id) {
    const auto* flags = overlays.flags(static_cast<std::uint8_t>(id));
    // Stopping at the first gap keeps the position in the list equal to the overlay id.
    if (flags == nullptr) break;
    zones::OverlayZoneFacts f;
    f.early_land = rules::overlay_types::uses_early_recalc_land_branch(*flags);
    f.land = rules::terrain_rules::as_index(flags->land);
    // Zero speed: its land type has no wheeled speed in the rules.
    if (flags->crushable) {
      // The order of the tests settles overlays with several flags: crushable goes before wall,
      // and wall before rock.
      f.has_class = true;
      f.zone_class = zones::kCrushable;
    } else if (flags->wall) {
      f.has_class = true;
      f.zone_class = zones::kWall;
    } else if (flags->wheel_blocked || flags->is_a_rock) {
      f.has_class = true;
      f.zone_class = zones::kImpassable;
    } else {
      // Of the remaining overlays only rubble carries a class of its own.
      f.has_class = flags->is_rubble;
      f.zone_class = zones::kOpen;
    }
    facts.push_back(f);
  }
  return facts;
}

ResolvedTheaterInputs ResolvedTheaterInputs::from_theater(const tileset::TilesetLookup& tilesets,
                                                          const tiles::TileIds& tiles,
                                                          const rules::terrain_rules::TerrainRules& terrain,
                                                          const rules::overlay_types::OverlayTypeRegistry& overlays,
                                                          std::uint8_t cliff_back,
                                                          const extras::ExtrasSettings& extras) {
  ResolvedTheaterInputs in;
  // One entry per tile, false at first; a tile that lies in no tileset stays not morphable.
  in.tile_morphable.resize(tilesets.len());
  for (std::size_t t = 0; t < tilesets.len(); ++t) {
    const auto tile = static_cast<std::uint16_t>(t);
    for (std::size_t s = 0; s < tilesets.bounds.size(); ++s) {
      const auto first = static_cast<std::uint16_t>(tilesets.bounds[s].first_tile);
      const auto end = static_cast<std::uint16_t>(first + tilesets.bounds[s].count);
      // The range is half open: a set with first tile 10 and count 5 covers 10 to 14. The first
      // set that holds the tile decides.
      if (first <= tile && tile < end) {
        in.tile_morphable[t] = s < tilesets.morphable.size() && tilesets.morphable[s];
        break;
      }
    }
  }
  in.tiles = tiles;
  in.wheel_impassable = wheel_impassable_from_rules(terrain);
  in.zone_facts = zone_facts_from_registry(overlays);
  in.trig = &util::retail_trig::TrigTable::embedded();
  const auto fence = [&](const std::string& name) -> std::optional<std::uint8_t> {
    const auto id = overlays.id_for_name(name);
    // Id 255 counts as no fence, just like a name that is not found.
    if (!id || *id == 255) return std::nullopt;
    return id;
  };
  in.farm_fence = fence(extras.farm_fence);
  in.town_fence = fence(extras.town_fence);
  in.cliff_back = cliff_back;
  return in;
}

GenerationSnapshot GenerationPointView::snapshot() const {
  // The view shows a generation still under way, so the snapshot builds a map of its own and
  // copies the markers. Placed buildings are not part of it.
  GenerationSnapshot out{emit::empty_map_file(options, width, height), {markers.begin(), markers.end()}};
  emit::populate(out.map, grid, terrain, {}, markers);
  return out;
}

std::vector<std::uint16_t> candidate_seeds(const options::RmgOptions& options) {
  const std::uint16_t s = options.seed_u16();
  if (!searches_candidates(options)) return {s};
  const auto [w, h] = grid::generated_dimensions(options);
  const std::int64_t area = static_cast<std::int64_t>(w) * h;
  // Larger maps get fewer tries: 120 x 120 is 14400 cells and gets six, 250 x 250 is 62500 and
  // gets four, anything above gets two.
  const std::uint32_t n = area < 14401 ? 6 : area < 62501 ? 4 : 2;
  std::vector<std::uint16_t> seeds;
  // The first seed is the original one. The sums wrap at 16 bits: from 60000 the next candidate is
  // 67919 - 65536 = 2383.
  for (std::uint32_t k = 0; k < n; ++k) seeds.push_back(static_cast<std::uint16_t>((s + 7919u * k) & 0xFFFFu));
  return seeds;
}

std::size_t select_candidate(std::span<const fairness::FairnessReport> reports) {
  if (reports.empty()) util::invariant_failed("Fair Starts includes the original seed");
  // The order of the reports matters, since the earliest acceptable one wins even over a later one
  // with a higher score.
  for (std::size_t k = 0; k < reports.size(); ++k)
    if (reports[k].is_acceptable()) return k;
  std::size_t best = 0;
  for (std::size_t k = 1; k < reports.size(); ++k)
    if (reports[k].score() > reports[best].score()) best = k;
  return best;
}

GenerationResult generate_once(const options::RmgOptions& options, const settings::RmgSettings& settings,
                               const ResolvedTheaterInputs& theater, const tile_blocks::TileBlocks& blocks,
                               const GenerationObjects& objects, const GenerationObserver& observer) {
  const std::uint16_t s = options.seed_u16();
  // Urban picks draw from this separate generator. The lambdas below hold a reference to it, so it
  // has to live until the pipeline has finished.
  rng::RmgRng pick = rng::RmgRng::seeded(kPickSeed ^ s);
  pipeline::PipelineInput input = pipeline_input(options, settings, theater, blocks, objects);
  // The outside catalog goes first. If it was asked for but is absent, the map is made without an
  // urban source and does not fall back to the settings' own catalog.
  if (objects.urban_enabled && options.urban_areas) {
    if (objects.urban != nullptr)
      input.urban_source = pipeline::UrbanSource{objects.urban, [&pick] { return pick.next_word(); }};
    else
      util::log::warn(kLogTarget, "random map: urban areas requested without an urban catalog");
  } else if (options.tilm_urban && options.urban_presence > 0) {
    input.urban_source = pipeline::UrbanSource{&settings.urban, [&pick] { return pick.next_word(); }};
    input.tilm_presence = std::min(options.urban_presence, 100);
    input.urban_presence = 1;
  }
  const auto [w, h] = grid::generated_dimensions(options);

  rng::RmgRng rng = rng::RmgRng::seeded(s);
  // The first word of the main generator decides on waterfalls, about one map in four. It is drawn
  // whatever the options say; skipping it would shift every later draw and change the map.
  const auto first = X87Chop53::mul(x87::load_word(rng.next_word()), x87::unit_scale());
  input.waterfalls = X87Chop53::compare(first, x87::load_f64(0.25)) == std::strong_ordering::less ? 1 : 0;
  grid::RmgScratch scratch = grid::RmgScratch::from_geometry(w, h);
  grid::RmgGrid grid(w, h);
  x87::Gaussian gaussian;

  // Lets the observer see the empty grid before any stage has run.
  if (observer) observer(GenerationPointView{options, grid, {}, {}, w, h, pipeline::kBeforeFirstStage});
  const pipeline::Observer stages = [&](pipeline::Stage stage, const grid::RmgGrid& g,
                                        std::span<const emit::StartMarker> markers,
                                        std::span<const emit::NamedCell> terrain) {
    if (observer) observer(GenerationPointView{options, g, markers, terrain, w, h, stage});
  };
  auto out = pipeline::run_pipeline(grid, scratch, rng, gaussian, w, h, input, stages);
  // The error carries this run's seed, which for a candidate can differ from the one in the
  // options.
  if (!out) return std::unexpected(GenerationError{s, out.error()});

  GeneratedMap generated{emit::empty_map_file(options, w, h),
                         std::move(out->trace),
                         lighting_of(options, settings),
                         out->markers,
                         out->fairness,
                         out->missing_starts};
  if (auto ini = settings.generated_lighting_ini(options)) generated.map.ini = std::move(*ini);
  emit::populate(generated.map, grid, out->terrain, out->placed_buildings, out->markers);
  // Remembers where the urban objects begin. They must be appended right after this, one entity
  // per object, because both damage steps find an object's entity by this offset.
  const std::size_t n = generated.map.entities.size();
  for (const auto& object : out->objects)
    generated.map.entities.push_back(emit::neutral_entity(object.name, object.kind,
                                                          static_cast<std::uint16_t>(object.x),
                                                          static_cast<std::uint16_t>(object.y), object.facing));
  // Must come before the derelicts: it sets health outright and would overwrite the lower values
  // they leave.
  war_damage(generated.map, n, out->objects, options, objects.tech, s);
  derelicts_and_damage(generated.map, n, out->objects, options, s);
  // Hands back the state of the main generator after the run, so that later draws can carry on
  // from it.
  return GeneratedMapRun{std::move(generated), randomize::continuation_of(rng)};
}

GenerationResult generate_map(const options::RmgOptions& options, const settings::RmgSettings& settings,
                              const ResolvedTheaterInputs& theater, const tile_blocks::TileBlocks& blocks,
                              const GenerationObjects& objects) {
  return generate_map_observed(options, settings, theater, blocks, objects, {});
}

GenerationResult generate_map_observed(const options::RmgOptions& options, const settings::RmgSettings& settings,
                                       const ResolvedTheaterInputs& theater, const tile_blocks::TileBlocks& blocks,
                                       const GenerationObjects& objects, const GenerationObserver& observer) {
  // Works on a normalized copy; the seeds and the choice between one run and several are taken
  // from that copy, and the caller's options stay as they were.
  options::RmgOptions normal = options;
  normal.normalize();
  const std::vector<std::uint16_t> seeds = candidate_seeds(normal);
  if (!searches_candidates(normal)) return generate_once(normal, settings, theater, blocks, objects, observer);

  std::vector<options::RmgOptions> candidates(seeds.size(), normal);
  for (std::size_t k = 0; k < seeds.size(); ++k) candidates[k].seed = seeds[k];
  // Each slot is empty until its candidate has run, which later tells which workers never started.
  std::vector<std::optional<GenerationResult>> runs(seeds.size());
  // With an outside catalog the candidates run one after another on this thread, and the observer
  // sees each of them.
  if (objects.urban != nullptr) {
    for (std::size_t k = 0; k < candidates.size(); ++k) {
      runs[k] = generate_once(candidates[k], settings, theater, blocks, objects, observer);
      // Stopping at the first acceptable run changes nothing in the choice, since select_candidate
      // would take that one anyway. A failed run also ends the search.
      if (!*runs[k] || report_of(**runs[k]).is_acceptable()) {
        // Drops the slots that were never filled, because the loop over the runs below reads every
        // one that is left.
        runs.resize(k + 1);
        break;
      }
    }
  } else {
    // The workers get the tech types and the urban flag, but no outside catalog.
    const GenerationObjects shared = GenerationObjects::tech_only(objects.tech, objects.urban_enabled);
    std::vector<std::thread> workers(candidates.size());
    for (std::size_t k = 1; k < candidates.size(); ++k) {
      try {
        workers[k] =
            std::thread([&, k] { runs[k] = generate_once(candidates[k], settings, theater, blocks, shared, {}); });
      } catch (const std::system_error& e) {
        // Run it on this thread after the others.
        util::log::warn(kLogTarget, "random map: a candidate worker could not start ({}); it runs here", e.what());
      }
    }
    // The original seed runs on this thread and is the only candidate the observer follows here,
    // so its calls never come from a worker.
    runs[0] = generate_once(candidates[0], settings, theater, blocks, objects, observer);
    // All workers must be joined before any slot is read. Those that failed to start are not
    // joinable.
    for (std::size_t k = 1; k < workers.size(); ++k)
      if (workers[k].joinable()) workers[k].join();
    for (std::size_t k = 1; k < candidates.size(); ++k)
      if (!runs[k]) runs[k] = generate_once(candidates[k], settings, theater, blocks, shared, {});
  }
  std::vector<fairness::FairnessReport> reports;
  for (auto& run : runs) {
    // One failure becomes the result of the whole call; if several candidates failed, the earliest
    // is reported.
    if (!*run) return std::move(*run);
    reports.push_back(report_of(**run));
  }
  // The reports are in the order of the runs, so the chosen index fits both lists.
  return std::move(*runs[select_candidate(reports)]);
}

}  // namespace map::rmg::driver
