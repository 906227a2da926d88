// Reads arbitrary text as a random-map share code: no crash, no undefined
// behaviour, and decoded options encode to a code that decodes to them again.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "map/rmg/options.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using map::rmg::options::RmgOptions;
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const auto decoded = RmgOptions::from_share_code(RmgOptions{}, text, true);
  if (!decoded) return 0;
  const auto again = RmgOptions::from_share_code(RmgOptions{}, decoded->first.share_code(true), true);
  if (!again || again->first != decoded->first) std::abort();
  return 0;
}
