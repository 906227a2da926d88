/*
 * Keeps one atomic flag in a function-local static, built on first use.
 */
#include "util/android_ime.h"

namespace util::android_ime {

std::atomic<bool>& armed() {
  static std::atomic<bool> flag{false};
  return flag;
}

void clear_armed() { armed().store(false); }

}  // namespace util::android_ime
