#pragma once

// The system's own pictures: PNG (still or animated) and WebP (still or
// animated). Tells the two kinds apart, reads a picture's header, owns the
// picture error, guards decodes with one storage limit and finds a picture
// by name with its WebP twin as the second choice.

#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <variant>

#include "util/variant_error.h"

namespace assets::picture_file {

// Decoded bytes any one picture operation may hold.
inline constexpr std::uint64_t kPictureStorageLimit = 536870912;

struct PictureErrorKinds {
  struct Png {
    std::string cause;  // the PNG decoder's own message
  };
  struct Webp {
    std::string cause;  // the WebP header reader's own message
  };
  struct NoFrames {};
  struct StorageLimit {
    std::uint64_t bytes;
  };
  struct CanvasTooLarge {};
  struct FrameOutsideCanvas {};
  struct AnmfSizeMismatch {};
  struct LibwebpFailed {};
  using Variant = std::variant<Png, Webp, NoFrames, StorageLimit, CanvasTooLarge, FrameOutsideCanvas, AnmfSizeMismatch,
                               LibwebpFailed>;
};

struct PictureError : util::VariantError<PictureErrorKinds> {
  using VariantError::VariantError;

  std::string message() const;
  // The wrapped decoder's message for Png and Webp, nothing otherwise.
  std::optional<std::string> cause() const;
};

struct PictureHeader {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::uint32_t frames = 1;
  friend bool operator==(const PictureHeader&, const PictureHeader&) = default;

  // Reads headers only; decodes no pixels.
  static std::expected<PictureHeader, PictureError> read(std::span<const std::uint8_t> bytes);
};

// "RIFF" at 0 and "WEBP" at 8; everything else is handed to PNG decoding.
bool is_webp(std::span<const std::uint8_t> bytes);

// Counts compared with the limit are 64-bit and saturate.
std::expected<void, PictureError> check_picture_storage(std::uint64_t bytes);

// The WebP stand-in for a PNG name: "WEBP" for an extension "PNG" in
// capitals, "webp" for any other spelling; nothing for other names.
std::optional<std::string> webp_twin(std::string_view name);

// The name under which a picture was found: the asked name itself, borrowed,
// or its WebP twin, owned.
class FoundName {
 public:
  explicit FoundName(std::string_view borrowed) : name_(borrowed) {}
  explicit FoundName(std::string owned) : name_(std::move(owned)) {}
  std::string_view view() const {
    return std::holds_alternative<std::string_view>(name_) ? std::get<std::string_view>(name_)
                                                           : std::string_view(std::get<std::string>(name_));
  }
  bool is_owned() const { return std::holds_alternative<std::string>(name_); }

 private:
  std::variant<std::string_view, std::string> name_;
};

template <class R>
struct FoundPicture {
  FoundName name;
  R value;
};

// Calls `probe` (a name to an optional result) with the name, then with its
// WebP twin; at most twice, no state kept.
template <class Probe>
auto find_picture(std::string_view name, Probe&& probe)
    -> std::optional<FoundPicture<typename std::invoke_result_t<Probe&, std::string_view>::value_type>> {
  using R = typename std::invoke_result_t<Probe&, std::string_view>::value_type;
  if (auto found = probe(name)) return FoundPicture<R>{FoundName(name), std::move(*found)};
  auto twin = webp_twin(name);
  if (!twin) return std::nullopt;
  if (auto found = probe(std::string_view(*twin)))
    return FoundPicture<R>{FoundName(std::move(*twin)), std::move(*found)};
  return std::nullopt;
}

}  // namespace assets::picture_file
