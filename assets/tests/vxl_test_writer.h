#pragma once

// Builders of small VXL files for the tests and the fuzz seeds.

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "assets/vxl_file.h"

namespace vxl_test {

using assets::vxl_file::VxlFile;
using assets::vxl_file::VxlVoxel;
using Bytes = std::vector<std::uint8_t>;

inline void put32(Bytes& b, std::size_t at, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
}

struct Span {
  std::uint8_t skip = 0;
  std::vector<std::pair<std::uint8_t, std::uint8_t>> voxels{};  // colour, normal
};

// One limb's tables and span data; a column without spans is empty (-1).
struct LimbBody {
  Bytes bytes;
  std::uint32_t start = 0, end = 0, data = 0;  // offsets inside `bytes`
};

inline LimbBody limb_body(std::size_t columns, const std::vector<std::vector<Span>>& spans) {
  LimbBody out;
  Bytes data;
  std::vector<std::int32_t> starts(columns, -1);
  for (std::size_t c = 0; c < spans.size() && c < columns; ++c) {
    if (spans[c].empty()) continue;
    starts[c] = static_cast<std::int32_t>(data.size());
    for (const Span& s : spans[c]) {
      data.push_back(s.skip);
      data.push_back(static_cast<std::uint8_t>(s.voxels.size()));
      for (auto [colour, normal] : s.voxels) data.insert(data.end(), {colour, normal});
      data.push_back(0xEE);
    }
  }
  out.bytes.resize(8 * columns);
  out.start = 0;
  out.end = static_cast<std::uint32_t>(4 * columns);
  out.data = static_cast<std::uint32_t>(8 * columns);
  for (std::size_t c = 0; c < columns; ++c) put32(out.bytes, 4 * c, static_cast<std::uint32_t>(starts[c]));
  out.bytes.insert(out.bytes.end(), data.begin(), data.end());
  return out;
}

struct Tailer {
  std::uint32_t start = 0, end = 0, data = 0;  // from the body start
  std::uint8_t size_x = 0, size_y = 0, size_z = 0, normals = 2;
};

struct Model {
  std::uint32_t palette_count = 1;
  std::vector<std::pair<std::string, std::uint32_t>> limbs;  // name, tailer index
  Bytes body;
  std::vector<Tailer> tailers;
};

inline Bytes write_vxl(const Model& m) {
  Bytes out(32 + 770 * m.palette_count);
  std::memcpy(out.data(), "Voxel Animation", 16);
  put32(out, 16, m.palette_count);
  put32(out, 20, static_cast<std::uint32_t>(m.limbs.size()));
  put32(out, 24, static_cast<std::uint32_t>(m.tailers.size()));
  put32(out, 28, static_cast<std::uint32_t>(m.body.size()));
  for (const auto& [name, tailer] : m.limbs) {
    Bytes header(28);
    std::memcpy(header.data(), name.data(), std::min<std::size_t>(name.size(), 16));
    put32(header, 16, tailer);
    out.insert(out.end(), header.begin(), header.end());
  }
  out.insert(out.end(), m.body.begin(), m.body.end());
  for (std::size_t i = 0; i < m.tailers.size(); ++i) {
    const Tailer& t = m.tailers[i];
    Bytes tb(92);
    put32(tb, 0, t.start);
    put32(tb, 4, t.end);
    put32(tb, 8, t.data);
    put32(tb, 12, 0x3F800000u + static_cast<std::uint32_t>(i));  // scale bits
    for (std::size_t k = 0; k < 12; ++k) put32(tb, 16 + 4 * k, static_cast<std::uint32_t>(100 + k));
    for (std::size_t k = 0; k < 6; ++k) put32(tb, 64 + 4 * k, static_cast<std::uint32_t>(200 + k));
    tb[88] = t.size_x;
    tb[89] = t.size_y;
    tb[90] = t.size_z;
    tb[91] = t.normals;
    out.insert(out.end(), tb.begin(), tb.end());
  }
  return out;
}

// A 2 × 2 × 4 model: column 0 has a skip and two voxels, column 1 is empty,
// column 2 has two spans, column 3 points past the file. A last span of no
// voxels skips each column to its top.
inline Model sample_model() {
  LimbBody body =
      limb_body(4, {{Span{1, {{5, 1}, {6, 2}}}, Span{1}}, {}, {Span{0, {{7, 3}}}, Span{1, {{8, 4}}}, Span{1}}, {}});
  put32(body.bytes, 12, 1000000);
  Model m;
  m.limbs = {{"body", 0}};
  m.body = body.bytes;
  m.tailers = {Tailer{body.start, body.end, body.data, 2, 2, 4}};
  return m;
}

}  // namespace vxl_test
