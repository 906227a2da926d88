/*
 * Splits a PNG or APNG file into its images and decodes them one at a time through libpng. Opening
 * lets libpng read the header for size and output channels, then walks the chunks to keep the IHDR
 * payload, the palette and transparency chunks and the offset of the first IDAT. Each
 * next_position call moves that offset past one image and collects its data chunks, and decode
 * wraps them with the kept ones into a new PNG in memory. Decode therefore works on what the last
 * next_position found, and the file bytes must outlive the reader, which holds spans into them.
 */
#include "assets/picture_png.h"

#include <png.h>

#include <array>
#include <csetjmp>
#include <cstdio>
#include <cstring>

#include <fmt/format.h>

namespace assets::picture_png {
namespace {

constexpr std::array<std::uint8_t, 8> kSignature = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};

// Packs four letters big-endian, the way be32 reads a chunk's type field, so types compare as
// plain integers: "IHDR" gives 0x49484452.
constexpr std::uint32_t tag(const char (&t)[5]) {
  return (static_cast<std::uint32_t>(static_cast<std::uint8_t>(t[0])) << 24) |
         (static_cast<std::uint32_t>(static_cast<std::uint8_t>(t[1])) << 16) |
         (static_cast<std::uint32_t>(static_cast<std::uint8_t>(t[2])) << 8) |
         static_cast<std::uint32_t>(static_cast<std::uint8_t>(t[3]));
}
constexpr std::uint32_t kIhdr = tag("IHDR");
constexpr std::uint32_t kPlte = tag("PLTE");
constexpr std::uint32_t kTrns = tag("tRNS");
constexpr std::uint32_t kIdat = tag("IDAT");
constexpr std::uint32_t kIend = tag("IEND");
constexpr std::uint32_t kActl = tag("acTL");
constexpr std::uint32_t kFctl = tag("fcTL");
constexpr std::uint32_t kFdat = tag("fdAT");

std::uint32_t be32(const std::uint8_t* p) {
  return (static_cast<std::uint32_t>(p[0]) << 24) | (static_cast<std::uint32_t>(p[1]) << 16) |
         (static_cast<std::uint32_t>(p[2]) << 8) | p[3];
}
// Upper bound on deflate's expansion, in output bytes per input byte; check_image_data rests on
// it.
constexpr std::uint64_t kDeflateMaxRatio = 1032;

// Samples per pixel of an IHDR colour type (0 gray, 2 RGB, 3 palette, 4 gray
// and alpha, 6 RGBA).
std::uint64_t samples_per_pixel(std::uint8_t color_type) {
  switch (color_type) {
    case 2:
      return 3;
    case 4:
      return 2;
    case 6:
      return 4;
    default:
      return 1;
  }
}

std::uint16_t be16(const std::uint8_t* p) { return static_cast<std::uint16_t>((p[0] << 8) | p[1]); }

// Appends by resize and copy (vector::insert of spans trips a false
// array-bounds warning of g++ 12).
void append(std::vector<std::uint8_t>& out, std::span<const std::uint8_t> bytes) {
  // An empty span may carry a null pointer, which memcpy must not be given even for zero bytes.
  if (bytes.empty()) return;
  const std::size_t at = out.size();
  out.resize(at + bytes.size());
  std::memcpy(out.data() + at, bytes.data(), bytes.size());
}

void put_be32(std::vector<std::uint8_t>& out, std::uint32_t v) {
  out.push_back(static_cast<std::uint8_t>(v >> 24));
  out.push_back(static_cast<std::uint8_t>(v >> 16));
  out.push_back(static_cast<std::uint8_t>(v >> 8));
  out.push_back(static_cast<std::uint8_t>(v));
}

// Remainders of all byte values for the reflected CRC-32 polynomial that PNG uses, computed at
// compile time.
constexpr std::array<std::uint32_t, 256> make_crc_table() {
  std::array<std::uint32_t, 256> table{};
  for (std::uint32_t n = 0; n < 256; ++n) {
    std::uint32_t c = n;
    for (int k = 0; k < 8; ++k) c = (c & 1) != 0 ? 0xEDB88320u ^ (c >> 1) : c >> 1;
    table[n] = c;
  }
  return table;
}
constexpr auto kCrcTable = make_crc_table();

// Advances a running CRC without the inversions: the caller starts with 0xFFFFFFFF and inverts the
// final value, as append_chunk does.
std::uint32_t crc_update(std::uint32_t crc, std::span<const std::uint8_t> bytes) {
  for (const std::uint8_t b : bytes) crc = kCrcTable[(crc ^ b) & 0xFF] ^ (crc >> 8);
  return crc;
}

// --- libpng glue: C-style, so that libpng's longjmp crosses no destructor.

struct ReadCursor {
  const std::uint8_t* data;
  std::size_t size;
  std::size_t pos;
};

struct ErrorSink {
  char message[256];
};

// Feeds libpng from memory. `pos` never passes `size`, so the subtraction cannot wrap; a short
// read leaves through png_error instead of returning partial data.
void read_fn(png_structp png, png_bytep out, std::size_t n) {
  auto* cursor = static_cast<ReadCursor*>(png_get_io_ptr(png));
  if (n > cursor->size - cursor->pos) png_error(png, "unexpected end of PNG data");
  std::memcpy(out, cursor->data + cursor->pos, n);
  cursor->pos += n;
}

// libpng requires that its error handler does not return. The text is copied to the caller's sink
// first, cut to 255 characters, because the jump ends in run_libpng's cleanup branch, which has no
// access to the message.
[[noreturn]] void error_fn(png_structp png, png_const_charp message) {
  auto* sink = static_cast<ErrorSink*>(png_get_error_ptr(png));
  std::snprintf(sink->message, sizeof(sink->message), "%s", message != nullptr ? message : "unknown error");
  png_longjmp(png, 1);
}

// Swallows warnings; with a null handler libpng would print them to stderr.
void warning_fn(png_structp, png_const_charp) {}

struct LibpngJob {
  const std::uint8_t* data;
  std::size_t size;
  // Header results.
  std::uint32_t width;
  std::uint32_t height;
  std::uint32_t channels;
  std::size_t rowbytes;
  // Decoding: rows of `stride` bytes into `out`, or nothing when null.
  std::uint8_t* out;
  std::size_t stride;
};

// Runs libpng over one PNG stream with the output transformations; reads
// the rows when `job.out` is set. False with the decoder's message on failure.
bool run_libpng(LibpngJob& job, ErrorSink& sink) {
  // The sink and the job belong to the caller, so the message written by error_fn is still there
  // after the jump has unwound libpng's frames.
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &sink, error_fn, warning_fn);
  if (png == nullptr) {
    std::snprintf(sink.message, sizeof(sink.message), "%s", "cannot create the PNG decoder");
    return false;
  }
  png_infop info = png_create_info_struct(png);
  if (info == nullptr) {
    png_destroy_read_struct(&png, nullptr, nullptr);
    std::snprintf(sink.message, sizeof(sink.message), "%s", "cannot create the PNG decoder");
    return false;
  }
  ReadCursor cursor{job.data, job.size, 0};
  // Errors raised by the libpng calls below land here, so this must be set before the first of
  // them. The branch frees both structs and reads no local changed since setjmp.
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_read_struct(&png, &info, nullptr);
    return false;
  }
  png_set_read_fn(png, &cursor, read_fn);
  // Has to precede png_read_info, which already allocates for the chunks ahead of the image data.
  png_set_chunk_malloc_max(png, kDecoderAllocationLimit);
  png_read_info(png, info);
  const int color_type = png_get_color_type(png, info);
  const int bit_depth = png_get_bit_depth(png, info);
  // These transformations bring the samples to 8 bits. A palette image becomes RGB, or RGBA when
  // it has a tRNS chunk, so 10 palette pixels with transparency give 4 channels and 40 bytes per
  // row.
  if (color_type == PNG_COLOR_TYPE_PALETTE) png_set_palette_to_rgb(png);
  if (color_type == PNG_COLOR_TYPE_GRAY && bit_depth < 8) png_set_expand_gray_1_2_4_to_8(png);
  if (png_get_valid(png, info, PNG_INFO_tRNS) != 0) png_set_tRNS_to_alpha(png);
  if (bit_depth == 16) png_set_strip_16(png);
  const int passes = png_set_interlace_handling(png);
  // Channels and row bytes describe the transformed output only after this update; read earlier,
  // they would describe the file's own format.
  png_read_update_info(png, info);
  job.width = png_get_image_width(png, info);
  job.height = png_get_image_height(png, info);
  job.channels = png_get_channels(png, info);
  job.rowbytes = png_get_rowbytes(png, info);
  if (job.out != nullptr) {
    // Keeps png_read_row from writing past a row's share of the buffer; the error jumps to the
    // cleanup branch above.
    if (job.rowbytes > job.stride) png_error(png, "frame rows wider than the frame buffer");
    // An interlaced image takes seven passes, others one. Each pass visits every row and fills in
    // more of its pixels, so the rows must keep their contents between passes.
    for (int pass = 0; pass < passes; ++pass) {
      for (std::uint32_t y = 0; y < job.height; ++y) png_read_row(png, job.out + y * job.stride, nullptr);
    }
  }
  png_destroy_read_struct(&png, &info, nullptr);
  return true;
}

