/*
 * Formats, filters and stores log records, and writes a crash report when a panic occurs. Setup
 * archives the previous live log, prunes old archives, opens a new live file and installs a
 * Logger; from then on a record has its target folded, is matched against the directives and the
 * message filter, becomes one escaped line, and goes to the rolling file or stderr. The file is
 * archived again whenever it outgrows its limit. Problems inside the logging itself go to stderr,
 * and the panic hook opens the log through its own descriptor, independent of the Logger.
 */
#include "util/logging.h"

#include <execinfo.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>

#include <fmt/format.h>

#include "util/ascii.h"
#include "util/gzip.h"
#include "util/utf8.h"
#include "util/version.h"

namespace util::logging {
namespace {

using log::Level;
using log::LevelFilter;

// Folding makes several libraries appear under one name: "tilmark_util::util::lcw" is shown and
// filtered as "tilmark_core::util::lcw". Directives therefore have to use the folded name.
constexpr std::pair<std::string_view, std::string_view> kFolding[] = {
    {"tilmark_util::", "tilmark_core::"},   {"tilmark_assets::", "tilmark_core::"},
    {"tilmark_rules::", "tilmark_core::"},  {"tilmark_map::", "tilmark_core::"},
    {"tilmark_i18n::", "tilmark::"},        {"tilmark_ui::", "tilmark::"},
    {"tilmark_audio::", "tilmark::"},       {"tilmark_render::", "tilmark::"},
    {"tilmark_asset_tools::", "tilmark::"},
};

void print_stderr(std::string_view text) {
  // The stream lock is held over write and flush, so other threads' stderr output cannot fall
  // between them.
  flockfile(stderr);
  std::fwrite(text.data(), 1, text.size(), stderr);
  std::fflush(stderr);
  funlockfile(stderr);
}

std::optional<LevelFilter> level_filter_named(std::string_view text) {
  static constexpr std::pair<std::string_view, LevelFilter> kNames[] = {
      {"off", LevelFilter::Off},   {"error", LevelFilter::Error}, {"warn", LevelFilter::Warn},
      {"info", LevelFilter::Info}, {"debug", LevelFilter::Debug}, {"trace", LevelFilter::Trace},
  };
  for (const auto& [name, level] : kNames) {
    if (ascii::equals_ignore_case(text, name)) return level;
  }
  return std::nullopt;
}

bool starts_with(const FoldedTarget& target, std::string_view prefix) {
  if (prefix.size() > target.size()) return false;
  // The prefix may end inside head or run on into rest. With head "tilmark_core::" and prefix
  // "tilmark_core::sim", 14 characters are compared in head and "sim" in rest. This is a plain
  // text match, so "tilmark_core::si" matches as well.
  std::size_t in_head = std::min(prefix.size(), target.head.size());
  if (target.head.substr(0, in_head) != prefix.substr(0, in_head)) return false;
  return target.rest.starts_with(prefix.substr(in_head));
}

bool is_network_library(const FoldedTarget& target) {
  if (!target.head.empty()) return false;  // folded targets are our own
  // Only the first path segment counts; without "::" that is the whole target.
  std::string_view first = target.rest.substr(0, target.rest.find("::"));
  return std::ranges::find(kNetworkLibraryTargets, first) != std::end(kNetworkLibraryTargets);
}

// write may take only part of the data or be interrupted by a signal, so the loop goes on until
// nothing is left. After an error, part of the data may already be in the file.
std::expected<void, IoError> write_all(int fd, std::string_view data) {
  while (!data.empty()) {
    ssize_t n = ::write(fd, data.data(), data.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return std::unexpected(IoError::from_errno(errno));
    }
    if (n == 0) return std::unexpected(IoError::custom(IoErrorKind::WriteZero, "failed to write whole buffer"));
    data.remove_prefix(static_cast<std::size_t>(n));
  }
  return {};
}

int open_append(const std::filesystem::path& path) {
  int fd;
  do {
    // O_APPEND puts each write at the current end, even when the panic record has been added
    // through another descriptor.
    fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0666);
  } while (fd < 0 && errno == EINTR);
  return fd;
}

// Whether the path's metadata can be read.
bool metadata_readable(const std::filesystem::path& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0;
}

// Days since 1970-01-01 to a proleptic Gregorian date.
void civil_from_days(std::int64_t days, std::int64_t& year, unsigned& month, unsigned& day) {
  // Counts from 1 March of year 0, which puts the leap day at the end of the counted year, and
  // splits the days into 400-year eras of 146097 days. Day 0 becomes 719468: era 4, year 369 of
  // it, day 306, which is 1 January 1970. January and February belong to the next calendar year,
  // hence the final + 1.
  days += 719468;
  std::int64_t era = (days >= 0 ? days : days - 146096) / 146097;
  auto doe = static_cast<unsigned>(days - era * 146097);
  unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  unsigned mp = (5 * doy + 2) / 153;
  day = doy - (153 * mp + 2) / 5 + 1;
  month = mp < 10 ? mp + 3 : mp - 9;
  year = static_cast<std::int64_t>(yoe) + era * 400 + (month <= 2 ? 1 : 0);
}

std::mutex& log_file_mutex() {
  static std::mutex m;
  return m;
}
std::optional<std::filesystem::path>& log_file_slot() {
  static std::optional<std::filesystem::path> path;
  return path;
}

// Set while a panic record and the hooks after it run; it also keeps a second panic from starting
// another record.
std::atomic<bool> g_dump_active{false};

std::string capture_stack_trace() {
  void* frames[128];
  int count = ::backtrace(frames, 128);
  char** symbols = ::backtrace_symbols(frames, count);
  std::string out;
  for (int i = 0; i < count; ++i) {
    if (i > 0) out += '\n';
    // backtrace_symbols returns null when it cannot allocate; the bare addresses are printed then.
    // The array is one allocation, so a single free releases it.
    if (symbols != nullptr) {
      out += fmt::format("{:>4}: {}", i, symbols[i]);
    } else {
      out += fmt::format("{:>4}: {}", i, frames[i]);
    }
  }
  std::free(symbols);
  return out;
}

// Every line end as CR LF, whatever the text had.
std::string crlf_line_ends(std::string_view text) {
  std::string out;
  out.reserve(text.size() + text.size() / 16 + 2);
  for (std::size_t i = 0; i < text.size(); ++i) {
    // A carriage return with no line feed after it is copied as it stands.
    char c = text[i];
    if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;  // the LF that follows writes CR LF
    if (c == '\n') {
      out += "\r\n";
    } else {
      out += c;
    }
  }
  return out;
}

void write_panic_record(const PanicInfo& info, const std::optional<std::filesystem::path>& live_log) {
  std::string trace = capture_stack_trace();
  std::string description = info.description();
  if (live_log) {
    // No O_CREAT: the section is added only to a log that exists. Opening the path anew avoids the
    // Logger's mutex, which the panicking thread may hold.
    int fd = ::open(live_log->c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
    if (fd >= 0) {
      std::string section = "\n========== PANIC ==========\n";
      section += description;
      section += "\n\n";
      section += trace;
      section += "\n===========================\n";
      (void)write_all(fd, section);
      ::close(fd);
    }
  }
  std::string report = description;
  report += "\nInternal Version ";
  report += version::retail_internal_version();
  report += "\n\n";
  report += trace;
  report += '\n';
  // The path is relative to the current directory, and O_TRUNC leaves only the latest report.
  // Failures are ignored here, since a panic is already under way.
  int fd = ::open("except.txt", O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd >= 0) {
    (void)write_all(fd, crlf_line_ends(report));
    ::close(fd);
  }
}

}  // namespace

std::string file_logger_default_spec() { return fmt::format("info,{}=error", kGpuBackendTarget); }

std::string FoldedTarget::str() const {
  std::string out;
  out.reserve(size());
  out += head;
  out += rest;
  return out;
}

// The first matching prefix wins. The result refers to the caller's text and the constant table
// without copying, so it must not outlive target.
FoldedTarget fold_target(std::string_view target) {
  for (const auto& [prefix, replacement] : kFolding) {
    if (target.starts_with(prefix)) return FoldedTarget{replacement, target.substr(prefix.size())};
  }
  return FoldedTarget{{}, target};
}

std::string canonical_target(std::string_view target) { return fold_target(target).str(); }

// Reads comma-separated directives, optionally followed by "/" and a text that messages must
// contain. In "info,tilmark_core::sim=debug/path", info is the default, one module is raised to
// debug, and only messages containing "path" pass. A name alone, or a name with an empty level,
// means trace.
Filter Filter::parse(std::string_view filter_text) {
  Filter filter;
  std::string_view directives_text = filter_text;
  // The first slash splits the text, so later slashes belong to the message filter.
  if (std::size_t slash = filter_text.find('/'); slash != std::string_view::npos) {
    filter.message_filter_ = std::string(filter_text.substr(slash + 1));
    directives_text = filter_text.substr(0, slash);
  }
  std::vector<Directive>& out = filter.directives_;
  while (true) {
    std::size_t comma = directives_text.find(',');
    std::string_view piece = utf8::trim(directives_text.substr(0, comma));
    if (!piece.empty()) {
      Directive directive;
      bool keep = true;
      if (std::size_t eq = piece.find('='); eq != std::string_view::npos) {
        std::string_view name = utf8::trim(piece.substr(0, eq));
        std::string_view level_text = piece.substr(eq + 1);
        directive.prefix = std::string(name);
        if (utf8::trim(level_text).empty()) {
          directive.level = LevelFilter::Trace;
        } else if (auto level = level_filter_named(utf8::trim(level_text))) {
          directive.level = *level;
        } else {
          print_stderr(fmt::format("warning: invalid logging filter '{}', ignoring it\n", level_text));
          keep = false;
        }
      } else if (auto level = level_filter_named(piece)) {
        directive.level = *level;
      } else {
        directive.prefix = std::string(piece);
        directive.level = LevelFilter::Trace;
      }
      if (keep) {
        // A repeated prefix replaces the earlier directive; in "info,debug" only debug remains.
        std::erase_if(out, [&](const Directive& d) { return d.prefix == directive.prefix; });
        out.push_back(std::move(directive));
      }
    }
    if (comma == std::string_view::npos) break;
    directives_text = directives_text.substr(comma + 1);
  }
  // Also reached when every piece was rejected, so a wholly invalid filter still lets errors
  // through.
  if (out.empty()) out.push_back(Directive{std::nullopt, LevelFilter::Error});
  // Shortest prefix first, for level_for, which searches from the back and so meets the most
  // specific match first.
  std::stable_sort(out.begin(), out.end(), [](const Directive& a, const Directive& b) {
    return (a.prefix ? a.prefix->size() : 0) < (b.prefix ? b.prefix->size() : 0);
  });
  return filter;
}

LevelFilter Filter::level_for(std::string_view target) const { return level_for(FoldedTarget{{}, target}); }

LevelFilter Filter::level_for(const FoldedTarget& target) const {
  // Without a matching directive the target is off: "tilmark_core=debug" alone silences all other
  // targets.
  LevelFilter level = LevelFilter::Off;
  for (auto it = directives_.rbegin(); it != directives_.rend(); ++it) {
    if (!it->prefix || starts_with(target, *it->prefix)) {
      level = it->level;
      break;
    }
  }
  // Network libraries are held to info even when a directive asks for debug or trace.
  if (level > LevelFilter::Info && is_network_library(target)) level = LevelFilter::Info;
  return level;
}

// An upper bound over all directives, used by install as the cheap process-wide check; level_for
// still decides for each target.
LevelFilter Filter::max_level() const {
  LevelFilter max = LevelFilter::Off;
  for (const Directive& d : directives_) max = std::max(max, d.level);
  return max;
}

std::string utc_timestamp(std::chrono::system_clock::time_point time) {
  std::int64_t seconds = std::chrono::duration_cast<std::chrono::seconds>(time.time_since_epoch()).count();
  // Times before 1970 show as the epoch; negative seconds would give negative hours and minutes.
  if (time.time_since_epoch().count() < 0) seconds = 0;
  std::int64_t days = seconds / 86400;
  std::int64_t of_day = seconds % 86400;
  std::int64_t year;
  unsigned month, day;
  civil_from_days(days, year, month, day);
  return fmt::format("{:04}-{:02}-{:02}T{:02}:{:02}:{:02}Z", year, month, day, of_day / 3600, of_day / 60 % 60,
                     of_day % 60);
}

void append_escaped_message(std::string& out, std::string_view message) {
  std::size_t plain_from = 0;
  auto flush_plain = [&](std::size_t upto) { out.append(message.substr(plain_from, upto - plain_from)); };
  for (std::size_t i = 0; i < message.size(); ++i) {
    auto b = static_cast<unsigned char>(message[i]);
    std::uint32_t code;
    std::size_t length = 1;
    if (b < 0x20 || b == 0x7F) {
      code = b;
    } else if (b == 0xC2 && i + 1 < message.size() && static_cast<unsigned char>(message[i + 1]) >= 0x80 &&
               static_cast<unsigned char>(message[i + 1]) <= 0x9F) {
      code = static_cast<unsigned char>(message[i + 1]);  // a C1 control, U+0080 to U+009F
      length = 2;
    } else {
      continue;
    }
    flush_plain(i);
    switch (code) {
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\t':
        out += "\\t";
        break;
      default:
        out += fmt::format("\\u{{{:x}}}", code);
        break;
    }
    // Steps over the second byte of a C1 control, so it is not copied as plain text.
    i += length - 1;
    plain_from = i + 1;
  }
  flush_plain(message.size());
}

std::string format_line(std::chrono::system_clock::time_point time, log::Level level, const FoldedTarget& target,
                        std::string_view message) {
  std::string line;
  line.reserve(32 + target.size() + message.size());
  line += '[';
  line += utc_timestamp(time);
  line += ' ';
  std::string_view name = log::level_name(level);
  line += name;
  // Pads the level to five columns, so "WARN" and "ERROR" are followed by targets in the same
  // column.
  line.append(name.size() < 5 ? 5 - name.size() : 0, ' ');
  line += ' ';
  line += target.head;
  line += target.rest;
  line += "] ";
  append_escaped_message(line, message);
  line += '\n';
  return line;
}

bool is_log_archive(std::string_view file_name, std::string_view stem) {
  // The length test comes first so that the index at stem.size() is valid. For the stem "game",
  // "game-a.log" and "game-a.log.gz" count as archives, but the live "game.log" does not.
  if (file_name.size() <= stem.size() || !file_name.starts_with(stem) || file_name[stem.size()] != '-') return false;
  std::string_view rest = file_name.substr(stem.size() + 1);
  if (rest.ends_with(".gz")) rest.remove_suffix(3);
  return rest.ends_with(".log");
}

// Moves the live log to a stamped name and compresses it. The result is empty when the log is
// missing or has no content, and otherwise the path of the archive.
std::expected<std::optional<std::filesystem::path>, IoError> archive_live_log(
    const std::filesystem::path& live_path, std::string_view stem, std::chrono::system_clock::time_point time) {
  struct stat st;
  if (::stat(live_path.c_str(), &st) != 0) {
    if (errno == ENOENT) return std::optional<std::filesystem::path>();
    return std::unexpected(IoError::from_errno(errno));
  }
  if (st.st_size == 0) return std::optional<std::filesystem::path>();

  std::string stamp = utc_timestamp(time);
  std::erase_if(stamp, [](char c) { return c == '-' || c == ':'; });
  std::filesystem::path folder = live_path.parent_path();
  std::filesystem::path archive = folder / fmt::format("{}-{}.log", stem, stamp);
  // The stamp has a resolution of one second, so a second archive within it needs a suffix from 1
  // to 999. rename would silently replace an existing file.
  if (metadata_readable(archive)) {
    bool found = false;
    for (int n = 1; n <= 999 && !found; ++n) {
      archive = folder / fmt::format("{}-{}-{}.log", stem, stamp, n);
      found = !metadata_readable(archive);
    }
    if (!found) return std::unexpected(IoError::custom(IoErrorKind::AlreadyExists, "no free log archive name"));
  }
  // Renaming comes before compressing, so the live path is already free if gzip_file fails; the
  // error then leaves the archive under its new name.
  if (::rename(live_path.c_str(), archive.c_str()) != 0) return std::unexpected(IoError::from_errno(errno));
  auto compressed = gzip::gzip_file(archive);
  if (!compressed) return std::unexpected(compressed.error());
  return std::optional<std::filesystem::path>(compressed->value_or(archive));
}

void prune_old_logs(const std::filesystem::path& logs_dir, std::string_view stem) {
  std::error_code ec;
  std::filesystem::directory_iterator it(logs_dir, ec);
  if (ec) return;
  std::vector<std::pair<std::string, std::filesystem::path>> archives;
  for (; it != std::filesystem::directory_iterator(); it.increment(ec)) {
    if (ec) break;
    std::string name = it->path().filename().string();
    if (utf8::is_valid(name) && is_log_archive(name, stem)) archives.emplace_back(std::move(name), it->path());
  }
  if (archives.size() <= kKeptArchives) return;
  // The stamps have a fixed width with the year first, so sorting by name puts earlier seconds
  // first and the loop removes from the front.
  std::sort(archives.begin(), archives.end());
  for (std::size_t i = 0; i < archives.size() - kKeptArchives; ++i) {
    if (::unlink(archives[i].second.c_str()) != 0) {
      IoError error = IoError::from_errno(errno);
      print_stderr(fmt::format("Could not remove old log {}: {}\n", archives[i].second.string(), error.message()));
    }
  }
}

RollingFile::RollingFile(std::filesystem::path live_path, std::string stem, Clock clock, std::uint64_t size,
                         std::uint64_t limit, int fd)
    : live_path_(std::move(live_path)),
      stem_(std::move(stem)),
      clock_(std::move(clock)),
      size_(size),
      limit_(limit),
      fd_(fd) {}

std::expected<RollingFile, IoError> RollingFile::open(std::filesystem::path live_path, std::string stem, Clock clock,
                                                      std::uint64_t limit) {
  int fd = open_append(live_path);
  if (fd < 0) return std::unexpected(IoError::from_errno(errno));
  struct stat st;
  // Existing content counts towards the limit, as the file is opened for appending. If its size
  // cannot be read, counting starts at 0.
  std::uint64_t size = ::fstat(fd, &st) == 0 ? static_cast<std::uint64_t>(st.st_size) : 0;
  return RollingFile(std::move(live_path), std::move(stem), std::move(clock), size, limit, fd);
}

// The source is left with -1, so its destructor does not close the descriptor that now belongs
// here.
RollingFile::RollingFile(RollingFile&& other) noexcept
    : live_path_(std::move(other.live_path_)),
      stem_(std::move(other.stem_)),
      clock_(std::move(other.clock_)),
      size_(other.size_),
      limit_(other.limit_),
      fd_(std::exchange(other.fd_, -1)) {}

RollingFile& RollingFile::operator=(RollingFile&& other) noexcept {
  if (this != &other) {
    // The old descriptor must be closed before it is overwritten, or it would leak.
    if (fd_ >= 0) ::close(fd_);
    live_path_ = std::move(other.live_path_);
    stem_ = std::move(other.stem_);
    clock_ = std::move(other.clock_);
    size_ = other.size_;
    limit_ = other.limit_;
    fd_ = std::exchange(other.fd_, -1);
  }
  return *this;
}

RollingFile::~RollingFile() {
  if (fd_ >= 0) ::close(fd_);
}

// The limit is checked after the write, so the line that crosses it stays whole in the old file. A
// failed write is not counted. With no open descriptor, the call goes straight to roll_over, which
// tries to open the file again.
void RollingFile::write_line(std::string_view line) {
  if (fd_ >= 0) {
    if (!write_all(fd_, line)) return;
    size_ += line.size();
    if (size_ <= limit_) return;
  }
  roll_over();
}

void RollingFile::roll_over() {
  if (fd_ >= 0) {
    ::close(fd_);
    // Cleared at once, so that the destructor cannot close the same number twice if archiving
    // throws.
    fd_ = -1;
  }
  auto archived = archive_live_log(live_path_, stem_, clock_ ? clock_() : std::chrono::system_clock::now());
  if (!archived) print_stderr(fmt::format("Could not slice the live log: {}\n", archived.error().message()));
  fd_ = open_append(live_path_);
  // Reset even when archiving failed: O_APPEND then continues the old file, and the next attempt
  // waits until another limit's worth has been written.
  size_ = 0;
}

Logger::Logger(Filter filter, std::optional<RollingFile> file) : filter_(std::move(filter)), file_(std::move(file)) {}

bool Logger::enabled(log::Level level, std::string_view target) const {
  return log::passes(level, filter_.level_for(fold_target(target)));
}

// Filters by level and by message before formatting, so rejected records cost little. The line is
// built outside the mutex, so lines from different threads may reach the file slightly out of time
// order.
void Logger::log(const log::Record& record) {
  FoldedTarget target = fold_target(record.target);
  if (!log::passes(record.level, filter_.level_for(target))) return;
  const auto& needle = filter_.message_filter();
  if (needle && record.message.find(*needle) == std::string_view::npos) return;
  std::string line = format_line(std::chrono::system_clock::now(), record.level, target, record.message);
  if (!file_) {
    print_stderr(line);
    return;
  }
  std::lock_guard lock(mutex_);
  if (poisoned_) return;
  try {
    file_->write_line(line);
  } catch (...) {
    // After an exception the file's state is unknown, so all later records for it are dropped, and
    // the caller never sees the exception.
    poisoned_ = true;
  }
}

void Logger::flush() {
  if (file_) {
    // Lines go straight to write with no buffer in this class, so taking the lock just waits for a
    // line in progress.
    std::lock_guard lock(mutex_);
    return;
  }
  std::fflush(stderr);
}

std::expected<void, log::SetLoggerError> install(std::string_view default_filter, std::optional<RollingFile> output) {
  std::string filter_text(default_filter);
  // A valid environment value replaces the default filter entirely; the two are not merged.
  if (const char* value = std::getenv(kFilterVariable); value != nullptr && utf8::is_valid(value)) filter_text = value;
  Filter filter = Filter::parse(filter_text);
  // Read before the filter is moved into the Logger.
  LevelFilter max = filter.max_level();
  auto installed = log::set_logger(std::make_unique<Logger>(std::move(filter), std::move(output)));
  if (!installed) return installed;
  // Set only after success, so a failed install leaves the running logger's level alone. Until
  // this point the level keeps its earlier value.
  log::set_max_level(max);
  return {};
}

std::expected<std::filesystem::path, IoError> init_file_logger(std::string_view stem) {
  std::error_code ec;
  std::filesystem::path base = std::filesystem::current_path(ec);
  if (ec) return std::unexpected(IoError::from_error_code(ec));
  std::filesystem::path logs = base / "logs";
  std::filesystem::create_directories(logs, ec);
  if (ec) return std::unexpected(IoError::from_error_code(ec));
  std::filesystem::path live = logs / fmt::format("{}.log", stem);

  // Must come before the open below, which would otherwise append to the previous run's log.
  // Failure is reported but does not stop the start.
  if (auto archived = archive_live_log(live, stem, std::chrono::system_clock::now()); !archived) {
    print_stderr(fmt::format("Could not archive the previous log: {}\n", archived.error().message()));
  }
  prune_old_logs(logs, stem);

  auto file = RollingFile::open(live, std::string(stem), [] { return std::chrono::system_clock::now(); });
  if (!file) return std::unexpected(file.error());
  if (auto installed = install(file_logger_default_spec(), std::move(*file)); !installed) {
    return std::unexpected(IoError::custom(IoErrorKind::Other, std::string(installed.error().message())));
  }
  std::lock_guard lock(log_file_mutex());
  // Only the first log path is recorded.
  if (!log_file_slot()) log_file_slot() = live;
  return live;
}

std::expected<void, log::SetLoggerError> init_stderr_logger(std::string_view default_filter) {
  return install(default_filter, std::nullopt);
}

std::optional<std::filesystem::path> log_file() {
  std::lock_guard lock(log_file_mutex());
  return log_file_slot();
}

// Chains onto the hook already in place: the record is written first, then the earlier hook runs,
// then the callback.
void install_panic_hook(std::optional<std::filesystem::path> live_log, PanicCallback callback) {
  PanicHook previous = take_panic_hook();
  set_panic_hook([previous = std::move(previous), live_log = std::move(live_log),
                  callback = std::move(callback)](const PanicInfo& info) {
    bool idle = false;
    // A panic raised during a dump, or in another thread at the same time, gets only the earlier
    // hook; this prevents endless recursion and two writers on except.txt.
    if (!g_dump_active.compare_exchange_strong(idle, true)) {
      if (previous) previous(info);
      return;
    }
    // Clears the flag on every way out, including an exception, so a later panic is recorded
    // again.
    struct Reset {
      ~Reset() { g_dump_active.store(false); }
    } reset;
    write_panic_record(info, live_log);
    if (previous) previous(info);
    if (callback) callback(info);
  });
}

bool exception_dump_active() { return g_dump_active.load(); }

}  // namespace util::logging
