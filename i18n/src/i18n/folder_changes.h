#pragma once

// Change notices for a few folders, so that a poller can skip listing them
// while nothing happened. A notice only says "look again": the caller still
// compares what it lists.

#include <filesystem>
#include <memory>
#include <span>

namespace i18n {

class FolderChanges {
 public:
  virtual ~FolderChanges() = default;

  // Watches exactly these folders from now on, dropping earlier watches and
  // pending notices. False when one of them cannot be watched (missing, or
  // no notices on this platform): the caller then lists on every poll.
  virtual bool watch(std::span<const std::filesystem::path> folders) = 0;

  // Whether anything may have changed in the watched folders since the last
  // call or since watch: an entry created, removed, moved, written or
  // touched, a watched folder itself removed or moved, or notices lost.
  // Pending notices are consumed.
  virtual bool changed() = 0;
};

// inotify on Linux; elsewhere a stand-in that watches nothing, so every poll
// lists.
std::unique_ptr<FolderChanges> system_folder_changes();

}  // namespace i18n
