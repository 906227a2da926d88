#pragma once

// Resource packs: one ZIP holding the retail game's folder (the folder with
// both du2.mix and du2md.mix) and optionally a high-definition art folder
// "TILM HD". An install plans the archive before writing anything, checks the
// free space with a margin, unpacks into a hidden staging folder in the root
// (".du2-pack-" and six random characters), swaps the folders in by rename
// with the old ones as backups, and points config.toml at the new game
// folder. The old folders are never lost: a swap that fails puts them back,
// or, when even that fails, moves them beside their place ("<name>.old") or
// keeps the staging folder that holds them, and says where.

#include <atomic>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "util/io_error.h"
#include "util/zip_reader.h"

namespace util::resource_pack {

inline constexpr std::string_view kHdFolder = "TILM HD";
inline constexpr std::string_view kStagingPrefix = ".du2-pack-";
inline constexpr std::string_view kOldGame = ".old-game";
inline constexpr std::string_view kOldHd = ".old-hd";
inline constexpr std::string_view kModsFolder = "Mods";
inline constexpr std::string_view kConfigFile = "config.toml";
inline constexpr std::string_view kConfigTemp = ".config.toml.tmp";
inline constexpr std::string_view kGameKey = "du2_dir";

inline constexpr std::uint64_t kSpaceMargin = 64 << 20;
inline constexpr std::size_t kCopyBufferSize = 1 << 20;

struct Plan {
  std::string game;         // the game folder's name, as in the archive
  std::uint64_t bytes = 0;  // the file data to unpack, saturating
  bool hd = false;          // something lies under "TILM HD"
  friend bool operator==(const Plan&, const Plan&) = default;
};

struct Installed {
  std::filesystem::path game;
  std::optional<std::filesystem::path> hd;
  friend bool operator==(const Installed&, const Installed&) = default;
};

// `Installed { game: "/r/Game", hd: Some("/r/Mods/TILM HD") }`.
std::string debug_form(const Installed& installed);

class PackError {
 public:
  enum class Kind : std::uint8_t { Cancelled, NoSpace, NoGameFolder, Unreadable, Io };

  static PackError cancelled();
  static PackError no_space(std::uint64_t needed, std::uint64_t free);
  static PackError no_game_folder();
  static PackError unreadable(std::string detail);
  static PackError io(IoError error);
  // I/O errors of the reader stay I/O errors; faults of the archive are
  // Unreadable with the reader's text.
  static PackError from_zip(const zip_reader::ZipError& error);

  Kind kind() const { return kind_; }
  std::uint64_t needed() const { return needed_; }
  std::uint64_t free() const { return free_; }
  const std::string& detail() const { return detail_; }
  const std::optional<IoError>& io_error() const { return io_; }

  // Previous folders that could not be put back, and where they are now.
  const std::vector<std::filesystem::path>& kept() const { return kept_; }
  void add_kept(std::filesystem::path path) { kept_.push_back(std::move(path)); }

  // "cancelled", "not enough space: 70 MB needed, 3 MB free", ...; an I/O
  // error followed by "; the previous folder is kept at <path>" per kept
  // folder.
  std::string message() const;

  friend bool operator==(const PackError&, const PackError&) = default;

 private:
  Kind kind_ = Kind::Io;
  std::uint64_t needed_ = 0;
  std::uint64_t free_ = 0;
  std::string detail_;
  std::optional<IoError> io_;
  std::vector<std::filesystem::path> kept_;
};

// Set by another thread to stop a running install; read here, never written.
using CancelFlag = std::atomic<bool>;
using FreeSpace = std::function<std::expected<std::uint64_t, IoError>(const std::filesystem::path&)>;
using Progress = std::function<void(std::uint64_t done, std::uint64_t total)>;

// The operations that move folders and write unpacked data; tests replace
// them to make a step fail.
struct FileOps {
  std::function<std::expected<void, IoError>(const std::filesystem::path& from, const std::filesystem::path& to)>
      rename;
  std::function<std::expected<void, IoError>(int fd, std::span<const std::uint8_t> bytes)> write;
};
const FileOps& system_file_ops();

// Whether an entry is platform litter: a component "Thumbs.db" or ".DS_Store"
// in any ASCII case, or "__MACOSX" exactly.
bool ignored(std::span<const std::string> components);

std::expected<Plan, PackError> plan(zip_reader::Archive& archive);

// Unpacks the plan's folders below `destination`, keeping their top folder.
std::expected<void, PackError> unpack(zip_reader::Archive& archive, const Plan& plan,
                                      const std::filesystem::path& destination, const CancelFlag& cancel,
                                      const Progress& progress, const FileOps& ops = system_file_ops());

// Moves `source` to `destination`, an existing destination to `backup`
// first; when the second move fails the backup is moved back (best effort)
// and the first failure returned.
std::expected<void, IoError> replace(const std::filesystem::path& source, const std::filesystem::path& destination,
                                     const std::filesystem::path& backup, const FileOps& ops = system_file_ops());

// Removes `destination` and moves `backup` (when there is one) back to it;
// best effort.
void restore(const std::filesystem::path& destination, const std::filesystem::path& backup,
             const FileOps& ops = system_file_ops());

// Sets [paths] du2_dir of root/config.toml to the game folder; without a
// config.toml nothing is written.
std::expected<void, IoError> point_config_at(const std::filesystem::path& root, const std::filesystem::path& game);

// The bytes an unprivileged user may still write on the path's file system.
std::expected<std::uint64_t, IoError> free_space(const std::filesystem::path& path);

// Whether an unpack failure means the disk is full.
bool is_storage_full(const IoError& error);

std::expected<Installed, PackError> install(const std::filesystem::path& zip_path, const std::filesystem::path& root,
                                            const CancelFlag& cancel, const FreeSpace& free_space,
                                            const Progress& progress, const FileOps& ops = system_file_ops());

}  // namespace util::resource_pack
