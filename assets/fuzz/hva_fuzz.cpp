// HVA voxel animations.

#include <cstddef>
#include <cstdint>

#include "assets/hva_file.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (auto hva = assets::hva_file::HvaFile::from_bytes({data, size})) {
    // Both indexes run from 0 to 2 whatever the file holds, so small animations get out-of-range
    // requests too.
    for (std::uint32_t f = 0; f < 3; ++f) {
      for (std::uint32_t s = 0; s < 3; ++s) (void)hva->get_transform(f, s);
    }
  }
  return 0;
}
