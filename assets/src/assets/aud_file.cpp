/*
 * Decodes a whole AUD file in memory to 16-bit samples. The header picks one of two decoders, then
 * the chunks are walked in order and each appends to the same sample vector. A bad chunk magic or
 * a tail too short for a chunk header ends the walk, and what was decoded up to there is still
 * returned.
 */
#include "assets/aud_file.h"

#include <algorithm>

#include "assets/ima_adpcm.h"
#include "util/log.h"
#include "util/read_helpers.h"

namespace assets::aud_file {
namespace {

constexpr std::string_view kLogTarget = "tilmark_assets::assets::aud_file";

// The delta code of compression 1; `cur` starts at 0 in every chunk.
void decode_delta(std::span<const std::uint8_t> data, std::vector<std::int16_t>& out) {
  std::int32_t cur = 0;
  std::size_t at = 0;
  while (at < data.size()) {
    const std::uint8_t c = data[at++];
    const std::size_t k = c & 63;
    // The top two bits of the code byte choose the operation and the low six bits are its count or
    // value.
    switch (c >> 6) {
      case 0:
        // Repeats the current level k times; a count of 0 adds nothing.
        out.insert(out.end(), k, static_cast<std::int16_t>(cur));
        break;
      case 1:
        for (std::size_t i = 0; i < k && at < data.size(); ++i) {
          // Widens an unsigned byte to a signed sample: 0 gives -32768, 128 gives 0 and 255 gives
          // 32512.
          cur = (static_cast<std::int32_t>(data[at++]) - 128) * 256;
          out.push_back(static_cast<std::int16_t>(cur));
        }
        break;
      case 2:
        for (std::size_t i = 0; i < k && at < data.size(); ++i) {
          const std::uint8_t b = data[at++];
          // The low nibble comes first. Each is a step around 8: 0 moves the level by -128, 8 by 0
          // and 15 by +112, so k bytes give 2k samples.
          for (const std::int32_t nibble : {b & 0x0F, b >> 4}) {
            cur = std::clamp(cur + nibble * 16 - 128, -32768, 32767);
            out.push_back(static_cast<std::int16_t>(cur));
          }
        }
        break;
      default:
        // One coarse absolute level: k = 0 gives -16384, 32 gives 0 and 63 gives 15872.
        cur = static_cast<std::int32_t>(k) * 512 - 16384;
        out.push_back(static_cast<std::int16_t>(cur));
        break;
    }
  }
}

}  // namespace

std::optional<std::pair<AudHeader, std::vector<std::int16_t>>> decode_aud(std::span<const std::uint8_t> bytes) {
  using util::read_helpers::read_u16_le;
  using util::read_helpers::read_u32_le;
  if (bytes.size() < kHeaderSize) return std::nullopt;
  AudHeader header;
  header.sample_rate = *read_u16_le(bytes, 0);
  header.compressed_size = *read_u32_le(bytes, 2);
  header.uncompressed_size = *read_u32_le(bytes, 6);
  header.flags = bytes[10];
  header.compression = bytes[11];
  if (header.compression != 1 && header.compression != 99) {
    util::log::warn(kLogTarget, "Unsupported .aud format: {}", header.compression);
    return std::nullopt;
  }

  std::vector<std::int16_t> samples;
  // The declared size is capped by the real file size, so a wrong header cannot force a huge
  // allocation. The vector can still grow past this.
  samples.reserve(std::min<std::size_t>(header.uncompressed_size / 2, bytes.size() * 2));
  // Lives outside the loop because the IMA predictor state runs on from chunk to chunk.
  ima_adpcm::ImaChannelState ima;
  std::size_t at = kHeaderSize;
  while (bytes.size() - at >= 8) {
    const std::uint16_t compressed = *read_u16_le(bytes, at);
    const std::uint16_t output = *read_u16_le(bytes, at + 2);
    const std::uint32_t magic = *read_u32_le(bytes, at + 4);
    if (magic != kChunkMagic) {
      util::log::warn(kLogTarget, "Invalid chunk magic at offset {}: 0x{:08X} (expected 0x0000DEAF)", at, magic);
      break;
    }
    const std::size_t data_start = at + 8;
    // A chunk cut off by the end of the file is decoded as far as it goes; this also keeps at
    // within bytes.size(), so the loop's subtraction cannot wrap.
    const std::size_t data_end = std::min(bytes.size(), data_start + compressed);
    const auto data = bytes.subspan(data_start, data_end - data_start);
    const std::size_t before = samples.size();
    if (header.compression == 99) {
      ima_adpcm::decode_nibbles(data, ima, samples);
    } else {
      decode_delta(data, samples);
    }
    const std::size_t produced = 2 * (samples.size() - before);
    // A mismatch is logged and the samples are kept.
    if (produced != output) {
      util::log::debug(kLogTarget, "AUD chunk at {}: declared {} output bytes, {} produced from {} compressed bytes",
                       data_start, output, produced, compressed);
    }
    at = data_end;
  }
  return std::pair{header, std::move(samples)};
}

}  // namespace assets::aud_file