// The first four of the 26 bytes are the sequence number, which is not read. Size, offset and
// delay are passed on as stored; only the two operation codes are range-checked here.
util::Result<FrameControl> parse_fctl(std::span<const std::uint8_t> data) {
  if (data.size() != 26) return util::fail("invalid fcTL chunk length");
  FrameControl fc;
  fc.width = be32(data.data() + 4);
  fc.height = be32(data.data() + 8);
  fc.x = be32(data.data() + 12);
  fc.y = be32(data.data() + 16);
  fc.delay_num = be16(data.data() + 20);
  fc.delay_den = be16(data.data() + 22);
  fc.dispose_op = data[24];
  fc.blend_op = data[25];
  if (fc.dispose_op > 2) return util::fail("invalid fcTL dispose operation {}", fc.dispose_op);
  if (fc.blend_op > 1) return util::fail("invalid fcTL blend operation {}", fc.blend_op);
  return fc;
}

}  // namespace

util::Result<PngHeaderInfo> read_header(std::span<const std::uint8_t> bytes) {
  auto reader = PngFrameReader::open(bytes);
  if (!reader) return std::unexpected(std::move(reader.error()));
  return reader->info();
}

// A chunk is a 4-byte length, a 4-byte type, the data and a 4-byte CRC, hence the 12 extra bytes.
// IHDR at offset 8 with length 13 has its data at 16 and ends at 33. Limits are tested by
// subtracting from the size, so no sum can overflow. The CRC is not compared.
util::Result<PngFrameReader::Chunk> PngFrameReader::chunk_at(std::span<const std::uint8_t> bytes, std::size_t pos) {
  if (pos > bytes.size() || bytes.size() - pos < 12) {
    return util::fail("truncated chunk at byte {}", pos);
  }
  const std::uint32_t length = be32(bytes.data() + pos);
  if (length > 0x7FFFFFFFu) return util::fail("chunk length {} at byte {} is too large", length, pos);
  if (length > bytes.size() - pos - 12) return util::fail("truncated chunk at byte {}", pos);
  Chunk chunk;
  chunk.type = be32(bytes.data() + pos + 4);
  chunk.begin = pos;
  chunk.end = pos + 12 + length;
  chunk.data = bytes.subspan(pos + 8, length);
  return chunk;
}

