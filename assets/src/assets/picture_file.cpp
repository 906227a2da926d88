/*
 * Tells WebP from other bytes by signature, hands everything else to the PNG reader and reduces
 * either header to one width, height and frame count. A reader's failure is wrapped in
 * PictureError with the reader's own text, which message() prefixes and cause() gives back bare. A
 * separate check holds decoded sizes against the storage limit, and a name helper derives the WebP
 * twin of a PNG name.
 */
#include "assets/picture_file.h"

#include <cstring>

#include <fmt/format.h>

#include "assets/picture_png.h"
#include "assets/picture_webp.h"
#include "util/ascii.h"
#include "util/overloaded.h"

namespace assets::picture_file {

std::string PictureError::message() const {
  using E = PictureError;
  return std::visit(
      util::overloaded::Overloaded{
          [](const E::Png& e) { return fmt::format("not a readable PNG: {}", e.cause); },
          [](const E::Webp& e) { return fmt::format("not a readable WebP: {}", e.cause); },
          [](const E::NoFrames&) { return std::string("an APNG with no frames"); },
          [](const E::StorageLimit& e) {
            return fmt::format("{} decoded bytes exceeds the picture storage limit of {}", e.bytes,
                               kPictureStorageLimit);
          },
          [](const E::CanvasTooLarge&) { return std::string("a canvas too large to decode on this platform"); },
          [](const E::FrameOutsideCanvas&) { return std::string("a frame region outside the canvas"); },
          [](const E::AnmfSizeMismatch&) { return std::string("a WebP animation frame that is not its ANMF size"); },
          [](const E::LibwebpFailed&) { return std::string("not a readable WebP: libwebp could not decode it"); },
      },
      value);
}

std::optional<std::string> PictureError::cause() const {
  if (const auto* png = get<Png>()) return png->cause;
  if (const auto* webp = get<Webp>()) return webp->cause;
  return std::nullopt;
}

bool is_webp(std::span<const std::uint8_t> bytes) {
  // The size test runs first, so neither memcmp reads past a short buffer. Bytes 4 to 7, the RIFF
  // size, are not looked at.
  return bytes.size() >= 12 && std::memcmp(bytes.data(), "RIFF", 4) == 0 &&
         std::memcmp(bytes.data() + 8, "WEBP", 4) == 0;
}

std::expected<void, PictureError> check_picture_storage(std::uint64_t bytes) {
  // The limit itself still passes: 536870912 bytes are accepted, 536870913 are refused.
  if (bytes > kPictureStorageLimit) return std::unexpected(PictureError(PictureError::StorageLimit{bytes}));
  return {};
}

std::expected<PictureHeader, PictureError> PictureHeader::read(std::span<const std::uint8_t> bytes) {
  if (is_webp(bytes)) {
    auto info = picture_webp::read_header(bytes);
    if (!info) return std::unexpected(PictureError(PictureError::Webp{info.error().message()}));
    if (!info->animated) return PictureHeader{info->width, info->height, 1};
    // A file that calls itself animated but counts no frames is refused, here and for PNG below,
    // so a returned header has at least one frame.
    if (info->frames == 0) return std::unexpected(PictureError(PictureError::NoFrames{}));
    return PictureHeader{info->width, info->height, info->frames};
  }
  auto info = picture_png::read_header(bytes);
  if (!info) return std::unexpected(PictureError(PictureError::Png{info.error().message()}));
  if (!info->animation_frames) return PictureHeader{info->width, info->height, 1};
  if (*info->animation_frames == 0) return std::unexpected(PictureError(PictureError::NoFrames{}));
  return PictureHeader{info->width, info->height, *info->animation_frames};
}

std::optional<std::string> webp_twin(std::string_view name) {
  // The last dot decides and stays in the stem: "a.b.png" becomes "a.b.webp", and a name without a
  // dot has no twin.
  const std::size_t dot = name.rfind('.');
  if (dot == std::string_view::npos) return std::nullopt;
  const std::string_view ext = name.substr(dot + 1);
  if (!util::ascii::equals_ignore_case(ext, "png")) return std::nullopt;
  std::string twin(name.substr(0, dot + 1));
  twin += ext == "PNG" ? "WEBP" : "webp";
  return twin;
}

}  // namespace assets::picture_file
