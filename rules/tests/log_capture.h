#pragma once

// The rules tests' view of the one process-wide capturing logger that every
// test binary shares (test_support/capture_log.h).

#include "test_support/capture_log.h"

namespace rules_test {

using LoggedLine = test_log::Line;
using CaptureLogger = test_log::CaptureLogger;

inline CaptureLogger& capture_logs() { return test_log::capture(); }

}  // namespace rules_test
