#pragma once

// Reloads edited language files while a translator works: the watch compares
// a cheap listing (path, size, modification time) of the settings folder and
// the checkout folder "i18n/catalogs" with the previous one, at most once a
// second, and on a change rebuilds the language list and swaps it into the
// catalog, keeping the current language and the mod strings. The installed
// language folder is not watched.
//
// The application polls it on every wake-up while the string-key view may
// be toggled, and refreshes its labels when a poll reports a reload.

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "i18n/folder_changes.h"

namespace i18n {

// Nanoseconds since the Unix epoch.
using FileTimeNanos = unsigned __int128;

struct StampEntry {
  std::string path;  // the full path; bytes that are not UTF-8 as U+FFFD
  std::uint64_t size = 0;
  FileTimeNanos modified = 0;

  friend auto operator<=>(const StampEntry&, const StampEntry&) = default;
};

// The language-file-like entries ("tilmark.?*.ini", no other test of the tag)
// of the folders, in order, sorted by path, size, then time. Unlistable
// folders and entries whose metadata cannot be read, or whose time lies
// before the epoch, are left out.
std::vector<StampEntry> language_file_stamp(std::span<const std::filesystem::path> folders);

// The platform services the watch uses.
class WatchPlatform {
 public:
  virtual ~WatchPlatform() = default;
  // A monotonic clock.
  virtual std::chrono::steady_clock::time_point now() = 0;
  // The current working folder, or none when it cannot be had.
  virtual std::optional<std::filesystem::path> working_folder() = 0;
};

std::unique_ptr<WatchPlatform> system_watch_platform();

class LanguageFileWatch {
 public:
  // The system's clock, working folder and folder notices.
  LanguageFileWatch();
  LanguageFileWatch(std::unique_ptr<WatchPlatform> platform, std::unique_ptr<FolderChanges> changes);

  // True when it reloaded the languages. The first poll always reloads;
  // later ones scan at most once per whole second and reload only when the
  // listing changed.
  bool poll(const std::optional<std::filesystem::path>& settings_folder);

 private:
  void reload(const std::optional<std::filesystem::path>& settings_folder,
              const std::optional<std::filesystem::path>& checkout);

  std::unique_ptr<WatchPlatform> platform_;
  std::unique_ptr<FolderChanges> changes_;
  std::vector<StampEntry> stamp_;
  std::optional<std::chrono::steady_clock::time_point> last_poll_;
  // The folders the notices cover, and whether they can be trusted to skip
  // a listing (every folder watched, no linked entry whose target they miss).
  std::vector<std::filesystem::path> watched_;
  bool notices_cover_stamp_ = false;
};

}  // namespace i18n
