/*
 * Expands the run-coded columns of a voxel limb into a flat list of voxels. decode_limb_voxels
 * checks the offset tables, then follows each column's start offset and climbs through its spans
 * until the limb's height is reached or the bytes run out. The budget comes from
 * DecodeBudget::for_file and is drawn down in place, so a caller that passes the same one for
 * every limb bounds the whole file.
 */
#include "assets/vxl_decode.h"

#include <algorithm>

#include <fmt/format.h>

namespace assets::vxl_decode {
namespace {

AssetError invalid(std::string reason) { return AssetError::InvalidVxlFile{std::move(reason)}; }

// Rebuilds the full budget from the file length for the message, as the one being spent has
// reached zero by now.
AssetError steps_exceeded(std::uint64_t length) {
  const DecodeBudget full = DecodeBudget::for_file(length);
  return invalid(
      fmt::format("Voxel columns and spans exceed the {}-step budget of a {}-byte file", full.steps, length));
}

}  // namespace

DecodeBudget DecodeBudget::for_file(std::uint64_t file_length) {
  std::uint64_t steps = 0;
  if (__builtin_mul_overflow(file_length, kSpanStepsPerByte, &steps)) steps = UINT64_MAX;
  return DecodeBudget{kFileVoxelBudget, steps};
}

AssetError voxel_budget_exceeded() {
  return invalid(fmt::format("Voxels exceed the {}-voxel file budget", kFileVoxelBudget));
}

std::expected<std::vector<VxlVoxel>, AssetError> decode_limb_voxels(
    std::span<const std::uint8_t> file, std::uint64_t body_start, std::uint32_t span_start_offset,
    std::uint32_t span_end_offset, std::uint32_t span_data_offset, std::uint8_t size_x, std::uint8_t size_y,
    std::uint8_t size_z, DecodeBudget& budget) {
  const std::uint64_t length = file.size();
  const std::uint64_t columns = static_cast<std::uint64_t>(size_x) * size_y;
  std::uint64_t data_base = 0;
  std::uint64_t end_table = 0;
  std::uint64_t start_table = 0;
  // Each sum is tested for overflow before it is used, and both tables need 4 bytes per column.
  // The end table is only checked for fit, its entries are not read; data_base is tested later,
  // together with each column's entry.
  const bool tables_fit = !__builtin_add_overflow(body_start, span_data_offset, &data_base) &&
                          !__builtin_add_overflow(body_start, span_end_offset, &end_table) && end_table <= length &&
                          !__builtin_add_overflow(body_start, span_start_offset, &start_table) &&
                          start_table <= length && (length - start_table) / 4 >= columns &&
                          (length - end_table) / 4 >= columns;
  if (!tables_fit) {
    return std::unexpected(
        invalid(fmt::format("Column offset tables extend past file end (start={}, end={}, cols={}, file={})",
                            span_start_offset, span_end_offset, columns, length)));
  }
  std::vector<VxlVoxel> voxels;
  // Comes after the table check, so an empty limb with offsets outside the file is still an error.
  if (columns == 0 || size_z == 0) return voxels;

  for (std::uint64_t c = 0; c < columns; ++c) {
    if (budget.steps == 0) return std::unexpected(steps_exceeded(length));
    --budget.steps;
    const std::size_t entry_at = static_cast<std::size_t>(start_table + 4 * c);
    const auto entry = static_cast<std::int32_t>(static_cast<std::uint32_t>(file[entry_at]) |
                                                 (static_cast<std::uint32_t>(file[entry_at + 1]) << 8) |
                                                 (static_cast<std::uint32_t>(file[entry_at + 2]) << 16) |
                                                 (static_cast<std::uint32_t>(file[entry_at + 3]) << 24));
    // A negative entry marks a column without voxels.
    if (entry < 0) continue;
    // x runs fastest: with size_x 10, column 23 is x 3, y 2.
    const auto x = static_cast<std::uint8_t>(c % size_x);
    const auto y = static_cast<std::uint8_t>(c / size_x);
    std::uint64_t p = 0;
    // A column that starts past the end is skipped, unlike a span cut short further down, which
    // fails the file.
    if (__builtin_add_overflow(data_base, static_cast<std::uint64_t>(entry), &p) || p > length) continue;
    std::uint64_t left = length - p;
    std::uint64_t z = 0;
    while (left >= 3) {
      if (budget.steps == 0) return std::unexpected(steps_exceeded(length));
      --budget.steps;
      const std::uint64_t skip = file[static_cast<std::size_t>(p)];
      const std::uint64_t count = file[static_cast<std::size_t>(p + 1)];
      // Heights saturate at 255, and size_z is at most 255, so a saturated height always ends the
      // column.
      z = std::min<std::uint64_t>(z + skip, 255);
      if (count == 0) {
        p += 3;
        left -= 3;
        if (z >= size_z) break;
        continue;
      }
      // The loop condition keeps `left` at 3 or more, so left - 2 cannot wrap.
      if (2 * count > left - 2) {
        return std::unexpected(invalid(
            fmt::format("Voxel span needs {} bytes at offset {}, but file is {} bytes", 2 * count, p + 2, length)));
      }
      for (std::uint64_t j = 0; j < count; ++j) {
        const std::uint64_t h = std::min<std::uint64_t>(z + j, 255);
        // Voxels above the limb are dropped without charge, but their bytes are still stepped over
        // below.
        if (h >= size_z) continue;
        if (budget.voxels == 0) return std::unexpected(voxel_budget_exceeded());
        --budget.voxels;
        const auto pair = static_cast<std::size_t>(p + 2 + 2 * j);
        voxels.push_back(VxlVoxel{x, y, static_cast<std::uint8_t>(h), file[pair], file[pair + 1]});
      }
      z = std::min<std::uint64_t>(z + count, 255);
      // Without this exit the subtraction below would wrap: with 8 bytes left and count 3, the
      // pairs end the file at 2 + 6, while a full span takes 9.
      if (2 * count == left - 2) break;  // the trailing byte is missing
      p += 3 + 2 * count;
      left -= 3 + 2 * count;
      if (z >= size_z) break;
    }
  }
  return voxels;
}

}  // namespace assets::vxl_decode
