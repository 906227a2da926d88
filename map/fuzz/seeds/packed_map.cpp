// Seeds for the packed-data target: a grid-size byte, then packed text made
// by the system's own compressors and base64 encoder.

#include <cstdint>
#include <string>
#include <vector>

#include "packed_test_writer.h"
#include "test_support/fuzz_seeds.h"
#include "util/base64.h"
#include "util/lcw.h"
#include "util/lzo.h"

namespace {

using packed_test::Bytes;
using test_support::fuzz_seeds::Register;
using test_support::fuzz_seeds::Seed;

Seed seed(std::string name, bool large, const Bytes& stream) {
  // The whole compressed stream is encoded at once; the size byte is put in front afterwards and
  // stays outside the base64 text.
  const std::string text = util::base64::base64_encode(stream);
  Bytes bytes{static_cast<std::uint8_t>(large ? 1 : 0)};
  bytes.insert(bytes.end(), text.begin(), text.end());
  return {std::move(name), std::move(bytes)};
}

std::vector<Seed> packed_map_seeds() {
  Bytes cells;
  // Twelve records with first values 0 to 11 and third values 0 to 55 in steps of five. The two
  // after the loop have first values far outside that run, 600 and -1.
  for (std::int16_t i = 0; i < 12; ++i) packed_test::append(cells, packed_test::cell_record(i, 3, i * 5, 0, 1, 0));
  packed_test::append(cells, packed_test::cell_record(600, 3, 7));
  packed_test::append(cells, packed_test::cell_record(-1, 5, 7));
  // Copied before the zeros are added, so cells itself stays without the closing bytes.
  Bytes closed = cells;
  packed_test::append(closed, Bytes(11, 0));

  Bytes overlay(700, 255);
  // Every ninth byte of the 700 is overwritten and the rest stay 255: offset 0 gets 0, offset 9
  // gets 9, offset 45 gets 45 % 40 = 5.
  for (std::size_t i = 0; i < overlay.size(); i += 9) overlay[i] = static_cast<std::uint8_t>(i % 40);
  // A block header with both sizes zero comes before the real chunks, so a reader that stops at an
  // empty block would see no overlay data.
  Bytes zero_headers = packed_test::raw_block(0, 0);
  packed_test::append(zero_headers, util::lcw::compress_chunks(overlay, 256));

  return {
      seed("cells.iso", false, util::lzo::compress_chunks(cells, 8192)),
      seed("cells-closed-split.iso", true, util::lzo::compress_chunks(closed, 40)),
      seed("overlay.lcw", false, util::lcw::compress_chunks(overlay, 8192)),
      seed("overlay-zero-headers.lcw", false, zero_headers),
  };
}

const Register kPackedMap("packed_map_fuzz", packed_map_seeds);

}  // namespace
