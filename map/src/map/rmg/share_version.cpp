/*
 * Reads a dotted version text into three byte-sized parts, and gives the package version set by
 * the build through the same parser.
 */
#include <charconv>

#include "map/rmg/options.h"

#ifndef TILMARK_PACKAGE_VERSION
#error "the build gives this file the package version"
#endif

namespace map::rmg::options {

ShareVersion ShareVersion::parse(std::string_view text) {
  std::uint8_t parts[3] = {0, 0, 0};
  for (std::size_t i = 0; i < 3; ++i) {
    const std::size_t dot = text.find('.');
    const std::string_view piece = text.substr(0, dot);
    std::uint64_t value = 0;
    const auto [end, error] = std::from_chars(piece.data(), piece.data() + piece.size(), value);
    if (error == std::errc::result_out_of_range) {
      parts[i] = 255;
    } else if (error == std::errc() && end == piece.data() + piece.size()) {
      // A piece with anything but digits leaves its part at 0, as does a missing one: "1.300.2-x"
      // gives 1, 255, 0.
      parts[i] = value > 255 ? 255 : static_cast<std::uint8_t>(value);
    }
    if (dot == std::string_view::npos) break;
    text.remove_prefix(dot + 1);
  }
  return ShareVersion{parts[0], parts[1], parts[2]};
}

ShareVersion ShareVersion::this_build() { return parse(TILMARK_PACKAGE_VERSION); }

}  // namespace map::rmg::options
