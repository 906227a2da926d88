/*
 * Rebuilds a picture plane by plane from a video packet. The decoder is made with all its buffers;
 * decode_frame swaps the two pictures, so that the last one becomes the reference, and runs
 * decode_plane for luma and then the chroma planes. A plane starts the value streams once and
 * refills them at every block row; each block takes its type and values from them, and some kinds
 * also read straight from the packet's bits. Both sources advance with each read, so the order of
 * reads must match the packet exactly.
 */
#include "assets/bink_decode.h"

#include <cstring>
#include <utility>

#include <fmt/format.h>

#include "util/error.h"

#include "assets/bink_blocks.h"
#include "assets/bink_coeffs.h"

namespace assets::bink_decode {
namespace {

using bink_bundles::BundleKind;
using bink_bundles::ValueStreams;

std::unexpected<AssetError> fail(std::string text) {
  return std::unexpected(AssetError(AssetError::BinkError{std::move(text)}));
}

constexpr std::uint32_t round_up_16(std::uint32_t v) { return (v + 15) & ~15u; }

// One plane being decoded: its samples, the reference samples and its shape.
struct PlaneContext {
  BitReader& reader;
  ValueStreams& streams;
  std::span<std::uint8_t> dst;
  std::span<const std::uint8_t> ref;
  std::size_t stride;
  // The position of the last block's top-left sample. Eight rows of eight samples from any
  // position between 0 and this one stay inside the plane.
  std::int64_t motion_limit;
};

// The samples of a run block along one of the sixteen scans; `out` starts
// at `start` with rows `stride` apart.
std::expected<void, AssetError> run_block(PlaneContext& p, std::span<std::uint8_t> out, std::size_t start,
                                          std::size_t stride, const char* overflow) {
  TILMARK_TRY(auto pattern, p.reader.read_bits(4));
  const auto& scan = bink_bundles::kPatternScans[pattern];
  auto at = [&](unsigned k) { return start + (scan[k] >> 3) * stride + (scan[k] & 7); };
  unsigned i = 0;
  do {
    // A stream byte of 0 is a run of 1. The total is checked before the run is written, so the
    // scan is never indexed past 63.
    const unsigned run = p.streams.next_byte(BundleKind::Runs) + 1u;
    i += run;
    if (i > 64) return fail(overflow);
    TILMARK_TRY(auto same, p.reader.read_bit());
    if (same) {
      const std::uint8_t c = p.streams.next_byte(BundleKind::Colors);
      for (unsigned k = i - run; k < i; ++k) out[at(k)] = c;
    } else {
      for (unsigned k = i - run; k < i; ++k) out[at(k)] = p.streams.next_byte(BundleKind::Colors);
    }
  } while (i < 63);
  // A single sample left over has neither a run length nor a same-colour bit: runs of 40 and 23
  // reach 63, and the last colour follows directly.
  if (i == 63) out[at(63)] = p.streams.next_byte(BundleKind::Colors);
  return {};
}

void pattern_block(PlaneContext& p, std::span<std::uint8_t> out, std::size_t start, std::size_t stride) {
  const std::uint8_t c0 = p.streams.next_byte(BundleKind::Colors);
  const std::uint8_t c1 = p.streams.next_byte(BundleKind::Colors);
  for (std::size_t r = 0; r < 8; ++r) {
    const std::uint8_t m = p.streams.next_byte(BundleKind::Patterns);
    std::uint8_t* row = out.data() + start + r * stride;
    // The lowest bit is the leftmost sample, so a mask of 5 puts c1 in columns 0 and 2 and c0 in
    // the rest.
    for (unsigned j = 0; j < 8; ++j) row[j] = ((m >> j) & 1) != 0 ? c1 : c0;
  }
}

// Reads an intra or inter DCT block with its DC value and dequantises it.
std::expected<void, AssetError> dct_block(PlaneContext& p, bink_blocks::CoefficientBlock& block, bool intra) {
  // read_dct_coeffs writes only the coefficients it finds and never element 0, so the block is
  // cleared first and the DC value comes from its own stream.
  block.fill(0);
  block[0] = p.streams.next_dc(intra ? BundleKind::IntraDc : BundleKind::InterDc);
  std::array<std::uint8_t, 64> set{};
  TILMARK_TRY(auto coeffs, bink_coeffs::read_dct_coeffs(p.reader, block, set));
  bink_coeffs::dequantize(block, intra, coeffs, set);
  return {};
}

std::expected<void, AssetError> motion_copy(PlaneContext& p, std::size_t at) {
  const int dx = p.streams.next_offset(BundleKind::XOffsets);
  const int dy = p.streams.next_offset(BundleKind::YOffsets);
  // With a stride of 16, dx = -3 and dy = 2 move the source 29 samples on. Signed arithmetic keeps
  // a source before the plane negative, so the check below catches it.
  const std::int64_t source = static_cast<std::int64_t>(at) + dx + dy * static_cast<std::int64_t>(p.stride);
  if (source < 0 || source > p.motion_limit) return fail(fmt::format("motion copy out of bounds @{}, {}", dx, dy));
  bink_blocks::copy_block8(p.dst, at, p.ref, static_cast<std::size_t>(source), p.stride);
  return {};
}

// Decodes an 8 by 8 block of its own sub-type and doubles it to 16 by 16. Planes are padded to
// multiples of 16 both ways, so the result fits even where the block count is odd.
std::expected<void, AssetError> scaled_block(PlaneContext& p, std::size_t at) {
  const std::uint8_t kind = p.streams.next_byte(BundleKind::SubBlockTypes);
  bink_blocks::HalfBlock half{};
  switch (static_cast<BlockType>(kind)) {
    case BlockType::Run: {
      TILMARK_TRY_VOID(run_block(p, half, 0, 8, "scaled run OOB"));
      break;
    }
    case BlockType::Intra: {
      bink_blocks::CoefficientBlock block;
      TILMARK_TRY_VOID(dct_block(p, block, true));
      bink_blocks::bink_idct_put(half, 0, 8, block);
      break;
    }
    case BlockType::Fill:
      // One colour needs no enlarging, so it fills the 16 by 16 area directly and skips the
      // scaling below.
      bink_blocks::fill_block(p.dst, at, p.streams.next_byte(BundleKind::Colors), p.stride, 16);
      return {};
    case BlockType::Pattern:
      pattern_block(p, half, 0, 8);
      break;
    case BlockType::Raw:
      p.streams.next_colors64(half.data(), false);
      break;
    default:
      return fail(fmt::format("bad scaled sub-block {}", kind));
  }
  bink_blocks::scale_block_8x8_to_16x16(half, p.dst, at, p.stride);
  return {};
}

}  // namespace

// A 33 by 33 picture gets 48 by 48 luma and 32 by 32 chroma samples. picture_bytes in
// bink_file.cpp repeats these roundings and must change with them.
BinkFrame BinkFrame::alloc(std::uint32_t width, std::uint32_t height, bool version_k) {
  BinkFrame f;
  f.width = width;
  f.height = height;
  f.version_k = version_k;
  f.luma_stride = round_up_16(width);
  f.chroma_stride = ((width + 31) / 2) & ~15u;
  const std::size_t chroma_rows = std::size_t{(height + 31) / 32} * 16;
  f.luma.assign(std::size_t{f.luma_stride} * round_up_16(height), 0);
  f.chroma1.assign(std::size_t{f.chroma_stride} * chroma_rows, 0);
  f.chroma2.assign(f.chroma1.size(), 0);
  return f;
}

// The streams are sized for luma, the plane with the most blocks, and chroma reuses the storage.
// Both pictures start as zeros, which is what the first packet is decoded against.
BinkDecoder::BinkDecoder(const bink_file::BinkHeader& header, bink_bits::VlcTables tables)
    : streams_(std::size_t{(header.width + 7) / 8} * ((header.height + 7) / 8)),
      current_(BinkFrame::alloc(header.width, header.height, header.version == bink_file::BinkVersion::K)),
      previous_(BinkFrame::alloc(header.width, header.height, header.version == bink_file::BinkVersion::K)),
      width_(header.width),
      height_(header.height),
      version_k_(header.version == bink_file::BinkVersion::K),
      alpha_((header.video_flags & bink_file::kAlphaFlag) != 0) {
  streams_.set_tables(std::move(tables));
}

// A header with the alpha flag still gives a decoder here; decode_frame is what refuses it.
std::expected<BinkDecoder, AssetError> BinkDecoder::create(const bink_file::BinkHeader& header) {
  if ((header.video_flags & bink_file::kGrayscaleFlag) != 0) return fail("grayscale Bink not supported");
  // A header that did not come through the container's checks.
  if (header.width < 1 || header.width > bink_file::kMaxWidth)
    return fail(fmt::format("invalid width {}", header.width));
  if (header.height < 1 || header.height > bink_file::kMaxHeight) {
    return fail(fmt::format("invalid height {}", header.height));
  }
  TILMARK_TRY(auto tables, bink_bits::build_code_tables());
  return BinkDecoder(header, std::move(tables));
}

std::expected<const BinkFrame*, AssetError> BinkDecoder::decode_frame(std::span<const std::uint8_t> packet) {
  if (alpha_) return fail("alpha Bink not supported");
  if (packet.size() < 4) return fail("video packet too short");
  // The older picture becomes the buffer to overwrite. A failure swaps back, so the last good
  // picture stays current and serves as the reference for the next packet.
  std::swap(current_, previous_);
  BitReader reader(packet);
  reader.seek(32);
  for (const unsigned plane : {0u, 2u, 1u}) {
    // A packet may end after a whole plane. The planes left out then keep what their buffer held,
    // not a copy of the previous picture.
    if (plane != 0 && reader.position() >= reader.end()) break;
    auto done = decode_plane(reader, plane);
    if (!done) {
      std::swap(current_, previous_);
      return std::unexpected(std::move(done.error()));
    }
  }
  ++frames_decoded_;
  has_frame_ = true;
  return &current_;
}

std::expected<void, AssetError> BinkDecoder::decode_plane(BitReader& reader, unsigned plane) {
  const bool chroma = plane != 0;
  const std::uint32_t pw = chroma ? width_ / 2 : width_;
  const std::uint32_t ph = chroma ? height_ / 2 : height_;
  const std::size_t stride = chroma ? current_.chroma_stride : current_.luma_stride;
  const std::uint32_t bw = chroma ? (width_ + 15) / 16 : (width_ + 7) / 8;
  const std::uint32_t bh = chroma ? (height_ + 15) / 16 : (height_ + 7) / 8;
  auto pick = [plane](BinkFrame& f) -> std::vector<std::uint8_t>& {
    return plane == 0 ? f.luma : plane == 1 ? f.chroma1 : f.chroma2;
  };
  std::span<std::uint8_t> dst = pick(current_);
  std::span<const std::uint8_t> ref = pick(previous_);

  // A version K plane opens with a bit that, when set, replaces all its blocks with one 8-bit
  // value.
  if (version_k_) {
    TILMARK_TRY(auto filled, reader.read_bit());
    if (filled) {
      TILMARK_TRY(auto value, reader.read_bits(8));
      for (std::uint32_t r = 0; r < ph; ++r) std::memset(dst.data() + r * stride, static_cast<int>(value), pw);
      reader.align_32();
      return {};
    }
  }
  TILMARK_TRY_VOID(streams_.start_plane(reader, pw, bw));

  PlaneContext p{reader, streams_,
                 dst,    ref,
                 stride, std::int64_t{8} * (bw - 1) + std::int64_t{8} * static_cast<std::int64_t>(stride) * (bh - 1)};
  bink_blocks::CoefficientBlock coefficients;
  bink_blocks::ResidueBlock residue;
  for (std::uint32_t by = 0; by < bh; ++by) {
    TILMARK_TRY_VOID(streams_.start_row(reader, version_k_));
    for (std::uint32_t bx = 0; bx < bw;) {
      const std::uint8_t type = streams_.next_byte(BundleKind::BlockTypes);
      const std::size_t at = 8 * std::size_t{bx} + 8 * std::size_t{by} * stride;
      switch (static_cast<BlockType>(type)) {
        case BlockType::Skip:
          bink_blocks::copy_block8(dst, at, ref, at, stride);
          break;
        case BlockType::Scaled:
          // A scaled block covers two rows and two columns, so only an even row and column decodes
          // one. Elsewhere the type takes no further values. Either way the extra step here and
          // the one after the switch pass two columns.
          if ((by & 1) == 0 && (bx & 1) == 0) {
            TILMARK_TRY_VOID(scaled_block(p, at));
          }
          ++bx;
          break;
        case BlockType::Motion: {
          TILMARK_TRY_VOID(motion_copy(p, at));
          break;
        }
        case BlockType::Run: {
          TILMARK_TRY_VOID(run_block(p, dst, at, stride, "run OOB"));
          break;
        }
        // The motion copy must come first because the residue is added to the samples it leaves.
        // The residue is cleared because read_residue sets only the positions it finds; the budget
        // is 0 to 127.
        case BlockType::Residue: {
          TILMARK_TRY_VOID(motion_copy(p, at));
          residue.fill(0);
          TILMARK_TRY(auto budget, reader.read_bits(7));
          TILMARK_TRY_VOID(bink_coeffs::read_residue(reader, residue, static_cast<int>(budget)));
          bink_blocks::add_pixels8(dst, at, residue, stride);
          break;
        }
        case BlockType::Intra: {
          TILMARK_TRY_VOID(dct_block(p, coefficients, true));
          bink_blocks::bink_idct_put(dst, at, stride, coefficients);
          break;
        }
        case BlockType::Fill:
          bink_blocks::fill_block(dst, at, streams_.next_byte(BundleKind::Colors), stride, 8);
          break;
        case BlockType::Inter: {
          TILMARK_TRY_VOID(motion_copy(p, at));
          TILMARK_TRY_VOID(dct_block(p, coefficients, false));
          bink_blocks::bink_idct_add(dst, at, stride, coefficients);
          break;
        }
        case BlockType::Pattern:
          pattern_block(p, dst, at, stride);
          break;
        case BlockType::Raw: {
          std::array<std::uint8_t, 64> raw{};
          if (!streams_.next_colors64(raw.data(), true)) return fail("RAW block COLORS OOB");
          for (std::size_t r = 0; r < 8; ++r) std::memcpy(dst.data() + at + r * stride, raw.data() + 8 * r, 8);
          break;
        }
        default:
          return fail(fmt::format("unknown block type {}", type));
      }
      ++bx;
    }
  }
  // The next plane starts on a 32-bit boundary, so both successful ways out of this function
  // realign the reader.
  reader.align_32();
  return {};
}

}  // namespace assets::bink_decode
