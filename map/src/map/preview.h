#pragma once

// A map's preview picture ([Preview] Size with the packed pixels of
// [PreviewPack]: base64 of LZO chunks of 3-byte RGB pixels), the cooperative
// start-spot count of [Header], and the start staging: a map's preview
// rectangle, start points and start cells in the one-line "W" text that the
// network setup room hands to the other players.

#include <array>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "rules/ini_parser/file.h"
#include "util/variant_error.h"

namespace map::preview {

// Pictures are at most 2048 x 2048 pixels.
inline constexpr std::int32_t kMaxPreviewSide = 2048;

// What [Header] says about start spots.
struct ScenarioStartHeaderInput {
  std::optional<std::int32_t> coop_human_start_spots;
  friend bool operator==(const ScenarioStartHeaderInput&, const ScenarioStartHeaderInput&) = default;
};

// RGBA bytes, rows top to bottom.
struct DecodedPreview {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::vector<std::uint8_t> rgba;
  friend bool operator==(const DecodedPreview&, const DecodedPreview&) = default;
};

struct PreviewSection {
  ScenarioStartHeaderInput start_header;
  // (width, height), present only when both are 1 to 2048.
  std::optional<std::pair<std::int32_t, std::int32_t>> size;
  bool has_packed_preview = false;
  // Filled in by the map file container.
  std::optional<DecodedPreview> decoded;
};

struct PreviewDecodeErrorKinds {
  struct MissingPreviewPack {
    friend bool operator==(const MissingPreviewPack&, const MissingPreviewPack&) = default;
  };
  struct InvalidBase64 {
    std::string message;
    friend bool operator==(const InvalidBase64&, const InvalidBase64&) = default;
  };
  struct Lzo {
    std::string message;
    friend bool operator==(const Lzo&, const Lzo&) = default;
  };
  struct PixelByteCount {
    std::size_t expected;
    std::size_t actual;
    friend bool operator==(const PixelByteCount&, const PixelByteCount&) = default;
  };
  struct PixelBufferTooLarge {
    friend bool operator==(const PixelBufferTooLarge&, const PixelBufferTooLarge&) = default;
  };
  using Variant = std::variant<MissingPreviewPack, InvalidBase64, Lzo, PixelByteCount, PixelBufferTooLarge>;
};

struct PreviewDecodeError : util::VariantError<PreviewDecodeErrorKinds> {
  using VariantError::VariantError;

  std::string message() const;
  friend bool operator==(const PreviewDecodeError&, const PreviewDecodeError&) = default;
};

// The record of [Preview], [PreviewPack] and [Header]; never fails.
PreviewSection parse_preview_section(const rules::ini_parser::IniFile& ini);

// Nothing when the map has no picture to decode (no usable Size, or no
// packed text), else the decoded picture or its error.
std::optional<std::expected<DecodedPreview, PreviewDecodeError>> decode_preview_image_from_ini(
    const rules::ini_parser::IniFile& ini);

std::expected<DecodedPreview, PreviewDecodeError> decode_preview_pack(std::string_view text, std::int32_t width,
                                                                      std::int32_t height);

// The cooperative start-spot count, 4 unless the map says otherwise.
class ScenarioStartHeader {
 public:
  // Sets the count from [Header] NumCoopHumanStartSpots when present and
  // returns that value.
  std::optional<std::int32_t> read_ini(const rules::ini_parser::IniFile& ini);
  void apply(const ScenarioStartHeaderInput& input);
  std::int32_t coop_human_start_spots() const { return coop_human_start_spots_; }

  friend bool operator==(const ScenarioStartHeader&, const ScenarioStartHeader&) = default;

  // JSON: {"coop_human_start_spots":4} (or [4]); other keys are skipped.
  static constexpr std::string_view kSavedName = "ScenarioStartHeader";
  static constexpr bool kJsonSkipUnknownKeys = true;
  template <class V>
  void fields(V& v) {
    v.field("coop_human_start_spots", coop_human_start_spots_);
  }

 private:
  std::int32_t coop_human_start_spots_ = 4;
};

struct PreviewStartPoint {
  std::int32_t x = 0;
  std::int32_t y = 0;
  friend bool operator==(const PreviewStartPoint&, const PreviewStartPoint&) = default;
};

// The map rectangle a preview shows, with the start points in the same
// coordinates.
struct PreviewSourceBounds {
  std::int32_t origin_x = 0;
  std::int32_t origin_y = 0;
  std::int32_t width = 0;
  std::int32_t height = 0;
  std::vector<PreviewStartPoint> start_points;
  friend bool operator==(const PreviewSourceBounds&, const PreviewSourceBounds&) = default;
};

struct StagingCell {
  std::int16_t x = 0;
  std::int16_t y = 0;
  friend bool operator==(const StagingCell&, const StagingCell&) = default;
};

// A map's start layout. A cell of (0, 0) marks an empty slot.
struct ScenarioStartStaging {
  static constexpr std::size_t kSlots = 120;

  std::array<PreviewStartPoint, kSlots> start_points{};
  std::array<StagingCell, kSlots> cells{};
  std::int32_t width = 0;
  std::int32_t height = 0;
  std::int32_t origin_x = 0;
  std::int32_t origin_y = 0;
  std::int32_t count = 0;

  // "W" then comma-separated numbers: width, height, origin_x, origin_y,
  // count, then per slot the start point's x, y and the cell's x, y. At least
  // 8 slots must be there; nothing for any other text.
  static std::optional<ScenarioStartStaging> parse_w_text(std::string_view text);
  std::string to_w_text() const;

  // The slot numbers and cells of the slots whose cell is set, in slot order.
  std::vector<std::pair<std::size_t, StagingCell>> defined_cells() const;

  // The bounds when count is 1 to 120 and width and height are positive.
  std::optional<PreviewSourceBounds> preview_source_bounds() const;

  friend bool operator==(const ScenarioStartStaging&, const ScenarioStartStaging&) = default;
};

}  // namespace map::preview
