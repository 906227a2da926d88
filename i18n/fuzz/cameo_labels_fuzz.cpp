// Cameo-label files are outside input: parsing any bytes must neither crash
// nor read out of bounds, and every label parsed applies safely.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "i18n/cameo_labels.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::optional<i18n::CameoLabels> labels = i18n::cameo_labels::parse(std::span(data, size));
  if (!labels) return 0;
  std::vector<std::uint8_t> picture(i18n::kCameoPictureBytes, 0);
  for (const auto& [name, label] : *labels) (void)label->apply(picture);
  return 0;
}
