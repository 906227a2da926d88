/*
 * Turns a gap source into per-cell counter changes in one viewer's plane.
 * publish_gap_generator_event drops the viewer's whole-map entry, takes the circle from
 * GapGeometry, changes the ShroudKnowledge of its cells and republishes their flag bytes, which
 * the two queries at the end read. A friendly event moves one counter and stops; a hostile one
 * goes through fog.gap_sources, whose entries decide whether an add counts and which circles a
 * withdrawal undoes.
 */
#include "sim/vision/gap_generator.h"

#include <algorithm>
#include <limits>

#include "util/wrapping.h"

namespace sim::vision::gap_generator {

namespace {

// Must stay equal to the literal 0x08 that knowledge_flags sets for a positive
// friendly_gap_counter.
constexpr std::uint8_t kFriendlyGap = 0x08;
constexpr std::uint8_t kGroundBits = kGroundSeen;

bool cell_flag(const FogState& fog, InternedId house, std::int32_t x, std::int32_t y, std::uint8_t flag) {
  const OwnerVisibility* plane = fog.by_owner.get(house);
  if (plane == nullptr || !plane->contains(x, y)) return false;
  return (plane->cells[static_cast<std::size_t>(y) * plane->width + static_cast<std::size_t>(x)] & flag) != 0;
}

std::int64_t clamp32(std::int64_t v) {
  return std::clamp<std::int64_t>(v, std::numeric_limits<std::int32_t>::min(),
                                  std::numeric_limits<std::int32_t>::max());
}

}  // namespace

const std::vector<std::uint32_t>& GapGeometry::cells(const GapGeneratorSource& source, std::uint16_t width,
                                                     std::uint16_t height) {
  const auto cx = static_cast<std::int16_t>(source.rx);
  const auto cy = static_cast<std::int16_t>(source.ry);
  // The key holds only what shapes the circle, so sources of different owners at one place share
  // the result. The returned reference is overwritten by the next call with other inputs.
  if (valid_ && width_ == width && height_ == height && radius_ == source.radius && cx_ == cx && cy_ == cy) {
    return cells_;
  }
  cells_.clear();
  const std::int64_t r = source.radius;
  if (r >= 1) {
    const std::int64_t y0 = std::max<std::int64_t>(clamp32(cy - r), 0);
    const std::int64_t y1 = std::min<std::int64_t>(clamp32(cy + r), std::int64_t{height} - 1);
    const std::int64_t x0 = std::max<std::int64_t>(clamp32(cx - r), 0);
    const std::int64_t x1 = std::min<std::int64_t>(clamp32(cx + r), std::int64_t{width} - 1);
    // Radius 3 gives 16: the offset (3, 2) has 13 and is in, the corner (3, 3) has 18 and is out,
    // so 45 of the 49 cells remain.
    const std::int64_t reach = (r + 1) * (r + 1);
    for (std::int64_t y = y0; y <= y1; ++y) {
      for (std::int64_t x = x0; x <= x1; ++x) {
        if ((x - cx) * (x - cx) + (y - cy) * (y - cy) < reach) {
          cells_.push_back(static_cast<std::uint32_t>(y * width + x));
        }
      }
    }
  }
  valid_ = true;
  width_ = width;
  height_ = height;
  radius_ = source.radius;
  cx_ = cx;
  cy_ = cy;
  return cells_;
}

void publish_gap_generator_event(FogState& fog, GapGeometry& geometry, const Allied& allied, InternedId viewer,
                                 const GapGeneratorSource& source, bool add, bool friendly,
                                 const std::set<InternedId>& reopen) {
  // The journal must note the old state before the erase below changes it.
  fog.note_map(viewer);
  fog.whole_map_revealed_owners.erase(viewer);
  fog.by_owner.note(viewer);
  const auto held = fog.by_owner.raw().find(viewer);
  if (held == fog.by_owner.raw().end()) return;
  OwnerVisibility& plane = held->second.settled();
  std::set<GapGeneratorSource>& sources = fog.gap_sources[viewer];
  auto each_cell = [&](const GapGeneratorSource& of, auto&& change) {
    for (const std::uint32_t i : geometry.cells(of, plane.width, plane.height)) {
      if (i >= plane.cell_count()) continue;
      change(plane.shroud_knowledge.write(i), i);
      plane.publish_knowledge(i);
    }
  };
  // No record of friendly sources is kept, so a repeated add counts twice and adds and withdrawals
  // must be paired by the caller.
  if (friendly || allied(viewer, source.owner)) {
    each_cell(source, [&](ShroudKnowledge& k, std::uint32_t) {
      k.friendly_gap_counter = util::wrapping::add(k.friendly_gap_counter, add ? 1 : -1);
    });
    return;
  }
  if (add) {
    if (!sources.insert(source).second) return;
    each_cell(source, [&](ShroudKnowledge& k, std::uint32_t i) {
      // A counter of 0 becomes 1 and the cell closes; 1 stays 1 and closes too. A negative counter
      // is left alone, so that cell stays open and only its gap_counter grows.
      if (k.counter != 1 && k.counter >= 0) k.counter = util::wrapping::add(k.counter, 1);
      k.gap_counter = util::wrapping::add(k.gap_counter, 1);
      if (k.counter > 0) {
        k.open = false;
        plane.set_ground_bits(i, plane.ground_flags[i] & static_cast<std::uint8_t>(~kGroundBits));
      }
    });
    return;
  }
  // Matching by stable_id finds the circle as it was applied, even if the source has since moved
  // or changed radius. The copies are needed because the erase below would invalidate the
  // iteration.
  std::vector<GapGeneratorSource> withdrawn;
  for (const GapGeneratorSource& held_source : sources) {
    if (held_source.stable_id == source.stable_id) withdrawn.push_back(held_source);
  }
  const bool reopens = reopen.contains(viewer);
  for (const GapGeneratorSource& gone : withdrawn) {
    sources.erase(gone);
    each_cell(gone, [&](ShroudKnowledge& k, std::uint32_t i) {
      k.gap_counter = util::wrapping::sub(k.gap_counter, 1);
      // With gap counts 2 and 1 for two overlapping gaps, the first withdrawal stops here and the
      // cell stays shrouded; the second reaches 0 and goes on to lower the counter.
      if (!reopens || k.gap_counter > 0) return;
      k.counter = util::wrapping::sub(k.counter, 1);
      if (k.counter <= 0) {
        k.open = true;
        plane.set_ground_bits(i, plane.ground_flags[i] | kGroundBits);
      }
    });
  }
}

bool is_cell_gap_fog(const FogState& fog, InternedId house, std::int32_t x, std::int32_t y) {
  return cell_flag(fog, house, x, y, kFriendlyGap);
}

bool is_cell_gap_covered(const FogState& fog, InternedId house, std::int32_t x, std::int32_t y) {
  return cell_flag(fog, house, x, y, kGapShrouded);
}

}  // namespace sim::vision::gap_generator
