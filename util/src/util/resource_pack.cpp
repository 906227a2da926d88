/*
 * Installs a ZIP's game folder and optional art folder in a root folder, such that a failure can
 * be rolled back. The install function drives the rest: it sweeps old staging folders, plans,
 * checks space, unpacks into a new staging folder, swaps the art in, then the game, and rewrites
 * the config last. Planning and unpacking read the same archive and must filter its entries alike,
 * because the planned byte total is the limit for unpacking. The staging object's lifetime decides
 * when unpacked data and backups are deleted. Moves of folders and writes of entry data go through
 * replaceable operations.
 */
#include "util/resource_pack.h"
#include "util/quoted.h"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <limits>
#include <system_error>
#include <utility>

#include <fmt/format.h>

#include "util/ascii.h"
#include "util/config.h"
#include "util/file_system.h"
#include "util/log.h"
#include "util/utf8.h"

namespace util::resource_pack {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view kLog = "tilmark_util::util::resource_pack";

// How many "<name>.old", "<name>.old-2", ... names a kept backup may try.
constexpr int kKeptNameTries = 100;

// Compares before adding, so the sum cannot wrap: with b = 1 and a at the maximum, a exceeds
// maximum - 1 and the maximum is returned.
std::uint64_t saturating_add(std::uint64_t a, std::uint64_t b) {
  return a > std::numeric_limits<std::uint64_t>::max() - b ? std::numeric_limits<std::uint64_t>::max() : a + b;
}

// Whether the path names anything, links not followed.
bool present(const fs::path& path) {
  // A dangling link still counts as present, so a link at a destination is moved to the backup as
  // a folder would be.
  std::error_code ec;
  return fs::exists(fs::symlink_status(path, ec));
}

std::string joined(const std::vector<std::string>& components) {
  std::string out;
  for (const auto& component : components) {
    if (!out.empty()) out += '/';
    out += component;
  }
  return out;
}

fs::path below(const fs::path& folder, const std::vector<std::string>& components) {
  fs::path out = folder;
  // Appending an absolute component would discard the folder so far, so the components must be
  // plain relative names.
  for (const auto& component : components) out /= component;
  return out;
}

std::expected<void, IoError> create_folders(const fs::path& path) {
  std::error_code ec;
  fs::create_directories(path, ec);
  if (ec) return std::unexpected(IoError::from_error_code(ec));
  return {};
}

// A write may take only part of the span, so the rest is offered again until nothing is left. An
// interrupted call is repeated; a call that writes 0 bytes becomes an error, since repeating it
// could loop forever.
std::expected<void, IoError> write_all(int fd, std::span<const std::uint8_t> bytes) {
  while (!bytes.empty()) {
    const ssize_t written = ::write(fd, bytes.data(), bytes.size());
    if (written < 0) {
      if (errno == EINTR) continue;
      return std::unexpected(IoError::from_errno(errno));
    }
    if (written == 0) return std::unexpected(IoError::custom(IoErrorKind::WriteZero, "failed to write whole buffer"));
    bytes = bytes.subspan(static_cast<std::size_t>(written));
  }
  return {};
}

// A file descriptor closed on every path; close() reports the error.
struct Descriptor {
  explicit Descriptor(int value) : fd(value) {}
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  ~Descriptor() {
    // Serves the early returns, where an error is already on its way out and a close failure has
    // nobody to go to.
    if (fd >= 0) ::close(fd);
  }
  std::expected<void, IoError> close() {
    // The member becomes -1 before the result is known, so the destructor cannot close the number
    // a second time, even after a failure. By then it could belong to another open file.
    const int rc = ::close(std::exchange(fd, -1));
    if (rc != 0) return std::unexpected(IoError::from_errno(errno));
    return {};
  }
  int fd;
};

std::expected<void, IoError> system_rename(const fs::path& from, const fs::path& to) {
  std::error_code ec;
  fs::rename(from, to, ec);
  if (ec) return std::unexpected(IoError::from_error_code(ec));
  return {};
}

// A staging folder in the root, removed with its contents at the end unless
// it holds a previous folder that could not be put anywhere else.
class Staging {
 public:
  static std::expected<Staging, IoError> create(const fs::path& root) {
    // The staging folder lies in the root so that the later swaps can be plain renames, which work
    // only within one file system. mkdtemp overwrites the six X characters in place, hence the
    // mutable string.
    std::string pattern = (root / (std::string(kStagingPrefix) + "XXXXXX")).string();
    if (::mkdtemp(pattern.data()) == nullptr) return std::unexpected(IoError::from_errno(errno));
    return Staging(fs::path(pattern));
  }
  // The moved-from object is marked as kept, otherwise its destructor would delete the folder that
  // the new owner still uses.
  Staging(Staging&& other) noexcept : path_(std::move(other.path_)), keep_(std::exchange(other.keep_, true)) {}
  Staging(const Staging&) = delete;
  Staging& operator=(const Staging&) = delete;
  Staging& operator=(Staging&&) = delete;
  ~Staging() {
    if (keep_) return;
    std::error_code ec;
    fs::remove_all(path_, ec);
  }

