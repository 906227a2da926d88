/*
 * Reads cameo-label files and patches translated captions into icon pictures. parse walks the
 * records with a shrinking span, checking each length before it reads, and builds one CameoLabel
 * per record; cameo_label later finds one in the selected language, and apply writes it into a
 * picture. Keys are lower-cased both when stored and when looked up.
 */
#include "i18n/cameo_labels.h"

#include "assets/mix_hash.h"
#include "i18n/catalog.h"
#include "i18n/text.h"
#include "util/panic.h"

namespace i18n {
namespace {

constexpr std::string_view kMagic = "QCL1";

// First row 40 gives (48 - 40) * 60 = 480 bytes, and 48 gives 0. A larger row would wrap round to
// a huge size, so callers test the row first.
std::size_t region_size(std::uint8_t first_row) { return (kCameoHeight - first_row) * kCameoWidth; }

}  // namespace

CameoLabel::CameoLabel(std::uint8_t first_row, std::uint32_t checksum, std::vector<std::uint8_t> patch)
    : first_row_(first_row), checksum_(checksum), patch_(std::move(patch)) {
  // Tests the members, since the parameter patch has been moved from by now.
  util::check_invariant(first_row_ <= kCameoHeight && patch_.size() == region_size(first_row_),
                        "a cameo label's patch covers its rows down to the bottom of the picture");
}

bool CameoLabel::apply(std::span<std::uint8_t> picture) const {
  if (picture.size() != kCameoPictureBytes) return false;
  std::span<std::uint8_t> region = picture.subspan(std::size_t{first_row_} * kCameoWidth);
  // Checked before the first write, so a refused picture stays whole. Exclusive-or applied twice
  // would restore the English rows; a picture already changed by the patch normally fails here
  // instead.
  if (assets::mix_hash::crc32(region) != checksum_) return false;
  for (std::size_t i = 0; i < region.size(); ++i) region[i] ^= patch_[i];
  return true;
}

namespace cameo_labels {

std::optional<CameoLabels> parse(std::span<const std::uint8_t> bytes) {
  if (bytes.size() < kMagic.size() ||
      std::string_view(reinterpret_cast<const char*>(bytes.data()), kMagic.size()) != kMagic) {
    return std::nullopt;
  }
  CameoLabels labels;
  std::span<const std::uint8_t> rest = bytes.subspan(kMagic.size());
  while (!rest.empty()) {
    const std::size_t name_length = rest[0];
    rest = rest.subspan(1);
    // The extra byte is the first row: a 12-byte name needs 13 bytes here.
    if (rest.size() < name_length + 1) return std::nullopt;
    std::string_view name(reinterpret_cast<const char*>(rest.data()), name_length);
    const std::uint8_t first_row = rest[name_length];
    rest = rest.subspan(name_length + 1);
    // Must come before region_size, which would wrap for such a row.
    if (first_row > kCameoHeight) return std::nullopt;
    if (rest.size() < 4) return std::nullopt;
    const std::uint32_t checksum = std::uint32_t{rest[0]} | std::uint32_t{rest[1]} << 8 | std::uint32_t{rest[2]} << 16 |
                                   std::uint32_t{rest[3]} << 24;
    rest = rest.subspan(4);
    const std::size_t patch_size = region_size(first_row);
    if (rest.size() < patch_size) return std::nullopt;
    std::vector<std::uint8_t> patch(rest.begin(), rest.begin() + static_cast<std::ptrdiff_t>(patch_size));
    rest = rest.subspan(patch_size);
    if (!is_valid_utf8(name)) return std::nullopt;
    labels.insert_or_assign(to_ascii_lower(name),
                            std::make_shared<const CameoLabel>(first_row, checksum, std::move(patch)));
  }
  return labels;
}

}  // namespace cameo_labels

// The shared pointer is copied while the catalog is locked, so the label stays alive after the
// lock is gone.
std::shared_ptr<const CameoLabel> cameo_label(std::string_view cameo_name) {
  CatalogReadAccess access = catalog();
  const CameoLabels& labels = access->selected->cameos;
  if (labels.empty()) return nullptr;
  auto it = labels.find(to_ascii_lower(cameo_name));
  return it == labels.end() ? nullptr : it->second;
}

}  // namespace i18n
