/*
 * Lays out TMP templates byte by byte. write_tmp writes the header and the offset table, then
 * appends what write_cell returns for each cell that has data; write_cell takes the number of
 * diamond bytes from diamond_size. Values go in as given, without checks, so a test can also
 * describe a cell the decoder must refuse.
 */
#pragma once

// Builders of small TMP files for the tests and the fuzz seeds.

#include <cstdint>
#include <numeric>
#include <vector>

#include "assets/tmp_file.h"

namespace tmp_test {

using assets::tmp_file::TmpFile;
using Bytes = std::vector<std::uint8_t>;

// Stores v in little-endian order over existing bytes. The buffer must already reach at + 4,
// because nothing is grown here.
inline void put32(Bytes& b, std::size_t at, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
}

// Adds up the row widths from the decoder's own step function, starting at 4. The next width is
// worked out before i goes up, so the function sees the index of the row just counted. A height of
// 30 gives 900.
inline std::size_t diamond_size(std::uint32_t th) {
  std::size_t s = 0;
  std::uint64_t w = 4;
  for (std::uint64_t i = 0; i < th; w = assets::tmp_decode::next_diamond_width(w, i, th), ++i) s += w;
  return s;
}

// What a test can choose about one cell. depth adds depth bytes for the diamond and, if extra is
// set, for the extra image too.
struct Cell {
  std::int32_t x = 0, y = 0;
  bool depth = false;
  bool damaged = false;
  bool extra = false;
  std::int32_t extra_x = 0, extra_y = 0;
  std::uint32_t extra_width = 0, extra_height = 0;
  std::uint8_t height_level = 0, land_type = 0, slope_type = 0;
  std::uint8_t fill = 1;         // diamond colour bytes are fill + i
  std::uint8_t extra_fill = 50;  // extra colour bytes
};

// The cell header and data; offsets are from the cell header.
inline Bytes write_cell(const Cell& c, std::uint32_t th) {
  const std::size_t s = diamond_size(th);
  // Widened before multiplying so that large sides do not wrap in 32 bits. Without the flag no
  // extra bytes follow, though the size fields are still written.
  const std::size_t extra = c.extra ? static_cast<std::size_t>(c.extra_width) * c.extra_height : 0;
  Bytes cell(52);
  put32(cell, 0, static_cast<std::uint32_t>(c.x));
  put32(cell, 4, static_cast<std::uint32_t>(c.y));
  put32(cell, 20, static_cast<std::uint32_t>(c.extra_x));
  put32(cell, 24, static_cast<std::uint32_t>(c.extra_y));
  put32(cell, 28, c.extra_width);
  put32(cell, 32, c.extra_height);
  // Bit 0 marks extra data, bit 1 depth data and bit 2 damaged data.
  put32(cell, 36, (c.extra ? 1u : 0u) | (c.depth ? 2u : 0u) | (c.damaged ? 4u : 0u));
  cell[40] = c.height_level;
  cell[41] = c.land_type;
  cell[42] = c.slope_type;
  for (int i = 0; i < 6; ++i) cell[43 + i] = static_cast<std::uint8_t>(100 + i);
  for (std::size_t i = 0; i < s; ++i) cell.push_back(static_cast<std::uint8_t>(c.fill + i));
  if (c.depth) {
    // The offset is the size so far, so it must be stored before the bytes are added. For a height
    // of 30 that is 52 + 900 = 952.
    put32(cell, 12, static_cast<std::uint32_t>(cell.size()));
    for (std::size_t i = 0; i < s; ++i) cell.push_back(200);
  }
  if (c.extra) {
    put32(cell, 8, static_cast<std::uint32_t>(cell.size()));
    // Bytes 0, 3, 6 and so on are 0, which gives the extra image see-through pixels.
    for (std::size_t i = 0; i < extra; ++i) cell.push_back(i % 3 == 0 ? 0 : c.extra_fill);
    if (c.depth) {
      put32(cell, 16, static_cast<std::uint32_t>(cell.size()));
      cell.insert(cell.end(), extra, 77);
    }
  }
  return cell;
}

// A template; a cell given as nullopt is empty. `shared` makes every cell
// point at the first cell's data.
inline Bytes write_tmp(std::uint32_t w, std::uint32_t h, std::uint32_t tw, std::uint32_t th,
                       const std::vector<std::optional<Cell>>& cells, bool shared = false) {
  // The table is sized by the cells passed in, not by w * h, so a caller who wants a valid file
  // must make the two agree.
  Bytes out(16 + 4 * cells.size());
  put32(out, 0, w);
  put32(out, 4, h);
  put32(out, 8, tw);
  put32(out, 12, th);
  for (std::size_t i = 0; i < cells.size(); ++i) {
    if (!cells[i]) continue;
    if (shared && i > 0) {
      // Points right behind the table, where the first cell lies; with shared set, that cell must
      // not be empty.
      put32(out, 16 + 4 * i, static_cast<std::uint32_t>(16 + 4 * cells.size()));
      continue;
    }
    put32(out, 16 + 4 * i, static_cast<std::uint32_t>(out.size()));
    const Bytes cell = write_cell(*cells[i], th);
    out.insert(out.end(), cell.begin(), cell.end());
  }
  return out;
}

}  // namespace tmp_test
