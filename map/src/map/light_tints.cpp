/*
 * Turns stored cell lighting into colour factors for drawing, and keeps that lighting up to date.
 * A lit cell holds a profile id and its intensities, the shared cache holds the profiles' colours,
 * and a tint is colour times intensity, with 1000 meaning 1.0 in both. Colour changes are made in
 * the profiles and so reach the cells that use them without touching those cells.
 * DeferredCellLightRefresh samples cells over several calls and then writes them to the grid in
 * one commit.
 */
#include "map/light_tints.h"

#include <algorithm>
#include <utility>

#include "rules/art_data/anim_type_runtime_config.h"
#include "util/panic.h"

namespace map::lighting {

namespace {

using util::native_x87::NativeF32Bits;
using util::native_x87::X87Chop53;
using util::native_x87::X87Value;

constexpr NativeF32Bits kOne = NativeF32Bits::from_bits(0x3F800000);
constexpr LightTint kNoTint = {kOne, kOne, kOne};

std::int32_t clamp_component(std::int32_t v) { return std::clamp(v, 0, 2000); }
Rgb clamp_rgb(const Rgb& c) { return {clamp_component(c[0]), clamp_component(c[1]), clamp_component(c[2])}; }

// v / 1000 kept as a single, the way the engine holds its factors.
X87Value thousandths(std::int32_t v) {
  const auto quotient = X87Chop53::div(X87Chop53::load_i32(v), X87Chop53::load_i32(1000));
  if (!quotient) util::invariant_failed("a division by 1000 is defined");
  // Storing as a single drops the extra precision before the product is formed; multiplying the
  // raw quotient could change the last bit of a tint.
  const std::uint32_t bits = X87Chop53::store_f32_masked_chop(*quotient);
  const auto single = X87Chop53::load_f32(bits);
  if (!single) util::invariant_failed("a stored quotient is finite");
  return *single;
}

// Colour 500 at intensity 1500 gives 0.5 * 1.5 = 0.75 for that channel.
LightTint tint_of(const Rgb& colour, std::int32_t intensity) {
  const X87Value factor = thousandths(intensity);
  LightTint tint;
  for (std::size_t i = 0; i < 3; ++i) {
    tint[i] =
        NativeF32Bits::from_bits(X87Chop53::store_f32_masked_chop(X87Chop53::mul(thousandths(colour[i]), factor)));
  }
  return tint;
}

// An id doubles as the profile's position in the list. One past the end falls back to profile 0,
// so the list must not be empty.
const LightProfile& profile_or_default(const LightProfileCache& cache, LightProfileId id) {
  if (id < cache.profiles.size()) return cache.profiles[static_cast<std::size_t>(id)];
  if (cache.profiles.empty()) util::invariant_failed("default light profile is always present");
  return cache.profiles.front();
}

}  // namespace

const CellLight* CellLightGrid::cell_light_at(std::uint16_t x, std::uint16_t y) const {
  const auto found = cells.find(CellXY{x, y});
  return found == cells.end() ? nullptr : &found->second;
}

void CellLightGrid::insert_light(std::uint16_t x, std::uint16_t y, const CellLight& light) {
  cells.insert_or_assign(CellXY{x, y}, light);
}

std::optional<LightTint> CellLightGrid::tint_at(std::uint16_t x, std::uint16_t y) const {
  const CellLight* light = cell_light_at(x, y);
  if (light == nullptr) return std::nullopt;
  return tint_of(profile_or_default(cache, light->profile).active_rgb(), light->scaled_intensity);
}

// The shared fallback to factors of 1.0 for a cell without light. The default, building and bridge
// tints below all come from here, so a change reaches each of them.
LightTint CellLightGrid::terrain_tile_tint_at(std::uint16_t x, std::uint16_t y) const {
  return tint_at(x, y).value_or(kNoTint);
}

LightTint CellLightGrid::tint_for_common_scalar_or_default(std::uint16_t x, std::uint16_t y) const {
  return terrain_tile_tint_at(x, y);
}

LightTint CellLightGrid::building_body_tint_at(std::uint16_t x, std::uint16_t y) const {
  return terrain_tile_tint_at(x, y);
}

LightTint CellLightGrid::bridge_body_tint_at(std::uint16_t x, std::uint16_t y) const {
  return terrain_tile_tint_at(x, y);
}

LightTint CellLightGrid::terrain_object_tint_for_type(std::uint16_t x, std::uint16_t y,
                                                      bool uses_clamped_intensity) const {
  if (!uses_clamped_intensity) return terrain_tile_tint_at(x, y);
  const CellLight* light = cell_light_at(x, y);
  if (light == nullptr) return kNoTint;
  return tint_of(profile_or_default(cache, light->profile).active_rgb(), light->intensity_clamped);
}

LightTint CellLightGrid::body_tint_at(std::uint16_t x, std::uint16_t y, std::int32_t extra) const {
  const CellLight* light = cell_light_at(x, y);
  const auto wrapping_sum = [](std::int32_t a, std::int32_t b) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) + static_cast<std::uint32_t>(b));
  };
  // An unlit cell is drawn here with profile 0 at intensity 1000 and not with kNoTint, so extra
  // still counts: with a colour of 1000, an extra of 200 gives 1.2. The sum is not clamped again.
  if (light == nullptr) return tint_of(profile_or_default(cache, 0).active_rgb(), wrapping_sum(1000, extra));
  return tint_of(profile_or_default(cache, light->profile).active_rgb(), wrapping_sum(light->intensity_clamped, extra));
}

