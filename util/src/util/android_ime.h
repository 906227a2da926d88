#pragma once

// Whether the platform's input method is armed for a text field. No
// platform on which this runs arms it; it is only ever cleared.

#include <atomic>

namespace util::android_ime {

// The process-wide flag.
std::atomic<bool>& armed();

void clear_armed();

}  // namespace util::android_ime
