#pragma once

// Cameo labels: per-language patches that turn the English caption painted
// into a build icon's lower rows into a translated one.
//
// A cameo-label file is "QCL1" followed by records, back to back to the exact
// end of the file:
//
//   name length  1 byte
//   name         UTF-8, the cameo's file name ("adogicon.shp")
//   first row    1 byte, 0 to 48
//   checksum     u32 little-endian, CRC-32 of the covered English rows
//   patch        (48 - first row) * 60 bytes, exclusive-or over those rows
//
// A patch is applied only when the covered rows are exactly the English ones
// it was made from, so a mod's repainted cameo is left alone.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "i18n/string_map.h"

namespace i18n {

inline constexpr std::size_t kCameoWidth = 60;
inline constexpr std::size_t kCameoHeight = 48;
inline constexpr std::size_t kCameoPictureBytes = kCameoWidth * kCameoHeight;

// Immutable once made; shared between languages and the sidebar, which may
// keep one after the language changed.
class CameoLabel {
 public:
  // The patch must cover the rows from first_row to the bottom.
  CameoLabel(std::uint8_t first_row, std::uint32_t checksum, std::vector<std::uint8_t> patch);

  // Patches a 60 by 48 picture of palette indices when its covered rows have
  // the label's checksum; false (picture untouched) otherwise.
  bool apply(std::span<std::uint8_t> picture) const;

  // The first row the patch covers; after a successful apply, the rows from
  // here down hold the translated caption.
  std::uint8_t first_row() const { return first_row_; }
  std::uint32_t checksum() const { return checksum_; }
  std::span<const std::uint8_t> patch() const { return patch_; }

 private:
  std::uint8_t first_row_;
  std::uint32_t checksum_;
  std::vector<std::uint8_t> patch_;
};

// The ASCII-lower-cased cameo file name -> its label.
using CameoLabels = std::unordered_map<std::string, std::shared_ptr<const CameoLabel>, StringHash, std::equal_to<>>;

namespace cameo_labels {

// The labels of a cameo-label file, or nothing when any part of it is
// damaged (the whole file is then refused). Of two records naming one cameo
// the later wins.
std::optional<CameoLabels> parse(std::span<const std::uint8_t> bytes);

}  // namespace cameo_labels

// The selected language's label for a cameo file name (ASCII case ignored),
// or null. English has none: its pictures already carry the captions.
std::shared_ptr<const CameoLabel> cameo_label(std::string_view cameo_name);

}  // namespace i18n
