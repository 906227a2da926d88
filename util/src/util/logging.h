#pragma once

// The system's one logger behind the util::log facade: the filter
// (directives per target prefix and an optional message filter), target
// folding, the line format, the two outputs (standard error, or the rolling
// live log logs/<stem>.log with timestamped, gzip-compressed archives) and
// the panic record (a section in the live log and except.txt).
//
// Line: "[2026-12-17T01:22:40Z INFO  tilmark_core::sim::world] message\n".
// Control characters in the message are escaped so that no message can
// forge a line: "\n", "\r", "\t", and "\u{hex}" (lower-case digits, no
// leading zeros) for the other C0 controls, DEL and the C1 controls U+0080
// to U+009F. Backslashes are not doubled; the line's own final LF stays.

#include <atomic>
#include <chrono>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "util/io_error.h"
#include "util/log.h"
#include "util/panic.h"

namespace util::logging {

// Replaces the default filter text when set to valid UTF-8 text.
inline constexpr const char* kFilterVariable = "TILMARK_LOG";

// The folded target under which the GPU layer's hardware back end (Vulkan,
// Metal) reports; the file logger's default limits it to errors.
inline constexpr std::string_view kGpuBackendTarget = "tilmark::gpu::backend";

// First target segments of the network client libraries (WebSocket, HTTP
// and the HTTP client's protocol layer); never more verbose than info.
inline constexpr std::string_view kNetworkLibraryTargets[] = {"beast", "curl", "nghttp2"};

inline constexpr std::uint64_t kLiveLogLimit = 10 * 1024 * 1024;
inline constexpr std::size_t kKeptArchives = 20;

// "info,tilmark::gpu::backend=error".
std::string file_logger_default_spec();

struct Directive {
  std::optional<std::string> prefix;  // absent matches every target
  log::LevelFilter level = log::LevelFilter::Off;
  friend bool operator==(const Directive&, const Directive&) = default;
};

// A target after folding: `head` is the replacement of a folded prefix (empty
// when nothing was folded), `rest` the remainder of the original target.
struct FoldedTarget {
  std::string_view head;
  std::string_view rest;
  std::size_t size() const { return head.size() + rest.size(); }
  std::string str() const;
};

FoldedTarget fold_target(std::string_view target);
// The folded target as one text.
std::string canonical_target(std::string_view target);

class Filter {
 public:
  // Parses a filter text: comma-separated directives ("info",
  // "tilmark_core::sim=trace"), then optionally "/" and a message filter.
  // Pieces with an unknown level are reported on standard error and skipped.
  static Filter parse(std::string_view filter_text);

  log::LevelFilter level_for(std::string_view target) const;
  log::LevelFilter level_for(const FoldedTarget& target) const;
  // The highest level among the directives.
  log::LevelFilter max_level() const;

  // Sorted by prefix length, shortest (absent) first.
  const std::vector<Directive>& directives() const { return directives_; }
  const std::optional<std::string>& message_filter() const { return message_filter_; }

 private:
  std::vector<Directive> directives_;
  std::optional<std::string> message_filter_;
};

// "2026-12-17T01:22:40Z"; times before 1970 count as 0 seconds.
std::string utc_timestamp(std::chrono::system_clock::time_point time);

// The message with control characters escaped (see the file comment).
void append_escaped_message(std::string& out, std::string_view message);

// The whole line, LF-terminated.
std::string format_line(std::chrono::system_clock::time_point time, log::Level level, const FoldedTarget& target,
                        std::string_view message);

// Whether `file_name` is an archive of `stem`: "<stem>-....log" or ".log.gz".
bool is_log_archive(std::string_view file_name, std::string_view stem);

// Moves a non-empty live log to "<stem>-<YYYYMMDDTHHMMSSZ>[-n].log" in its
// folder and compresses it. Gives the archive's final path (".log.gz", or
// ".log" when the compressed name was taken), nothing when there was no
// live log or it was empty, or the error.
std::expected<std::optional<std::filesystem::path>, IoError> archive_live_log(
    const std::filesystem::path& live_path, std::string_view stem, std::chrono::system_clock::time_point time);

// Deletes the archives of `stem` in `logs_dir` with the lowest names, leaving
// the kKeptArchives highest.
void prune_old_logs(const std::filesystem::path& logs_dir, std::string_view stem);

using Clock = std::function<std::chrono::system_clock::time_point()>;

// The live log: unbuffered, every line one write; rolled over when a line
// takes it past the limit (that line ends the archived file).
class RollingFile {
 public:
  // Opens (creating) the live path for appending; the size starts at the
  // file's length.
  static std::expected<RollingFile, IoError> open(std::filesystem::path live_path, std::string stem, Clock clock,
                                                  std::uint64_t limit = kLiveLogLimit);

  RollingFile(RollingFile&& other) noexcept;
  RollingFile& operator=(RollingFile&& other) noexcept;
  RollingFile(const RollingFile&) = delete;
  RollingFile& operator=(const RollingFile&) = delete;
  ~RollingFile();

  const std::filesystem::path& live_path() const { return live_path_; }
  std::uint64_t size() const { return size_; }
  bool is_open() const { return fd_ >= 0; }

  // Writes the whole line (dropped on a write error) and rolls over when the
  // size passes the limit or when the file was not open.
  void write_line(std::string_view line);

 private:
  RollingFile(std::filesystem::path live_path, std::string stem, Clock clock, std::uint64_t size, std::uint64_t limit,
              int fd);
  void roll_over();

  std::filesystem::path live_path_;
  std::string stem_;
  Clock clock_;
  std::uint64_t size_ = 0;
  std::uint64_t limit_ = kLiveLogLimit;
  int fd_ = -1;
};

class Logger final : public log::Logger {
 public:
  // Without a file the output is standard error.
  Logger(Filter filter, std::optional<RollingFile> file);

  bool enabled(log::Level level, std::string_view target) const override;
  void log(const log::Record& record) override;
  void flush() override;

  const Filter& filter() const { return filter_; }

 private:
  Filter filter_;
  std::optional<RollingFile> file_;  // guarded by mutex_
  std::mutex mutex_;
  bool poisoned_ = false;  // an exception escaped while the mutex was held
};

// Installs a Logger with the filter of kFilterVariable, else `default_filter`,
// and sets the facade's maximum level. Fails, changing nothing, when a
// logger is installed.
std::expected<void, log::SetLoggerError> install(std::string_view default_filter, std::optional<RollingFile> output);

// Prepares logs/ in the working folder, archives the previous live log,
// prunes old archives, opens logs/<stem>.log and installs the file logger.
// Gives the live log's path.
std::expected<std::filesystem::path, IoError> init_file_logger(std::string_view stem);

std::expected<void, log::SetLoggerError> init_stderr_logger(std::string_view default_filter);

// The live log's path once the file logger was installed.
std::optional<std::filesystem::path> log_file();

using PanicCallback = std::function<void(const PanicInfo&)>;

// Takes over the current panic hook. At a panic the new hook appends a
// section to the live log (when given), writes except.txt in the working
// folder, then calls the previous hook and the callback. A panic while a
// record is being written only reaches the previous hook.
void install_panic_hook(std::optional<std::filesystem::path> live_log, PanicCallback callback);

// Set while a panic record is being written.
bool exception_dump_active();

}  // namespace util::logging
