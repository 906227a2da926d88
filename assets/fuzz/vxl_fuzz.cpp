// VXL voxel models, their HVA animations and VPL lighting tables.

#include <cstddef>
#include <cstdint>

#include "assets/hva_file.h"
#include "assets/vpl_file.h"
#include "assets/vxl_file.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::span<const std::uint8_t> bytes(data, size);
  (void)assets::vxl_file::VxlFile::from_bytes(bytes);
  (void)assets::vxl_file::read_null_string(bytes, 16);
  // The second lookup passes frame_count itself, one past the last frame, to reach the
  // out-of-range path. An input that is no HVA file skips both.
  if (auto hva = assets::hva_file::HvaFile::from_bytes(bytes)) {
    (void)hva->get_transform(0, 0);
    (void)hva->get_transform(hva->frame_count, 0);
  }
  // Both arguments are the highest byte value.
  if (auto vpl = assets::vpl_file::VplFile::from_bytes(bytes)) (void)vpl->get_palette_index(255, 255);
  return 0;
}
