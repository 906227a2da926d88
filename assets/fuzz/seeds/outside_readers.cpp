// Seeds for the movie opening and picture measuring targets, made by the
// tests' writers.

#include <cstdint>
#include <cstring>
#include <vector>

#include "bink_test_writer.h"
#include "picture_fixtures.h"
#include "test_support/fuzz_seeds.h"

namespace {

using test_support::fuzz_seeds::Register;
using test_support::fuzz_seeds::Seed;
using Bytes = std::vector<std::uint8_t>;

// Built by size and copy (inserting into a short vector trips a false
// array-bounds warning of g++ 12).
Bytes prefixed(Bytes head, const Bytes& rest) {
  const std::size_t at = head.size();
  head.resize(at + rest.size());
  if (!rest.empty()) std::memcpy(head.data() + at, rest.data(), rest.size());
  return head;
}

std::vector<Seed> movie_media_seeds() {
  bink_test::Movie plain;
  plain.frames = {{{}, Bytes{0, 0, 0, 0}, true}, {{}, Bytes{0, 0, 0, 0, 1}, false}};
  bink_test::Movie sound = plain;
  sound.width = 8;
  sound.height = 8;
  sound.tracks = {{22050, 0x2000}};
  sound.frames = {{{Bytes{1, 0, 0, 0, 2}}, Bytes{0, 0, 0, 0}, true}};
  // An even first byte serves the Bink file.
  return {{"two-frames.bik", prefixed({0}, bink_test::write_movie(plain))},
          {"with-sound.bik", prefixed({2}, bink_test::write_movie(sound))}};
}

std::vector<Seed> picture_measure_seeds() {
  using namespace picture_fixtures;
  // 4 x 4 with its opaque part in the top-left 2 x 2.
  Bytes rgba = solid(4, 4, 0, 0, 0, 0);
  for (int y = 0; y < 2; ++y) {
    for (int x = 0; x < 2; ++x) rgba[4 * (4 * y + x) + 3] = 255;
  }
  const Bytes still = png_file({.width = 4, .height = 4}, rgba);
  const Bytes animated = apng_file({.width = 4, .height = 4}, 2, rgba, true,
                                   {{.width = 4, .height = 4, .pixels = rgba},
                                    {.x = 1, .y = 1, .width = 1, .height = 1, .pixels = solid(1, 1, 9, 9, 9, 255)}});
  // Target 2 x 2 (bytes 0 and 1 hold the side less one), frame 0 or 1.
  return {{"still.png", prefixed({1, 1, 0, 0}, still)},
          {"animated.apng", prefixed({1, 1, 1, 0}, animated)},
          {"lossless.webp", prefixed({3, 3, 0, 0}, webp_lossless(4, 4, rgba))}};
}

const Register kMovieMedia("movie_media_fuzz", movie_media_seeds);
const Register kPictureMeasure("picture_measure_fuzz", picture_measure_seeds);

}  // namespace
