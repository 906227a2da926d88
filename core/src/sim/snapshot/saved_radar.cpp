// The radar housing's frame check.

#include "sim/snapshot/saved_radar.h"

#include <fmt/format.h>

namespace {

// Shared by both checks below, so a refused write and a refused read give the same text.
std::string past_open(std::uint8_t value) {
  return fmt::format("radar housing frame {} is past the open frame {}", value,
                     sim::snapshot::saved_radar::HousingFrame::kOpen);
}

}  // namespace

std::optional<std::string> util::save_codec::ProxyForm<sim::snapshot::saved_radar::HousingFrame>::refuse_write(
    const Frame& frame) {
  // The open frame itself is valid: 32 passes, 33 is refused. An empty result means there is
  // nothing to refuse.
  if (frame.value > Frame::kOpen) return past_open(frame.value);
  return std::nullopt;
}

util::Result<> util::save_codec::ProxyForm<sim::snapshot::saved_radar::HousingFrame>::from_proxy(Frame& frame,
                                                                                                 Proxy&& value) {
  // Checked before the assignment, so a refused value leaves the frame as it was.
  if (value > Frame::kOpen) return std::unexpected(util::Error(past_open(value)));
  frame.value = value;
  return {};
}
