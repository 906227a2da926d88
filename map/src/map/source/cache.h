#pragma once

// The network map cache: resources received from peers or the online service
// (maps, random-map seeds, previews, room-rules packs), kept in one flat
// folder under names made of their SHA-256 and their kind, within a byte
// quota and a file count.
//
// Folder layout: entries "<64 lower-case hex digits>.<ext>"; beside each a
// zero-length pin file ".<entry>.pin" whose shared lock marks the entry in
// use; the zero-length lock file ".tilmark-cache.lock", whose exclusive lock
// serialises every change to the folder. Locks are flock locks (one per open
// file description), so two opens in one process exclude each other as two
// processes do. Entries appear only by an atomic rename and leave only by
// eviction, oldest first; an entry whose pin is held is never evicted.
//
// Anything else in the folder counts toward the quota and the file count.
// It is left alone while evicting entries is enough, and removed, oldest
// first, when it is not, so a stray file cannot fill the cache for good. The
// lock file is emptied rather than removed, and a pin file is removed only
// when no lease holds it.

#include <cstdint>
#include <ctime>
#include <expected>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "util/error.h"
#include "util/file_system.h"

namespace map::source::cache {

// The kind of a transferred or cached resource; saved as its value.
enum class TransferResource : std::uint8_t {
  Map = 0,
  Seed = 1,
  Preview = 2,
  RoomRules = 3,
};

inline constexpr std::uint64_t kTransferLimit = 8 * 1024 * 1024;
inline constexpr std::uint64_t kPreviewTransferLimit = 512 * 1024;

// The largest accepted size of a resource of this kind.
constexpr std::uint64_t limit(TransferResource kind) {
  return kind == TransferResource::Preview ? kPreviewTransferLimit : kTransferLimit;
}

// The entry file extension of the kind: "map", "sed", "pcx", "qri".
std::string_view extension(TransferResource kind);

// What every user opens the cache with.
inline constexpr std::uint64_t kCacheQuota = 256 * 1024 * 1024;
inline constexpr std::uint64_t kCacheMaxFiles = 128;

inline constexpr std::string_view kLockFileName = ".tilmark-cache.lock";

// A shared hold on an entry's pin file, or none. Copies share one open pin
// file; its shared lock goes with the last copy. Any two leases compare
// equal, so records that carry one compare by their other fields.
class CacheLease {
 public:
  CacheLease() = default;

  bool pinned() const { return pin_ != nullptr; }
  // "CacheLease { pinned: true }".
  std::string debug_text() const;

  friend bool operator==(const CacheLease&, const CacheLease&) { return true; }

 private:
  friend class Cache;
  explicit CacheLease(std::shared_ptr<const util::file_system::File> pin) : pin_(std::move(pin)) {}

  std::shared_ptr<const util::file_system::File> pin_;
};

// One entry file as the eviction scan saw it.
struct Entry {
  std::filesystem::path path;
  std::string digest;
  std::timespec modified{};  // the epoch when the file system cannot tell
  std::uint64_t size = 0;
  TransferResource kind = TransferResource::Map;
};

// An open cache: the folder (absolute and canonical) and, from `open`, the
// exclusive lock on its lock file until the cache is dropped.
class Cache {
 public:
  // Prepares the cache and waits for the exclusive lock (error context
  // "lock network map cache").
  static util::Result<Cache> open(const std::filesystem::path& folder, bool create, std::uint64_t quota,
                                  std::uint64_t max_files);
  // With `create`, makes the folder and its parents; canonicalises it; opens
  // (creating) the lock file. Takes no lock.
  static util::Result<Cache> prepare(const std::filesystem::path& folder, bool create, std::uint64_t quota,
                                     std::uint64_t max_files);

  // A shared, waiting lock on the entry's pin file, created when missing
  // (error context "pin active network map").
  static util::Result<CacheLease> pin(const std::filesystem::path& entry_path);

  // Evicts until `incoming_bytes` more (and one more file when above 0) fit
  // the quota and the file count; `keep_path` is never evicted. Fails with
  // "network map cache is full; active or unrecognized files are retained"
  // when what stays is still too much.
  util::Result<void> make_room(const std::filesystem::path& keep_path, std::uint64_t incoming_bytes) const;

  // Makes room for the bytes and writes them as the entry through a staging
  // file renamed onto it. The path must be an entry path of this cache and
  // the bytes must fit their kind's limit and hash to the entry's digest.
  util::Result<void> publish(const std::filesystem::path& entry_path, std::span<const std::uint8_t> bytes) const;

  const std::filesystem::path& folder() const { return folder_; }
  std::uint64_t quota() const { return quota_; }
  std::uint64_t max_files() const { return max_files_; }

 private:
  friend util::Result<void> store_verified_bytes(const std::filesystem::path& folder, std::string_view digest,
                                                 std::span<const std::uint8_t> bytes, TransferResource kind);

  Cache(std::filesystem::path folder, std::uint64_t quota, std::uint64_t max_files, util::file_system::File lock)
      : folder_(std::move(folder)), quota_(quota), max_files_(max_files), lock_(std::move(lock)) {}

  std::filesystem::path folder_;
  std::uint64_t quota_ = 0;
  std::uint64_t max_files_ = 0;
  util::file_system::File lock_;
};

// The digest and kind of an entry file name: 64 lower-case hex digits, '.',
// and one of the four extensions in lower case, nothing more.
std::optional<std::pair<std::string, TransferResource>> entry_name(std::string_view file_name);

// folder/<digest>.<ext>. Fails with "invalid cache object digest" for a
// digest that is not 64 lower-case hex digits, and with "network cache
// destination is not a regular file" when something else than a regular
// file (a link, a folder) is already there.
util::Result<std::filesystem::path> entry_path(const std::filesystem::path& folder, std::string_view digest,
                                               TransferResource kind);

// Opens without following a link at the last component, for reading (and
// writing, and creating with mode 0666, as asked). Anything but a regular
// file fails with "map storage entry is not a regular file"; a device or a
// pipe is never waited on.
util::Result<util::file_system::File> open_regular(const std::filesystem::path& path, bool create, bool write);

// The pin file beside the entry: ".<entry file name>.pin".
std::filesystem::path pin_path(const std::filesystem::path& entry_path);

// At most limit + 1 bytes of the file; nothing when it cannot be opened as a
// regular file; an error when reading fails.
util::Result<std::optional<std::vector<std::uint8_t>>> read_bounded_entry(const std::filesystem::path& path,
                                                                          std::uint64_t limit);

// The entry's bytes when it holds exactly `length` bytes (1 to the kind's
// limit). Takes no lock and checks no digest: the caller verifies.
std::optional<std::vector<std::uint8_t>> read_bytes(const std::filesystem::path& folder, std::string_view digest,
                                                    std::uint64_t length, TransferResource kind);

// Stores bytes whose digest the caller verified: "invalid cache object
// size" outside 1 to the kind's limit; gives up at once, with the platform's
// would-block error, when another user holds the cache lock.
util::Result<void> store_verified_bytes(const std::filesystem::path& folder, std::string_view digest,
                                        std::span<const std::uint8_t> bytes, TransferResource kind);

}  // namespace map::source::cache
