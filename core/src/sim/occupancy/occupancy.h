#pragma once

// Per-cell occupation facts of the object substrate. So far: the visiting
// order of the aircraft spatial buckets.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace sim::occupancy {

// The map is cut into 20 x 20 buckets, numbered row * 20 + column.
inline constexpr std::uint16_t kAirBucketsPerSide = 20;
inline constexpr std::size_t kMostAirQueryBuckets = 161;

// The buckets a query of `radius` cells around cell (x, y) visits, in
// visiting order: the centre, the east, north, south and west runs, then
// the four corners. All arguments are in cells.
std::vector<std::uint16_t> air_spatial_query_bucket_order(std::uint32_t x, std::uint32_t y, std::uint32_t radius,
                                                          std::uint32_t width, std::uint32_t height);

}  // namespace sim::occupancy
