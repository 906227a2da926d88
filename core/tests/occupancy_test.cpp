#include "sim/occupancy/occupancy.h"

#include <gtest/gtest.h>

namespace {

using sim::occupancy::air_spatial_query_bucket_order;
using Buckets = std::vector<std::uint16_t>;

constexpr std::uint16_t bucket(int column, int row) { return static_cast<std::uint16_t>(row * 20 + column); }

TEST(AirBucketOrder, CentreRunsThenCorners) {
  // 200 x 200 cells: buckets of 10 x 10. A radius of 25 around (105, 105)
  // reaches two buckets each way.
  const Buckets expected{
      bucket(10, 10),                                                                  // centre
      bucket(13, 10), bucket(12, 10), bucket(11, 10),                                  // east, from the far end
      bucket(10, 8),  bucket(10, 9),                                                   // north
      bucket(10, 13), bucket(10, 12), bucket(10, 11),                                  // south
      bucket(8, 10),  bucket(9, 10),                                                   // west
      bucket(9, 9),   bucket(8, 8),   bucket(8, 9),   bucket(9, 8),                    // north-west
      bucket(9, 11),  bucket(8, 12),  bucket(8, 11),  bucket(9, 12),                   // south-west
      bucket(11, 9),  bucket(12, 8),  bucket(12, 9),  bucket(11, 8),                   // north-east
      bucket(11, 11), bucket(12, 12), bucket(13, 13), bucket(12, 11), bucket(11, 12),  // south-east
  };
  EXPECT_EQ(air_spatial_query_bucket_order(105, 105, 25, 200, 200), expected);
}

TEST(AirBucketOrder, EdgesClampAndSmallMapsUseOneCellBuckets) {
  // At the corner of the map only the east and south runs exist; radius 0
  // counts as 1.
  EXPECT_EQ(air_spatial_query_bucket_order(0, 0, 0, 10, 10),
            (Buckets{bucket(0, 0), bucket(1, 0), bucket(0, 1), bucket(1, 1)}));
  // Far beyond the map every bucket index stays within 0..19.
  for (const std::uint16_t b : air_spatial_query_bucket_order(5000, 5000, 200, 400, 400)) EXPECT_LT(b, 400);
  EXPECT_LE(air_spatial_query_bucket_order(200, 200, 1000, 400, 400).size(), 161u);
}

}  // namespace
