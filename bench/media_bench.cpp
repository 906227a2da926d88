// AV1 decoding through dav1d on one thread, and the WebM walk, on the
// committed 64x48 three-frame clip (assets/tests/data/make_fixtures.sh).

#include <benchmark/benchmark.h>

#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "assets/av1_decode.h"
#include "assets/webm_file.h"

namespace {

using assets::shared_bytes::SharedBytes;

// Reads the whole file as raw bytes. A file that cannot be opened yields an empty vector instead
// of an error here.
std::vector<std::uint8_t> clip() {
  std::ifstream in(std::string(TILMARK_ASSETS_TEST_DATA) + "/movie_av1_opus.webm", std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void BM_Av1DecodeOneThread(benchmark::State& state) {
  auto movie = assets::webm_file::WebmMovie::parse(SharedBytes::from_vector(clip()));
  if (!movie) {
    state.SkipWithError("the clip does not parse");
    return;
  }
  // Created once before the loop, so the cost of opening the decoder stays out of the decode time.
  auto decoder = assets::av1_decode::Av1Decoder::create(movie->width(), movie->height());
  if (!decoder) {
    state.SkipWithError("the decoder does not open");
    return;
  }
  std::int64_t frames = 0;
  for (auto _ : state) {
    for (std::size_t i = 0; i < movie->frame_count(); ++i) {
      auto frame = decoder->decode_frame(*movie->video_packet(i));
      benchmark::DoNotOptimize(frame);
      ++frames;
    }
    // Each iteration feeds the clip again from packet 0, so the decoder is flushed between passes,
    // inside the timed region.
    decoder->flush();
  }
  // The frames of all iterations are summed, and kIsRate divides them by the measured time: 100
  // passes of three frames in 0.5 s give 600.
  state.counters["fps"] = benchmark::Counter(static_cast<double>(frames), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_Av1DecodeOneThread);

void BM_WebmParse(benchmark::State& state) {
  const auto bytes = SharedBytes::from_vector(clip());
  for (auto _ : state) {
    auto movie = assets::webm_file::WebmMovie::parse(bytes);
    benchmark::DoNotOptimize(movie);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(bytes.size()));
}
BENCHMARK(BM_WebmParse);

}  // namespace