util::Result<PngFrameReader> PngFrameReader::open(std::span<const std::uint8_t> bytes) {
  // libpng validates the signature and the header chunk.
  ErrorSink sink{};
  // With a null `out` the job stops after the header and reads no rows.
  LibpngJob job{bytes.data(), bytes.size(), 0, 0, 0, 0, nullptr, 0};
  if (!run_libpng(job, sink)) return util::fail("{}", sink.message);

  PngFrameReader reader;
  reader.bytes_ = bytes;
  reader.info_.width = job.width;
  reader.info_.height = job.height;
  reader.info_.channels = job.channels;
  std::size_t pos = kSignature.size();
  for (;;) {
    auto chunk = chunk_at(bytes, pos);
    if (!chunk) return std::unexpected(std::move(chunk.error()));
    if (chunk->type == kIhdr && pos == kSignature.size()) {
      reader.ihdr_ = chunk->data;
    } else if (chunk->type == kPlte || chunk->type == kTrns) {
      // Kept whole, with length and CRC, so that decode can copy them unchanged into each frame's
      // PNG.
      reader.kept_.push_back(bytes.subspan(chunk->begin, chunk->end - chunk->begin));
    } else if (chunk->type == kActl) {
      if (chunk->data.size() != 8) return util::fail("invalid acTL chunk length");
      // The first acTL counts and later ones are ignored; the same holds for fcTL below.
      if (!reader.info_.animation_frames) reader.info_.animation_frames = be32(chunk->data.data());
    } else if (chunk->type == kFctl) {
      auto fc = parse_fctl(chunk->data);
      if (!fc) return std::unexpected(std::move(fc.error()));
      if (!reader.default_control_) reader.default_control_ = *fc;
    } else if (chunk->type == kIdat) {
      break;
    } else if (chunk->type == kIend) {
      return util::fail("no image data before IEND");
    }
    pos = chunk->end;
  }
  // Later code indexes this payload and copies 13 bytes from it without testing its size again.
  if (reader.ihdr_.size() != 13) return util::fail("missing IHDR chunk");
  // An fcTL before the image data only counts in an animated file.
  if (!reader.info_.animation_frames) reader.default_control_.reset();
  // The loop broke at the first IDAT, so the walk starts on that chunk and not after it.
  reader.next_ = pos;
  return reader;
}

