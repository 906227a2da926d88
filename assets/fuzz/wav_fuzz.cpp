// WAV files and their PCM cursors.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "assets/wav_file.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using assets::wav_file::WavFile;
  using assets::wav_file::WavPcmCursor;
  const auto wav = WavFile::parse({data, size});
  // An input that does not parse ends the run early, as there is nothing to decode.
  if (!wav) return 0;
  (void)wav->native_duration_seconds();
  auto cursor = WavPcmCursor::create(*wav);
  if (!cursor) return 0;
  std::vector<std::int16_t> out;
  // The step cap bounds the time one input can take, and clearing after each step keeps samples
  // from piling up.
  for (int step = 0; step < 10000 && cursor->decode_next(wav->data, out); ++step) out.clear();
  return 0;
}
