// Reads arbitrary bytes as a replay document; a document that reads back is
// written again, and its written text reads back to the same text.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "sim/replay/replay_log.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  auto log = sim::replay::replay_log::ReplayLog::decode_json(text);
  if (!log) return 0;
  const std::string written = log->json_text();
  auto again = sim::replay::replay_log::ReplayLog::decode_json(written);
  if (!again || again->json_text() != written) std::abort();
  return 0;
}
