// Seeds for the picture and sprite targets, made by the tests' writers.

#include <cstdint>
#include <vector>

#include "fnt_test_writer.h"
#include "hva_test_writer.h"
#include "pcx_test_writer.h"
#include "picture_fixtures.h"
#include "shp_test_writer.h"
#include "test_support/fuzz_seeds.h"
#include "tmp_test_writer.h"
#include "vxl_test_writer.h"

namespace {

using test_support::fuzz_seeds::Register;
using test_support::fuzz_seeds::Seed;
using Bytes = std::vector<std::uint8_t>;

// Between them the files use flags 0 to 3, and only the frame with flags 3 holds data from
// rle_encode. The first frame is set off from the corner but still fits its 8 x 8 picture: 1 + 6 =
// 7 across, 2 + 4 = 6 down.
std::vector<Seed> shp_seeds() {
  using namespace shp_test;
  const Bytes pixels = sample_pixels(6, 4);
  return {
      {"raw.shp", write_shp(8, 8, {{.x = 1, .y = 2, .width = 6, .height = 4, .flags = 0, .data = pixels}})},
      {"rle.shp", write_shp(8, 8,
                            {{.width = 6, .height = 4, .flags = 3, .data = rle_encode(pixels, 6, 4)},
                             {.x = 2, .y = 2, .width = 2, .height = 2, .flags = 1, .data = sample_pixels(2, 2)}})},
      {"empty-frame.shp", write_shp(4, 4, {{}, {.width = 4, .height = 2, .flags = 2, .data = sample_pixels(4, 2)}})},
  };
}

// The first template is 2 x 1 cells with the second one absent; the other is a single cell whose
// extra picture starts at negative offsets.
std::vector<Seed> tmp_seeds() {
  using namespace tmp_test;
  return {
      {"plain.tmp", write_tmp(2, 1, 60, 30, {Cell{.depth = true, .height_level = 3, .land_type = 7}, std::nullopt})},
      {"extra.tmp", write_tmp(1, 1, 60, 30,
                              {Cell{.x = 0,
                                    .y = 0,
                                    .damaged = true,
                                    .extra = true,
                                    .extra_x = -4,
                                    .extra_y = -6,
                                    .extra_width = 8,
                                    .extra_height = 6}})},
  };
}

// The maxima are inclusive, so xmax 3 and ymax 1 make 4 x 2, hence eight literals. In the run,
// 0xC8 has both top bits set and a count of 8, which fills an 8-byte line with 9. The RGB file
// needs 3 planes x 2 bytes x 2 rows = 12 bytes.
std::vector<Seed> pcx_seeds() {
  using namespace pcx_test;
  return {
      {"palette.pcx", write_pcx({.xmax = 3, .ymax = 1, .bytes_per_line = 4}, literal({1, 2, 3, 4, 5, 6, 7, 8}), true)},
      {"run.pcx", write_pcx({.xmax = 7, .bytes_per_line = 8}, {0xC8, 9}, true)},
      {"rgb.pcx", write_pcx({.planes = 3, .xmax = 1, .ymax = 1, .bytes_per_line = 2}, literal(Bytes(12, 0x40)), false)},
  };
}

// The target keeps "fonT" and the first 24 header bytes from the input, takes
// 128 code point pairs at k × 521 and appends the rest as the glyph records.
std::vector<Seed> fnt_seeds() {
  using namespace fnt_test;
  std::vector<Seed> seeds;
  // Mapped code points are multiples of 521, because the seed carries no other entries of the map;
  // one placed elsewhere would be lost.
  const FontLayout layouts[] = {
      {.records = {{3, 0x80, 0x40}, {2, 0xC0, 0x00}}, .map = {{0, 1}, {521, 1}, {1042, 0}}},
      {.bytes_per_row = 2, .bitmap_rows = 3, .records = {Bytes(7, 0x55)}, .map = {{521 * 3, 0}}},
  };
  for (std::size_t n = 0; n < std::size(layouts); ++n) {
    const Bytes file = write_fnt(layouts[n]);
    Bytes seed(file.begin() + 4, file.begin() + 28);
    for (std::size_t k = 0; k < 128; ++k) {
      // The modulo brings the last two steps back into the table: k = 125 gives 65125, but k = 126
      // gives 65646 - 65536 = 110.
      const std::size_t cp = (k * 521) % 65536;
      seed.push_back(file[28 + 2 * cp]);
      seed.push_back(file[28 + 2 * cp + 1]);
    }
    // Glyph records start after the 28 header bytes and two bytes for each of 65536 code points:
    // 28 + 131072 = 131100.
    seed.insert(seed.end(), file.begin() + 131100, file.end());
    seeds.push_back({"font-" + std::to_string(n) + ".fnt", seed});
  }
  return seeds;
}

std::vector<Seed> hva_seeds() {
  using hva_test::write_hva;
  return {{"one.hva", write_hva(1, 1)}, {"three-by-two.hva", write_hva(3, 2)}, {"short-names.hva", write_hva(2, 3, 1)}};
}

// The animation file belongs in this list too, as it is registered for the same target as the
// models.
std::vector<Seed> vxl_seeds() {
  using namespace vxl_test;
  std::vector<Seed> seeds = {{"sample.vxl", write_vxl(sample_model())}, {"animation.hva", hva_test::write_hva(2, 2)}};
  Model two = sample_model();
  two.limbs.push_back({"turret", 0});
  seeds.push_back({"two-limbs.vxl", write_vxl(two)});
  return seeds;
}

std::vector<Seed> picture_seeds() {
  using namespace picture_fixtures;
  // One solid picture serves as the PNG, the default APNG image, its first frame and the WebP. The
  // APNG's second frame is one half-transparent pixel at (1, 1), the last position inside 2 x 2.
  const Bytes rgba = solid(2, 2, 200, 10, 10, 255);
  Bytes png = png_file({.width = 2, .height = 2}, rgba);
  Bytes palette = png_file({.width = 2, .height = 1, .color_type = 3, .palette = Bytes{1, 2, 3, 4, 5, 6}}, Bytes{0, 1});
  Bytes apng =
      apng_file({.width = 2, .height = 2}, 2, rgba, false,
                {{.width = 2, .height = 2, .delay_num = 1, .delay_den = 10, .pixels = rgba},
                 {.x = 1, .y = 1, .width = 1, .height = 1, .blend = 1, .pixels = solid(1, 1, 0, 0, 255, 128)}});
  Bytes webp = webp_lossless(2, 2, rgba);
  // The last byte's low bit asks for a full decode.
  for (Bytes* b : {&png, &palette, &apng, &webp}) b->push_back(1);
  return {{"rgba.png", png}, {"palette.png", palette}, {"two-frames.apng", apng}, {"lossless.webp", webp}};
}

// These hand over the functions themselves, not their results, and tie each to its target by name.
const Register kShp("shp_fuzz", shp_seeds);
const Register kTmp("tmp_fuzz", tmp_seeds);
const Register kPcx("pcx_fuzz", pcx_seeds);
const Register kFnt("fnt_fuzz", fnt_seeds);
const Register kHva("hva_fuzz", hva_seeds);
const Register kVxl("vxl_fuzz", vxl_seeds);
const Register kPicture("picture_fuzz", picture_seeds);

}  // namespace
