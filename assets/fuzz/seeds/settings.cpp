// Seeds for the palette and asset settings targets.

#include <algorithm>
#include <cstdint>
#include <string_view>
#include <vector>

#include "assets/pal_file.h"
#include "test_support/fuzz_seeds.h"

namespace {

using namespace std::string_view_literals;
using test_support::fuzz_seeds::Register;
using test_support::fuzz_seeds::Seed;
using Bytes = std::vector<std::uint8_t>;

std::vector<Seed> pal_seeds() {
  Bytes ramp(assets::pal_file::kPalFileSize);
  // The three bytes of an entry share one level, which gives greys from 0 to 63 that repeat: byte
  // 200 is in entry 66, level 2.
  for (std::size_t i = 0; i < ramp.size(); ++i) ramp[i] = static_cast<std::uint8_t>((i / 3) % 64);
  Bytes wrapping(assets::pal_file::kPalFileSize, 0xFF);
  // The last file is one byte short of the 768 a palette needs.
  return {{"ramp.pal", ramp}, {"out-of-range.pal", wrapping}, {"short.pal", Bytes(767, 1)}};
}

Bytes selected(std::uint8_t selector, std::string_view body) {
  // Fills the whole buffer with the selector, then the body overwrites all but the first byte; an
  // empty body leaves just the selector.
  Bytes out(body.size() + 1, selector);
  std::copy(body.begin(), body.end(), out.begin() + 1);
  return out;
}

// The sv suffix keeps embedded NULs, where a plain literal would end at the first. An octal escape
// takes at most three digits, so "\00010001" is a NUL followed by "10001".
std::vector<Seed> asset_settings_seeds() {
  return {
      {"mix-key.txt", selected(0, "c7f3a1b29e0d4c5b6a7980f1e2d3c4b5a6978801\00010001"sv)},
      {"mix-key-half.txt", selected(0, "\00010001"sv)},
      {"game-modes.txt", selected(1,
                                  "Default, Coop ,Skirmish\0Coop=Cooperative,Free\nSkirmish=Battle\0"
                                  "Battle,Cooperative,FREE,Free"sv)},
      {"launch-parameters.txt", selected(2, "-lib:art.dll  -x -lib:snd.dll")},
      {"map-path.txt", selected(3, "/maps/./../Sands/map.ini")},
  };
}

const Register kPal("pal_fuzz", pal_seeds);
const Register kAssetSettings("asset_settings_fuzz", asset_settings_seeds);

}  // namespace
