// SHP sprites: full parses with and without a budget, single frames, RGBA
// conversion and the header probes.

#include <cstddef>
#include <cstdint>

#include "assets/shp_file.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using assets::shp_file::ShpFile;
  // The span only borrows the fuzzer's buffer, so nothing parsed from it may be used after this
  // call returns.
  const std::span<const std::uint8_t> bytes(data, size);
  // A grey ramp is enough here, since the conversion needs a full palette but not particular
  // colours.
  const auto palette =
      assets::pal_file::Palette::from_rgb([](std::uint8_t i) { return assets::pal_file::Color::rgb(i, i, i); });
  if (auto file = ShpFile::from_bytes(bytes)) {
    // The bound is inclusive on purpose: with 3 frames the last turn asks for index 3, which
    // exercises the out-of-range path.
    for (std::size_t i = 0; i <= file->frames.size(); ++i) (void)file->frame_to_rgba(i, palette);
  }
  (void)ShpFile::from_bytes_bounded(bytes, 4096);
  // These probes run even when the full parse refused the input, so they meet broken headers by
  // themselves.
  for (std::size_t i = 0; i < 4; ++i) {
    (void)ShpFile::decode_frame(bytes, i);
    (void)ShpFile::encoded_frame_data(bytes, i);
    (void)ShpFile::frame_bounds_from_bytes(bytes, i);
    (void)ShpFile::frame_radar_color_from_bytes(bytes, i);
  }
  (void)ShpFile::canvas_size_from_bytes(bytes);
  (void)ShpFile::frame_count_from_bytes(bytes);
  (void)ShpFile::largest_frame_from_bytes(bytes);
  return 0;
}
