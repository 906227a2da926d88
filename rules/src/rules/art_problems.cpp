#include "rules/art_problems.h"

#include <mutex>
#include <set>

#include <fmt/format.h>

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
  std::string line = fmt::format("[{}] {}: {}; {}.", section, key, problem, consequence);
  std::lock_guard lock(problems_mutex());
  Problems& list = problems();
  if (list.seen.contains(line)) return;
  list.seen.insert(line);
  list.lines.push_back(std::move(line));
}

std::vector<std::string> take() {
  std::lock_guard lock(problems_mutex());
  Problems taken = std::move(problems());
  problems() = Problems{};
  return std::move(taken.lines);
}

}  // namespace rules::art_problems
