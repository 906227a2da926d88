/*
 * Reads a map's preview picture and start-spot count, and converts the start staging to and from
 * its "W" text. For the picture, preview_size and packed_preview_text fetch the inputs, and
 * decode_preview_pack takes the text through base64 and LZO to RGB and then RGBA. Parsing the
 * section merely records what is there; decoding is a separate call that reports errors by value.
 * The staging half is independent of the picture: parse_w_text and to_w_text share one number
 * layout, and the remaining methods pick out the filled slots or the preview rectangle.
 */
#include "map/preview.h"

#include <algorithm>
#include <type_traits>

#include <fmt/format.h>

#include "rules/ini_value.h"
#include "util/ascii.h"
#include "util/base64.h"
#include "util/lzo.h"

namespace map::preview {

namespace {

// A "W" text has 5 leading numbers and 4 per slot, so the shortest one accepted holds 5 + 8 * 4 =
// 37 numbers. The reader and the writer both rely on these constants.
constexpr std::size_t kHeaderNumbers = 5;
constexpr std::size_t kSlotNumbers = 4;
constexpr std::size_t kMinimumRows = 8;

bool side_fits(std::int32_t side) { return side >= 1 && side <= kMaxPreviewSide; }

// [Preview] Size as (width, height) when both are 1 to 2048.
std::optional<std::pair<std::int32_t, std::int32_t>> preview_size(const rules::ini_parser::IniFile& ini) {
  // The zero default has sides of 0, which side_fits refuses, so falling back to it gives no size.
  // The first two numbers of the rectangle are ignored.
  const auto* section = ini.section("Preview");
  if (section == nullptr) return std::nullopt;
  const auto rect = section->read_rect("Size", {0, 0, 0, 0});
  if (!side_fits(rect[2]) || !side_fits(rect[3])) return std::nullopt;
  return std::pair{rect[2], rect[3]};
}

// The joined [PreviewPack] text; none when missing or empty.
std::optional<std::string> packed_preview_text(const rules::ini_parser::IniFile& ini) {
  const auto* section = ini.section("PreviewPack");
  if (section == nullptr) return std::nullopt;
  std::string text = section->read_packed_text();
  if (text.empty()) return std::nullopt;
  return text;
}

}  // namespace

// The last branch has no type test, so a kind added to the variant would take its text until it
// gets a branch of its own.
std::string PreviewDecodeError::message() const {
  return std::visit(
      [](const auto& e) -> std::string {
        using T = std::decay_t<decltype(e)>;
        if constexpr (std::is_same_v<T, MissingPreviewPack>) {
          return "missing or empty [PreviewPack]";
        } else if constexpr (std::is_same_v<T, InvalidBase64>) {
          return fmt::format("invalid PreviewPack base64: {}", e.message);
        } else if constexpr (std::is_same_v<T, Lzo>) {
          return fmt::format("invalid PreviewPack LZO stream: {}", e.message);
        } else if constexpr (std::is_same_v<T, PixelByteCount>) {
          return fmt::format("PreviewPack byte count {} did not match expected {}", e.actual, e.expected);
        } else {
          return "PreviewPack dimensions exceed supported bounds";
        }
      },
      value);
}

// Size and packed text are recorded independently, and has_packed_preview says just that the text
// is not empty, not that it decodes. The decoded field stays unset here.
PreviewSection parse_preview_section(const rules::ini_parser::IniFile& ini) {
  PreviewSection section;
  section.size = preview_size(ini);
  section.has_packed_preview = packed_preview_text(ini).has_value();
  section.start_header.coop_human_start_spots = ini.section_or_empty("Header").read_int_value("NumCoopHumanStartSpots");
  return section;
}

std::optional<std::expected<DecodedPreview, PreviewDecodeError>> decode_preview_image_from_ini(
    const rules::ini_parser::IniFile& ini) {
  const auto size = preview_size(ini);
  if (!size) return std::nullopt;
  const auto text = packed_preview_text(ini);
  if (!text) return std::nullopt;
  return decode_preview_pack(*text, size->first, size->second);
}

std::expected<DecodedPreview, PreviewDecodeError> decode_preview_pack(std::string_view text, std::int32_t width,
                                                                      std::int32_t height) {
  using E = PreviewDecodeError;
  text = util::ascii::trim(text);
  if (text.empty()) return std::unexpected(E(E::MissingPreviewPack{}));
  // Checked before the sizes are multiplied, so the RGB buffer is at most 2048 * 2048 * 3 =
  // 12,582,912 bytes.
  if (!side_fits(width) || !side_fits(height)) return std::unexpected(E(E::PixelBufferTooLarge{}));
  const auto bytes = util::base64::base64_decode(text);
  if (!bytes) return std::unexpected(E(E::InvalidBase64{bytes.error().message()}));
  const std::size_t pixels = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
  const auto rgb = util::lzo::decompress_chunks(*bytes, pixels * 3);
  if (!rgb) return std::unexpected(E(E::Lzo{rgb.error().message()}));
  // An exact match also makes the length a multiple of 3, which the copy loop needs to read whole
  // pixels.
  if (rgb->size() != pixels * 3)
    return std::unexpected(E(E::PixelByteCount{.expected = pixels * 3, .actual = rgb->size()}));

  DecodedPreview picture{
      .width = static_cast<std::uint32_t>(width), .height = static_cast<std::uint32_t>(height), .rgba = {}};
  picture.rgba.reserve(pixels * 4);
  for (std::size_t i = 0; i < rgb->size(); i += 3) {
    picture.rgba.insert(picture.rgba.end(), rgb->begin() + static_cast<std::ptrdiff_t>(i),
                        rgb->begin() + static_cast<std::ptrdiff_t>(i + 3));
    // The pack has no alpha, so each pixel is made opaque: 2 pixels turn 6 bytes into 8.
    picture.rgba.push_back(255);
  }
  return picture;
}

// An empty result means that the key gave no value, not that the count is 4: apply then keeps the
// current count, which may come from an earlier call.
std::optional<std::int32_t> ScenarioStartHeader::read_ini(const rules::ini_parser::IniFile& ini) {
  const auto count = ini.section_or_empty("Header").read_int_value("NumCoopHumanStartSpots");
  apply(ScenarioStartHeaderInput{count});
  return count;
}

void ScenarioStartHeader::apply(const ScenarioStartHeaderInput& input) {
  if (input.coop_human_start_spots) coop_human_start_spots_ = *input.coop_human_start_spots;
}

std::optional<ScenarioStartStaging> ScenarioStartStaging::parse_w_text(std::string_view text) {
  if (!text.starts_with('W')) return std::nullopt;
  // The cap of 5 + 120 * 4 = 485 numbers holds rows to 120, so the loop below stays inside the
  // fixed arrays.
  const std::vector<std::int32_t> numbers =
      rules::ini_value::strtok(text.substr(1), ",").collect_at_most_integers(kHeaderNumbers + kSlots * kSlotNumbers);
  if (numbers.size() < kHeaderNumbers + kMinimumRows * kSlotNumbers) return std::nullopt;
  ScenarioStartStaging staging;
  staging.width = numbers[0];
  staging.height = numbers[1];
  staging.origin_x = numbers[2];
  staging.origin_y = numbers[3];
  staging.count = numbers[4];
  // A partial last row is dropped: 39 numbers give 34 / 4 = 8 rows. Slots beyond the rows keep
  // their zeros, and count is stored as written, without being compared with the rows.
  const std::size_t rows = (numbers.size() - kHeaderNumbers) / kSlotNumbers;
  for (std::size_t slot = 0; slot < rows; ++slot) {
    const std::int32_t* row = numbers.data() + kHeaderNumbers + slot * kSlotNumbers;
    staging.start_points[slot] = PreviewStartPoint{row[0], row[1]};
    // Cells keep their low 16 bits.
    staging.cells[slot] = StagingCell{static_cast<std::int16_t>(static_cast<std::uint16_t>(row[2])),
                                      static_cast<std::int16_t>(static_cast<std::uint16_t>(row[3]))};
  }
  return staging;
}

// Writes at least 8 slots, so parse_w_text accepts the result, and at least count slots. The clamp
// limits just the number of rows; count itself is written unchanged.
std::string ScenarioStartStaging::to_w_text() const {
  std::size_t rows = std::max(kMinimumRows, static_cast<std::size_t>(std::clamp<std::int32_t>(count, 0, kSlots)));
  // Searches from the back for a filled slot beyond those rows. With count 3 and slot 9 the last
  // one set, rows becomes 10. Slots left out are all zero, and parse_w_text restores them as such.
  for (std::size_t slot = kSlots; slot > rows; --slot) {
    const PreviewStartPoint& point = start_points[slot - 1];
    const StagingCell& cell = cells[slot - 1];
    if (point != PreviewStartPoint{} || cell != StagingCell{}) {
      rows = slot;
      break;
    }
  }
  std::string text = fmt::format("W{},{},{},{},{}", width, height, origin_x, origin_y, count);
  for (std::size_t slot = 0; slot < rows; ++slot)
    fmt::format_to(std::back_inserter(text), ",{},{},{},{}", start_points[slot].x, start_points[slot].y, cells[slot].x,
                   cells[slot].y);
  return text;
}

// Looks at all 120 slots whatever count says. A slot with a start point but a (0, 0) cell is left
// out, and slot numbers are kept, so they may have gaps.
std::vector<std::pair<std::size_t, StagingCell>> ScenarioStartStaging::defined_cells() const {
  std::vector<std::pair<std::size_t, StagingCell>> out;
  for (std::size_t slot = 0; slot < kSlots; ++slot)
    if (cells[slot] != StagingCell{}) out.emplace_back(slot, cells[slot]);
  return out;
}

std::optional<PreviewSourceBounds> ScenarioStartStaging::preview_source_bounds() const {
  // The range check on count must come before the copy below, which takes the first count start
  // points from a 120-entry array. Unset points among them are copied as (0, 0).
  if (count < 1 || count > static_cast<std::int32_t>(kSlots) || width <= 0 || height <= 0) return std::nullopt;
  return PreviewSourceBounds{.origin_x = origin_x,
                             .origin_y = origin_y,
                             .width = width,
                             .height = height,
                             .start_points = {start_points.begin(), start_points.begin() + count}};
}

}  // namespace map::preview
