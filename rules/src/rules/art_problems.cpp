/*
 * Collects formatted problem lines in one process-wide list guarded by a mutex, so any thread may
 * report. A set beside the vector filters repeats while the vector keeps the order of arrival.
 * Taking or beginning clears both, after which the same problem can be listed again.
 */
#include "rules/art_problems.h"

#include <mutex>
#include <set>

#include <fmt/format.h>

#include "util/log.h"
#include "util/safe_path.h"

namespace rules::art_problems {

namespace {

struct Problems {
  std::vector<std::string> lines;
  std::set<std::string, std::less<>> seen;
};

std::mutex& problems_mutex() {
  static std::mutex mutex;
  return mutex;
}

Problems& problems() {
  static Problems list;
  return list;
}

}  // namespace

void begin() {
  std::lock_guard lock(problems_mutex());
  problems() = Problems{};
}

void report(std::string_view section, std::string_view key, std::string_view problem, std::string_view consequence) {
  // Formatted before locking, to keep the locked part short.
  std::string line = fmt::format("[{}] {}: {}; {}.", section, key, problem, consequence);
  std::lock_guard lock(problems_mutex());
  Problems& list = problems();
  if (list.seen.contains(line)) return;
  // The set gets a copy first, since the next line moves the string away.
  list.seen.insert(line);
  list.lines.push_back(std::move(line));
}

std::vector<std::string> take() {
  std::lock_guard lock(problems_mutex());
  Problems taken = std::move(problems());
  // A moved-from object has no guaranteed contents, so the list is reset explicitly.
  problems() = Problems{};
  return std::move(taken.lines);
}

bool accept_file_name(std::string_view section, std::string_view key, std::string_view value) {
  if (util::safe_path::is_safe_component(value)) return true;
  util::log::warn("tilmark_rules::rules::art_data", "[{}] {}={} is a path, not a file name; the key is ignored",
                  section, key, value);
  report(section, fmt::format("{}=", key), fmt::format("\"{}\" is a path, not a file name", value),
         "the key is ignored");
  return false;
}

}  // namespace rules::art_problems
