/*
 * Reads loose files from disk and keeps each result, either bytes or the fact that the file is
 * unreadable, in a snapshot written once. The work is layered: read does the disk access,
 * read_snapshot turns I/O failures into a null buffer, and bytes, bytes_bounded and shared serve
 * the snapshot or fill it. Readers test an atomic flag without locking while writers hold a mutex,
 * so the buffer must be stored before the flag. The free functions at the end hold the rules for
 * limits, retries, lookup keys and file types.
 */
#include "assets/asset_manager/loose_assets.h"

#include <limits>
#include <system_error>

#include "assets/asset_manager/text_rules.h"
#include "util/ascii.h"
#include "util/file_system.h"
#include "util/log.h"
#include "util/panic.h"
#include "util/utf8.h"

namespace assets::asset_manager {
namespace {

constexpr std::string_view kLogTarget = "tilmark_assets::assets::asset_manager";

bool picture_extension(const std::filesystem::path& path) {
  const std::string name = path.filename().string();
  const auto ext = asset_manager::text_rules::extension_of(name);
  return ext && (util::ascii::equals_ignore_case(*ext, "png") || util::ascii::equals_ignore_case(*ext, "webp"));
}

}  // namespace

// Members initialise in declaration order, so source_ reads path_ after it has been filled. The
// snapshot sits on the heap because its atomic and mutex cannot be moved; this lets a LooseAsset
// move into a map and keeps pointers from cached() valid.
LooseAsset::LooseAsset(std::filesystem::path path, bool ambiguous)
    : path_(std::move(path)),
      source_("loose:" + path_.string()),
      ambiguous_(ambiguous),
      snapshot_(std::make_unique<Snapshot>()) {}

std::expected<shared_bytes::SharedBuffer, AssetError> LooseAsset::read(std::optional<std::size_t> limit) const {
  auto file = util::file_system::File::open_read(path_);
  if (!file) return std::unexpected(AssetError(file.error()));
  auto size = file->size();
  if (!size) return std::unexpected(AssetError(size.error()));

  std::uint64_t cap = std::numeric_limits<std::uint64_t>::max();
  if (limit) {
    if (auto ok = asset_manager::check_asset_read_limit(*size, *limit); !ok) return std::unexpected(ok.error());
    // The cap is one byte past the limit, so a file that grew after the size check is still
    // caught: with limit 100, a file now 150 bytes long yields 101 bytes and fails the second
    // check. The largest size_t is excluded because adding one could wrap to 0.
    if (*limit != std::numeric_limits<std::size_t>::max()) cap = static_cast<std::uint64_t>(*limit) + 1;
  }
  auto bytes = util::file_system::read_capped(*file, cap);
  if (!bytes) return std::unexpected(AssetError(bytes.error()));
  if (limit) {
    if (auto ok = asset_manager::check_asset_read_limit(bytes->size(), *limit); !ok) {
      return std::unexpected(ok.error());
    }
  }
  return shared_bytes::SharedBuffer(std::make_shared<shared_bytes::ByteBuffer>(std::move(*bytes)));
}

void LooseAsset::log_failure(const util::IoError& error, bool transient) const {
  if (transient) {
    util::log::warn(kLogTarget, "Skipping loose {} for now: {}", path_.string(), error.message());
  } else {
    util::log::debug(kLogTarget, "Skipping loose {}: {}", path_.string(), error.message());
  }
}

std::expected<LooseAsset::SnapshotRead, AssetError> LooseAsset::read_snapshot(std::optional<std::size_t> limit) const {
  auto result = read(limit);
  if (result) return SnapshotRead{std::move(*result), false};
  if (const auto* io = result.error().get<AssetError::Io>()) {
    const bool transient = asset_manager::is_transient_io_error(io->error);
    log_failure(io->error, transient);
    return SnapshotRead{nullptr, transient};
  }
  return std::unexpected(std::move(result.error()));
}

std::optional<const shared_bytes::SharedBuffer*> LooseAsset::cached() const {
  // Acquire pairs with the release store of set, so a thread that sees true also sees the finished
  // buffer. A null buffer is a cached value too, for a file known to be unreadable.
  if (!snapshot_->set.load(std::memory_order_acquire)) return std::nullopt;
  return &snapshot_->bytes;
}

void LooseAsset::offer(shared_bytes::SharedBuffer bytes) const {
  std::lock_guard lock(snapshot_->writer);
  // The first stored value wins, because spans already handed out point into that buffer.
  if (snapshot_->set.load(std::memory_order_relaxed)) return;
  snapshot_->bytes = std::move(bytes);
  snapshot_->set.store(true, std::memory_order_release);
}

std::optional<std::span<const std::uint8_t>> LooseAsset::bytes() const {
  if (auto value = cached()) {
    if (**value == nullptr) return std::nullopt;
    return std::span<const std::uint8_t>(***value);
  }
  // The lock is held through the disk read, so threads arriving together wait for one read instead
  // of repeating it. The flag is tested again because another thread may have filled the snapshot
  // meanwhile.
  std::lock_guard lock(snapshot_->writer);
  if (!snapshot_->set.load(std::memory_order_relaxed)) {
    auto read = read_snapshot(std::nullopt);
    if (!read) util::invariant_failed("unbounded asset snapshots cannot exceed a read limit");
    if (read->transient) return std::nullopt;
    snapshot_->bytes = std::move(read->bytes);
    snapshot_->set.store(true, std::memory_order_release);
  }
  if (snapshot_->bytes == nullptr) return std::nullopt;
  return std::span<const std::uint8_t>(*snapshot_->bytes);
}

std::expected<std::optional<std::span<const std::uint8_t>>, AssetError> LooseAsset::bytes_bounded(
    std::size_t limit) const {
  if (!cached()) {
    auto read = read_snapshot(limit);
    if (!read) return std::unexpected(std::move(read.error()));
    if (read->transient) return std::optional<std::span<const std::uint8_t>>();
    offer(std::move(read->bytes));
  }
  // The snapshot is set on every path that gets here, so cached() has a value. The limit is
  // checked again because the stored buffer may come from another read with a larger limit.
  const shared_bytes::SharedBuffer& stored = **cached();
  if (stored == nullptr) return std::optional<std::span<const std::uint8_t>>();
  if (auto ok = asset_manager::check_asset_read_limit(stored->size(), limit); !ok) return std::unexpected(ok.error());
  return std::optional<std::span<const std::uint8_t>>(*stored);
}

std::optional<shared_bytes::SharedBytes> LooseAsset::shared() const {
  if (!cached()) {
    std::error_code error;
    const std::uintmax_t size = std::filesystem::file_size(path_, error);
    // A 20000-byte png is mapped, while a 20000-byte ini goes through the snapshot. If mapping
    // fails, the ordinary read below takes over.
    if (!error && (size >= kMapThreshold || (size >= kPictureMapThreshold && picture_extension(path_)))) {
      if (auto mapped = shared_bytes::SharedBytes::map_file(path_)) return std::move(*mapped);
    }
  }
  if (!bytes()) return std::nullopt;
  return shared_bytes::SharedBytes::from(**cached());
}

std::expected<void, AssetError> check_asset_read_limit(std::uint64_t length, std::size_t limit) {
  if (length > limit) return std::unexpected(AssetError(AssetError::ReadLimitExceeded{limit, length}));
  return {};
}

bool is_transient_io_error(const util::IoError& error) {
  if (error.kind() == util::IoErrorKind::Interrupted || error.kind() == util::IoErrorKind::OutOfMemory) return true;
  switch (error.raw_os_error()) {
    case EINTR:
    case EAGAIN:
#if EWOULDBLOCK != EAGAIN
    // Where both names share one value, a second case label would not compile, hence the guard.
    case EWOULDBLOCK:
#endif
    case EMFILE:
    case ENFILE:
    case ENOMEM:
    case ENOBUFS:
    case EBUSY:
    case ETIMEDOUT:
      return true;
    default:
      return false;
  }
}

std::optional<std::string> loose_lookup_key(std::string_view name) {
  if (name.empty() || name == "." || name == ".." || name.find('/') != std::string_view::npos) return std::nullopt;
  if (!util::utf8::is_valid(name)) return std::nullopt;
  return util::ascii::lowercase(name);
}

bool retail_enumerated_file(const std::filesystem::path& path) {
  std::error_code error;
  return std::filesystem::is_regular_file(path, error) && !error;
}

}  // namespace assets::asset_manager
