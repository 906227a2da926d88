/*
 * Keeps transferred map objects in one flat folder, each named by the SHA-256 of its bytes plus an
 * extension for its kind. A Cache holds the folder's lock file: open waits for the lock,
 * store_verified_bytes gives up when it is taken, and publish and make_room take no lock
 * themselves, so their caller must hold it. publish checks the bytes, has make_room evict old
 * entries until the quota and file limit are met, then renames a staged file into place. A lease
 * is a shared lock on a pin file beside the entry; eviction needs that lock exclusively, so a
 * leased entry stays.
 */
#include "map/source/cache.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <limits>

#include <fmt/format.h>

#include "util/io_error.h"
#include "util/sha256.h"
#include "util/transfer_digest.h"
#include "util/utf8.h"

namespace map::source::cache {
namespace {

using util::file_system::File;

constexpr std::string_view kPinPrefix = ".";
constexpr std::string_view kPinSuffix = ".pin";

util::Error os_error(int error_number) { return util::Error(util::IoError::from_errno(error_number)); }

util::Error not_regular() { return util::Error("map storage entry is not a regular file"); }

// flock, retried when a signal interrupts the wait; the errno on failure.
int lock_file(int fd, int operation) {
  for (;;) {
    if (::flock(fd, operation) == 0) return 0;
    if (errno != EINTR) return errno;
  }
}

// Does not follow symbolic links, so a link fails the callers' regular-file tests whatever it
// points to. `error` is set only on failure.
bool lstat_path(const std::filesystem::path& path, struct stat& info, int& error) {
  if (::lstat(path.c_str(), &info) == 0) return true;
  error = errno;
  return false;
}

bool earlier(const std::timespec& a, const std::timespec& b) {
  return a.tv_sec != b.tv_sec ? a.tv_sec < b.tv_sec : a.tv_nsec < b.tv_nsec;
}

bool same_time(const std::timespec& a, const std::timespec& b) {
  return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

// X of a pin file name ".X.pin" when X is an entry name.
std::optional<std::string_view> pinned_entry_name(std::string_view name) {
  if (!name.starts_with(kPinPrefix) || !name.ends_with(kPinSuffix)) return std::nullopt;
  // The prefix and suffix can overlap: ".pin" passes both tests above with 4 characters, and
  // without this check the length below would be 4 - 5 and wrap around.
  if (name.size() < kPinPrefix.size() + kPinSuffix.size()) return std::nullopt;
  const std::string_view entry = name.substr(kPinPrefix.size(), name.size() - kPinPrefix.size() - kPinSuffix.size());
  if (!entry_name(entry)) return std::nullopt;
  return entry;
}

// What a file that is not a sound entry is, for the second eviction pass.
enum class StrayKind : std::uint8_t {
  Unrecognised,  // removed
  LockFile,      // emptied through the held lock
  PinFile,       // removed when no lease holds it
  BadEntry,      // an entry above its limit or unlike its digest: evicted as an entry
};

struct Stray {
  std::filesystem::path path;
  std::timespec modified{};
  std::uint64_t size = 0;
  StrayKind kind = StrayKind::Unrecognised;
};

// Equal times fall back to the path, so the eviction order does not depend on how the folder
// happens to be listed.
template <class Item>
void sort_oldest_first(std::vector<Item>& items) {
  std::sort(items.begin(), items.end(), [](const Item& a, const Item& b) {
    if (!same_time(a.modified, b.modified)) return earlier(a.modified, b.modified);
    return a.path < b.path;
  });
}

// Removes an orphaned or stray pin file when its exclusive lock is free.
// True when it was removed.
util::Result<bool> remove_unheld_pin(const std::filesystem::path& path) {
  auto pin = open_regular(path, false, true);
  if (!pin) return false;
  // Does not wait: a lease may hold its shared lock for long, and the caller is working under the
  // cache lock.
  if (lock_file(pin->fd(), LOCK_EX | LOCK_NB) != 0) return false;
  if (::unlink(path.c_str()) != 0) return std::unexpected(os_error(errno));
  return true;
}

// Removes the entry and its pin file unless a lease holds the pin. True when
// removed; the pin's lock goes only after both removals.
util::Result<bool> evict_entry(const std::filesystem::path& path) {
  // Creates the pin when the entry has none, so that there is a file to lock and a lease taken
  // meanwhile has to wait for it.
  auto pin = open_regular(pin_path(path), true, true);
  if (!pin) return false;
  if (lock_file(pin->fd(), LOCK_EX | LOCK_NB) != 0) return false;
  // The entry goes before its pin. If the second removal never happens, what remains is an empty
  // pin without an entry, which a later make_room clears as an orphan.
  if (::unlink(path.c_str()) != 0) return std::unexpected(os_error(errno));
  if (::unlink(pin_path(path).c_str()) != 0) return std::unexpected(os_error(errno));
  return true;
}

}  // namespace

// Each extension must have three letters, because entry_name accepts only names of 64 + 4
// characters. Names already in a cache folder depend on these strings.
std::string_view extension(TransferResource kind) {
  switch (kind) {
    case TransferResource::Map:
      return "map";
    case TransferResource::Seed:
      return "sed";
    case TransferResource::Preview:
      return "pcx";
    case TransferResource::RoomRules:
      return "qri";
  }
  return "map";
}

std::string CacheLease::debug_text() const { return fmt::format("CacheLease {{ pinned: {} }}", pinned()); }

// Strict inverse of the name entry_path builds: 64 digest characters, a dot and a known extension
// in lower case, 68 characters in all. Anything else is not an entry, and make_room may delete it
// as a stray.
std::optional<std::pair<std::string, TransferResource>> entry_name(std::string_view file_name) {
  constexpr std::size_t kDigestLength = 64;
  if (file_name.size() != kDigestLength + 4 || file_name[kDigestLength] != '.') return std::nullopt;
  const std::string_view digest = file_name.substr(0, kDigestLength);
  if (!util::transfer_digest::valid_source_sha256(digest)) return std::nullopt;
  const std::string_view ext = file_name.substr(kDigestLength + 1);
  for (const TransferResource kind :
       {TransferResource::Map, TransferResource::Seed, TransferResource::Preview, TransferResource::RoomRules}) {
    if (ext == extension(kind)) return std::pair(std::string(digest), kind);
  }
  return std::nullopt;
}

// A path with nothing there yet is fine, since it may be about to be published; a directory, link
// or device under that name is an error.
util::Result<std::filesystem::path> entry_path(const std::filesystem::path& folder, std::string_view digest,
                                               TransferResource kind) {
  if (!util::transfer_digest::valid_source_sha256(digest)) return util::fail("invalid cache object digest");
  std::filesystem::path path = folder / fmt::format("{}.{}", digest, extension(kind));
  struct stat info;
  int error = 0;
  if (lstat_path(path, info, error)) {
    if (!S_ISREG(info.st_mode)) return util::fail("network cache destination is not a regular file");
  } else if (error != ENOENT) {
    return std::unexpected(os_error(error));
  }
  return path;
}

util::Result<File> open_regular(const std::filesystem::path& path, bool create, bool write) {
  // Looked at first so that a device or a pipe is never opened at all.
  struct stat info;
  int error = 0;
  if (lstat_path(path, info, error)) {
    if (!S_ISREG(info.st_mode)) return std::unexpected(not_regular());
  } else if (error != ENOENT || !create) {
    return std::unexpected(os_error(error));
  }
  // The path can change between lstat and open. O_NOFOLLOW makes a link that appeared since then
  // fail with ELOOP, and O_NONBLOCK keeps the open from hanging on a pipe.
  int flags = O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | (write ? O_RDWR : O_RDONLY);
  if (create) flags |= O_CREAT;
  int fd;
  do {
    fd = ::open(path.c_str(), flags, 0666);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) {
    if (errno == ELOOP) return std::unexpected(not_regular());
    return std::unexpected(os_error(errno));
  }
  File file(fd);
  // Checks the file actually opened, since the earlier look was at the path and not at this
  // descriptor.
  if (::fstat(fd, &info) != 0) return std::unexpected(os_error(errno));
  if (!S_ISREG(info.st_mode)) return std::unexpected(not_regular());
  return file;
}

// The pin sits in the entry's own folder: "X.map" gets ".X.map.pin". pinned_entry_name undoes
// this, so the two must change together.
std::filesystem::path pin_path(const std::filesystem::path& entry_path) {
  return entry_path.parent_path() /
         (std::string(kPinPrefix) + entry_path.filename().string() + std::string(kPinSuffix));
}

// A file that cannot be opened gives an empty optional, while a failed read is an error. The
// content may be longer than `limit`, so callers must compare its size.
util::Result<std::optional<std::vector<std::uint8_t>>> read_bounded_entry(const std::filesystem::path& path,
                                                                          std::uint64_t limit) {
  auto file = open_regular(path, false, false);
  if (!file) return std::optional<std::vector<std::uint8_t>>();
  // One byte more than the limit is asked for, so that an overlong file is not mistaken for one of
  // exactly `limit` bytes. At the largest value the addition would wrap to 0, so the limit is used
  // as it is.
  const std::uint64_t most = limit == std::numeric_limits<std::uint64_t>::max() ? limit : limit + 1;
  auto bytes = util::file_system::read_capped(*file, most);
  if (!bytes) return std::unexpected(util::Error(bytes.error()));
  return std::optional(std::move(*bytes));
}

// Every failure, from a bad digest to a read error, comes back as none. The content must have
// exactly `length` bytes; its digest is not computed here.
std::optional<std::vector<std::uint8_t>> read_bytes(const std::filesystem::path& folder, std::string_view digest,
                                                    std::uint64_t length, TransferResource kind) {
  if (length == 0 || length > limit(kind)) return std::nullopt;
  auto path = entry_path(folder, digest, kind);
  if (!path) return std::nullopt;
  auto bytes = read_bounded_entry(*path, length);
  if (!bytes || !*bytes || (*bytes)->size() != length) return std::nullopt;
  return std::move(**bytes);
}

// Opens the lock file without locking it, leaving the caller to choose between waiting and giving
// up.
util::Result<Cache> Cache::prepare(const std::filesystem::path& folder, bool create, std::uint64_t quota,
                                   std::uint64_t max_files) {
  std::error_code code;
  if (create) {
    std::filesystem::create_directories(folder, code);
    if (code) return std::unexpected(util::Error(util::IoError::from_error_code(code)));
  }
  // Links and relative parts are resolved once here. publish compares an entry's parent with this
  // form, so entry paths should be built from the cache's folder().
  std::filesystem::path canonical = std::filesystem::canonical(folder, code);
  if (code) return std::unexpected(util::Error(util::IoError::from_error_code(code)));
  auto lock = open_regular(canonical / kLockFileName, true, true);
  if (!lock) return std::unexpected(std::move(lock.error()).context("lock network map cache"));
  return Cache(std::move(canonical), quota, max_files, std::move(*lock));
}

// Blocks until whoever holds the lock lets go of it.
util::Result<Cache> Cache::open(const std::filesystem::path& folder, bool create, std::uint64_t quota,
                                std::uint64_t max_files) {
  TILMARK_TRY(Cache cache, prepare(folder, create, quota, max_files));
  if (const int error = lock_file(cache.lock_.fd(), LOCK_EX); error != 0) {
    return std::unexpected(os_error(error).context("lock network map cache"));
  }
  return cache;
}

// Takes a shared lock, so several leases can hold one entry at once. The wait is only for an
// eviction holding the pin exclusively. The lease shares ownership of the open file, and the lock
// lasts as long as that file stays open.
util::Result<CacheLease> Cache::pin(const std::filesystem::path& entry_path) {
  auto pin = open_regular(pin_path(entry_path), true, true);
  if (!pin) return std::unexpected(std::move(pin.error()).context("pin active network map"));
  if (const int error = lock_file(pin->fd(), LOCK_SH); error != 0) {
    return std::unexpected(os_error(error).context("pin active network map"));
  }
  return CacheLease(std::make_shared<const File>(std::move(*pin)));
}

// Evicts sound entries oldest first, then strays, and stops as soon as both limits are met. With a
// quota of 100, 30 bytes incoming and entries of 50 and 40, the total is 120; evicting the older
// 50 leaves 70 and the other entry stays. `keep_path` is never evicted, and its present size still
// counts. Removals made before a failure are not undone.
util::Result<void> Cache::make_room(const std::filesystem::path& keep_path, std::uint64_t incoming_bytes) const {
  if (incoming_bytes > quota_) return util::fail("network map exceeds cache quota");
  std::uint64_t bytes = incoming_bytes;
  // With nothing incoming no file is added, so the call only brings the folder back within its
  // limits.
  std::uint64_t files = incoming_bytes > 0 ? 1 : 0;
  const auto over = [&] { return bytes > quota_ || files > max_files_; };

  std::vector<Entry> entries;
  std::vector<Stray> strays;
  {
    DIR* listing = ::opendir(folder_.c_str());
    if (listing == nullptr) return std::unexpected(os_error(errno));
    const std::unique_ptr<DIR, int (*)(DIR*)> closer(listing, ::closedir);
    for (;;) {
      // readdir returns null both at the end and on an error; only errno tells them apart, so it
      // is cleared before each call.
      errno = 0;
      const dirent* item = ::readdir(listing);
      if (item == nullptr) {
        if (errno != 0) return std::unexpected(os_error(errno));
        break;
      }
      const std::string_view name = item->d_name;
      if (name == "." || name == "..") continue;
      std::filesystem::path path = folder_ / name;
      struct stat info;
      int error = 0;
      if (!lstat_path(path, info, error)) return std::unexpected(os_error(error));
      // Folders, links and devices are neither counted nor removed.
      if (!S_ISREG(info.st_mode)) continue;
      const auto size = static_cast<std::uint64_t>(info.st_size);
      StrayKind stray = StrayKind::Unrecognised;
      if (name == kLockFileName) {
        // An empty lock file is the normal state and counts toward neither limit; one with content
        // is counted and can be emptied later.
        if (size == 0) continue;
        stray = StrayKind::LockFile;
      } else if (const auto entry = pinned_entry_name(name)) {
        // Empty pins are not counted either. One whose entry exists is left in place, and one
        // whose entry is gone is removed unless a lease holds it.
        if (size == 0) {
          struct stat entry_info;
          if (lstat_path(folder_ / *entry, entry_info, error)) continue;
          if (error == ENOENT) TILMARK_TRY_VOID(remove_unheld_pin(path));
          continue;
        }
        stray = StrayKind::PinFile;
      }
      // Compares against the room left, because the sum itself could wrap around and look small.
      if (size > std::numeric_limits<std::uint64_t>::max() - bytes) return util::fail("network cache size overflow");
      bytes += size;
      files += 1;
      const std::timespec modified = info.st_mtim;
      // Names that are not valid UTF-8 or not entry names stay unrecognised strays, as do leftover
      // files of other kinds.
      if (stray == StrayKind::Unrecognised && util::utf8::is_valid(name)) {
        if (auto parsed = entry_name(name)) {
          entries.push_back(Entry{std::move(path), std::move(parsed->first), modified, size, parsed->second});
          continue;
        }
      }
      strays.push_back(Stray{std::move(path), modified, size, stray});
    }
  }

  sort_oldest_first(entries);
  for (const Entry& entry : entries) {
    if (!over()) break;
    if (entry.path == keep_path) continue;
    // Already too large for its kind, so it is put off to the second pass without being read.
    if (entry.size > limit(entry.kind)) {
      strays.push_back(Stray{entry.path, entry.modified, entry.size, StrayKind::BadEntry});
      continue;
    }
    TILMARK_TRY(auto content, read_bounded_entry(entry.path, limit(entry.kind)));
    // The file could not be opened or changed size since it was listed. It is left in place and
    // still counts.
    if (!content || content->size() != entry.size) continue;
    // Only entries that still hash to their name are evicted in this pass; a mismatch waits with
    // the strays.
    if (util::sha256::sha256_hex(*content) != entry.digest) {
      strays.push_back(Stray{entry.path, entry.modified, entry.size, StrayKind::BadEntry});
      continue;
    }
    // False means a lease holds the entry, so its size stays in the totals and the next oldest is
    // tried.
    TILMARK_TRY(const bool evicted, evict_entry(entry.path));
    if (evicted) {
      bytes -= entry.size;
      files -= 1;
    }
  }

  // Only when the entries were not enough: what no entry accounts for.
  if (over()) {
    sort_oldest_first(strays);
    struct stat held;
    const bool held_known = ::fstat(lock_.fd(), &held) == 0;
    for (const Stray& stray : strays) {
      if (!over()) break;
      if (stray.path == keep_path) continue;
      bool removed = false;
      switch (stray.kind) {
        case StrayKind::Unrecognised:
          if (::unlink(stray.path.c_str()) != 0) return std::unexpected(os_error(errno));
          removed = true;
          break;
        case StrayKind::LockFile: {
          struct stat info;
          int error = 0;
          // Device and inode show whether the path still names the file this cache has locked; if
          // not, it is left alone.
          if (held_known && lstat_path(stray.path, info, error) && info.st_dev == held.st_dev &&
              info.st_ino == held.st_ino) {
            // Emptied, not unlinked: with the name gone, another process would create and lock a
            // new file while this one still held the old, and both would believe they had the
            // cache.
            if (::ftruncate(lock_.fd(), 0) != 0) return std::unexpected(os_error(errno));
            removed = true;
          }
          break;
        }
        case StrayKind::PinFile: {
          TILMARK_TRY(removed, remove_unheld_pin(stray.path));
          break;
        }
        case StrayKind::BadEntry: {
          TILMARK_TRY(removed, evict_entry(stray.path));
          break;
        }
      }
      if (removed) {
        bytes -= stray.size;
        files -= 1;
      }
    }
  }

  // What is left is leased, unreadable, changed since the listing or the kept path itself, so the
  // new object is refused.
  if (over()) return util::fail("network map cache is full; active or unrecognized files are retained");
  return {};
}

// All checks come before make_room, so a bad path, size or digest evicts nothing. The path must
// lie directly in the cache folder under an entry name.
util::Result<void> Cache::publish(const std::filesystem::path& entry_path, std::span<const std::uint8_t> bytes) const {
  const auto parsed = entry_name(entry_path.filename().string());
  if (!parsed || entry_path.parent_path() != folder_) return util::fail("invalid cache object path");
  if (bytes.empty() || bytes.size() > limit(parsed->second)) return util::fail("invalid cache object size");
  // Received bytes are trusted only under the digest they hash to.
  if (util::sha256::sha256_hex(bytes) != parsed->first)
    return util::fail("cache object bytes differ from their digest");
  TILMARK_TRY_VOID(make_room(entry_path, bytes.size()));
  // The bytes go to a staging file first, so the entry's name never stands for a half-written
  // object; an entry already there is replaced by the rename.
  return util::file_system::write_staged(folder_, bytes,
                                         [&](const std::filesystem::path& staging) -> util::Result<void> {
                                           auto renamed = util::file_system::rename_over(staging, entry_path);
                                           if (!renamed) return std::unexpected(util::Error(renamed.error()));
                                           return {};
                                         });
}

util::Result<void> store_verified_bytes(const std::filesystem::path& folder, std::string_view digest,
                                        std::span<const std::uint8_t> bytes, TransferResource kind) {
  if (bytes.empty() || bytes.size() > limit(kind)) return util::fail("invalid cache object size");
  TILMARK_TRY(const Cache cache, Cache::prepare(folder, true, kCacheQuota, kCacheMaxFiles));
  // Fails at once when another holder has the cache, where Cache::open would wait. The lock
  // belongs to `cache`, which lives until publish has returned.
  if (const int error = lock_file(cache.lock_.fd(), LOCK_EX | LOCK_NB); error != 0) {
    return std::unexpected(os_error(error));
  }
  // Built from the resolved folder, not the argument, because publish refuses a path whose parent
  // differs from it.
  TILMARK_TRY(const std::filesystem::path path, entry_path(cache.folder(), digest, kind));
  return cache.publish(path, bytes);
}

}  // namespace map::source::cache
