#pragma once

// The process's memory as the platform accounts it: the footprint the
// system charges to the process, what it may still use before the system
// ends it, the graphics device's allocations and the allocator's bytes in
// use. A watch thread logs a line whenever the footprint moves by 64 MiB.
//
// On Linux the footprint is the resident set (/proc/self/statm), the memory
// still available is the kernel's MemAvailable (/proc/meminfo, else
// sysinfo's free RAM), the allocator figure is glibc's mallinfo2 and there
// is no graphics device figure (0).

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace util::android_memory {

inline constexpr std::uint64_t kLogStep = 64 << 20;
inline constexpr int kWatchIntervalMs = 250;

// The platform's accounting; each figure is 0 when it cannot be had.
class Probe {
 public:
  virtual ~Probe() = default;
  virtual std::uint64_t footprint() const = 0;
  virtual std::uint64_t available() const = 0;
  virtual std::uint64_t gpu_allocated() const = 0;
  virtual std::uint64_t malloc_in_use() const = 0;
};

const Probe& system_probe();

struct Reading {
  std::uint64_t footprint = 0;
  std::uint64_t available = 0;
  std::uint64_t gpu = 0;
  std::uint64_t malloc = 0;
};

Reading read_all(const Probe& probe);

// "footprint F MiB (GPU G MiB, malloc M MiB), A MiB more before iOS ends the
// app", each figure in whole MiB rounded down.
std::string describe(const Reading& reading);

// One step of the watch: reads footprint and available, and when the
// footprint moved by 64 MiB or more since the last noted one (0 at first)
// notes it and, when a line would be logged, gives "Memory: " + describe,
// gathering the GPU and allocator figures only then.
class Watch {
 public:
  explicit Watch(const Probe& probe) : probe_(probe) {}
  std::optional<std::string> check(bool info_enabled);
  std::uint64_t last_footprint() const { return last_; }

 private:
  const Probe& probe_;
  std::uint64_t last_ = 0;
};

// Starts the "memory watch" thread, detached, once per process; when it
// cannot be started nothing happens.
void watch();

// Logs "Memory after {label}: " + describe of one reading, at level info.
void log_resident(std::string_view label);

// Asks the allocator to give its free memory back to the system.
void release_free_memory();

}  // namespace util::android_memory
