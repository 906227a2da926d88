#pragma once

// The logging facade: one process-wide logger, set once, and a process-wide
// maximum level; records more verbose than it are dropped before formatting.
// Before a logger is installed every record is dropped.
//
// A target names the emitting module: the library's name, then the module
// path within it, e.g. "tilmark_util::util::logging", "tilmark_core::sim::world".

#include <cstdint>
#include <expected>
#include <memory>
#include <string>
#include <string_view>
#include <utility>

#include <fmt/format.h>

namespace util::log {

enum class Level : std::uint8_t { Error = 1, Warn = 2, Info = 3, Debug = 4, Trace = 5 };

// Off (0) or a record level.
enum class LevelFilter : std::uint8_t { Off = 0, Error = 1, Warn = 2, Info = 3, Debug = 4, Trace = 5 };

std::string_view level_name(Level level);  // "ERROR", "WARN", ...

inline bool passes(Level level, LevelFilter filter) {
  return static_cast<std::uint8_t>(level) <= static_cast<std::uint8_t>(filter);
}

struct Record {
  Level level;
  std::string_view target;
  std::string_view message;
};

class Logger {
 public:
  virtual ~Logger() = default;
  virtual bool enabled(Level level, std::string_view target) const = 0;
  virtual void log(const Record& record) = 0;
  virtual void flush() = 0;
};

struct SetLoggerError {
  std::string_view message() const {
    return "attempted to set a logger after the logging system was already initialized";
  }
};

// Installs the process's logger; fails (changing nothing) once one is set.
std::expected<void, SetLoggerError> set_logger(std::unique_ptr<Logger> logger);
bool logger_installed();

void set_max_level(LevelFilter filter);
LevelFilter max_level();

// Hands a formatted record to the installed logger.
void dispatch(Level level, std::string_view target, std::string_view message);
void flush();

template <class... Args>
void write(Level level, std::string_view target, fmt::format_string<Args...> format, Args&&... args) {
  if (!passes(level, max_level())) return;
  dispatch(level, target, fmt::format(format, std::forward<Args>(args)...));
}

template <class... Args>
void error(std::string_view target, fmt::format_string<Args...> format, Args&&... args) {
  write(Level::Error, target, format, std::forward<Args>(args)...);
}
template <class... Args>
void warn(std::string_view target, fmt::format_string<Args...> format, Args&&... args) {
  write(Level::Warn, target, format, std::forward<Args>(args)...);
}
template <class... Args>
void info(std::string_view target, fmt::format_string<Args...> format, Args&&... args) {
  write(Level::Info, target, format, std::forward<Args>(args)...);
}
template <class... Args>
void debug(std::string_view target, fmt::format_string<Args...> format, Args&&... args) {
  write(Level::Debug, target, format, std::forward<Args>(args)...);
}
template <class... Args>
void trace(std::string_view target, fmt::format_string<Args...> format, Args&&... args) {
  write(Level::Trace, target, format, std::forward<Args>(args)...);
}

}  // namespace util::log
