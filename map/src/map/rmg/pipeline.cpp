/*
 * Runs the map generation passes in a fixed order over one grid and one scratch, calling the
 * observer after each of the stages 0 to 17. The passes share one random generator and one
 * Gaussian, so moving, adding or skipping a draw changes what later passes produce. Ore and town
 * variants keep that shared sequence intact by running once on copies with the shared generators,
 * then for real with their own. After the last stage, late_passes adds extras seeded from the
 * 16-bit seed, measures fairness and completes the output. Only the zone computation can end the
 * run early with an error.
 */
#include "map/rmg/pipeline.h"

#include <algorithm>

#include "map/rmg/cliffs.h"
#include "map/rmg/connection.h"
#include "map/rmg/embellish.h"
#include "map/rmg/green_spread.h"
#include "map/rmg/grid.h"
#include "map/rmg/hills.h"
#include "map/rmg/island_passes.h"
#include "map/rmg/lat_fixup.h"
#include "map/rmg/lat_patches.h"
#include "map/rmg/ore_equalization.h"
#include "map/rmg/region_split.h"
#include "map/rmg/regions.h"
#include "map/rmg/rng.h"
#include "map/rmg/rocks.h"
#include "map/rmg/slider_objects.h"
#include "map/rmg/starts.h"
#include "map/rmg/tech_buildings.h"
#include "map/rmg/tiberium.h"
#include "map/rmg/tile_blocks.h"
#include "map/rmg/tiles.h"
#include "map/rmg/trees.h"
#include "map/rmg/urban_areas.h"
#include "map/rmg/water.h"
#include "map/rmg/water_context.h"
#include "map/rmg/water_finalize.h"
#include "map/rmg/x87.h"
#include "util/panic.h"

namespace map::rmg::pipeline {
namespace {

constexpr std::uint8_t kBaseLevel = grid::kBaseLevel;

// These types take the extra steps: oversized regions are split, the island passes rebuild the
// region list, connections are carved and cliffs are built.
bool plateau_map(std::int32_t map_type) { return map_type == 3 || map_type == 4; }

// The ore and town variants' generators.
rng::RmgRng variant_rng(std::uint32_t variant, std::uint32_t factor, std::uint16_t seed16) {
  // Both factors in use are odd, so variants that differ in their low 16 bits get different seeds.
  // Variant 3 with factor 28833 gives 86499, masked to 20963, then mixed with the seed. Variant 0
  // would yield the plain seed, which is why callers handle it separately.
  return rng::RmgRng::seeded(((variant * factor) & 0xFFFFu) ^ seed16);
}

// Good for one go() call, which moves the output away. It keeps references to its arguments, the
// observer and the input included, so they must outlive it.
class Run {
 public:
  Run(grid::RmgGrid& grid, grid::RmgScratch& scratch, rng::RmgRng& rng, x87::Gaussian& gaussian, std::int32_t width,
      std::int32_t height, const PipelineInput& input, const Observer& observer)
      : grid_(grid),
        scratch_(scratch),
        rng_(rng),
        gaussian_(gaussian),
        w_(width),
        h_(height),
        mw_(width + 4),
        mh_(height + 12),
        side_(static_cast<std::int32_t>(grid.side())),
        in_(input),
        tiles_(*input.tiles),
        blocks_(*input.tile_blocks),
        observer_(observer) {}

