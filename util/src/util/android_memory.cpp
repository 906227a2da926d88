/*
 * Gathers the process's memory figures from Linux and glibc and logs them in two ways: on request
 * after a labelled step, or from a detached thread that polls. LinuxProbe supplies raw byte
 * counts, Watch decides whether the footprint has moved far enough to be worth a line, and
 * describe turns a Reading into text. The thread's Watch is local to it, so the last noted
 * footprint needs no lock.
 */
#include "util/android_memory.h"

#include <fcntl.h>
#include <malloc.h>
#include <pthread.h>
#include <sys/sysinfo.h>
#include <unistd.h>

#include <atomic>
#include <charconv>
#include <chrono>
#include <cstring>
#include <system_error>
#include <thread>

#include <fmt/format.h>

#include "util/log.h"

namespace util::android_memory {
namespace {

constexpr std::string_view kLog = "tilmark_util::util::android_memory";
constexpr std::uint64_t kMiB = 1 << 20;

// Reads a small /proc file into the buffer; gives the bytes read.
std::string_view read_proc(const char* path, char* buffer, std::size_t size) {
  const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return {};
  std::size_t used = 0;
  // A read may give fewer bytes than asked for, so this repeats until end of file, an error or a
  // full buffer; what does not fit is left out.
  while (used < size) {
    const ssize_t got = ::read(fd, buffer + used, size - used);
    if (got <= 0) break;
    used += static_cast<std::size_t>(got);
  }
  ::close(fd);
  return {buffer, used};
}

std::uint64_t parse_number(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  std::uint64_t value = 0;
  // Stops at the first character that is no digit, so "5120 kB" gives 5120; value stays 0 when no
  // digit comes first or the number does not fit.
  std::from_chars(text.data(), text.data() + text.size(), value);
  return value;
}

std::uint64_t saturating_mul(std::uint64_t a, std::uint64_t b) {
  std::uint64_t out = 0;
  return __builtin_mul_overflow(a, b, &out) ? UINT64_MAX : out;
}

class LinuxProbe final : public Probe {
 public:
  std::uint64_t footprint() const override {
    char buffer[256];
    std::string_view statm = read_proc("/proc/self/statm", buffer, sizeof buffer);
    const std::size_t space = statm.find(' ');
    if (space == std::string_view::npos) return 0;
    const long page = ::sysconf(_SC_PAGESIZE);
    // The second field of statm counts resident pages: "5000 1200 ..." with pages of 4096 bytes
    // gives 1200 * 4096 = 4915200.
    return saturating_mul(parse_number(statm.substr(space + 1)), page > 0 ? static_cast<std::uint64_t>(page) : 0);
  }

  std::uint64_t available() const override {
    char buffer[4096];
    std::string_view meminfo = read_proc("/proc/meminfo", buffer, sizeof buffer);
    constexpr std::string_view kKey = "MemAvailable:";
    if (const std::size_t at = meminfo.find(kKey); at != std::string_view::npos) {
      return saturating_mul(parse_number(meminfo.substr(at + kKey.size())), 1024);  // given in kB
    }
    struct sysinfo info {};
    if (::sysinfo(&info) != 0) return 0;
    return saturating_mul(info.freeram, info.mem_unit);
  }

  std::uint64_t gpu_allocated() const override { return 0; }

  std::uint64_t malloc_in_use() const override {
    const struct mallinfo2 info = ::mallinfo2();
    // uordblks counts bytes in use in the arenas and hblkhd the blocks malloc mapped on their own,
    // so the total needs both.
    return static_cast<std::uint64_t>(info.uordblks) + static_cast<std::uint64_t>(info.hblkhd);
  }
};

void run_watch() {
  ::pthread_setname_np(::pthread_self(), "memory watch");
  Watch watch(system_probe());
  for (;;) {
    if (auto line = watch.check(log::passes(log::Level::Info, log::max_level()))) log::info(kLog, "{}", *line);
    std::this_thread::sleep_for(std::chrono::milliseconds(kWatchIntervalMs));
  }
}

}  // namespace

const Probe& system_probe() {
  static const LinuxProbe probe;
  return probe;
}

Reading read_all(const Probe& probe) {
  return {probe.footprint(), probe.available(), probe.gpu_allocated(), probe.malloc_in_use()};
}

std::string describe(const Reading& r) {
  return fmt::format("footprint {} MiB (GPU {} MiB, malloc {} MiB), {} MiB more before iOS ends the app",
                     r.footprint / kMiB, r.gpu / kMiB, r.malloc / kMiB, r.available / kMiB);
}

std::optional<std::string> Watch::check(bool info_enabled) {
  Reading reading;
  reading.footprint = probe_.footprint();
  reading.available = probe_.available();
  // The counts are unsigned, so the smaller is taken from the larger; a fall counts as much as a
  // rise.
  const std::uint64_t moved = reading.footprint > last_ ? reading.footprint - last_ : last_ - reading.footprint;
  // last_ stays put on small moves, so slow growth adds up: after 100 MiB, 130 is passed over and
  // 164 is noted.
  if (moved < kLogStep) return std::nullopt;
  // Noted even when no line is wanted, so that turning info on later does not report an old move.
  last_ = reading.footprint;
  if (!info_enabled) return std::nullopt;
  reading.gpu = probe_.gpu_allocated();
  reading.malloc = probe_.malloc_in_use();
  return "Memory: " + describe(reading);
}

void watch() {
  static std::atomic<bool> started{false};
  // The exchange lets a single caller through even when several threads arrive at once.
  if (started.exchange(true)) return;
  try {
    std::thread(run_watch).detach();
  } catch (const std::system_error&) {
    // No thread, no watch.
  }
}

void log_resident(std::string_view label) {
  // Tested first, so that the probe's file reads are spared when the line would be dropped.
  if (!log::passes(log::Level::Info, log::max_level())) return;
  log::info(kLog, "Memory after {}: {}", label, describe(read_all(system_probe())));
}

void release_free_memory() { ::malloc_trim(0); }

}  // namespace util::android_memory
