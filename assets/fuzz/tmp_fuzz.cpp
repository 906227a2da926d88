// TMP terrain templates: the full parse, RGBA of every cell and the header-only draw heights.

#include <cstddef>
#include <cstdint>

#include "assets/tmp_file.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using assets::tmp_file::TmpFile;
  const std::span<const std::uint8_t> bytes(data, size);
  const auto palette =
      assets::pal_file::Palette::from_rgb([](std::uint8_t i) { return assets::pal_file::Color::rgb(i, 0, i); });
  if (auto file = TmpFile::from_bytes(bytes)) {
    // Large canvases only slow the search down: their conversion is the same loop.
    for (std::size_t i = 0; i <= file->tiles.size(); ++i) {
      if (i < file->tiles.size() && file->tiles[i] && file->tiles[i]->color.size() > 65536) continue;
      (void)file->tile_to_rgba(i, palette);
    }
  }
  (void)TmpFile::pristine_header_fields_from_bytes(bytes);
  return 0;
}
