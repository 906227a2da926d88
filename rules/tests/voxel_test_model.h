#pragma once

// A voxel model of one limb named "body", x by y columns, one voxel high
// and empty.

#include <cstddef>
#include <cstdint>

#include "assets/tests/vxl_test_writer.h"

namespace voxel_test_model {

inline vxl_test::Bytes one_limb_vxl(std::uint8_t x, std::uint8_t y) {
  const vxl_test::LimbBody body = vxl_test::limb_body(std::size_t{x} * y, {});
  vxl_test::Model model;
  model.limbs = {{"body", 0}};
  model.body = body.bytes;
  model.tailers = {vxl_test::Tailer{body.start, body.end, body.data, x, y, 1}};
  return vxl_test::write_vxl(model);
}

}  // namespace voxel_test_model
