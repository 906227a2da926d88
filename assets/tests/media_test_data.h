#pragma once

// The committed movie and sound clips of tests/data (made by make_fixtures.sh)
// and a small EBML writer for WebM structures the clips do not show.

#include <cstdint>
#include <fstream>
#include <initializer_list>
#include <iterator>
#include <string>
#include <vector>

namespace media_test_data {

using Bytes = std::vector<std::uint8_t>;

inline Bytes read_fixture(const std::string& name) {
  std::ifstream in(std::string(TILMARK_ASSETS_TEST_DATA) + "/" + name, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline Bytes cat(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

inline Bytes id_bytes(std::uint32_t id) {
  Bytes out;
  for (int shift = 24; shift >= 0; shift -= 8) {
    if ((id >> shift) != 0 || shift == 0) out.push_back(static_cast<std::uint8_t>(id >> shift));
  }
  return out;
}

// A size in eight bytes (0x01 marker), never the unknown value.
inline Bytes size8(std::uint64_t size) {
  Bytes out{0x01};
  for (int shift = 48; shift >= 0; shift -= 8) out.push_back(static_cast<std::uint8_t>(size >> shift));
  return out;
}

inline Bytes el(std::uint32_t id, const Bytes& payload) { return cat({id_bytes(id), size8(payload.size()), payload}); }
// An element of unknown size (one-byte 0xFF) followed by its children.
inline Bytes unknown_el(std::uint32_t id, const Bytes& children) { return cat({id_bytes(id), {0xFF}, children}); }

inline Bytes uint_el(std::uint32_t id, std::uint64_t v, int length = 8) {
  Bytes payload;
  for (int i = length - 1; i >= 0; --i) payload.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
  return el(id, payload);
}

inline Bytes str_el(std::uint32_t id, const std::string& s) { return el(id, Bytes(s.begin(), s.end())); }

inline Bytes ebml_header() { return el(0x1A45DFA3, uint_el(0x4286, 1, 1)); }

// A SimpleBlock of a one-byte track number.
inline Bytes simple_block(std::uint8_t track, std::int16_t time, const Bytes& payload, std::uint8_t flags = 0x80) {
  const auto t = static_cast<std::uint16_t>(time);
  return el(0xA3, cat({{static_cast<std::uint8_t>(0x80 | track), static_cast<std::uint8_t>(t >> 8),
                        static_cast<std::uint8_t>(t), flags},
                       payload}));
}

inline Bytes video_track(std::uint8_t number, std::uint64_t duration, std::uint64_t width, std::uint64_t height) {
  return el(0xAE, cat({uint_el(0xD7, number), uint_el(0x83, 1), str_el(0x86, "V_AV1"), uint_el(0x23E383, duration),
                       el(0xE0, cat({uint_el(0xB0, width), uint_el(0xBA, height)}))}));
}

inline Bytes opus_head(std::uint8_t channels, std::uint16_t pre_skip, std::uint8_t family = 0, std::int16_t gain = 0) {
  const auto g = static_cast<std::uint16_t>(gain);
  return Bytes{'O',
               'p',
               'u',
               's',
               'H',
               'e',
               'a',
               'd',
               1,
               channels,
               static_cast<std::uint8_t>(pre_skip),
               static_cast<std::uint8_t>(pre_skip >> 8),
               0x80,
               0xBB,
               0,
               0,
               static_cast<std::uint8_t>(g),
               static_cast<std::uint8_t>(g >> 8),
               family};
}

inline Bytes opus_track(std::uint8_t number, const Bytes& head) {
  return el(0xAE, cat({uint_el(0xD7, number), uint_el(0x83, 2), str_el(0x86, "A_OPUS"), el(0x63A2, head)}));
}

inline Bytes tracks(std::initializer_list<Bytes> entries) { return el(0x1654AE6B, cat(entries)); }
inline Bytes cluster(std::uint64_t time, std::initializer_list<Bytes> blocks) {
  return el(0x1F43B675, cat({uint_el(0xE7, time), cat(blocks)}));
}
inline Bytes segment(std::initializer_list<Bytes> children) { return el(0x18538067, cat(children)); }

// A 20 ms CELT frame of zero length, which the Opus decoder conceals: 960
// samples per channel, mono (0xF8) or stereo (0xFC).
inline Bytes opus_silence(std::uint8_t channels) { return {static_cast<std::uint8_t>(channels == 2 ? 0xFC : 0xF8)}; }

}  // namespace media_test_data
