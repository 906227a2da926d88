/*
 * Turns an HVA byte buffer into section names and per-frame matrices, then looks matrices up by
 * frame and section. from_bytes checks the length before each part it reads, in file order:
 * header, names, matrices. The reads that follow a check rely on it and dereference their results
 * directly. get_transform depends on the frame-by-frame order in which from_bytes stores the
 * matrices.
 */
#include "assets/hva_file.h"

#include <fmt/format.h>

#include "assets/vxl_file.h"
#include "util/read_helpers.h"

namespace assets::hva_file {
namespace {

AssetError invalid(std::string reason) { return AssetError::InvalidHvaFile{std::move(reason)}; }

}  // namespace

std::expected<HvaFile, AssetError> HvaFile::from_bytes(std::span<const std::uint8_t> bytes) {
  using util::read_helpers::read_f32_le;
  using util::read_helpers::read_u32_le;
  const std::uint64_t length = bytes.size();
  if (length < kHeaderSize) {
    return std::unexpected(invalid(fmt::format("File too small: {} bytes (need at least {})", length, kHeaderSize)));
  }
  HvaFile file;
  file.frame_count = *read_u32_le(bytes, 16);
  file.section_count = *read_u32_le(bytes, 20);
  if (file.section_count == 0) return std::unexpected(invalid("Section count is zero"));
  // Runs before reserve, so a huge count in a tiny file is refused instead of allocated. The
  // subtraction cannot wrap, as length is at least kHeaderSize here.
  if (length - kHeaderSize < kNameSize * static_cast<std::uint64_t>(file.section_count)) {
    return std::unexpected(
        invalid(fmt::format("File too small for {} section names: {} bytes", file.section_count, length)));
  }
  file.section_names.reserve(file.section_count);
  for (std::size_t s = 0; s < file.section_count; ++s) {
    file.section_names.push_back(vxl_file::read_null_string(bytes.subspan(kHeaderSize + kNameSize * s), kNameSize));
  }
  const std::uint64_t m = kHeaderSize + kNameSize * static_cast<std::uint64_t>(file.section_count);
  const std::uint64_t count = static_cast<std::uint64_t>(file.frame_count) * file.section_count;
  // Dividing avoids count × 48, which could wrap in 64 bits. With 2 frames of 3 sections, m is 72
  // and count 6, so 360 bytes are needed. Zero frames pass and leave no matrices.
  if ((length - m) / kMatrixSize < count) {
    return std::unexpected(invalid(fmt::format("File too small for {} frames of {} matrices: {} bytes",
                                               file.frame_count, file.section_count, length)));
  }
  file.matrices.resize(static_cast<std::size_t>(count));
  for (std::size_t i = 0; i < count; ++i) {
    const std::size_t at = static_cast<std::size_t>(m) + kMatrixSize * i;
    for (std::size_t k = 0; k < 12; ++k) file.matrices[i][k] = *read_f32_le(bytes, at + 4 * k);
  }
  return file;
}

const HvaMatrix* HvaFile::get_transform(std::uint32_t frame, std::uint32_t section) const {
  if (frame >= frame_count || section >= section_count) return nullptr;
  const std::uint64_t index = static_cast<std::uint64_t>(frame) * section_count + section;
  // The members are public, so the counts alone do not prove that the index lies inside the
  // vector.
  return index < matrices.size() ? &matrices[static_cast<std::size_t>(index)] : nullptr;
}

}  // namespace assets::hva_file
