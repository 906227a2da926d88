#pragma once

// The lock that keeps a second running copy from starting a session or a
// replay: an exclusive flock on "tilmark.lock" in the working folder (the
// user settings folder), held by the guard while the program runs.

#include <expected>
#include <filesystem>
#include <string_view>

namespace util::single_instance {

inline constexpr std::string_view kLockFileName = "tilmark.lock";

struct AnotherInstanceRunning {
  std::string_view message() const { return "another instance is running"; }
};

class InstanceGuard {
 public:
  InstanceGuard() = default;
  explicit InstanceGuard(int fd) : fd_(fd) {}
  InstanceGuard(InstanceGuard&& other) noexcept;
  InstanceGuard& operator=(InstanceGuard&& other) noexcept;
  InstanceGuard(const InstanceGuard&) = delete;
  InstanceGuard& operator=(const InstanceGuard&) = delete;
  ~InstanceGuard();  // releases the lock

  // False when the lock file could not be opened and nothing is held.
  bool holds_lock() const { return fd_ >= 0; }

 private:
  int fd_ = -1;
};

// Locks kLockFileName in the working folder.
std::expected<InstanceGuard, AnotherInstanceRunning> acquire();
// Locks kLockFileName in `folder`. When the lock file cannot be opened or
// locked for any reason but another holder, a warning is logged and a guard
// that holds nothing is given, so the program still starts.
std::expected<InstanceGuard, AnotherInstanceRunning> acquire_in(const std::filesystem::path& folder);

}  // namespace util::single_instance
