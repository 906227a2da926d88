// AUD sounds and IMA ADPCM blocks.

#include <cstddef>
#include <cstdint>

#include "assets/aud_file.h"
#include "assets/ima_adpcm.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::span<const std::uint8_t> bytes(data, size);
  (void)assets::aud_file::decode_aud(bytes);
  // The first byte gives 0 to 8 channels, zero included; the next two form a little-endian block
  // size, so 0x00 0x02 means 512.
  if (size >= 3) {
    const std::uint16_t channels = data[0] % 9;
    const std::uint32_t block_align = data[1] | (data[2] << 8);
    (void)assets::ima_adpcm::decode_blocks(bytes.subspan(3), channels, block_align);
  }
  return 0;
}
