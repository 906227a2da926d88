// The views that answer owned lists, and the walks of the two ordered sets.

#include <limits>

#include "sim/entity_store/entity_store.h"
#include "sim/occupancy/occupancy.h"
#include "util/lepton.h"

namespace sim::entity_store {

std::vector<std::uint64_t> EntityStore::keys_sorted() const {
  std::vector<std::uint64_t> keys;
  keys.reserve(len());
  for (const StoredItem item : stored()) keys.push_back(item.id);
  return keys;
}

// Keeps the order of all_ids rather than slot order; an id that no longer resolves to a slot is
// left out.
std::vector<std::uint64_t> EntityStore::unit_registry_ids() const {
  std::vector<std::uint64_t> ids;
  for (const std::uint64_t id : columns_.all_ids) {
    const auto slot = find_index(id);
    if (slot && columns_.categories[*slot] == EntityCategory::Unit) ids.push_back(id);
  }
  return ids;
}

std::vector<std::uint64_t> EntityStore::airborne_ids() const {
  std::vector<std::uint64_t> ids;
  ids.reserve(columns_.airborne.size());
  for (const AirborneEntry& entry : columns_.airborne) ids.push_back(std::get<2>(entry));
  return ids;
}

// Entries sort by bucket first, so the bounds {bucket, 0, 0} and {bucket, max, max} enclose one
// whole bucket. The answer follows the order of `buckets`, and a bucket listed twice yields its
// ids twice.
std::vector<std::uint64_t> EntityStore::airborne_in_bucket_order(std::span<const std::uint16_t> buckets) const {
  constexpr std::uint64_t kLast = std::numeric_limits<std::uint64_t>::max();
  std::vector<std::uint64_t> ids;
  for (const std::uint16_t bucket : buckets) {
    const auto first = columns_.airborne.lower_bound(AirborneEntry{bucket, 0, 0});
    const auto last = columns_.airborne.upper_bound(AirborneEntry{bucket, kLast, kLast});
    for (auto it = first; it != last; ++it) ids.push_back(std::get<2>(*it));
  }
  return ids;
}

std::vector<std::uint64_t> EntityStore::airborne_in_query_order(const QueryCell& cell, std::uint32_t radius,
                                                                std::uint32_t width, std::uint32_t height) const {
  constexpr std::int32_t kLeptonsPerLevel = util::lepton::kLevelHeight;
  // A cell spans 256 leptons and 128 reaches its middle, so cell x 3 gives 896.
  const std::int32_t centre_x = cell.x * 256 + 128;
  const std::int32_t centre_y = cell.y * 256 + 128;
  // Only the presence of a ground height matters here; its value is not used. A cell without one
  // breaks the caller's promise and stops with an invariant failure.
  if (!util::lepton::ground_height_with_level_height(cell.level, cell.slope_ramp, centre_x, centre_y, kLeptonsPerLevel,
                                                     util::lepton::kRampTable)) {
    util::invariant_failed("admitted Cell ground coordinate");
  }
  const auto buckets =
      occupancy::air_spatial_query_bucket_order(util::lepton::lepton_to_cell_packed(centre_x),
                                                util::lepton::lepton_to_cell_packed(centre_y), radius, width, height);
  return airborne_in_bucket_order(buckets);
}

// Removes every holder entry of the animation and answers the holders that are still stored.
// Entries of vanished holders are erased too, they are just not reported.
std::vector<std::uint64_t> EntityStore::take_anim_holders(std::uint64_t animation) {
  constexpr std::uint64_t kLast = std::numeric_limits<std::uint64_t>::max();
  const auto first = columns_.anim_holders.lower_bound(AnimHolder{animation, 0});
  const auto last = columns_.anim_holders.upper_bound(AnimHolder{animation, kLast});
  std::vector<std::uint64_t> holders;
  for (auto it = first; it != last; ++it) holders.push_back(it->second);
  // The ids are copied out above because erasing the range invalidates its iterators.
  columns_.anim_holders.erase(first, last);
  std::erase_if(holders, [this](std::uint64_t id) { return !find_index(id).has_value(); });
  return holders;
}

}  // namespace sim::entity_store