// Must run before next_position, which moves `next_` past the IDAT chunks and would leave nothing
// to count. The raw size leaves out filter bytes and row padding, so it is a lower bound. An 8-bit
// RGBA picture of 1000x1000 needs 4,000,000 raw bytes and is refused below 3,875 bytes of image
// data.
util::Result<void> PngFrameReader::check_image_data() const {
  std::uint64_t image_data = 0;
  for (std::size_t at = next_;;) {
    auto chunk = chunk_at(bytes_, at);
    // An unreadable chunk just ends the count here; next_position reports it as an error.
    if (!chunk || chunk->type != kIdat) break;
    image_data += chunk->data.size();
    at = chunk->end;
  }
  const std::uint64_t bits = std::uint64_t{ihdr_[8]} * samples_per_pixel(ihdr_[9]);
  const std::uint64_t least_raw = std::uint64_t{info_.width} * info_.height * bits / 8;
  if (least_raw > kDeflateMaxRatio * (image_data + 1)) {
    return util::fail("{} bytes of image data cannot hold a {}x{} picture", image_data, info_.width, info_.height);
  }
  return {};
}

// The first call yields the IDAT image, each later one the next fcTL with its fdAT chunks. If the
// IDAT image is no animation frame, reaching all declared frames takes one call more than acTL's
// count. A call after the last frame fails at IEND.
util::Result<FramePosition> PngFrameReader::next_position() {
  pending_.clear();
  if (default_pending_) {
    default_pending_ = false;
    std::size_t pos = next_;
    for (;;) {
      auto chunk = chunk_at(bytes_, pos);
      if (!chunk) return std::unexpected(std::move(chunk.error()));
      if (chunk->type != kIdat) break;
      pending_.push_back(*chunk);
      pos = chunk->end;
    }
    next_ = pos;
    pending_fdat_ = false;
    if (default_control_) {
      const FrameControl& fc = *default_control_;
      // The IDAT image always has the full header size, so a control that gives another size or an
      // offset contradicts it.
      if (fc.width != info_.width || fc.height != info_.height || fc.x != 0 || fc.y != 0) {
        return util::fail("the first fcTL does not match the image header");
      }
    }
    pending_position_ = FramePosition{default_control_, info_.width, info_.height};
    return pending_position_;
  }

  std::size_t pos = next_;
  std::optional<FrameControl> control;
  // Unrelated chunks between frames are skipped until an fcTL turns up.
  for (;;) {
    auto chunk = chunk_at(bytes_, pos);
    if (!chunk) return std::unexpected(std::move(chunk.error()));
    pos = chunk->end;
    if (chunk->type == kFctl) {
      auto fc = parse_fctl(chunk->data);
      if (!fc) return std::unexpected(std::move(fc.error()));
      control = *fc;
      break;
    }
    if (chunk->type == kIend) return util::fail("fewer animation frames than acTL declares");
    if (chunk->type == kFdat) return util::fail("fdAT chunk without a frame control chunk");
  }
  // Only consecutive fdAT chunks belong to the frame. The first other chunk ends it and is where
  // the next call resumes.
  for (;;) {
    auto chunk = chunk_at(bytes_, pos);
    if (!chunk || chunk->type != kFdat) break;
    // The four bytes are the sequence number that decode cuts off.
    if (chunk->data.size() < 4) return util::fail("fdAT chunk too short");
    pending_.push_back(*chunk);
    pos = chunk->end;
  }
  next_ = pos;
  pending_fdat_ = true;
  // A frame of zero width or height may come without data, since decode returns early for it.
  if (pending_.empty() && control->width != 0 && control->height != 0) {
    return util::fail("animation frame without image data");
  }
  pending_position_ = FramePosition{control, control->width, control->height};
  return pending_position_;
}

