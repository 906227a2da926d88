#pragma once

// Builds small binary glTF files for the model tests and fuzz seeds: a JSON
// chunk (padded with spaces) and a BIN chunk (padded with zeros), and a BIN
// builder that lays out little-endian values at 4-byte boundaries.

#include <bit>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

namespace glb_test {

using Bytes = std::vector<std::uint8_t>;

inline void put_u32(Bytes& out, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

// One chunk: length, four-byte type, data.
inline Bytes chunk(std::string_view type, const Bytes& data) {
  Bytes out;
  put_u32(out, static_cast<std::uint32_t>(data.size()));
  out.insert(out.end(), type.begin(), type.end());
  out.insert(out.end(), data.begin(), data.end());
  return out;
}

inline Bytes json_chunk(std::string_view json) {
  Bytes data(json.begin(), json.end());
  while (data.size() % 4 != 0) data.push_back(' ');
  return chunk("JSON", data);
}

inline Bytes bin_chunk(Bytes data) {
  while (data.size() % 4 != 0) data.push_back(0);
  return chunk(std::string_view("BIN\0", 4), data);
}

// Header (magic, version, total length) and the chunks as given.
inline Bytes container(const std::vector<Bytes>& chunks, std::uint32_t version = 2) {
  Bytes body;
  for (const Bytes& c : chunks) body.insert(body.end(), c.begin(), c.end());
  Bytes out = {'g', 'l', 'T', 'F'};
  put_u32(out, version);
  put_u32(out, static_cast<std::uint32_t>(12 + body.size()));
  out.insert(out.end(), body.begin(), body.end());
  return out;
}

inline Bytes glb(std::string_view json, const Bytes& bin = {}) {
  if (bin.empty()) return container({json_chunk(json)});
  return container({json_chunk(json), bin_chunk(bin)});
}

// Appends values and gives the byte offset where they start.
class Bin {
 public:
  std::size_t floats(std::initializer_list<float> values) {
    const std::size_t at = align();
    for (float v : values) put(std::bit_cast<std::uint32_t>(v), 4);
    return at;
  }
  std::size_t u16s(std::initializer_list<std::uint32_t> values) { return ints(values, 2); }
  std::size_t u8s(std::initializer_list<std::uint32_t> values) { return ints(values, 1); }
  std::size_t u32s(std::initializer_list<std::uint32_t> values) { return ints(values, 4); }
  std::size_t raw(const Bytes& bytes) {
    const std::size_t at = align();
    bytes_.insert(bytes_.end(), bytes.begin(), bytes.end());
    return at;
  }
  const Bytes& bytes() const { return bytes_; }
  std::size_t size() const { return bytes_.size(); }

 private:
  std::size_t ints(std::initializer_list<std::uint32_t> values, int size) {
    const std::size_t at = align();
    for (std::uint32_t v : values) put(v, size);
    return at;
  }
  std::size_t align() {
    while (bytes_.size() % 4 != 0) bytes_.push_back(0);
    return bytes_.size();
  }
  void put(std::uint32_t v, int size) {
    for (int i = 0; i < size; ++i) bytes_.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
  }
  Bytes bytes_;
};

// A node "Body" with one triangle: positions (0,0,0) (2,0,0) (0,3,0) at BIN
// offset 0 and unsigned-short indices 0, 1, 2 at offset 36.
inline Bytes triangle() {
  Bin bin;
  bin.floats({0, 0, 0, 2, 0, 0, 0, 3, 0});
  bin.u16s({0, 1, 2});
  return glb(R"({"asset":{"version":"2.0"},"scene":0,"scenes":[{"nodes":[0]}],
    "nodes":[{"name":"Body","mesh":0}],
    "meshes":[{"name":"hull","primitives":[{"attributes":{"POSITION":0},"indices":1}]}],
    "accessors":[{"bufferView":0,"componentType":5126,"count":3,"type":"VEC3"},
                 {"bufferView":1,"componentType":5123,"count":3,"type":"SCALAR"}],
    "bufferViews":[{"buffer":0,"byteOffset":0,"byteLength":36},{"buffer":0,"byteOffset":36,"byteLength":6}],
    "buffers":[{"byteLength":44}]})",
             bin.bytes());
}

}  // namespace glb_test