LightTint CellLightGrid::anim_tint_at(std::uint16_t x, std::uint16_t y,
                                      const rules::art_data::AnimTypeRuntimeConfig& art) const {
  if (art.use_normal_light) return kNoTint;
  return terrain_tile_tint_at(x, y);
}

Rgb CellLightGrid::palette_rgb(LightProfileId id) const {
  if (id >= cache.profiles.size()) return kNeutral;
  return cache.profiles[static_cast<std::size_t>(id)].active_rgb();
}

std::int32_t CellLightGrid::palette_rows(LightProfileId id) const {
  if (id >= cache.profiles.size()) return 53;
  const Rgb& key = cache.profiles[static_cast<std::size_t>(id)].key;
  // Decided by the profile's key, not by its active colour: 600 + 600 + 700 = 1900 gives 27 rows,
  // while exactly 2000 gives 53. The sum is 64-bit so that large keys cannot overflow.
  return std::int64_t{key[0]} + key[1] + key[2] < 2000 ? 27 : 53;
}

void CellLightGrid::set_alternate_rgb(const std::optional<Rgb>& rgb) {
  const auto apply = [&](LightProfile& profile) {
    // Without a colour the alternate is only switched off; its stored value stays.
    if (rgb) profile.alternate_rgb = clamp_rgb(*rgb);
    profile.alternate_active = rgb.has_value();
  };
  for (LightProfile& profile : cache.profiles) apply(profile);
  apply(color_scheme);
}

void CellLightGrid::set_constructor_alternate_rgb(const std::optional<Rgb>& rgb) {
  // Changes only the cache's setting; profiles that exist already keep theirs, unlike in
  // set_alternate_rgb.
  cache.constructor_alternate = rgb ? std::optional<Rgb>(clamp_rgb(*rgb)) : std::nullopt;
}

void CellLightGrid::retint_normal_rgb(const Rgb& rgb) {
  const Rgb colour = clamp_rgb(rgb);
  const auto apply = [&](LightProfile& profile) {
    profile.normal_rgb = colour;
    profile.alternate_active = false;
  };
  for (LightProfile& profile : cache.profiles) apply(profile);
  apply(color_scheme);
  cache.ids = {};
  cache.ids.try_emplace(kNeutral, LightProfileId{0});
  // The profiles share one colour by now and try_emplace does not overwrite, so at most profile 1
  // gets an entry, and none does when the colour is kNeutral, which is already mapped to profile
  // 0.
  for (std::size_t i = 1; i < cache.profiles.size(); ++i) {
    cache.ids.try_emplace(cache.profiles[i].normal_rgb, cache.profiles[i].id);
  }
}

