/*
 * Finds the format and sample data of a RIFF WAVE file and converts the samples to 16 bits in
 * steps. WavFile::parse walks the chunks until it meets sample data after a format.
 * WavPcmCursor::create then picks a decoder by format tag, and decode_next is called repeatedly
 * with the same data until it returns false. The read position lives in the cursor.
 */
#include "assets/wav_file.h"

#include <algorithm>
#include <cstring>
#include <limits>

#include "util/read_helpers.h"

namespace assets::wav_file {
namespace {

// Does no bounds check; the caller must know that four bytes exist at `at`.
bool tag_at(std::span<const std::uint8_t> bytes, std::size_t at, const char (&tag)[5]) {
  return std::memcmp(bytes.data() + at, tag, 4) == 0;
}

}  // namespace

std::optional<WavFile> WavFile::parse(std::span<const std::uint8_t> bytes) {
  using util::read_helpers::read_u16_le;
  using util::read_helpers::read_u32_le;
  if (bytes.size() < 44 || !tag_at(bytes, 0, "RIFF") || !tag_at(bytes, 8, "WAVE")) return std::nullopt;
  WavFile file;
  bool have_format = false;
  std::uint64_t at = 12;
  // Leaves room for the tag and size of a chunk, which are read before its length is known.
  while (at + 8 <= bytes.size()) {
    const auto p = static_cast<std::size_t>(at);
    const std::uint32_t size = *read_u32_le(bytes, p + 4);
    const std::uint64_t body = at + 8;
    const std::uint64_t end = body + size;
    // A format chunk that runs past the end is not read; the step to the next chunk then leaves
    // the loop and parsing fails.
    if (tag_at(bytes, p, "fmt ") && end <= bytes.size()) {
      if (size < 16) return std::nullopt;
      const auto b = static_cast<std::size_t>(body);
      file.format_tag = *read_u16_le(bytes, b);
      file.channels = *read_u16_le(bytes, b + 2);
      file.sample_rate = *read_u32_le(bytes, b + 4);
      file.block_align = *read_u16_le(bytes, b + 12);
      file.bits_per_sample = *read_u16_le(bytes, b + 14);
      have_format = true;
    } else if (tag_at(bytes, p, "data") && have_format) {
      // Cut-off sample data is accepted and clamped: a chunk declaring 1000 bytes with 600 present
      // yields 600 in `data`, while data_size keeps 1000.
      const auto b = static_cast<std::size_t>(std::min<std::uint64_t>(body, bytes.size()));
      const auto e = static_cast<std::size_t>(std::min<std::uint64_t>(end, bytes.size()));
      file.data = bytes.subspan(b, e - b);
      file.data_offset = b;
      file.data_size = size;
      return file;
    }
    // Chunks are padded to even length: a size of 5 advances 8 + 5 + 1 = 14 bytes.
    at = end + (size & 1);
  }
  return std::nullopt;
}

// Whole seconds, rounded down, from the declared data size and not from the bytes present.
std::optional<std::uint32_t> WavFile::native_duration_seconds() const {
  std::uint64_t per_second = 0;
  if (format_tag == kFormatImaAdpcm) {
    // Counts 4 bits per sample and leaves block headers out: 22050 Hz mono gives 44100 / 4 = 11025
    // bytes per second. The 32-bit limit applies before the division.
    const std::uint64_t product = static_cast<std::uint64_t>(sample_rate) * 2 * channels;
    if (product > std::numeric_limits<std::uint32_t>::max()) return std::nullopt;
    per_second = product / 4;
  } else if (format_tag == kFormatPcm) {
    per_second = static_cast<std::uint64_t>(bits_per_sample / 8) * channels * sample_rate;
    if (per_second > std::numeric_limits<std::uint32_t>::max()) return std::nullopt;
  } else {
    return std::nullopt;
  }
  // A zero rate gives a duration of 0, not an empty result, and keeps the division below valid.
  if (per_second == 0) return 0;
  return static_cast<std::uint32_t>(data_size / per_second);
}

std::optional<WavPcmCursor> WavPcmCursor::create(const WavFile& file) {
  if (file.format_tag == kFormatPcm) return pcm(file.bits_per_sample);
  if (file.format_tag == kFormatImaAdpcm) {
    // The decoder is given at least one channel even if the file declares none.
    return WavPcmCursor(Ima{ima_adpcm::ImaBlockDecoder(std::max<std::size_t>(file.channels, 1), file.block_align)});
  }
  return std::nullopt;
}

std::optional<WavPcmCursor> WavPcmCursor::pcm(std::uint16_t bits) {
  if (bits == 8) return WavPcmCursor(Pcm8{});
  if (bits == 16) return WavPcmCursor(Pcm16{});
  return std::nullopt;
}

bool WavPcmCursor::decode_next(std::span<const std::uint8_t> data, std::vector<std::int16_t>& out) {
  if (auto* ima = std::get_if<Ima>(&kind_)) return ima->decoder.decode_next(data, out);
  const bool sixteen = std::holds_alternative<Pcm16>(kind_);
  // A reference into the active alternative, so advancing it below moves the cursor itself.
  std::size_t& pos = sixteen ? std::get<Pcm16>(kind_).pos : std::get<Pcm8>(kind_).pos;
  const std::size_t start = std::min(pos, data.size());
  std::size_t take = std::min(kPcmStepBytes, data.size() - start);
  // Keeps 16-bit samples whole. A lone last byte rounds down to 0 and ends the stream.
  if (sixteen) take &= ~std::size_t{1};
  if (take == 0) return false;
  pos += take;
  const auto bytes = data.subspan(start, take);
  if (sixteen) {
    for (std::size_t i = 0; i < take; i += 2) {
      out.push_back(static_cast<std::int16_t>(bytes[i] | (bytes[i + 1] << 8)));
    }
  } else {
    // 8-bit samples are unsigned around 128: 0 becomes -32768, 128 becomes 0 and 255 becomes
    // 32512.
    for (const std::uint8_t b : bytes) out.push_back(static_cast<std::int16_t>((static_cast<int>(b) - 128) * 256));
  }
  return true;
}

}  // namespace assets::wav_file