  // On a zone error the grid and the generators stay as the earlier stages left them; nothing is
  // rolled back.
  std::expected<PipelineOutput, zones::ZoneError> go() {
    water_phase();
    water_finalize::run(grid_, scratch_, tiles_, blocks_, rng_);
    report(1);
    regions::RegionsContext rc{grid_, scratch_, tiles_, rng_, in_.map_type, kBaseLevel};
    regions_ = regions::run(rc);
    if (plateau_map(in_.map_type)) region_split::split_oversized(rc, gaussian_, regions_, in_.region_size, w_, h_);
    report(2);
    // The same test as above, kept apart because stage 2 is reported between the split and the
    // island passes.
    if (plateau_map(in_.map_type)) {
      regions_ = island_passes::run(rc);
      connector::CarveContext carve{grid_, scratch_, tiles_, blocks_, rng_, {mw_, 2, 5, w_, h_}, in_.urban_enabled};
      carve_driver::connect_regions(carve, regions_, in_.accessibility, out_.placed_buildings, out_.trace);
      cliff_materialization::jitter(grid_, scratch_, tiles_, rng_);
      (void)cliff_materialization::materialize(grid_, scratch_, tiles_, blocks_, rng_, -1);
      const auto& cliff_set = tiles_.cliffs.cliff_set;
      // -1 stands for a tile set without cliffs.
      cliff_variants::run(grid_, scratch_, blocks_, rng_, cliff_set ? static_cast<std::int32_t>(*cliff_set) : -1);
    }
    report(3);
    green_spread::run(grid_, tiles_, rng_);
    report(4);
    // Repeated after the towns, the ground patches and the rocks, and once more when
    // embellish::run returns true, so that it also covers ground those passes changed.
    lat_fixup::run(grid_, tiles_);
    report(5);

    // Taken before starts, buildings and ore are placed, though towns() reads it much later. The
    // condition matches the one guarding towns(), which dereferences it unchecked.
    if (in_.urban_source) town_rock_ = trees::RecalcRock::snapshot(grid_, blocks_, in_.cliff_back, grid_.side());
    zones::ZoneInputs zone_inputs;
    zone_inputs.wheel_impassable = in_.wheel_impassable;
    zone_inputs.overlay_facts = in_.zone_facts;
    zone_inputs.map_width = mw_;
    zone_inputs.local = {2, 5, w_, h_};
    zone_inputs.cliff_back = in_.cliff_back;
    auto zones = zones::compute(grid_, blocks_, zone_inputs, plateau_map(in_.map_type));
    if (!zones) return std::unexpected(zones.error());
    starts::StartsContext sc{grid_, scratch_, tiles_, rng_, regions_};
    const starts::StartInputs start_inputs{in_.players, in_.players, in_.tiberium_layout, w_, h_, mw_};
    const starts::StartsOutcome outcome = starts::run(sc, start_inputs, *zones);
    tech_buildings::TechContext tc{grid_, scratch_, blocks_, rng_, regions_, in_.tech_types};
    const tech_buildings::TechInputs tech_inputs{in_.map_type, mw_, 2, 5, w_, h_, side_, in_.cliff_back};
    // The last argument counts the buildings placed so far. With 3 in placed_buildings and 2 added
    // to tech_ here, the second tech pass gets 5, which agrees with the final list, where
    // late_passes puts tech_ behind the others.
    tech_ = tech_buildings::run_start_flips_traced(tc, tech_inputs, outcome.start_regions, out_.trace,
                                                   out_.placed_buildings.size());
    starts::mark_start_areas(grid_, scratch_, start_inputs, outcome);
    // A start without a cell gets no marker, but the others keep their number: if start 1 is
    // missing, the markers are 0 and 2.
    for (std::size_t k = 0; k < outcome.starts.size(); ++k)
      if (const auto& cell = outcome.starts[k])
        out_.markers.push_back({static_cast<std::uint8_t>(k), static_cast<std::uint16_t>(cell->first),
                                static_cast<std::uint16_t>(cell->second)});
    report(6);
    auto more = tech_buildings::run_traced(tc, tech_inputs, out_.trace, out_.placed_buildings.size() + tech_.size());
    std::move(more.begin(), more.end(), std::back_inserter(tech_));
    report(7);

    ore(outcome);
    report(8);
    // The ore stage is the last one given regions_. The region and start marks are wiped here, so
    // the towns and later passes find -1 in both fields.
    for (grid::ScratchCell& cell : scratch_.cells) {
      cell.region = -1;
      cell.start_owner = -1;
    }
    report(9);
    if (in_.urban_source) towns();
    report(10);
    lat_fixup::run(grid_, tiles_);
    report(11);
    // A second snapshot, separate from town_rock_: it includes the towns but predates the hills,
    // patches and rocks. The trees use it after the hills have run, so it cannot be taken later
    // without changing their input.
    const trees::RecalcRock rock = trees::RecalcRock::snapshot(grid_, blocks_, in_.cliff_back, grid_.side());
    hills::HillsContext hc{grid_, scratch_, tiles_, rng_, gaussian_};
    // Without a callback no tile counts as morphable, and hills::run still receives something it
    // can call.
    const auto morphable = in_.is_morphable ? in_.is_morphable : [](std::int32_t) { return false; };
    hills::run(hc, {in_.ruggedness, mw_, mh_}, morphable);
    report(12);
    lat_patches::PatchContext pc{grid_, scratch_, tiles_, rng_, gaussian_};
    lat_patches::run(pc, in_.theater, in_.vegetation);
    report(13);
    lat_fixup::run(grid_, tiles_);
    report(14);
    trees::TreeContext trc{grid_, scratch_, rng_, gaussian_, rock};
    for (auto& tree : trees::run(trc, {in_.width_index, in_.vegetation, in_.max_trees, side_}))
      out_.terrain.push_back({std::move(tree.name), tree.x, tree.y});
    report(15);
    // Rocks belong to theater 0 alone, but stage 16 is reported for the others too, so observers
    // see the same stage numbers.
    if (in_.theater == 0) {
      rocks::RockContext rkc{grid_, scratch_, tiles_, rng_};
      rocks::run(rkc, {mw_, mh_, side_});
    }
    report(16);
    lat_fixup::run(grid_, tiles_);
    report(17);

    // Runs after the last report, so the observer does not see these changes; they show only in
    // the grid and the returned output.
    late_passes(outcome.missing);
    return std::move(out_);
  }

