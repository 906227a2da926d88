#pragma once

// WAV (RIFF WAVE) files: the "fmt " and "data" chunks, and a cursor that
// turns 8- or 16-bit PCM or IMA ADPCM data into 16-bit samples step by step.

#include <cstdint>
#include <optional>
#include <span>
#include <utility>
#include <variant>
#include <vector>

#include "assets/ima_adpcm.h"

namespace assets::wav_file {

inline constexpr std::uint16_t kFormatPcm = 1;
inline constexpr std::uint16_t kFormatImaAdpcm = 0x11;
inline constexpr std::size_t kPcmStepBytes = 4096;

// Borrows the file bytes.
struct WavFile {
  std::span<const std::uint8_t> data;  // the data chunk, cut at the end of the file
  std::size_t data_offset = 0;
  std::uint32_t sample_rate = 0;
  std::uint32_t data_size = 0;  // as declared
  std::uint16_t format_tag = 0;
  std::uint16_t channels = 0;
  std::uint16_t block_align = 0;
  std::uint16_t bits_per_sample = 0;

  static std::optional<WavFile> parse(std::span<const std::uint8_t> bytes);
  std::pair<std::size_t, std::size_t> data_range() const { return {data_offset, data_offset + data.size()}; }
  // Whole seconds of the declared data size.
  std::optional<std::uint32_t> native_duration_seconds() const;
};

class WavPcmCursor {
 public:
  struct Ima {
    ima_adpcm::ImaBlockDecoder decoder;
  };
  struct Pcm16 {
    std::size_t pos = 0;
  };
  struct Pcm8 {
    std::size_t pos = 0;
  };

  static std::optional<WavPcmCursor> create(const WavFile& file);
  // A PCM cursor at position 0 for 8 or 16 bits.
  static std::optional<WavPcmCursor> pcm(std::uint16_t bits);

  // Appends the next step's samples; false when nothing was appended.
  bool decode_next(std::span<const std::uint8_t> data, std::vector<std::int16_t>& out);

  const std::variant<Ima, Pcm16, Pcm8>& kind() const { return kind_; }

 private:
  explicit WavPcmCursor(std::variant<Ima, Pcm16, Pcm8> kind) : kind_(std::move(kind)) {}
  std::variant<Ima, Pcm16, Pcm8> kind_;
};

}  // namespace assets::wav_file
