// The built-in two-player map "tilm-ice-lake.map": a frozen lake between two
// shores on a 64 x 64 snow map. Its text is built once from fixed integer
// rules (so its bytes and digest are the same on every device) and padded in
// its opening comment to its fixed length.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "map/map_export.h"
#include "map/map_lookup.h"
#include "util/ascii.h"
#include "util/lcw.h"
#include "util/lzo.h"
#include "util/panic.h"

namespace map::map_lookup {

namespace {

// The same size is written out as 240,112 in the [Preview] section of build_body, so the two must
// change together.
constexpr std::uint32_t kPreviewWidth = 240;
constexpr std::uint32_t kPreviewHeight = 112;
// Pixels of the preview that carry the snow's grain.
constexpr std::size_t kGrainPixels = 18525;

// Wrapping unsigned arithmetic makes the result depend on v alone. Zero stays zero, so pixel 0 of
// the preview gets no grain.
std::uint32_t mix_bits(std::uint32_t v) {
  v ^= v >> 16;
  v *= 0x7FEB352Du;
  v ^= v >> 15;
  v *= 0x846CA68Bu;
  v ^= v >> 16;
  return v;
}

// Distance class from the lake's centre: 0 inside the ice, 1 on its rim.
int lake_class(std::int32_t x, std::int32_t y, std::int32_t cx, std::int32_t cy, std::int32_t rx, std::int32_t ry) {
  const std::int64_t dx = x - cx;
  const std::int64_t dy = y - cy;
  const std::int64_t d = dx * dx * ry * ry + dy * dy * rx * rx;
  const std::int64_t r = std::int64_t{rx} * rx * ry * ry;
  // Both tests are the ellipse equation multiplied out by the squared radii to stay in integers;
  // the ice ends at 0.7 of the rim value. With radii 14 and 22, r is 94864: dx 11, dy 0 gives d
  // 58564 and class 0, dx 12 gives 69696 and class 1, dx 14 gives 94864, equal to r, and class 2.
  if (d * 10 < r * 7) return 0;
  if (d < r) return 1;
  return 2;
}

// Each cell becomes 11 bytes, low bytes first, in the layout read_record in packed_data.cpp takes
// apart: x, y, a 32-bit tile index written as two halves, sub-tile, level and ice byte.
std::vector<std::uint8_t> cell_records() {
  std::vector<std::uint8_t> out;
  auto put16 = [&](std::uint32_t v) {
    out.push_back(static_cast<std::uint8_t>(v));
    out.push_back(static_cast<std::uint8_t>(v >> 8));
  };
  for (std::int32_t d = 0; d < 64; ++d) {
    for (std::int32_t w = 0; w < 64; ++w) {
      // Turns column w and row d into diagonal map coordinates. Both run from 1 to 127 (w 0, d 63
      // gives x 1, y 64), so no record starts with the four zero bytes at which
      // parse_iso_map_blocks stops.
      const auto x = static_cast<std::uint32_t>(64 + w - d);
      const auto y = static_cast<std::uint32_t>(w + d + 1);
      const int lake = lake_class(w, d, 32, 32, 14, 22);
      const std::uint32_t grain = mix_bits(x * 131 + y) & 3;
      const std::uint32_t tile = lake == 0 ? 400 + grain : lake == 1 ? 380 + grain : grain;
      put16(x);
      put16(y);
      put16(tile);
      put16(0);
      out.push_back(static_cast<std::uint8_t>(grain));
      out.push_back(0);
      out.push_back(lake == 0 ? 1 : 0);
    }
  }
  return out;
}

std::vector<std::uint8_t> preview_rgb() {
  std::vector<std::uint8_t> out;
  out.reserve(std::size_t{kPreviewWidth} * kPreviewHeight * 3);
  for (std::uint32_t y = 0; y < kPreviewHeight; ++y) {
    for (std::uint32_t x = 0; x < kPreviewWidth; ++x) {
      const int lake = lake_class(static_cast<std::int32_t>(x), static_cast<std::int32_t>(y), 120, 56, 70, 30);
      std::array<std::uint8_t, 3> rgb = lake == 0   ? std::array<std::uint8_t, 3>{150, 190, 225}
                                        : lake == 1 ? std::array<std::uint8_t, 3>{200, 220, 235}
                                                    : std::array<std::uint8_t, 3>{235, 240, 245};
      const std::size_t pixel = std::size_t{y} * kPreviewWidth + x;
      // Covers rows 0 to 76 (77 * 240 = 18480 pixels) and the first 45 pixels of row 77, on ice
      // and shore alike.
      if (pixel < kGrainPixels) {
        const std::uint32_t grain = mix_bits(static_cast<std::uint32_t>(pixel));
        // Each channel takes its own byte of the grain and loses 0 to 15. The darkest channel is
        // 150, so nothing falls below 135.
        for (int c = 0; c < 3; ++c) rgb[c] = static_cast<std::uint8_t>(rgb[c] - ((grain >> (8 * c)) & 15));
      }
      out.insert(out.end(), rgb.begin(), rgb.end());
    }
  }
  return out;
}

std::string build_body() {
  std::string out =
      "[Basic]\nName=Ice Lake\nAuthor=Tilmark\n"
      "Briefing=Light tanks cross the frozen shortcut. Heavy tanks can sink. Follow either shore to go around.\n"
      "NewINIFormat=4\nMultiplayerOnly=1\nOfficial=no\nGameMode=standard\nMinPlayer=2\nMaxPlayer=2\nMinPlayers=2\n"
      "MaxPlayers=2\nIceGrowthEnabled=yes\n\n"
      "[Map]\nTheater=SNOW\nTilmIce=yes\nSize=0,0,64,64\nLocalSize=2,3,60,55\n\n"
      "[Lighting]\nAmbient=1.00\nRed=1.00\nGreen=1.00\nBlue=1.00\nGround=0.00\nLevel=0.032\n\n"
      "[General]\nIceCrackingWeight=2.0\nIceBreakingWeight=4.0\n\n"
      "[AudioVisual]\nIceGrowthRate=1.0\nIceSolidifyFrameTime=650\n\n"
      "[MTNK]\nWeight=2.0\n\n[HTNK]\nWeight=4.0\n\n[APOC]\nWeight=5.0\n\n"
      "[Waypoints]\n0=81041\n1=45085\n\n"
      "[Header]\nStartX=226\nStartY=36\nWidth=59\nHeight=55\nNumberStartingPoints=2\nWaypoint1=236,61\n"
      "Waypoint2=276,65\n\n"
      "[Terrain]\n\n"
      "[Preview]\nSize=0,0,240,112\n\n";
  map_export::push_pack(out, "PreviewPack", util::lzo::compress_chunks(preview_rgb(), map_export::kPackChunkSize));
  // 64 + 64 is a normal map: one byte per cell of the 512 x 512 grid.
  std::vector<std::uint8_t> overlay(std::size_t{512} * 512, 0xFF);
  std::vector<std::uint8_t> data(std::size_t{512} * 512, 0);
  map_export::push_pack(out, "OverlayPack", util::lcw::compress_chunks(overlay, map_export::kPackChunkSize));
  map_export::push_pack(out, "OverlayDataPack", util::lcw::compress_chunks(data, map_export::kPackChunkSize));
  // Has to be LZO, because parse_iso_map_blocks unpacks this section with lzo1x_decompress.
  map_export::push_pack(out, "IsoMapPack5", util::lzo::compress_chunks(cell_records(), map_export::kPackChunkSize));
  return out;
}

const std::string& built_in_text() {
  // Built on the first call and kept until the program ends, so the spans bundled_map_bytes hands
  // out stay valid.
  static const std::string text = [] {
    const std::string body = build_body();
    std::string head = "; tilm-ice-lake.map: the built-in two-player map on frozen water ";
    // Comes before the unsigned subtraction below, which would wrap to a huge count for a body
    // that is too long.
    if (head.size() + 1 + body.size() > kBuiltInMapLength)
      util::invariant_failed("the built-in map fits its fixed length");
    // The 1 is the line break after the comment: head, dashes, break and body add up to exactly
    // kBuiltInMapLength.
    head.append(kBuiltInMapLength - 1 - head.size() - body.size(), '-');
    return head + "\n" + body;
  }();
  return text;
}

}  // namespace

std::optional<std::span<const std::uint8_t>> bundled_map_bytes(std::string_view name) {
  if (!util::ascii::equals_ignore_case(name, kBuiltInMapName)) return std::nullopt;
  const std::string& text = built_in_text();
  return std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
}

}  // namespace map::map_lookup
