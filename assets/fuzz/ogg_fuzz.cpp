// Ogg Opus sounds: the page walk, streaming decode and the duration probe.

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "assets/ogg_file.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace assets::ogg_file;
  const std::span<const std::uint8_t> bytes(data, size);
  (void)duration_seconds(bytes);
  OggPacketReader reader(bytes);
  std::vector<std::uint8_t> packet;
  std::int64_t granule = 0;
  while (reader.next(packet, granule) == OggPacketReader::Status::Packet) {
  }
  if (auto stream = OpusStream::open(bytes)) {
    std::vector<std::int16_t> out;
    for (int step = 0; step < 2000 && stream->decode_next(out); ++step) out.clear();
  }
  return 0;
}
