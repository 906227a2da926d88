#pragma once

// LooseAsset: one loose file of a scanned folder, read at most once and
// cached in a write-once snapshot, with bounded reads that never poison the
// cache and large files shared as memory maps.
//
// A read that fails for a transient reason (interrupted, out of descriptors or
// memory, busy) is logged at warning level and not remembered, so a later use
// tries again; any other failure is remembered as absent for the store's life.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "assets/error.h"
#include "assets/shared_bytes.h"

namespace assets::asset_manager {

class LooseAsset {
 public:
  explicit LooseAsset(std::filesystem::path path, bool ambiguous = false);

  const std::filesystem::path& path() const { return path_; }
  // "loose:" and the path as displayed; what a resolved loose file reports.
  const std::string& source() const { return source_; }
  // Several names that differ only in letter case stand behind this record.
  bool ambiguous() const { return ambiguous_; }
  void set_ambiguous(bool ambiguous) { ambiguous_ = ambiguous; }

  // The file of the same key that a mod file replaced, when there was one.
  const LooseAsset* shadowed() const { return shadowed_.get(); }
  void set_shadowed(std::unique_ptr<LooseAsset> shadowed) { shadowed_ = std::move(shadowed); }

  // A fresh read that never touches the snapshot. With a limit L, a file
  // larger than L (by its metadata, or by what arrives) gives
  // ReadLimitExceeded; failures of the file system give Io.
  std::expected<shared_bytes::SharedBuffer, AssetError> read(std::optional<std::size_t> limit) const;

  struct SnapshotRead {
    shared_bytes::SharedBuffer bytes;  // null: the file is unreadable
    bool transient = false;            // the failure may pass; do not cache it
  };
  // `read` with its Io failures logged and turned into an unreadable file;
  // only ReadLimitExceeded reaches the caller.
  std::expected<SnapshotRead, AssetError> read_snapshot(std::optional<std::size_t> limit) const;

  // The whole file, read on first use; nothing for an unreadable file.
  std::optional<std::span<const std::uint8_t>> bytes() const;
  // As `bytes`, read with the limit when not cached yet; a cached or read
  // file longer than the limit gives ReadLimitExceeded and caches nothing new.
  std::expected<std::optional<std::span<const std::uint8_t>>, AssetError> bytes_bounded(std::size_t limit) const;
  // Shared bytes: large files (and large png or webp pictures) are mapped
  // without filling the snapshot; others share the cached buffer.
  std::optional<shared_bytes::SharedBytes> shared() const;

  static constexpr std::uint64_t kMapThreshold = 1048576;
  static constexpr std::uint64_t kPictureMapThreshold = 16384;

 private:
  struct Snapshot {
    std::atomic<bool> set{false};
    std::mutex writer;                 // one whole read at a time; bounded reads only offer
    shared_bytes::SharedBuffer bytes;  // written once, before `set`
  };

  // The cached value, when the snapshot is set.
  std::optional<const shared_bytes::SharedBuffer*> cached() const;
  // Stores the value unless the snapshot was set meanwhile.
  void offer(shared_bytes::SharedBuffer bytes) const;
  void log_failure(const util::IoError& error, bool transient) const;

  std::filesystem::path path_;
  std::string source_;
  bool ambiguous_ = false;
  std::unique_ptr<LooseAsset> shadowed_;
  std::unique_ptr<Snapshot> snapshot_;
};

// Nothing when length is at most limit, else ReadLimitExceeded (limit, length).
std::expected<void, AssetError> check_asset_read_limit(std::uint64_t length, std::size_t limit);

// Whether an I/O failure may pass on a later try.
bool is_transient_io_error(const util::IoError& error);

// The loose-file key of a name: only a bare, valid UTF-8 file name has one
// (no folder part, not "." or ".."), its ASCII letters lower-cased.
std::optional<std::string> loose_lookup_key(std::string_view name);

// True when the path's metadata, following links, says it is a regular file.
bool retail_enumerated_file(const std::filesystem::path& path);

}  // namespace assets::asset_manager