void CellLightGrid::reset_cell_converts(const std::optional<Rgb>& rgb) {
  cache = LightProfileCache();
  if (rgb) {
    cache.constructor_alternate = clamp_rgb(*rgb);
    LightProfile& first = cache.profiles.front();
    first.alternate_rgb = *cache.constructor_alternate;
    first.alternate_active = true;
  }
  // The old ids pointed into the discarded cache, so each cell returns to profile 0; its
  // intensities stay.
  for (auto& [xy, light] : cells) light.profile = 0;
}

SavedCellLighting CellLightGrid::saved_local_lighting() const {
  SavedCellLighting saved;
  saved.cells.reserve(cells.size());
  for (const auto& [xy, light] : cells) {
    saved.cells.push_back({xy, static_cast<std::int32_t>(light.scale), light.retained_bonus, light.intensity_clamped});
  }
  // Sorting makes the saved order independent of the order in which the cell container is walked.
  std::ranges::stable_sort(saved.cells, {}, &SavedCellLight::cell);
  return saved;
}

void CellLightGrid::apply_saved_local_lighting(const std::vector<SavedCellLight>& saved) {
  for (const SavedCellLight& entry : saved) {
    const auto found = cells.find(entry.cell);
    if (found == cells.end()) continue;
    CellLight& light = found->second;
    light.scale = static_cast<std::uint32_t>(entry.scale);
    // The saved form holds only the retained bonus, so it restores both fields. scaled_intensity
    // is neither saved nor recomputed here.
    light.bonus = light.retained_bonus = entry.retained_bonus;
    light.intensity_clamped = entry.intensity_clamped;
  }
}

void CellLightGrid::stage_saved_local_lighting(const std::vector<SavedCellLight>& saved, const Rgb& scheme_rgb) {
  apply_saved_local_lighting(saved);
  staged_scheme_rgb = scheme_rgb;
}

std::optional<std::pair<SavedCellLighting, Rgb>> CellLightGrid::take_saved_local_lighting() {
  if (!staged_scheme_rgb) return std::nullopt;
  // Emptying the marker makes this a one-time take. The lighting is read from the cells as they
  // are now, not from the list that was staged.
  const Rgb scheme = *std::exchange(staged_scheme_rgb, std::nullopt);
  return std::pair{saved_local_lighting(), scheme};
}

}  // namespace map::lighting

namespace map::light_tints {

DeferredCellLightRefresh DeferredCellLightRefresh::of(std::vector<RelightCell> cells,
                                                      std::vector<lighting::PointLight> lights,
                                                      const lighting::CellRelightProfile& profile,
                                                      std::uint8_t detail) {
  DeferredCellLightRefresh batch;
  batch.samples.resize(cells.size());
  batch.cells = std::move(cells);
  batch.lights = std::move(lights);
  batch.profile = profile;
  batch.detail = detail;
  return batch;
}

bool DeferredCellLightRefresh::gather(std::size_t max) {
  if (samples.size() != cells.size()) samples.resize(cells.size());
  for (std::size_t step = 0; step < max && progress < cells.size(); ++step) {
    // Runs from the last cell to the first: with 5 cells, progress 0 samples index 4 and progress
    // 4 samples index 0. At most max cells are done per call, and progress carries over to the
    // next.
    const std::size_t index = cells.size() - 1 - progress;
    const RelightCell& cell = cells[index];
    samples[index] =
        lighting::sample_cell_light(cell.x, cell.y, static_cast<std::int8_t>(cell.height), profile, lights);
    ++progress;
  }
  return progress >= cells.size();
}

bool DeferredCellLightRefresh::commit_into(lighting::CellLightGrid& grid) const {
  // The checks come before the first write, so a refusal leaves the grid as it was.
  if (progress < cells.size() || samples.size() != cells.size()) return false;
  for (const auto& sample : samples) {
    if (!sample) return false;
  }
  // Set first, because finalize is given the grid's value below. Cells go in list order, and for
  // repeated coordinates the last one stays.
  grid.detail = detail;
  for (std::size_t i = 0; i < cells.size(); ++i) {
    grid.insert_light(cells[i].x, cells[i].y, samples[i]->finalize(grid.cache, grid.detail));
  }
  return true;
}

}  // namespace map::light_tints