 private:
  void report(Stage stage) {
    if (observer_) observer_(stage, grid_, out_.markers, out_.terrain);
  }
  void towns() {
    const urban_records::UrbanParams params{
        in_.tilm_presence ? 1u : 0u, in_.tilm_presence.value_or(0), in_.urban_presence, mw_, mh_, side_, in_.civilians};
    const urban_records::UrbanInputs inputs{*in_.urban_source->catalog, in_.urban_source->pick};
    // Objects are counted from behind the carved buildings and the tech buildings, although tech_
    // has not yet been appended. Both town runs get the same base.
    const std::uint64_t base = out_.placed_buildings.size() + tech_.size();
    const auto run_on = [&](grid::RmgGrid& grid, grid::RmgScratch& scratch, rng::RmgRng& rng, x87::Gaussian& gaussian,
                            urban_records::ObjectOutput& objects) {
      urban_areas::UrbanContext uc{grid,        scratch, tiles_, blocks_, rng, gaussian, {mw_, 2, 5, w_, h_},
                                   *town_rock_, inputs};
      urban_areas::run(uc, params, objects);
    };
    std::vector<tech_buildings::TechPlacement> terrain;
    // The object output takes another placement type, so the names are moved out and back. Until
    // the refill below, out_.terrain holds emptied names and must not be read.
    for (auto& t : out_.terrain) terrain.push_back({std::move(t.name), t.x, t.y});
    // The variant needs tilm_presence as well; without it the towns run once, on the main
    // generators.
    if (in_.tilm_presence && in_.town_variant != 0) {
      // A dry run on copies moves the main generator and the Gaussian as a
      // run without the variant would.
      grid::RmgGrid grid = grid_;
      grid::RmgScratch scratch = scratch_;
      // The trace is copied too, so entries from the dry run do not reach the output; its objects
      // and terrain land in local lists that are dropped.
      rmg_construction_trace::RmgConstructionTrace trace = out_.trace;
      std::vector<urban_records::UrbanObject> objects;
      std::vector<tech_buildings::TechPlacement> dropped;
      urban_records::ObjectOutput dry{objects, trace, dropped, base};
      run_on(grid, scratch, rng_, gaussian_, dry);
      rng::RmgRng town_rng = variant_rng(in_.town_variant, 28833, in_.seed16);
      x87::Gaussian town_gaussian;
      urban_records::ObjectOutput real{out_.objects, out_.trace, terrain, base};
      // The dry run worked on copies, so this run starts from the same grid and scratch as it did.
      run_on(grid_, scratch_, town_rng, town_gaussian, real);
    } else {
      urban_records::ObjectOutput real{out_.objects, out_.trace, terrain, base};
      run_on(grid_, scratch_, rng_, gaussian_, real);
    }
    out_.terrain.clear();
    for (auto& t : terrain) out_.terrain.push_back({std::move(t.name), t.x, t.y});
  }

  void water_phase() {
    water_context::WaterContext wc{grid_, scratch_, tiles_, blocks_, rng_, gaussian_, in_.trig, mw_, mh_, kBaseLevel};
    const water_context::WaterInput wi{in_.map_type, in_.water, in_.players, {2, 5, w_, h_}, in_.waterfalls != 0};
    water::run(wc, wi);
    report(0);
  }

  tiberium::TiberiumInputs tiberium_inputs() const {
    // Shared by the dry and the real ore run, so both get equal inputs.
    return {in_.map_type, in_.resources, in_.tiberium, in_.min_tiberium, in_.max_tiberium, mw_, 2, 5, w_, h_};
  }

  void ore(const starts::StartsOutcome& outcome) {
    if (in_.ore_variant == 0) {
      tiberium::TiberiumContext tbc{grid_, scratch_, tiles_, rng_, gaussian_, regions_, outcome.starts};
      keep_trees(tiberium::run(tbc, tiberium_inputs()));
      return;
    }
    {
      // A dry run on copies moves the main generator and the Gaussian as a
      // run without the variant would.
      grid::RmgGrid grid = grid_;
      grid::RmgScratch scratch = scratch_;
      // Only the draws matter here: the returned trees are discarded, and the copies go at the end
      // of this block.
      tiberium::TiberiumContext dry{grid, scratch, tiles_, rng_, gaussian_, regions_, outcome.starts};
      (void)tiberium::run(dry, tiberium_inputs());
    }
    rng::RmgRng ore_rng = variant_rng(in_.ore_variant, 3671, in_.seed16);
    x87::Gaussian ore_gaussian;
    tiberium::TiberiumContext tbc{grid_, scratch_, tiles_, ore_rng, ore_gaussian, regions_, outcome.starts};
    keep_trees(tiberium::run(tbc, tiberium_inputs()));
  }

