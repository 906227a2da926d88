#pragma once

// Map transfers: the host's selected map turned into bytes to upload and
// checked against what was announced; a local file checked before it is
// offered; and on the receiving side, a resource verified against its
// announced length and SHA-256, decoded to prove it is what it claims to be
// (a map parses, with its includes resolved inside its own archive; a seed
// gives random-map options; a preview is a bounded picture), stored in the
// network map cache and handed back with a loose source whose lease pins
// the cache entry while the match needs it.

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "map/preview.h"
#include "map/source/cache.h"
#include "map/source/loaded_map_source.h"
#include "map/source/seed_options_host.h"
#include "rules/ini_parser/file.h"
#include "util/error.h"

namespace assets::asset_manager {
class AssetStore;
}  // namespace assets::asset_manager

namespace map::source::transfers {

using cache::TransferResource;

// Bounds of a received preview picture.
inline constexpr std::uint32_t kPreviewMaxSide = 2048;
inline constexpr std::uint64_t kPreviewMaxArea = 2'097'152;
inline constexpr std::uint64_t kPreviewMaxData = 8'388'608;

// What the host uploads: a file (its lease keeps a cached map from being
// evicted during the upload), or bytes copied when the transfer was made.
struct TransferMapSource {
  struct File {
    std::filesystem::path path;
    cache::CacheLease cache_lease;
  };
  using Bytes = std::vector<std::uint8_t>;

  std::variant<File, Bytes> value;

  // The bytes, when they are still exactly the announced ones: "map bytes
  // changed before upload" otherwise.
  util::Result<std::vector<std::uint8_t>> read(std::string_view expected_sha256, std::uint64_t expected_len) const;
};

// The decoded form of a received resource: the INI of a map or seed, or the
// picture of a preview.
using TransferContent = std::variant<rules::ini_parser::IniFile, preview::DecodedPreview>;

struct LoadedTransferAsset {
  TransferContent content;
  LoadedMapSource source;  // Loose: the cache entry, the announced identity, a lease on the entry
};

util::Result<TransferMapSource> prepare_transfer_map_source(const LoadedMapSource& selected,
                                                            const assets::asset_manager::AssetStore& assets);

// The identity of a local file of that kind that decodes.
util::Result<LoadedMapSource> transfer_file_source(const std::filesystem::path& path, TransferResource kind,
                                                   const SeedOptionsHost& seeds);

util::Result<TransferContent> decode_transfer(std::span<const std::uint8_t> bytes, TransferResource kind,
                                              const SeedOptionsHost& seeds);

// Freshly downloaded bytes, checked and stored in the cache at `folder`.
util::Result<LoadedTransferAsset> install_received_asset(const std::filesystem::path& folder,
                                                         std::span<const std::uint8_t> bytes,
                                                         std::string_view announced_sha256, std::uint64_t announced_len,
                                                         TransferResource kind, const SeedOptionsHost& seeds);

// A resource already in the cache at `folder`, checked again.
util::Result<LoadedTransferAsset> load_received_asset(const std::filesystem::path& folder,
                                                      std::string_view announced_sha256, std::uint64_t announced_len,
                                                      TransferResource kind, const SeedOptionsHost& seeds);

}  // namespace map::source::transfers
