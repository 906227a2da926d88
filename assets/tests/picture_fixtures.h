/*
 * Assembles files byte by byte, so that a test can state headers, frame regions and chunk contents
 * that need not agree with each other. PNG fields go out big-endian through png_chunk, WebP fields
 * little-endian through riff_chunk. png_file and apng_file share png_head and zlib_rows; an
 * animated WebP takes its frame data from a still file cut by image_chunks. Pixel buffers are not
 * checked against the stated sizes, so callers must pass whole rows.
 */
#pragma once

// Builders of small PNG, APNG and WebP files for the picture tests: PNG
// through zlib and our own chunk writer, WebP through libwebp's encoder
// with our own RIFF and ANMF framing.

#include <webp/encode.h>
#include <zlib.h>

#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace picture_fixtures {

using Bytes = std::vector<std::uint8_t>;

// Highest byte first: 0x01020304 is appended as 1, 2, 3, 4.
inline void put_be32(Bytes& out, std::uint32_t v) {
  for (int i = 3; i >= 0; --i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}
inline void put_be16(Bytes& out, std::uint16_t v) {
  out.push_back(static_cast<std::uint8_t>(v >> 8));
  out.push_back(static_cast<std::uint8_t>(v));
}
// Lowest byte first, dropping what does not fit in `bytes`: 258 in 3 bytes becomes 2, 1, 0. The
// 3-byte form serves the 24-bit fields of VP8X and ANMF.
inline void put_le(Bytes& out, std::uint32_t v, int bytes) {
  for (int i = 0; i < bytes; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

inline void png_chunk(Bytes& out, std::string_view type, const Bytes& data) {
  put_be32(out, static_cast<std::uint32_t>(data.size()));
  // The PNG checksum covers the type and the data but not the length, so these two are joined
  // before crc32 runs.
  Bytes typed(type.begin(), type.end());
  typed.insert(typed.end(), data.begin(), data.end());
  out.insert(out.end(), typed.begin(), typed.end());
  put_be32(out, static_cast<std::uint32_t>(crc32(0, typed.data(), static_cast<uInt>(typed.size()))));
}

// Zlib stream of unfiltered rows (each row's bytes as given).
inline Bytes zlib_rows(const Bytes& pixels, std::size_t row_bytes) {
  Bytes raw;
  // The size of `pixels` must be a multiple of a nonzero `row_bytes`: the copy below takes a full
  // row each time, and a step of zero would never end the loop.
  for (std::size_t at = 0; at < pixels.size(); at += row_bytes) {
    // Each PNG row starts with its filter type; 0 means that the bytes are stored as they are.
    raw.push_back(0);
    raw.insert(raw.end(), pixels.begin() + static_cast<std::ptrdiff_t>(at),
               pixels.begin() + static_cast<std::ptrdiff_t>(at + row_bytes));
  }
  // compressBound gives the worst case. compress2 then overwrites `size` with the length really
  // used, and the buffer is cut to it.
  uLongf size = compressBound(static_cast<uLong>(raw.size()));
  Bytes out(size);
  compress2(out.data(), &size, raw.data(), static_cast<uLong>(raw.size()), 6);
  out.resize(size);
  return out;
}

struct PngLayout {
  std::uint32_t width = 1;
  std::uint32_t height = 1;
  std::uint8_t bit_depth = 8;
  std::uint8_t color_type = 6;  // 0 grey, 2 RGB, 3 palette, 4 grey+alpha, 6 RGBA
  std::optional<Bytes> palette = std::nullopt;
  std::optional<Bytes> trns = std::nullopt;
};

inline std::size_t row_bytes(const PngLayout& s, std::uint32_t width) {
  const std::size_t channels = s.color_type == 0 || s.color_type == 3 ? 1
                               : s.color_type == 2                    ? 3
                               : s.color_type == 4                    ? 2
                                                                      : 4;
  // Rounds up to whole bytes: 8 one-bit grey pixels take (8 + 7) / 8 = 1 byte, 9 of them take 2,
  // and one 16-bit RGB pixel takes (48 + 7) / 8 = 6.
  return (width * channels * s.bit_depth + 7) / 8;
}

inline Bytes ihdr(const PngLayout& s, std::uint32_t width, std::uint32_t height) {
  Bytes d;
  put_be32(d, width);
  put_be32(d, height);
  // The three zeros select deflate, the standard filter set and no interlacing, which is why rows
  // can be written in plain order.
  d.insert(d.end(), {s.bit_depth, s.color_type, 0, 0, 0});
  return d;
}

inline void png_head(Bytes& out, const PngLayout& s) {
  out.insert(out.end(), {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A});
  png_chunk(out, "IHDR", ihdr(s, s.width, s.height));
  // PNG wants the palette before tRNS, and both before the image data.
  if (s.palette) png_chunk(out, "PLTE", *s.palette);
  if (s.trns) png_chunk(out, "tRNS", *s.trns);
}

// A still PNG of packed rows.
inline Bytes png_file(const PngLayout& s, const Bytes& pixels) {
  Bytes out;
  png_head(out, s);
  png_chunk(out, "IDAT", zlib_rows(pixels, row_bytes(s, s.width)));
  png_chunk(out, "IEND", {});
  return out;
}

// One fcTL region with its pixels. In `dispose`, 0 keeps the canvas, 1 clears the region and 2
// restores what was there before; in `blend`, 0 replaces pixels and 1 draws over them.
struct ApngFrame {
  std::uint32_t x = 0, y = 0, width = 1, height = 1;
  std::uint16_t delay_num = 0, delay_den = 0;
  std::uint8_t dispose = 0, blend = 0;
  Bytes pixels{};  // packed rows in the picture's format
};

// The counter is taken by reference because fcTL and fdAT chunks share one numbering. With the
// default image as frame 0 and two more frames, the fcTL chunks get 0, 1 and 3, and the fdAT
// chunks 2 and 4.
inline Bytes fctl(std::uint32_t& sequence, const ApngFrame& f) {
  Bytes d;
  put_be32(d, sequence++);
  put_be32(d, f.width);
  put_be32(d, f.height);
  put_be32(d, f.x);
  put_be32(d, f.y);
  put_be16(d, f.delay_num);
  put_be16(d, f.delay_den);
  d.push_back(f.dispose);
  d.push_back(f.blend);
  return d;
}

// An APNG: `default_image` is the IDAT picture (canvas sized); when
// `default_is_frame`, frames[0] describes it (its pixels unused).
inline Bytes apng_file(const PngLayout& s, std::uint32_t declared_frames, const Bytes& default_image,
                       bool default_is_frame, const std::vector<ApngFrame>& frames) {
  Bytes out;
  png_head(out, s);
  Bytes actl;
  // Written as given and not compared with frames.size(), so a test can declare more frames than
  // the file holds.
  put_be32(actl, declared_frames);
  put_be32(actl, 0);
  png_chunk(out, "acTL", actl);
  std::uint32_t sequence = 0;
  std::size_t first = 0;
  if (default_is_frame) {
    // An fcTL ahead of IDAT is what makes the default image a frame. `frames` must not be empty
    // here, since its first entry is read.
    png_chunk(out, "fcTL", fctl(sequence, frames[0]));
    first = 1;
  }
  png_chunk(out, "IDAT", zlib_rows(default_image, row_bytes(s, s.width)));
  for (std::size_t i = first; i < frames.size(); ++i) {
    png_chunk(out, "fcTL", fctl(sequence, frames[i]));
    Bytes fdat;
    put_be32(fdat, sequence++);
    // A frame's rows are as long as its own region is wide, not as the canvas.
    const Bytes z = zlib_rows(frames[i].pixels, row_bytes(s, frames[i].width));
    fdat.insert(fdat.end(), z.begin(), z.end());
    png_chunk(out, "fdAT", fdat);
  }
  png_chunk(out, "IEND", {});
  return out;
}

// A lossless still WebP of RGBA pixels.
inline Bytes webp_lossless(std::uint32_t width, std::uint32_t height, const Bytes& rgba) {
  std::uint8_t* out = nullptr;
  // libwebp allocates the output, so it is copied into a vector and released with WebPFree. A
  // failed encode returns 0 and gives an empty file. Colours under fully transparent pixels may
  // change even in this lossless form.
  const std::size_t n = WebPEncodeLosslessRGBA(rgba.data(), static_cast<int>(width), static_cast<int>(height),
                                               static_cast<int>(width * 4), &out);
  Bytes file(out, out + n);
  WebPFree(out);
  return file;
}

// A lossy still WebP with an alpha chunk (VP8X, ALPH, "VP8 ").
inline Bytes webp_lossy_alpha(std::uint32_t width, std::uint32_t height, const Bytes& rgba) {
  std::uint8_t* out = nullptr;
  // Quality 90 lets colours drift, so tests should not expect exact RGB values back.
  const std::size_t n = WebPEncodeRGBA(rgba.data(), static_cast<int>(width), static_cast<int>(height),
                                       static_cast<int>(width * 4), 90.f, &out);
  Bytes file(out, out + n);
  WebPFree(out);
  return file;
}

// The image chunks of a still WebP: everything after the RIFF header and a VP8X chunk.
inline Bytes image_chunks(const Bytes& still) {
  // 12 bytes are "RIFF", the size and "WEBP". A VP8X chunk takes 18 more, 8 of header and 10 of
  // payload; it is dropped because an ANMF frame holds just the image chunks. `still` needs at
  // least 16 bytes for the comparison.
  std::size_t at = 12;
  if (std::memcmp(still.data() + 12, "VP8X", 4) == 0) at += 18;
  return Bytes(still.begin() + static_cast<std::ptrdiff_t>(at), still.end());
}

struct AnmfLayout {
  std::uint32_t x = 0, y = 0, width = 1, height = 1, duration = 0;
  std::uint8_t flags = 0;  // bit 1: do not blend; bit 0: dispose to background
  Bytes data{};            // the frame's image chunks
};

inline void riff_chunk(Bytes& out, std::string_view fourcc, const Bytes& payload) {
  out.insert(out.end(), fourcc.begin(), fourcc.end());
  put_le(out, static_cast<std::uint32_t>(payload.size()), 4);
  out.insert(out.end(), payload.begin(), payload.end());
  // RIFF chunks start at even offsets. The pad byte is not counted in the size: a 3-byte payload
  // states 3 but takes 4.
  if (payload.size() % 2 == 1) out.push_back(0);
}

inline Bytes anmf_payload(const AnmfLayout& f) {
  Bytes p;
  // ANMF stores offsets halved and sizes less one: x = 2 is written as 1, and width 2 as 1. An odd
  // offset loses its low bit, and a size of 0 would wrap to the largest 24-bit value.
  put_le(p, f.x / 2, 3);
  put_le(p, f.y / 2, 3);
  put_le(p, f.width - 1, 3);
  put_le(p, f.height - 1, 3);
  put_le(p, f.duration, 3);
  p.push_back(f.flags);
  p.insert(p.end(), f.data.begin(), f.data.end());
  return p;
}

inline Bytes animated_webp(std::uint32_t width, std::uint32_t height, const std::vector<AnmfLayout>& frames,
                           const std::vector<std::pair<std::string, Bytes>>& extra_chunks = {}) {
  Bytes body = {'W', 'E', 'B', 'P'};
  // 0x12 sets the VP8X bits for alpha (0x10) and animation (0x02).
  Bytes vp8x = {0x12, 0, 0, 0};
  put_le(vp8x, width - 1, 3);
  put_le(vp8x, height - 1, 3);
  riff_chunk(body, "VP8X", vp8x);
  // A white background colour and a loop count of 0, which means endless.
  riff_chunk(body, "ANIM", Bytes{0xFF, 0xFF, 0xFF, 0xFF, 0, 0});
  for (const auto& [fourcc, payload] : extra_chunks) riff_chunk(body, fourcc, payload);
  for (const AnmfLayout& f : frames) riff_chunk(body, "ANMF", anmf_payload(f));
  Bytes out = {'R', 'I', 'F', 'F'};
  // The RIFF size counts "WEBP" and the chunks, but not the 8 bytes of "RIFF" and the size itself.
  put_le(out, static_cast<std::uint32_t>(body.size()), 4);
  out.insert(out.end(), body.begin(), body.end());
  return out;
}

inline Bytes solid(std::uint32_t width, std::uint32_t height, std::uint8_t r, std::uint8_t g, std::uint8_t b,
                   std::uint8_t a) {
  Bytes out;
  for (std::uint32_t i = 0; i < width * height; ++i) out.insert(out.end(), {r, g, b, a});
  return out;
}

}  // namespace picture_fixtures
