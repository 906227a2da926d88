/*
 * Writes cameo-label files byte by byte: four magic bytes, then for each record the name length,
 * name, first row, checksum and patch. Nothing is checked on the way, so tests can also write
 * records that the parser has to refuse.
 */
#pragma once

// Builders of small cameo-label files for the tests and the fuzz seeds.

#include <cstdint>
#include <string>
#include <vector>

#include "assets/mix_hash.h"
#include "i18n/cameo_labels.h"
#include "i18n/catalog.h"

namespace cameo_test {

using Bytes = std::vector<std::uint8_t>;

// A picture whose every byte differs from its neighbours.
inline Bytes picture(std::uint8_t seed = 0) {
  Bytes bytes(i18n::kCameoPictureBytes);
  for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<std::uint8_t>(i * 7 + seed);
  return bytes;
}

// first_row may be at most the picture's height, where the region is empty.
inline std::uint32_t region_checksum(const Bytes& picture, std::uint8_t first_row) {
  return assets::mix_hash::crc32(std::span(picture).subspan(std::size_t{first_row} * i18n::kCameoWidth));
}

// The size of everything from first_row down: row 40 of 48 gives 8 * 60 = 480 bytes.
inline Bytes patch_for(std::uint8_t first_row, std::uint8_t fill) {
  return Bytes((i18n::kCameoHeight - first_row) * i18n::kCameoWidth, fill);
}

struct Record {
  std::string name;
  std::uint8_t first_row;
  std::uint32_t checksum;
  Bytes patch;
};

inline Bytes file(const std::vector<Record>& records) {
  Bytes out = {'Q', 'C', 'L', '1'};
  for (const Record& r : records) {
    // The length has one byte, so a name can have at most 255 bytes.
    out.push_back(static_cast<std::uint8_t>(r.name.size()));
    out.insert(out.end(), r.name.begin(), r.name.end());
    out.push_back(r.first_row);
    // Lowest byte first: 0x01020304 is written as 04 03 02 01.
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(r.checksum >> (8 * i)));
    out.insert(out.end(), r.patch.begin(), r.patch.end());
  }
  return out;
}

}  // namespace cameo_test
