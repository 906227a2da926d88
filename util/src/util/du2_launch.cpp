#include "util/du2_launch.h"

#include <atomic>

#include "util/ascii.h"

namespace util::du2_launch {
namespace {

std::atomic<bool> DU2_REQUESTED{false};

}  // namespace

void configure(std::span<const std::string> arguments) {
  bool requested = false;
  for (const std::string& argument : arguments) {
    // Non-ASCII bytes can never match, so comparing the raw bytes is the
    // same as comparing the argument's text.
    if (ascii::equals_ignore_case(argument, "-du2")) {
      requested = true;
      break;
    }
  }
  DU2_REQUESTED.store(requested, std::memory_order_relaxed);
}

void request() { DU2_REQUESTED.store(true, std::memory_order_relaxed); }

bool enabled() { return DU2_REQUESTED.load(std::memory_order_relaxed); }

}  // namespace util::du2_launch
