#pragma once

// Builds small map texts for the map file tests: a [Map] header of a given
// size and an [IsoMapPack5] of cell records compressed by the system's own
// chunk compressor.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "packed_test_writer.h"
#include "util/lzo.h"

namespace map_file_test {

using packed_test::Bytes;

inline std::string iso_pack(const std::vector<Bytes>& records) {
  Bytes payload;
  for (const Bytes& record : records) packed_test::append(payload, record);
  return packed_test::packed_section("IsoMapPack5", util::lzo::compress_chunks(payload, 8192));
}

// A loadable map of the size given, with one cell and `extra` text after.
inline std::string map_text(std::string_view size = "0,0,50,40", std::string_view extra = "") {
  std::string out = "[Map]\nSize=" + std::string(size) + "\n";
  out += iso_pack({packed_test::cell_record(3, 4, 7)});
  out += extra;
  return out;
}

inline Bytes bytes(std::string_view text) { return Bytes(text.begin(), text.end()); }

}  // namespace map_file_test