void PngFrameReader::append_chunk(std::uint32_t type, std::span<const std::uint8_t> data) {
  put_be32(frame_png_, static_cast<std::uint32_t>(data.size()));
  // Remembered as an offset because the appends may move the buffer. The CRC covers type and data
  // but not the length field.
  const std::size_t type_at = frame_png_.size();
  put_be32(frame_png_, type);
  append(frame_png_, data);
  const std::uint32_t crc =
      crc_update(0xFFFFFFFFu, std::span(frame_png_).subspan(type_at, 4 + data.size())) ^ 0xFFFFFFFFu;
  put_be32(frame_png_, crc);
}

// Writes the frame's rows tightly packed from the start of `out`; the frame's offset, disposal and
// blending are left to the caller. A 100x50 RGBA frame has a stride of 400 and needs 20,000 bytes.
// An empty frame succeeds and leaves `out` untouched.
util::Result<void> PngFrameReader::decode(std::span<std::uint8_t> out) {
  const FramePosition& at = pending_position_;
  if (at.width == 0 || at.height == 0) return {};
  const std::size_t stride = static_cast<std::size_t>(at.width) * info_.channels;
  if (at.width > info_.width || at.height > info_.height || stride * at.height > out.size()) {
    return util::fail("animation frame larger than the image");
  }
  frame_png_.clear();
  append(frame_png_, kSignature);
  std::array<std::uint8_t, 13> ihdr{};
  std::memcpy(ihdr.data(), ihdr_.data(), ihdr.size());
  // Only the two big-endian size fields change; bit depth, colour type and interlacing stay the
  // file's. A width of 300 becomes 00 00 01 2C.
  for (int i = 0; i < 4; ++i) {
    ihdr[i] = static_cast<std::uint8_t>(at.width >> (24 - 8 * i));
    ihdr[4 + i] = static_cast<std::uint8_t>(at.height >> (24 - 8 * i));
  }
  append_chunk(kIhdr, ihdr);
  for (const auto& chunk : kept_) append(frame_png_, chunk);
  for (const Chunk& chunk : pending_) {
    if (pending_fdat_) {
      // Without its sequence number the data needs a new length, type and CRC, while an IDAT chunk
      // can be copied as it stands.
      append_chunk(kIdat, chunk.data.subspan(4));
    } else {
      append(frame_png_, bytes_.subspan(chunk.begin, chunk.end - chunk.begin));
    }
  }
  append_chunk(kIend, {});

  ErrorSink sink{};
  LibpngJob job{frame_png_.data(), frame_png_.size(), 0, 0, 0, 0, out.data(), stride};
  if (!run_libpng(job, sink)) return util::fail("{}", sink.message);
  if (job.width != at.width || job.height != at.height || job.channels != info_.channels) {
    return util::fail("animation frame decodes to another format than the image");
  }
  return {};
}

}  // namespace assets::picture_png