  const fs::path& path() const { return path_; }
  void keep() { keep_ = true; }

 private:
  explicit Staging(fs::path path) : path_(std::move(path)) {}
  fs::path path_;
  bool keep_ = false;
};

// Removes staging folders of interrupted installs. One that still holds a
// backup (the process ended in the middle of a swap) is left alone: it may
// be the only copy of the player's previous folder.
void sweep(const fs::path& root) {
  std::error_code ec;
  fs::directory_iterator it(root, ec);
  if (ec) return;
  // Paths are collected first and removed afterwards, so the root is not changed while it is being
  // iterated.
  std::vector<fs::path> leftovers;
  for (; it != fs::directory_iterator(); it.increment(ec)) {
    if (ec) break;
    const std::string name = utf8::decode_lossy(it->path().filename().string());
    if (name.size() > 9 && name.starts_with(kStagingPrefix)) leftovers.push_back(it->path());
  }
  for (const auto& leftover : leftovers) {
    if (present(leftover / kOldGame) || present(leftover / kOldHd)) {
      log::warn(kLog, "pack import: {} holds a previous folder and is kept", leftover.string());
      continue;
    }
    std::error_code ignored_error;
    fs::remove_all(leftover, ignored_error);
  }
}

// After a failed swap: a backup still in the staging folder is moved beside
// the folder it was taken from; failing that the staging folder is kept.
// Gives where the backup now is, nothing when there was none left.
std::optional<fs::path> keep_backup(const fs::path& backup, const fs::path& original, Staging& staging,
                                    const FileOps& ops) {
  // A backup that is gone was either put back or never made, so there is nothing to report.
  // Callers can therefore call this after any failed swap.
  if (!present(backup)) return std::nullopt;
  const std::string base = original.filename().string() + ".old";
  for (int n = 1; n <= kKeptNameTries; ++n) {
    const fs::path target = original.parent_path() / (n == 1 ? base : fmt::format("{}-{}", base, n));
    // Only a name already taken moves on to the next: for "Game" the tries are "Game.old",
    // "Game.old-2" and so on. A rename that fails ends the search and falls through to keeping the
    // staging folder.
    if (present(target)) continue;
    if (ops.rename(backup, target)) {
      log::error(kLog, "pack import: the previous {} could not be put back and is kept at {}", original.string(),
                 target.string());
      return target;
    }
    break;
  }
  // Must happen before the staging object is destroyed, as its destructor would delete the backup.
  // Later sweeps also spare the folder, because they look for the backup's name in it.
  staging.keep();
  log::error(kLog, "pack import: the previous {} could not be put back and is kept at {}", original.string(),
             backup.string());
  return backup;
}

}  // namespace

std::string debug_form(const Installed& installed) {
  const auto quoted = [](const fs::path& path) { return quoted::debug(path.string()); };
  return fmt::format("Installed {{ game: {}, hd: {} }}", quoted(installed.game),
                     installed.hd ? fmt::format("Some({})", quoted(*installed.hd)) : std::string("None"));
}

PackError PackError::cancelled() {
  PackError e;
  e.kind_ = Kind::Cancelled;
  return e;
}

