// Ogg Opus sounds: the page walk, the streaming decode, the whole-file
// decode (second bit of the first byte) and the duration probe. Inputs whose
// first byte is odd get their page checksums put right first, so mutations
// reach the packets and the Opus decoder.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <vector>

#include "assets/opus_file.h"

namespace {

std::uint32_t page_crc(const std::uint8_t* page, std::size_t size) {
  std::uint32_t crc = 0;
  for (std::size_t i = 0; i < size; ++i) {
    crc ^= static_cast<std::uint32_t>(i >= 22 && i < 26 ? 0 : page[i]) << 24;
    for (int bit = 0; bit < 8; ++bit) crc = (crc & 0x80000000u) != 0 ? (crc << 1) ^ 0x04C11DB7u : crc << 1;
  }
  return crc;
}

void fix_checksums(std::vector<std::uint8_t>& bytes) {
  std::size_t at = 0;
  while (bytes.size() - at >= 27 && std::memcmp(bytes.data() + at, "OggS", 4) == 0) {
    const std::size_t segments = bytes[at + 26];
    if (bytes.size() - at < 27 + segments) return;
    std::size_t size = 27 + segments;
    for (std::size_t i = 0; i < segments; ++i) size += bytes[at + 27 + i];
    if (bytes.size() - at < size) return;
    const std::uint32_t crc = page_crc(bytes.data() + at, size);
    for (int i = 0; i < 4; ++i) bytes[at + 22 + i] = static_cast<std::uint8_t>(crc >> (8 * i));
    at += size;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace assets::opus_file;
  std::vector<std::uint8_t> input(data, data + size);
  if (size > 0 && (data[0] & 1) != 0) {
    input.erase(input.begin());
    fix_checksums(input);
  }
  const std::span<const std::uint8_t> bytes(input);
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
  // The whole-file decode, bounded by the stream's own length.
  if (size > 0 && (data[0] & 2) != 0) (void)decode(bytes);
  return 0;
}
