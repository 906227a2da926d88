// Seeds for the LCW and LZO targets: a capacity byte, then a stream made by
// the system's own compressors.

#include <cstdint>
#include <string_view>
#include <vector>

#include "test_support/fuzz_seeds.h"
#include "util/lcw.h"
#include "util/lzo.h"

namespace {

using test_support::fuzz_seeds::Register;
using test_support::fuzz_seeds::Seed;
using Bytes = std::vector<std::uint8_t>;

// Runs, a repeated phrase and a ramp, so every command kind shows up.
Bytes sample(std::size_t ramp) {
  Bytes out(40, 0x11);
  for (std::string_view s : {"the red sand, the red sand, the red sand ", "spice"})
    out.insert(out.end(), s.begin(), s.end());
  for (std::size_t i = 0; i < ramp; ++i) out.push_back(static_cast<std::uint8_t>(i * 7));
  return out;
}

Bytes with_capacity(std::uint8_t capacity, Bytes stream) {
  stream.insert(stream.begin(), capacity);
  return stream;
}

std::vector<Seed> lcw_seeds() {
  std::vector<Seed> seeds;
  for (std::size_t ramp : {0, 200}) {
    const Bytes data = sample(ramp);
    const Bytes packed = util::lcw::compress_chunks(data, data.size());
    // One chunk: a 4-byte header, then the stream.
    seeds.push_back(
        {"stream-" + std::to_string(data.size()) + ".lcw",
         with_capacity(static_cast<std::uint8_t>(data.size() / 256 + 1), Bytes(packed.begin() + 4, packed.end()))});
  }
  seeds.push_back({"empty-output.lcw", with_capacity(0, {0x80})});
  return seeds;
}

std::vector<Seed> lzo_seeds() {
  std::vector<Seed> seeds;
  for (bool search : {false, true}) {
    const Bytes data = sample(search ? 300 : 20);
    seeds.push_back(
        {search ? "stream-search.lzo" : "stream.lzo",
         with_capacity(static_cast<std::uint8_t>(data.size() / 256 + 1), util::lzo::lzo1x_stream(data, search))});
  }
  seeds.push_back({"chunks.lzo", with_capacity(2, util::lzo::compress_chunks(sample(120), 64))});
  return seeds;
}

const Register kLcw("lcw_fuzz", lcw_seeds);
const Register kLzo("lzo_fuzz", lzo_seeds);

}  // namespace