PackError PackError::no_space(std::uint64_t needed, std::uint64_t free) {
  PackError e;
  e.kind_ = Kind::NoSpace;
  e.needed_ = needed;
  e.free_ = free;
  return e;
}

PackError PackError::no_game_folder() {
  PackError e;
  e.kind_ = Kind::NoGameFolder;
  return e;
}

PackError PackError::unreadable(std::string detail) {
  PackError e;
  e.kind_ = Kind::Unreadable;
  e.detail_ = std::move(detail);
  return e;
}

PackError PackError::io(IoError error) {
  PackError e;
  e.kind_ = Kind::Io;
  e.io_ = std::move(error);
  return e;
}

PackError PackError::from_zip(const zip_reader::ZipError& error) {
  if (error.is_io()) return io(error.io_error());
  return unreadable(error.message());
}

std::string PackError::message() const {
  std::string text;
  switch (kind_) {
    case Kind::Cancelled:
      text = "cancelled";
      break;
    case Kind::NoSpace:
      // The shifts round down to units of 1,048,576 bytes, so 3,500,000 free bytes are shown as 3
      // MB.
      text = fmt::format("not enough space: {} MB needed, {} MB free", needed_ >> 20, free_ >> 20);
      break;
    case Kind::NoGameFolder:
      text = "no folder in that ZIP holds du2md.mix and du2.mix";
      break;
    case Kind::Unreadable:
      text = fmt::format("cannot read that ZIP ({})", detail_);
      break;
    case Kind::Io:
      text = io_ ? io_->message() : std::string();
      break;
  }
  // Added for any kind of error, in the order in which the paths were recorded.
  for (const auto& path : kept_) text += fmt::format("; the previous folder is kept at {}", path.string());
  return text;
}

const FileOps& system_file_ops() {
  // Built on first use and alive until the program ends, so the reference can serve as a default
  // argument.
  static const FileOps ops{system_rename, write_all};
  return ops;
}

bool ignored(std::span<const std::string> components) {
  for (const auto& component : components) {
    if (component == "__MACOSX" || ascii::equals_ignore_case(component, "Thumbs.db") ||
        ascii::equals_ignore_case(component, ".DS_Store")) {
      return true;
    }
  }
  return false;
}

// Reads entry metadata only and writes nothing. One pass gathers byte totals per top folder and
// the folders holding either marker file; the game folder is chosen afterwards, as its files may
// come in any order.
std::expected<Plan, PackError> plan(zip_reader::Archive& archive) {
  struct Candidate {
    std::string name;
    bool main = false;       // holds du2.mix
    bool expansion = false;  // holds du2md.mix
  };
  struct Sized {
    std::string top;
    std::uint64_t bytes = 0;
  };
  std::vector<Candidate> candidates;
  std::vector<Sized> sized;
  Plan result;

  for (std::uint64_t index = 0; index < archive.size(); ++index) {
    auto entry = archive.entry(index);
    if (!entry) return std::unexpected(PackError::from_zip(entry.error()));
    // Unsafe paths and links are refused before the litter filter, so one inside "__MACOSX" fails
    // the whole archive too.
    if (!entry->safe_components) {
      return std::unexpected(PackError::unreadable(fmt::format("a path outside its folder: {}", entry->name)));
    }
    const auto& parts = *entry->safe_components;
    if (entry->is_symlink) return std::unexpected(PackError::unreadable(fmt::format("a link at {}", joined(parts))));
    if (parts.empty() || ignored(parts)) continue;
    // Tested before directories are skipped, so an art folder with only a directory entry counts.
    // Unpacking creates that folder as well, which gives the later swap its source.
    if (parts[0] == kHdFolder) result.hd = true;
    if (entry->is_dir) continue;

    auto top = std::find_if(sized.begin(), sized.end(), [&](const Sized& s) { return s.top == parts[0]; });
    if (top == sized.end()) top = sized.insert(sized.end(), Sized{parts[0], 0});
    // Summed for each top folder because the game folder is not known yet.
    top->bytes = saturating_add(top->bytes, entry->size);

    // The marker files count only directly inside a top folder: "Game/du2.mix" has two parts and
    // qualifies, while "du2.mix" and "Game/x/du2.mix" do not.
    if (parts.size() != 2) continue;
    const bool main = ascii::equals_ignore_case(parts[1], "du2.mix");
    const bool expansion = ascii::equals_ignore_case(parts[1], "du2md.mix");
    if (!main && !expansion) continue;
    auto candidate =
        std::find_if(candidates.begin(), candidates.end(), [&](const Candidate& c) { return c.name == parts[0]; });
    if (candidate == candidates.end()) candidate = candidates.insert(candidates.end(), Candidate{parts[0]});
    // The two marker files arrive as separate entries, so each one adds its flag to what was found
    // before.
    candidate->main = candidate->main || main;
    candidate->expansion = candidate->expansion || expansion;
  }

  const Candidate* game = nullptr;
  for (const auto& candidate : candidates) {
    if (!candidate.main || !candidate.expansion) continue;
    // These names would collide with the install's own: the art folder has its own destination, a
    // game called "Mods" would replace the folder that receives the art, and a dot name could
    // equal a backup's name in the staging folder.
    if (candidate.name == kHdFolder || ascii::equals_ignore_case(candidate.name, "mods") ||
        candidate.name.starts_with('.')) {
      continue;
    }
    // Two complete folders leave no rule for choosing, so the plan fails instead of taking the
    // first.
    if (game != nullptr) return std::unexpected(PackError::unreadable("more than one game folder"));
    game = &candidate;
  }
  if (game == nullptr) return std::unexpected(PackError::no_game_folder());

  result.game = game->name;
  for (const auto& s : sized) {
    // Counts just the two folders that get unpacked; other top folders add nothing to the space
    // needed.
    if (s.top == result.game || s.top == kHdFolder) result.bytes = saturating_add(result.bytes, s.bytes);
  }
  return result;
}

