#include "i18n/folder_changes.h"

#include <cerrno>
#include <vector>

#if defined(__linux__)
#include <sys/inotify.h>
#include <unistd.h>
#endif

namespace i18n {
namespace {

#if defined(__linux__)

// Entry events and the folder's own removal or move. Reads are not watched,
// so reading the files after a notice raises none.
constexpr std::uint32_t kEvents = IN_CREATE | IN_DELETE | IN_MODIFY | IN_ATTRIB | IN_CLOSE_WRITE | IN_MOVED_FROM |
                                  IN_MOVED_TO | IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR;

class InotifyFolderChanges final : public FolderChanges {
 public:
  InotifyFolderChanges() : fd_(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {}
  ~InotifyFolderChanges() override {
    if (fd_ >= 0) ::close(fd_);
  }
  InotifyFolderChanges(const InotifyFolderChanges&) = delete;
  InotifyFolderChanges& operator=(const InotifyFolderChanges&) = delete;

  bool watch(std::span<const std::filesystem::path> folders) override {
    if (fd_ < 0) return false;
    for (int wd : watches_) ::inotify_rm_watch(fd_, wd);
    watches_.clear();
    bool all = true;
    for (const std::filesystem::path& folder : folders) {
      const int wd = ::inotify_add_watch(fd_, folder.c_str(), kEvents);
      if (wd < 0) {
        all = false;
      } else {
        watches_.push_back(wd);
      }
    }
    (void)drain();
    return all;
  }

  bool changed() override { return fd_ < 0 || drain(); }

 private:
  // Reads every pending notice; true when there was one, or when reading
  // failed and notices may have been missed.
  bool drain() {
    alignas(struct inotify_event) char buffer[4096];
    bool any = false;
    for (;;) {
      const ssize_t got = ::read(fd_, buffer, sizeof buffer);
      if (got > 0) {
        any = true;
        continue;
      }
      if (got < 0 && errno == EINTR) continue;
      if (got < 0 && errno != EAGAIN && errno != EWOULDBLOCK) any = true;
      return any;
    }
  }

  int fd_;
  std::vector<int> watches_;
};

#else

// Watches nothing: every poll lists.
class NoFolderChanges final : public FolderChanges {
 public:
  bool watch(std::span<const std::filesystem::path>) override { return false; }
  bool changed() override { return true; }
};

#endif

}  // namespace

std::unique_ptr<FolderChanges> system_folder_changes() {
#if defined(__linux__)
  return std::make_unique<InotifyFolderChanges>();
#else
  return std::make_unique<NoFolderChanges>();
#endif
}

}  // namespace i18n
