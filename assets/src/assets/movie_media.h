#pragma once

// Movies opened by their retail name: a working WebM replacement is
// preferred, the Bink file is the fallback. Both kinds answer frame count,
// picture size, frame rate and each frame's video packet.

#include <cstddef>
#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <variant>

#include "assets/bink_file.h"
#include "assets/error.h"
#include "assets/shared_bytes.h"
#include "assets/webm_file.h"

namespace assets::asset_manager {
class AssetStore;
}

namespace assets::movie_media {

// What opening reads of the asset store. Views stay valid while the store
// lives.
class MovieStore {
 public:
  virtual ~MovieStore() = default;
  virtual std::optional<std::pair<std::span<const std::uint8_t>, std::string_view>> get_with_source_ref(
      std::string_view name) const = 0;
  virtual bool contains(std::string_view name) const = 0;
};

class MovieMedia {
 public:
  struct Bink {
    std::shared_ptr<const bink_file::BinkFile> movie;
  };
  struct Webm {
    std::shared_ptr<const webm_file::WebmMovie> movie;
  };

  explicit MovieMedia(std::variant<Bink, Webm> kind) : kind_(std::move(kind)) {}

  const std::variant<Bink, Webm>& kind() const { return kind_; }
  bool is_webm() const { return std::holds_alternative<Webm>(kind_); }

  std::size_t frame_count() const;
  std::uint32_t width() const;
  std::uint32_t height() const;
  std::uint32_t fps_num() const;
  std::uint32_t fps_den() const;
  std::expected<std::span<const std::uint8_t>, AssetError> video_packet(std::size_t frame) const;

 private:
  std::variant<Bink, Webm> kind_;
};

struct OpenedMovie {
  MovieMedia media;
  std::string source;  // where the store found the file
};

// Nothing when neither the replacement nor the movie exists; the error of
// the file that would be played when it cannot be used.
std::expected<std::optional<OpenedMovie>, AssetError> open_movie(const MovieStore& store, std::string_view name);
std::expected<std::optional<OpenedMovie>, AssetError> open_movie(const asset_manager::AssetStore& store,
                                                                 std::string_view name);

bool movie_installed(const MovieStore& store, std::string_view name);
bool movie_installed(const asset_manager::AssetStore& store, std::string_view name);

}  // namespace assets::movie_media