// Walks the archive again and writes the planned folders. A failure or cancellation leaves partial
// files behind, so the caller must discard the destination.
std::expected<void, PackError> unpack(zip_reader::Archive& archive, const Plan& plan, const fs::path& destination,
                                      const CancelFlag& cancel, const Progress& progress, const FileOps& ops) {
  std::vector<std::uint8_t> buffer(kCopyBufferSize, 0);
  std::uint64_t written = 0;
  for (std::uint64_t index = 0; index < archive.size(); ++index) {
    if (cancel.load(std::memory_order_relaxed)) return std::unexpected(PackError::cancelled());
    auto entry = archive.entry(index);
    if (!entry) return std::unexpected(PackError::from_zip(entry.error()));
    if (!entry->safe_components || entry->safe_components->empty() || entry->is_symlink) continue;
    const auto& parts = *entry->safe_components;
    // Has to match the filter used for planning: an entry accepted here but not counted there
    // would run into the byte limit.
    if ((parts[0] != plan.game && parts[0] != kHdFolder) || ignored(parts)) continue;

    const fs::path out = below(destination, parts);
    if (entry->is_dir) {
      if (auto made = create_folders(out); !made) return std::unexpected(PackError::io(made.error()));
      continue;
    }
    // A ZIP need not hold directory entries, so parents are made for each file; folders that exist
    // already are no error.
    if (auto made = create_folders(out.parent_path()); !made) return std::unexpected(PackError::io(made.error()));
    auto reader = archive.open_entry(*entry);
    if (!reader) return std::unexpected(PackError::from_zip(reader.error()));
    // Truncation lets a later entry with the same path replace an earlier one. A link as the last
    // component makes the open fail.
    Descriptor file(::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0644));
    if (file.fd < 0) return std::unexpected(PackError::io(IoError::from_errno(errno)));
    for (;;) {
      // Checked before each read, so a large file can be cancelled after at most one buffer of
      // further work.
      if (cancel.load(std::memory_order_relaxed)) return std::unexpected(PackError::cancelled());
      auto got = reader->read(buffer);
      if (!got) return std::unexpected(PackError::from_zip(got.error()));
      if (*got == 0) break;
      // Entries are checked against their sizes, so the plan's total bounds
      // the data; a plan made for another archive must not let more through.
      if (*got > plan.bytes - written) {
        return std::unexpected(PackError::unreadable(fmt::format("more data than the {} bytes planned", plan.bytes)));
      }
      if (auto put = ops.write(file.fd, std::span<const std::uint8_t>(buffer.data(), *got)); !put) {
        return std::unexpected(PackError::io(put.error()));
      }
      written += *got;
      progress(written, plan.bytes);
    }
    // Closed explicitly because some file systems report a failed write only at this point, and
    // the destructor would drop that error.
    if (auto closed = file.close(); !closed) return std::unexpected(PackError::io(closed.error()));
  }
  return {};
}

