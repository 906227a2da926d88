#pragma once

// The light images (AlphaImage) a rule set names, loaded once per rule set
// from SHP files or from the pictures the art declares.

#include <array>
#include <cstdint>
#include <expected>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "assets/error.h"
#include "assets/picture_frames.h"
#include "util/state_hasher.h"

namespace assets::asset_manager {
class AssetStore;
}
namespace rules::art_data {
struct ArtRegistry;
}
namespace rules::ruleset {
class AlphaImageNameSources;
}

namespace rules::alpha_image_assets {

// x, y, width, height.
using Bounds = std::array<std::int32_t, 4>;

struct AlphaFrame {
  std::vector<std::uint8_t> pixels;  // one byte per pixel of the bounds, row by row
  Bounds bounds{};

  // The frame's stored bytes over its bounds; an empty frame when the data
  // is too short or the bounds are empty.
  static std::expected<AlphaFrame, assets::AssetError> read(std::span<const std::uint8_t> shp, std::size_t index);
  friend bool operator==(const AlphaFrame&, const AlphaFrame&) = default;
};

struct AlphaImage {
  std::vector<AlphaFrame> frames;
  std::array<std::int32_t, 2> canvas{};
  std::uint32_t facing_bits = 0;

  // The first 2^b frames, b the highest set bit of the frame count.
  static std::optional<AlphaImage> from_shp(std::span<const std::uint8_t> bytes);
  // The first frame shrunk to the frame size (the absolute declared size,
  // else the picture's), as one grey frame over its non-transparent pixels.
  static std::optional<AlphaImage> from_picture(const assets::picture_frames::PictureFrames& picture,
                                                std::optional<std::array<std::int32_t, 2>> declared_size);

  std::size_t facing_frame(std::uint16_t facing) const;
  // Zero bounds and no pixels past the frames; the index is taken modulo
  // 65536.
  Bounds frame_bounds(std::size_t index) const;
  std::span<const std::uint8_t> pixels(std::size_t index) const;
  std::array<std::int32_t, 2> canvas_size() const { return canvas; }
  friend bool operator==(const AlphaImage&, const AlphaImage&) = default;
};

struct AlphaImageCatalog {
  std::map<std::string, std::shared_ptr<const AlphaImage>> images;  // names as the rules hold them
  std::map<std::string, bool> declared_pictures;                    // whether a declared picture loaded
  std::map<std::string, std::string> game_folder_sources;

  // Never fails: missing or unconvertible files leave their name out.
  static AlphaImageCatalog bind(const ruleset::AlphaImageNameSources& names, const art_data::ArtRegistry& art,
                                const assets::asset_manager::AssetStore& store);
  // Nothing without declared pictures.
  void hash_declared_pictures(util::state_hasher::StateHasher& hasher) const;
};

}  // namespace rules::alpha_image_assets
