/*
 * Reads a whole voxel model into limbs that own their data. from_bytes works out where the limb
 * headers, the body and the tailers start from the counts in the file header, and checks that they
 * fit. Each limb header then selects a tailer, which supplies the geometry and the span offsets
 * that decode_limb_voxels needs. The decode budget, the body copy and the record of tailers
 * already decoded are shared by all limbs of one call.
 */
#include "assets/vxl_file.h"

#include <algorithm>
#include <cstring>

#include <fmt/format.h>

#include "util/error.h"
#include "util/read_helpers.h"
#include "util/utf8.h"

namespace assets::vxl_file {
namespace {

// The 15 characters and their terminator fill the array, so the comparison also demands a zero
// byte after the text.
constexpr char kMagic[16] = "Voxel Animation";

AssetError invalid(std::string reason) { return AssetError::InvalidVxlFile{std::move(reason)}; }

}  // namespace

// The terminator is optional: a field with no zero byte is taken at full length, and input shorter
// than `max_length` is read to its end.
std::string read_null_string(std::span<const std::uint8_t> bytes, std::size_t max_length) {
  const auto field = bytes.first(std::min(bytes.size(), max_length));
  const auto end = std::find(field.begin(), field.end(), 0);
  const std::span<const std::uint8_t> text(field.begin(), end);
  return util::utf8::decode_lossy(std::string_view(reinterpret_cast<const char*>(text.data()), text.size()));
}

std::expected<VxlFile, AssetError> VxlFile::from_bytes(std::span<const std::uint8_t> bytes) {
  using util::read_helpers::read_f32_le;
  using util::read_helpers::read_u32_le;
  const std::uint64_t length = bytes.size();
  if (length < kHeaderSize) {
    return std::unexpected(invalid(fmt::format("File too small for header: {} bytes (need {})", length, kHeaderSize)));
  }
  const std::uint32_t palette_count = *read_u32_le(bytes, 16);
  const std::uint32_t limb_count = *read_u32_le(bytes, 20);
  const std::uint32_t tailer_count = *read_u32_le(bytes, 24);
  const std::uint32_t body_size = *read_u32_le(bytes, 28);
  if (std::memcmp(bytes.data(), kMagic, sizeof(kMagic)) != 0) {
    return std::unexpected(invalid("Missing 'Voxel Animation' magic string"));
  }
  if (limb_count == 0) return std::unexpected(invalid("Limb count is zero"));
  // 64-bit sums of 32-bit counts, so none of them can overflow. One palette block and two limbs
  // put the limb headers at 32 + 770 = 802 and the body at 802 + 56 = 858.
  const std::uint64_t h = kHeaderSize + kPaletteBlockSize * static_cast<std::uint64_t>(palette_count);
  const std::uint64_t b = h + kLimbHeaderSize * static_cast<std::uint64_t>(limb_count);
  const std::uint64_t t = b + body_size;
  // h and b need no test of their own, since neither exceeds t. This must stay ahead of the body
  // copy and the allocations sized by the counts.
  if (t > length || t + kTailerSize * static_cast<std::uint64_t>(tailer_count) > length) {
    return std::unexpected(
        invalid(fmt::format("File too small: {} bytes for {} limbs, {} tailers, a body of {} bytes, palette_count={}",
                            length, limb_count, tailer_count, body_size, palette_count)));
  }
  // Copied out of `bytes`, so the limbs stay usable after the caller's buffer is gone.
  const auto body = std::make_shared<const std::vector<std::uint8_t>>(bytes.begin() + static_cast<std::ptrdiff_t>(b),
                                                                      bytes.begin() + static_cast<std::ptrdiff_t>(t));

  VxlFile file;
  file.limb_count = limb_count;
  file.body_size = body_size;
  file.limbs.reserve(limb_count);  // the limb headers are present, 28 bytes each
  vxl_decode::DecodeBudget budget = vxl_decode::DecodeBudget::for_file(length);
  // Limbs that select one tailer decode alike: the first one's voxels are
  // copied, still taken from the voxel budget.
  std::vector<std::uint32_t> first_limb_of_tailer(tailer_count, UINT32_MAX);  // the tailers are present
  for (std::uint32_t i = 0; i < limb_count; ++i) {
    const std::uint64_t header = h + kLimbHeaderSize * static_cast<std::uint64_t>(i);
    auto past_end = [&] { return std::unexpected(invalid(fmt::format("Limb {} lies past the end of the file", i))); };
    // Only the first 20 bytes of a limb header are read: the 16-byte name and the tailer index.
    if (header > length || length - header < 20) return past_end();
    VxlLimb limb;
    limb.name = read_null_string(bytes.subspan(static_cast<std::size_t>(header)), kNameSize);
    // The index need not match the limb's own position, and several limbs may name the same
    // tailer.
    const std::uint32_t tailer_index = *read_u32_le(bytes, static_cast<std::size_t>(header + 16));
    if (tailer_index >= tailer_count) {
      return std::unexpected(invalid(
          fmt::format("Limb header {} selects tailer {}, but tailer_count is {}", i, tailer_index, tailer_count)));
    }
    const std::uint64_t tailer = t + kTailerSize * static_cast<std::uint64_t>(tailer_index);
    if (tailer > length || length - tailer < kTailerSize) return past_end();
    const auto at = static_cast<std::size_t>(tailer);
    const std::uint32_t span_start = *read_u32_le(bytes, at);
    const std::uint32_t span_end = *read_u32_le(bytes, at + 4);
    const std::uint32_t span_data = *read_u32_le(bytes, at + 8);
    limb.scale = *read_f32_le(bytes, at + 12);
    // The tailer's fields are contiguous: 12 transform floats from byte 16 to 63, two bounds of 12
    // bytes each up to 87, then four single bytes that complete the 92.
    for (std::size_t k = 0; k < 12; ++k) limb.transform[k] = *read_f32_le(bytes, at + 16 + 4 * k);
    for (std::size_t k = 0; k < 3; ++k) {
      limb.min_bounds[k] = *read_f32_le(bytes, at + 64 + 4 * k);
      limb.max_bounds[k] = *read_f32_le(bytes, at + 76 + 4 * k);
    }
    limb.size_x = bytes[at + 88];
    limb.size_y = bytes[at + 89];
    limb.size_z = bytes[at + 90];
    limb.normals_mode = bytes[at + 91];
    limb.span_start_offset = span_start;
    limb.span_end_offset = span_end;
    limb.span_data_offset = span_data;
    // UINT32_MAX means not decoded yet. It cannot be a real limb index, because i stays below a
    // 32-bit count.
    if (first_limb_of_tailer[tailer_index] != UINT32_MAX) {
      const std::vector<VxlVoxel>& same = file.limbs[first_limb_of_tailer[tailer_index]].voxels;
      // Tested before the subtraction so that the budget cannot wrap. No steps are charged, since
      // a copy walks no spans.
      if (same.size() > budget.voxels) return std::unexpected(vxl_decode::voxel_budget_exceeded());
      budget.voxels -= same.size();
      limb.voxels = same;
    } else {
      // The whole file goes in with b as the base, because the tailer's span offsets count from
      // the start of the body.
      TILMARK_TRY(limb.voxels, vxl_decode::decode_limb_voxels(bytes, b, span_start, span_end, span_data, limb.size_x,
                                                              limb.size_y, limb.size_z, budget));
      // Each pass appends exactly one limb or returns, so i is the index this limb is about to
      // get.
      first_limb_of_tailer[tailer_index] = i;
    }
    limb.body = body;
    file.limbs.push_back(std::move(limb));
  }
  return file;
}

}  // namespace assets::vxl_file