std::expected<void, IoError> replace(const fs::path& source, const fs::path& destination, const fs::path& backup,
                                     const FileOps& ops) {
  // With no destination there is no backup either, and callers take a missing backup to mean that
  // nothing has to be rescued.
  if (!present(destination)) return ops.rename(source, destination);
  if (auto moved = ops.rename(destination, backup); !moved) return moved;
  auto swapped = ops.rename(source, destination);
  // The result is dropped so that the first failure is returned. If this move fails too, the
  // backup stays where it is and the caller finds it by testing for its presence.
  if (!swapped) (void)ops.rename(backup, destination);
  return swapped;
}

void restore(const fs::path& destination, const fs::path& backup, const FileOps& ops) {
  std::error_code ec;
  // The new folder has to go first, since a rename cannot replace a folder that is not empty.
  // Without a backup the removal is the whole undo.
  fs::remove_all(destination, ec);
  if (present(backup)) (void)ops.rename(backup, destination);
}

std::expected<void, IoError> point_config_at(const fs::path& root, const fs::path& game) {
  const fs::path config = root / kConfigFile;
  auto file = file_system::File::open_read(config);
  if (!file) {
    // A missing config counts as success; other open errors are reported.
    if (file.error().kind() == IoErrorKind::NotFound) return {};
    return std::unexpected(file.error());
  }
  auto bytes = file_system::read_capped(*file, std::numeric_limits<std::uint64_t>::max());
  if (!bytes) return std::unexpected(std::move(bytes.error()));
  const std::string_view text(reinterpret_cast<const char*>(bytes->data()), bytes->size());
  if (!utf8::is_valid(text)) {
    return std::unexpected(IoError::custom(IoErrorKind::InvalidData, "stream did not contain valid UTF-8"));
  }
  const std::string updated = config::set_paths_key(text, kGameKey, utf8::decode_lossy(game.string()));

  // The new text goes to a temporary file in the same folder and is renamed over the config, so a
  // failed write leaves the old config whole.
  const fs::path temp = root / kConfigTemp;
  Descriptor out(::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0644));
  if (out.fd < 0) return std::unexpected(IoError::from_errno(errno));
  auto written = write_all(out.fd, std::span(reinterpret_cast<const std::uint8_t*>(updated.data()), updated.size()));
  // Flushed before the rename, so that a crash cannot leave the config's name on data that never
  // reached the disk.
  if (written && ::fsync(out.fd) != 0) written = std::unexpected(IoError::from_errno(errno));
  // The close runs in any case, but its error is used only if no earlier one is recorded.
  if (auto closed = out.close(); !closed && written) written = std::unexpected(closed.error());
  if (!written) {
    ::unlink(temp.c_str());
    return written;
  }
  if (auto renamed = file_system::rename_over(temp, config); !renamed) {
    ::unlink(temp.c_str());
    return renamed;
  }
  return {};
}

std::expected<std::uint64_t, IoError> free_space(const fs::path& path) {
  // A C string ends at the first NUL, so the system call would otherwise measure a different,
  // shorter path.
  if (path.native().find('\0') != std::string::npos) {
    return std::unexpected(IoError::custom(IoErrorKind::InvalidInput, "file name contained an unexpected NUL byte"));
  }
  struct statvfs stats {};
  if (::statvfs(path.c_str(), &stats) != 0) return std::unexpected(IoError::from_errno(errno));
  std::uint64_t bytes = 0;
  // Available blocks times the fragment size, so 1000 blocks of 4096 give 4,096,000 bytes. A
  // product beyond 64 bits is reported as the maximum.
  if (__builtin_mul_overflow(static_cast<std::uint64_t>(stats.f_bavail), static_cast<std::uint64_t>(stats.f_frsize),
                             &bytes)) {
    return std::numeric_limits<std::uint64_t>::max();
  }
  return bytes;
}

