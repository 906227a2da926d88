/*
 * Turns an Image number into a block of overlay slots, checks that a restored binding has a shape
 * this code accepts, and words the binding errors. Reading and checking share the same two count
 * constants, so a change to either constant also changes which saved states are accepted. Each
 * error has two texts, a sentence for messages and a structured form for debugging.
 */
#include "rules/tiberium_type.h"

#include <fmt/format.h>
#include <string>

#include "rules/ini_parser.h"
#include "util/overloaded.h"

namespace rules::tiberium_type {

namespace {
using util::overloaded::Overloaded;
constexpr std::int32_t kBound = 12;
constexpr std::int32_t kSlopes = 8;

// Numbers without a case of their own, such as 0, 1 or 5, share the block at 102. A value of -1
// does not get here, because read_ini() returns first.
std::uint32_t block_start(std::int32_t image) {
  switch (image) {
    case 2:
      return 27;
    case 3:
      return 127;
    case 4:
      return 147;
    default:
      return 102;
  }
}

}  // namespace

std::string TiberiumTypeId::text() const { return fmt::format("TiberiumTypeId({})", value); }

std::expected<void, RulesError> TiberiumImageState::read_ini(const ini_parser::IniSection& section,
                                                             std::size_t overlay_count) {
  const std::int32_t image = section.read_int("Image", -1);
  // A missing key and an explicit -1 look the same, and both keep the binding of an earlier pass.
  if (image == -1) return {};
  const std::uint32_t start = block_start(image);
  // Checked before any field is written, so a failure leaves the state whole. Only the first slot
  // is compared: Image=1 starts at 102, which fails with 102 overlays and passes with 103.
  if (start >= overlay_count) {
    return std::unexpected(RulesError::invalid_value(
        section.name(), "Image",
        fmt::format("existing OverlayTypes slot {} (catalog has {} slots)", start, overlay_count),
        std::to_string(image)));
  }
  base_overlay = start;
  density_levels = kBound;
  primary_count = kBound;
  // Image 2 does not touch slope_count: it stays 0 on a fresh state, but an 8 set by an earlier
  // pass remains.
  if (image != 2) slope_count = kSlopes;
  return {};
}

bool TiberiumImageState::valid_saved_state(const TiberiumImageState& image, std::size_t overlay_count) {
  // A bound image needs 12 for both counts. An unbound one may have 12 and 12 or 0 and 0, but not
  // a mix.
  const bool counts = image.base_overlay ? *image.base_overlay < overlay_count && image.density_levels == kBound &&
                                               image.primary_count == kBound
                                         : (image.density_levels == kBound || image.density_levels == 0) &&
                                               image.primary_count == image.density_levels;
  if (!counts) return false;
  if (image.slope_count != 0 && image.slope_count != kSlopes) return false;
  // Slopes need density levels: 0 levels with 8 slopes is rejected, 12 levels with 0 or 8 slopes
  // is accepted.
  return image.density_levels != 0 || image.slope_count == 0;
}

std::string TiberiumImageError::message() const {
  // The visitor must handle each alternative of the variant, so adding one fails to compile until
  // both text functions cover it.
  return std::visit(
      Overloaded{
          [](const MissingType& e) { return fmt::format("Tiberium slot {} does not exist", e.tiberium.text()); },
          [](const UnboundImage& e) {
            return fmt::format("Tiberium slot {} has no bound Image overlay", e.tiberium.text());
          },
          [](const MissingOverlay& e) {
            return fmt::format("Tiberium image refers to absent Overlay slot {}", e.overlay);
          },
          [](const InvalidDivisor& e) {
            return fmt::format("Tiberium slot {} has invalid {} divisor {}", e.tiberium.text(), e.field, e.value);
          },
          [](const InvalidSlope& e) {
            return fmt::format("Tiberium slot {} cannot draw slope {}", e.tiberium.text(), e.slope);
          },
      },
      variant_);
}

std::string TiberiumImageError::debug_text() const {
  return std::visit(Overloaded{
                        [](const MissingType& e) { return fmt::format("MissingType({})", e.tiberium.text()); },
                        [](const UnboundImage& e) { return fmt::format("UnboundImage({})", e.tiberium.text()); },
                        [](const MissingOverlay& e) { return fmt::format("MissingOverlay({})", e.overlay); },
                        [](const InvalidDivisor& e) {
                          // Doubled braces print as single ones, giving for example InvalidDivisor
                          // { tiberium: TiberiumTypeId(2), field: "x", value: 0 }.
                          return fmt::format("InvalidDivisor {{ tiberium: {}, field: \"{}\", value: {} }}",
                                             e.tiberium.text(), e.field, e.value);
                        },
                        [](const InvalidSlope& e) {
                          return fmt::format("InvalidSlope {{ tiberium: {}, slope: {} }}", e.tiberium.text(), e.slope);
                        },
                    },
                    variant_);
}

}  // namespace rules::tiberium_type
