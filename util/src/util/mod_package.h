#pragma once

// Mod folders. A loose mod already holds the game's asset layout and is read
// in place. A packaged mod holds parts (sub-folders and ZIP files, each a
// slice of that layout); preparing it merges the parts, in the order of
// their lower-cased names and case-insensitively, into one private temporary
// folder that is then read like a loose mod.
//
// Every name and byte of a mod is untrusted: preparation refuses links and
// special files, non-portable names, paths deeper than 16 levels, more than
// 50,000 entries, more than 32 GiB of declared unpacked data and more than 32
// parts; each ZIP part's local headers must agree with its central
// directory, and each entry must deliver exactly its declared size with its
// recorded CRC-32. It can be cancelled between any two steps. All failures
// are I/O errors (kind invalid data, or interrupted for a cancel).

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "util/io_error.h"

namespace util::mod_package {

// A flag another thread may raise to cancel a preparation.
using CancelFlag = std::shared_ptr<const std::atomic<bool>>;

inline constexpr std::size_t kMaxParts = 32;
inline constexpr std::size_t kMaxEntries = 50000;
inline constexpr std::size_t kMaxDepth = 16;
inline constexpr std::uint64_t kMaxUnpackedBytes = 32ull << 30;
inline constexpr std::size_t kCopyBufferSize = 131072;

// The temporary folder of a prepared mod ("tilmark-mod-" and six random
// characters in the platform's temporary folder, owner-only), removed with
// everything in it when destroyed.
class PreparedFolder {
 public:
  explicit PreparedFolder(std::filesystem::path path) : path_(std::move(path)) {}
  PreparedFolder(PreparedFolder&& other) noexcept : path_(std::exchange(other.path_, {})) {}
  PreparedFolder& operator=(PreparedFolder&& other) noexcept;
  PreparedFolder(const PreparedFolder&) = delete;
  PreparedFolder& operator=(const PreparedFolder&) = delete;
  ~PreparedFolder();

  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

// The handle the rest of the program holds for a mod: a loose folder's path,
// or shared ownership of a prepared folder, deleted with the last copy.
class ModFolder {
 public:
  // Prepares the mod when it is packaged; a loose mod keeps its path.
  static std::expected<ModFolder, IoError> open(const std::filesystem::path& path, CancelFlag cancel = nullptr);
  // A folder read in place, without any check.
  static ModFolder loose(std::filesystem::path path);

  // The folder to read files from.
  const std::filesystem::path& path() const { return path_; }
  operator const std::filesystem::path&() const { return path_; }  // NOLINT(google-explicit-constructor)
  bool is_prepared() const { return prepared_ != nullptr; }

 private:
  ModFolder(std::filesystem::path path, std::shared_ptr<const PreparedFolder> prepared)
      : path_(std::move(path)), prepared_(std::move(prepared)) {}

  std::filesystem::path path_;
  std::shared_ptr<const PreparedFolder> prepared_;
};

// Nothing when the mod is loose; otherwise the merged temporary folder.
std::expected<std::optional<PreparedFolder>, IoError> prepare(const std::filesystem::path& folder,
                                                              const CancelFlag& cancel);

// "strings.ini", or "strings." + a language tag + ".ini" (one to four
// subtags: 2 or 3 letters, then 2 to 8 letters or digits each), ASCII case
// ignored; never the pseudo-language "qps-ploc".
bool is_mod_strings_file(std::string_view name);

// "ini", "maps", "hd_art", "taunts", "mixfiles", "resources", "widescreen",
// ASCII case ignored.
bool asset_directory(std::string_view name);

// The three-letter extensions of asset files ("aud", "ini", "mix", ...),
// ASCII case ignored.
bool asset_extension(std::string_view extension);

// Nothing for a name that is portable to every file system the game runs
// on, else "unsafe mod package path component {quoted name}".
std::expected<void, IoError> portable_component(std::string_view name);

}  // namespace util::mod_package