// An exhausted disk quota counts as full too.
bool is_storage_full(const IoError& error) { return error.raw_os_error() == ENOSPC || error.raw_os_error() == EDQUOT; }

std::expected<Installed, PackError> install(const fs::path& zip_path, const fs::path& root, const CancelFlag& cancel,
                                            const FreeSpace& free_space, const Progress& progress, const FileOps& ops) {
  // Runs before the space check, so room freed from abandoned staging folders is counted.
  sweep(root);

  auto archive = zip_reader::Archive::open(zip_path);
  if (!archive) return std::unexpected(PackError::from_zip(archive.error()));
  auto planned = plan(*archive);
  if (!planned) return std::unexpected(planned.error());

  auto free = free_space(root);
  if (!free) return std::unexpected(PackError::io(free.error()));
  // The margin comes on top of the file data: 100 MiB planned requires 164 MiB free.
  const std::uint64_t needed = saturating_add(planned->bytes, kSpaceMargin);
  if (*free < needed) return std::unexpected(PackError::no_space(needed, *free));

  progress(0, planned->bytes);

  // From here on each return destroys the staging object and with it the folder's contents, unless
  // a backup made it kept.
  auto staging = Staging::create(root);
  if (!staging) return std::unexpected(PackError::io(staging.error()));

  if (auto unpacked = unpack(*archive, *planned, staging->path(), cancel, progress, ops); !unpacked) {
    const PackError& error = unpacked.error();
    if (error.kind() == PackError::Kind::Io && error.io_error() && is_storage_full(*error.io_error())) {
      // Measured again while the partial data still occupies the disk, so the figure shows what
      // was left when writing failed. If that query fails, 0 is reported.
      auto now = free_space(root);
      return std::unexpected(PackError::no_space(needed, now ? *now : 0));
    }
    return std::unexpected(error);
  }
  // The last point at which cancelling has an effect; the swaps below run to success or failure.
  if (cancel.load(std::memory_order_relaxed)) return std::unexpected(PackError::cancelled());

  const fs::path hd_target = root / kModsFolder / kHdFolder;
  const fs::path hd_backup = staging->path() / kOldHd;
  if (planned->hd) {
    // A rename does not create parent folders, so "Mods" must exist before the art is moved into
    // it.
    if (auto made = create_folders(root / kModsFolder); !made) return std::unexpected(PackError::io(made.error()));
    if (auto replaced = replace(staging->path() / kHdFolder, hd_target, hd_backup, ops); !replaced) {
      PackError error = PackError::io(replaced.error());
      // Finds a backup only when putting the old art back failed as well; the error then carries
      // its new place.
      if (auto kept = keep_backup(hd_backup, hd_target, *staging, ops)) error.add_kept(*kept);
      return std::unexpected(std::move(error));
    }
  }

  const fs::path game_target = root / planned->game;
  const fs::path game_backup = staging->path() / kOldGame;
  if (auto replaced = replace(staging->path() / planned->game, game_target, game_backup, ops); !replaced) {
    PackError error = PackError::io(replaced.error());
    if (auto kept = keep_backup(game_backup, game_target, *staging, ops)) error.add_kept(*kept);
    // The art was already swapped, so it is undone to keep art and game from the same install. The
    // second rescue matters only if the old art could not be moved back.
    if (planned->hd) {
      restore(hd_target, hd_backup, ops);
      if (auto kept = keep_backup(hd_backup, hd_target, *staging, ops)) error.add_kept(*kept);
    }
    return std::unexpected(std::move(error));
  }

  // Done after the swaps, so a failed swap leaves the config as it was.
  if (auto pointed = point_config_at(root, game_target); !pointed) {
    return std::unexpected(PackError::io(pointed.error()));
  }
  Installed installed;
  installed.game = game_target;
  if (planned->hd) installed.hd = hd_target;
  // Returning destroys the staging object, which deletes the backups of the replaced folders.
  return installed;
}

}  // namespace util::resource_pack
