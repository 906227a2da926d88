/*
 * Enlarges an image by visiting each source pixel's four corners and rounding off those that a
 * diagonal edge cuts. Pixels first go into a grid of packed colours and luma/chroma values, with a
 * two-pixel border so that neighbour lookups need no bounds checks. For each corner, colour
 * differences pick a list of blend steps, which runs on a small block that starts filled with the
 * source colour. The four corners share that block, so a later one can blend over an earlier one's
 * result; the grid itself is not changed while blocks are built, so source pixels don't affect
 * each other through scan order.
 */
#include "render/xbr.h"

#include <algorithm>
#include <array>
#include <cstdlib>

#include "util/panic.h"

namespace render::xbr {
namespace {

// Division rounding down where C++ rounds toward zero: -7 / 2 gives -4, not -3.
std::int32_t floor_div(std::int32_t a, std::int32_t b) {
  std::int32_t q = a / b;
  return (a % b != 0 && (a < 0) != (b < 0)) ? q - 1 : q;
}

std::int32_t df(const Pixel& p, const Pixel& q) {
  return std::abs(p.y - q.y) + std::abs(p.u - q.u) + std::abs(p.v - q.v);
}
// The limit is strict and the relation isn't transitive: two pixels that both match a third may
// still differ from each other.
bool eq(const Pixel& p, const Pixel& q) { return df(p, q) < 155; }

// Halving before adding keeps a channel from carrying into its neighbour, and the mask drops the
// bit shifted in from above. Low bits are lost, so 255 with 255 gives 254.
std::uint32_t blend128(std::uint32_t a, std::uint32_t p) { return ((a >> 1) & 0x7F7F7F) + ((p >> 1) & 0x7F7F7F); }
// Moves a toward p by m / 2^s, red and blue in one word and green in another. A negative
// difference wraps, but the masks drop the excess bits: 200 toward 0 with m = 3, s = 2 gives 50.
std::uint32_t blend(std::uint32_t a, std::uint32_t p, std::uint32_t m, std::uint32_t s) {
  std::uint32_t a_rb = a & 0xFF00FF;
  std::uint32_t a_g = a & 0xFF00;
  std::uint32_t p_rb = p & 0xFF00FF;
  std::uint32_t p_g = p & 0xFF00;
  return ((a_rb + (((p_rb - a_rb) * m) >> s)) & 0xFF00FF) | ((a_g + (((p_g - a_g) * m) >> s)) & 0xFF00);
}

// The numbers are the new colour's weight out of 256, so W192 is three quarters; Px replaces the
// slot outright, and Copy takes another slot of the same block.
enum class Write : std::uint8_t { W32, W64, W128, W192, W224, Px, Copy };
struct Step {
  // Row-major index in the factor x factor block, given for the bottom-right corner and rotated
  // for the others.
  std::uint32_t slot;
  Write write;
  std::uint32_t from = 0;  // for Copy
};

}  // namespace

Pixel pixel(std::uint8_t r, std::uint8_t g, std::uint8_t b, std::uint8_t a) {
  Pixel p;
  // Clearing the channels keeps hidden colours under zero alpha from making edges.
  if (a == 0) r = g = b = 0;
  p.colour = std::uint32_t{r} << 16 | std::uint32_t{g} << 8 | b;
  std::int32_t rg = std::int32_t{r} - g;
  std::int32_t bg = std::int32_t{b} - g;
  // The sum can be negative: pure green gives -105315, which floors to -106 and a y of 149. The
  // two lines below truncate toward zero instead.
  p.y = g + floor_div(299 * rg + 114 * bg, 1000);
  p.u = (500 * bg - 169 * rg) / 1000 + 128;
  p.v = (500 * rg - 81 * bg) / 1000 + 128;
  return p;
}

std::vector<std::uint8_t> scale(std::span<const std::uint8_t> pixels, std::uint32_t width, std::uint32_t height,
                                std::uint32_t factor) {
  util::check_invariant(factor >= 2 && factor <= 4, "xBR scales by 2, 3 or 4");
  util::check_invariant(pixels.size() == std::size_t{width} * height * 4,
                        "xBR's input holds width x height RGBA8 pixels");
  const std::uint32_t f = factor;
  std::vector<std::uint8_t> out(std::size_t{width} * f * height * f * 4, 0);
  // Without source pixels the border loop below would still run and read from an empty span.
  if (width == 0 || height == 0) return out;

  // Lookups reach two pixels out, so the grid gains two on each side, filled by repeating the
  // nearest edge pixel.
  const std::int64_t gw = std::int64_t{width} + 4;
  const std::int64_t gh = std::int64_t{height} + 4;
  std::vector<Pixel> grid(static_cast<std::size_t>(gw * gh));
  for (std::int64_t i = 0; i < gh; ++i) {
    for (std::int64_t j = 0; j < gw; ++j) {
      std::int64_t sx = std::clamp<std::int64_t>(j - 2, 0, width - 1);
      std::int64_t sy = std::clamp<std::int64_t>(i - 2, 0, height - 1);
      const std::uint8_t* s = &pixels[static_cast<std::size_t>((sy * width + sx) * 4)];
      grid[static_cast<std::size_t>(i * gw + j)] = pixel(s[0], s[1], s[2], s[3]);
    }
  }

  // The bottom-right corner's writes per factor and case.
  using Steps = std::vector<Step>;
  struct Table {
    Steps half, left_up, left, up, diagonal;
  };
  // Indexed by factor - 2. Order within a list matters, since a Copy reads what earlier steps left
  // in its source slot.
  const Table tables[3]{
      {{{3, Write::W128}},
       {{3, Write::W224}, {2, Write::W64}, {1, Write::Copy, 2}},
       {{3, Write::W192}, {2, Write::W64}},
       {{3, Write::W192}, {1, Write::W64}},
       {{3, Write::W128}}},
      {{{8, Write::W128}},
       {{7, Write::W192}, {6, Write::W64}, {5, Write::Copy, 7}, {2, Write::Copy, 6}, {8, Write::Px}},
       {{7, Write::W192}, {5, Write::W64}, {6, Write::W64}, {8, Write::Px}},
       {{5, Write::W192}, {7, Write::W64}, {2, Write::W64}, {8, Write::Px}},
       {{8, Write::W224}, {5, Write::W32}, {7, Write::W32}}},
      {{{15, Write::W128}},
       {{13, Write::W192},
        {12, Write::W64},
        {15, Write::Px},
        {14, Write::Px},
        {11, Write::Px},
        {10, Write::Copy, 12},
        {3, Write::Copy, 12},
        {7, Write::Copy, 13}},
       {{11, Write::W192}, {13, Write::W192}, {10, Write::W64}, {12, Write::W64}, {14, Write::Px}, {15, Write::Px}},
       {{14, Write::W192}, {7, Write::W192}, {10, Write::W64}, {3, Write::W64}, {11, Write::Px}, {15, Write::Px}},
       {{11, Write::W128}, {14, Write::W128}, {15, Write::Px}}},
  };
  const Table& table = tables[f - 2];

  std::array<std::uint32_t, 16> block{};
  for (std::uint32_t y = 0; y < height; ++y) {
    for (std::uint32_t x = 0; x < width; ++x) {
      const std::int64_t cx = std::int64_t{x} + 2;
      const std::int64_t cy = std::int64_t{y} + 2;
      const Pixel& e = grid[static_cast<std::size_t>(cy * gw + cx)];
      block.fill(e.colour);
      for (int k = 0; k < 4; ++k) {
        // Turns the offset a quarter k times, so rules written for the bottom-right corner serve
        // all four: with k = 1, (1, 1) becomes (1, -1).
        auto at = [&](std::int32_t dx, std::int32_t dy) -> const Pixel& {
          for (int t = 0; t < k; ++t) {
            std::int32_t nx = dy;
            std::int32_t ny = -dx;
            dx = nx;
            dy = ny;
          }
          return grid[static_cast<std::size_t>((cy + dy) * gw + cx + dx)];
        };
        // Must turn the same way as the offsets above: at factor 3 with k = 1, slot 8 becomes slot
        // 2, the top right.
        auto slot = [&](std::uint32_t s) {
          std::uint32_t c = s % f;
          std::uint32_t r = s / f;
          for (int t = 0; t < k; ++t) {
            std::uint32_t nc = r;
            std::uint32_t nr = f - 1 - c;
            c = nc;
            r = nr;
          }
          return r * f + c;
        };
        const Pixel& I = at(1, 1);
        const Pixel& H = at(0, 1);
        const Pixel& F = at(1, 0);
        const Pixel& G = at(-1, 1);
        const Pixel& C = at(1, -1);
        const Pixel& D = at(-1, 0);
        const Pixel& B = at(0, -1);
        const Pixel& F4 = at(2, 0);
        const Pixel& I4 = at(2, 1);
        const Pixel& H5 = at(0, 2);
        const Pixel& I5 = at(1, 2);
        if (e.colour == H.colour || e.colour == F.colour) continue;
        // edge_e sums differences parallel to the H-F diagonal and edge_i those parallel to e-I.
        // The smaller sum shows which way the edge runs, so the corner is cut only when edge_e is
        // not the larger.
        std::int32_t edge_e = df(e, C) + df(e, G) + df(I, H5) + df(I, F4) + 4 * df(H, F);
        std::int32_t edge_i = df(H, D) + df(H, I5) + df(F, I4) + df(F, B) + 4 * df(e, I);
        if (edge_e > edge_i) continue;
        std::uint32_t px = df(e, F) <= df(e, H) ? F.colour : H.colour;
        bool strong = f == 3
                          ? (!eq(F, B) && !eq(F, C)) || (!eq(H, D) && !eq(H, G)) ||
                                (eq(e, I) && ((!eq(F, F4) && !eq(F, I4)) || (!eq(H, H5) && !eq(H, I5)))) || eq(e, G) ||
                                eq(e, C)
                          : (!eq(F, B) && !eq(H, D)) || (eq(e, I) && !eq(F, I4) && !eq(H, I5)) || eq(e, G) || eq(e, C);
        const Steps* steps = &table.half;
        // A tie or a failed test keeps the single half blend.
        if (edge_e != edge_i && strong) {
          std::int32_t ke = df(F, G);
          std::int32_t ki = df(H, C);
          // The 2:1 ratio tells shallow edges from steep ones: ke = 10, ki = 30 is left, while 10
          // and 15 is neither and takes the diagonal list. Both hold only when ke and ki are 0.
          bool left = 2 * ke <= ki && e.colour != G.colour && D.colour != G.colour;
          bool up = ke >= 2 * ki && e.colour != C.colour && B.colour != C.colour;
          steps = left && up ? &table.left_up : left ? &table.left : up ? &table.up : &table.diagonal;
        }
        for (const Step& step : *steps) {
          std::uint32_t& target = block[slot(step.slot)];
          switch (step.write) {
            case Write::W32:
              target = blend(target, px, 1, 3);
              break;
            case Write::W64:
              target = blend(target, px, 1, 2);
              break;
            case Write::W128:
              target = blend128(target, px);
              break;
            case Write::W192:
              target = blend(target, px, 3, 2);
              break;
            case Write::W224:
              target = blend(target, px, 7, 3);
              break;
            case Write::Px:
              target = px;
              break;
            case Write::Copy:
              target = block[slot(step.from)];
              break;
          }
        }
      }
      std::uint8_t alpha = pixels[(std::size_t{y} * width + x) * 4 + 3];
      for (std::uint32_t r = 0; r < f; ++r) {
        for (std::uint32_t c = 0; c < f; ++c) {
          std::uint32_t word = block[r * f + c];
          // At width 10 and factor 2, pixel (3, 1) with r = 1, c = 0 lands at (3 * 20 + 6) * 4 =
          // 264.
          std::size_t o = ((std::size_t{y} * f + r) * width * f + std::size_t{x} * f + c) * 4;
          out[o] = static_cast<std::uint8_t>(word >> 16);
          out[o + 1] = static_cast<std::uint8_t>(word >> 8);
          out[o + 2] = static_cast<std::uint8_t>(word);
          out[o + 3] = alpha;
        }
      }
    }
  }
  return out;
}

}  // namespace render::xbr
