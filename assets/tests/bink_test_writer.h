#pragma once

// Writers of Bink test data: a least-significant-bit-first bit writer, a
// container writer, and a plane writer that codes value streams with the
// flat 4-bit code (table 0), so every coded symbol is its own 4 bits.

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

namespace bink_test {

using Bytes = std::vector<std::uint8_t>;

class BitWriter {
 public:
  // n bits of value, first bit first; bits above 31 are 0.
  void put(std::uint32_t value, unsigned n) {
    for (unsigned i = 0; i < n; ++i) bit(i < 32 && ((value >> i) & 1) != 0);
  }
  void bit(bool b) {
    if (count_ % 8 == 0) bytes_.push_back(0);
    if (b) bytes_.back() |= static_cast<std::uint8_t>(1u << (count_ % 8));
    ++count_;
  }
  void bits(std::initializer_list<int> list) {
    for (const int b : list) bit(b != 0);
  }
  void append(const BitWriter& other) {
    for (std::size_t i = 0; i < other.count_; ++i) bit(((other.bytes_[i / 8] >> (i % 8)) & 1) != 0);
  }
  void align32() {
    while (count_ % 32 != 0) bit(false);
  }
  std::size_t size() const { return count_; }
  const Bytes& bytes() const { return bytes_; }

 private:
  Bytes bytes_;
  std::size_t count_ = 0;
};

inline void set_u32(Bytes& b, std::size_t at, std::uint32_t v) {
  if (at > b.size() || b.size() - at < 4) std::abort();
  for (int i = 0; i < 4; ++i) b[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
}

struct Track {
  std::uint16_t sample_rate = 22050;
  std::uint16_t flags = 0;
};

struct Frame {
  std::vector<Bytes> audio;  // one per track
  Bytes video;
  bool keyframe = false;
};

struct Movie {
  bool version_k = false;
  std::uint32_t width = 16;
  std::uint32_t height = 16;
  std::uint32_t fps_numerator = 15;
  std::uint32_t fps_denominator = 1;
  std::uint32_t video_flags = 0;
  std::vector<Track> tracks;
  std::vector<Frame> frames;
};

// A whole file: header, track tables, frame index and packets. Bit 0 of an
// index word is the keyframe flag, so a frame of odd length gets one zero
// byte after its video packet.
inline Bytes write_movie(const Movie& m) {
  const std::size_t header = m.version_k ? 48 : 44;
  const std::size_t tracks = m.tracks.size();
  const std::size_t index_at = header + 12 * tracks;
  std::size_t total = index_at + 4 * m.frames.size();
  for (const Frame& f : m.frames) {
    std::size_t size = f.video.size();
    for (const Bytes& a : f.audio) size += 4 + a.size();
    total += size + size % 2;
  }
  Bytes out(total, 0);
  const std::uint32_t tag = 0x004B4942u | ((m.version_k ? 0x6Bu : 0x69u) << 24);  // "BIK" and 'k' or 'i'
  set_u32(out, 0, tag);
  set_u32(out, 4, static_cast<std::uint32_t>(total - 8));
  set_u32(out, 8, static_cast<std::uint32_t>(m.frames.size()));
  set_u32(out, 20, m.width);
  set_u32(out, 24, m.height);
  set_u32(out, 28, m.fps_numerator);
  set_u32(out, 32, m.fps_denominator);
  set_u32(out, 36, m.video_flags);
  set_u32(out, 40, static_cast<std::uint32_t>(tracks));
  for (std::size_t t = 0; t < tracks; ++t) {
    set_u32(out, header + 4 * tracks + 4 * t, m.tracks[t].sample_rate | (std::uint32_t{m.tracks[t].flags} << 16));
  }
  std::size_t at = index_at + 4 * m.frames.size();
  std::uint32_t largest = 0;
  for (std::size_t f = 0; f < m.frames.size(); ++f) {
    const std::size_t start = at;
    set_u32(out, index_at + 4 * f, static_cast<std::uint32_t>(start) | (m.frames[f].keyframe ? 1u : 0u));
    for (const Bytes& a : m.frames[f].audio) {
      set_u32(out, at, static_cast<std::uint32_t>(a.size()));
      std::copy(a.begin(), a.end(), out.begin() + static_cast<std::ptrdiff_t>(at + 4));
      at += 4 + a.size();
    }
    std::copy(m.frames[f].video.begin(), m.frames[f].video.end(), out.begin() + static_cast<std::ptrdiff_t>(at));
    at += m.frames[f].video.size();
    at += (at - start) % 2;
    largest = std::max(largest, static_cast<std::uint32_t>(at - start));
  }
  set_u32(out, 12, largest);
  return out;
}

// The values each stream gives the blocks of one block row (in stream
// order), and the bits the row's blocks read in block order.
struct Row {
  std::vector<int> block_types, sub_types, colors, patterns, x, y, intra_dc, inter_dc, runs;
  BitWriter blocks;

  const std::vector<int>& stream(int k) const {
    const std::vector<int>* streams[9] = {&block_types, &sub_types, &colors,   &patterns, &x,
                                          &y,           &intra_dc,  &inter_dc, &runs};
    return *streams[k];
  }
};

inline unsigned bits_for(std::uint32_t x) { return static_cast<unsigned>(std::bit_width(x)); }

// Writes one plane coded with flat trees; `plane_width` and `block_columns`
// as the decoder derives them. A stream is refilled, as the decoder does,
// when the values of its last refill are all taken: with the values of the
// row, or of the next row that takes any, or with a count of 0 that ends
// it for the plane when no later row does.
inline void write_plane(BitWriter& w, bool version_k, unsigned plane_width, unsigned block_columns,
                        const std::vector<Row>& rows) {
  if (version_k) w.bit(false);
  for (int tree = 0; tree < 23; ++tree) w.put(0, 4);
  const unsigned wide = std::max(plane_width, 8u);
  const unsigned per_block = bits_for((wide + 7) / 8 + 511);
  const unsigned widths[9] = {per_block,
                              bits_for((wide + 7) / 16 + 511),
                              bits_for(block_columns * 64 + 511),
                              bits_for(block_columns * 8 + 511),
                              per_block,
                              per_block,
                              per_block,
                              per_block,
                              bits_for(block_columns * 48 + 511)};
  bool finished[9] = {};
  std::size_t held[9] = {};  // values refilled and not yet taken
  for (std::size_t r = 0; r < rows.size(); ++r) {
    for (int k = 0; k < 9; ++k) {
      if (finished[k] || held[k] > 0) continue;
      std::size_t from = r;
      while (from < rows.size() && rows[from].stream(k).empty()) ++from;
      if (from == rows.size()) {
        finished[k] = true;
        w.put(0, widths[k]);
        continue;
      }
      const std::vector<int>& v = rows[from].stream(k);
      held[k] = v.size();
      std::uint32_t count = static_cast<std::uint32_t>(v.size());
      if (k <= 1 && version_k) count ^= 187;
      w.put(count, widths[k]);
      switch (k) {
        case 0:
        case 1:
        case 8:
          w.bit(false);
          for (int value : v) w.put(static_cast<std::uint32_t>(value), 4);
          break;
        case 2:
          w.bit(false);
          for (int value : v) {
            w.put(static_cast<std::uint32_t>(value) >> 4, 4);
            w.put(static_cast<std::uint32_t>(value) & 15, 4);
          }
          break;
        case 3:
          for (int value : v) {
            w.put(static_cast<std::uint32_t>(value) & 15, 4);
            w.put(static_cast<std::uint32_t>(value) >> 4, 4);
          }
          break;
        case 4:
        case 5:
          w.bit(false);
          for (int value : v) {
            w.put(static_cast<std::uint32_t>(std::abs(value)), 4);
            if (value != 0) w.bit(value < 0);
          }
          break;
        default: {  // DC values
          const bool inter = k == 7;
          if (inter) {
            w.put(static_cast<std::uint32_t>(std::abs(v[0])), 10);
            if (v[0] != 0) w.bit(v[0] < 0);
          } else {
            w.put(static_cast<std::uint32_t>(v[0]), 11);
          }
          for (std::size_t i = 1; i < v.size(); i += 8) {
            const std::size_t end = std::min(v.size(), i + 8);
            unsigned width = 0;
            for (std::size_t j = i; j < end; ++j) {
              width = std::max(width, bits_for(static_cast<std::uint32_t>(std::abs(v[j] - v[j - 1]))));
            }
            w.put(width, 4);
            if (width == 0) continue;
            for (std::size_t j = i; j < end; ++j) {
              const int d = v[j] - v[j - 1];
              w.put(static_cast<std::uint32_t>(std::abs(d)), width);
              if (d != 0) w.bit(d < 0);
            }
          }
          break;
        }
      }
    }
    for (int k = 0; k < 9; ++k) held[k] -= std::min(held[k], rows[r].stream(k).size());
    w.append(rows[r].blocks);
  }
  w.align32();
}

struct PlaneRows {
  std::vector<Row> luma, cr, cb;  // an empty list ends the packet before that plane
};

// A video packet: the skipped 32-bit word, then luma, Cr and Cb.
inline Bytes write_video_packet(bool version_k, std::uint32_t width, const PlaneRows& planes) {
  BitWriter w;
  w.put(0, 32);
  write_plane(w, version_k, width, (width + 7) / 8, planes.luma);
  if (!planes.cr.empty()) write_plane(w, version_k, width / 2, (width + 15) / 16, planes.cr);
  if (!planes.cb.empty()) write_plane(w, version_k, width / 2, (width + 15) / 16, planes.cb);
  return w.bytes();
}

// One row of fill blocks of the given colours.
inline Row fill_row(std::vector<int> colors) {
  Row r;
  r.block_types.assign(colors.size(), 6);
  r.colors = std::move(colors);
  return r;
}

}  // namespace bink_test