  void keep_trees(tiberium::TiberiumOutcome outcome) {
    for (auto& tree : outcome.trees) out_.terrain.push_back({std::move(tree.name), tree.x, tree.y});
  }

  void late_passes(std::uint64_t missing) {
    std::vector<fairness::Start> starts;
    // Built from the markers, so missing starts leave no gap: markers 0 and 2 become entries 0 and
    // 1. An index into this list is therefore not always the marker's number.
    for (const auto& marker : out_.markers) starts.emplace_back(marker.x, marker.y);
    const fairness::FairCtx ctx{grid_, scratch_, tiles_, mw_, 2, 5, w_, h_};
    std::vector<tech_buildings::TechPlacement> terrain;
    for (auto& t : out_.terrain) terrain.push_back({std::move(t.name), t.x, t.y});
    urban_records::ObjectOutput objects{out_.objects, out_.trace, terrain, out_.placed_buildings.size() + tech_.size()};
    const embellish::EmbellishInputs extras{in_.base_room,      in_.roads,       in_.fair_derricks, in_.landmark,
                                            in_.centre_gems,    in_.countryside, in_.town_fences,   in_.seed16,
                                            in_.fair_tech_name, in_.farm_fence,  in_.town_fence};
    if (embellish::wanted(extras)) {
      // A true result triggers another ground fixup, before the ore is evened out and measured.
      if (embellish::run(ctx, extras, starts, *in_.urban_catalog, in_.tech_types, objects))
        lat_fixup::run(grid_, tiles_);
    }
    // Comes after the extras, which may change where ore fits, and before the measurement, so that
    // the reported fairness reflects the evened ore.
    if (in_.fair_starts) ore_equalization::equalize_ore(ctx, starts, in_.seed16);
    out_.fairness = fairness::measure(ctx, starts, in_.players, missing, in_.sea_access, in_.base_room != 0);
    out_.missing_starts = missing;
    const embellish::SliderInputs sliders{in_.tech_count, in_.derelicts, in_.civilians,
                                          in_.animals,    in_.wild,      in_.seed16};
    // Placed after the measurement, so these objects do not enter the fairness figures.
    embellish::place_slider_objects(ctx, sliders, starts, *in_.urban_catalog, in_.tech_types, tech_.size(), objects);
    out_.terrain.clear();
    for (auto& t : terrain) out_.terrain.push_back({std::move(t.name), t.x, t.y});
    // Appended last: the base handed to the object output adds the sizes of placed_buildings and
    // tech_, and an earlier append would count the tech buildings twice.
    for (auto& placement : tech_)
      out_.placed_buildings.push_back({std::move(placement.name), placement.x, placement.y});
  }

  grid::RmgGrid& grid_;
  grid::RmgScratch& scratch_;
  rng::RmgRng& rng_;
  x87::Gaussian& gaussian_;
  const std::int32_t w_;
  const std::int32_t h_;
  // The full map is larger than the playable area, which starts at column 2, row 5: a width of 50
  // and a height of 60 give 54 by 72.
  const std::int32_t mw_;
  const std::int32_t mh_;
  const std::int32_t side_;
  const PipelineInput& in_;
  const tiles::TileIds& tiles_;
  const tile_blocks::TileBlocks& blocks_;
  const Observer& observer_;
  regions::Regions regions_;
  std::optional<trees::RecalcRock> town_rock_;  // for the towns
  // Tech buildings from both tech passes, held back from out_.placed_buildings until the end of
  // late_passes.
  std::vector<tech_buildings::TechPlacement> tech_;
  PipelineOutput out_;
};

}  // namespace

std::expected<PipelineOutput, zones::ZoneError> run_pipeline(grid::RmgGrid& grid, grid::RmgScratch& scratch,
                                                             rng::RmgRng& rng, x87::Gaussian& gaussian,
                                                             std::int32_t width, std::int32_t height,
                                                             const PipelineInput& input, const Observer& observer) {
  // Checked before Run is built, because its constructor dereferences the first two. The catalog
  // is needed even for a map without towns, since late_passes dereferences it for the slider
  // objects in every run.
  if (input.tiles == nullptr || input.tile_blocks == nullptr || input.urban_catalog == nullptr)
    util::invariant_failed("the pipeline's input holds the tile ids, tile blocks and urban catalog");
  return Run(grid, scratch, rng, gaussian, width, height, input, observer).go();
}

}  // namespace map::rmg::pipeline
