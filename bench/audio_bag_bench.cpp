// The audio index: parsing an index of retail size, name lookups as the
// sound rules and the audio engine make them, and decoding one sound.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>
#include <vector>

#include "assets/audio_bag.h"

namespace {

using assets::audio_bag::AudioIndex;
using assets::audio_bag::AudioIndexMode;
using assets::shared_bytes::SharedBytes;
using Bytes = std::vector<std::uint8_t>;

// Builds one index and its bag in memory, shares them between the benchmarks, and sends them
// through AudioIndex::parse. The first benchmark times that parse. The other two parse once as
// preparation, then time lookups by name or the decoding of one sound found that way.
constexpr std::size_t kSounds = 3000;
constexpr std::uint32_t kSoundBytes = 4096;

void put_u32(Bytes& out, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

// 7919 shares no factor with 100000, so the names stay distinct while they jump about: 1 gives
// "snd7919.aud" and 13 gives "snd2947.aud". The longest has 12 characters and fits the 16-byte
// name field.
std::string sound_name(std::size_t i) { return "snd" + std::to_string((i * 7919) % 100000) + ".aud"; }

// A version-2 index of IMA ADPCM sounds in 1,024-byte mono blocks, in
// scattered name order, over a bag of flat blocks.
struct Pair {
  Bytes idx;
  Bytes bag;
};

Pair build_pair() {
  Pair pair;
  put_u32(pair.idx, 0);
  put_u32(pair.idx, 2);
  put_u32(pair.idx, kSounds);
  for (std::size_t i = 0; i < kSounds; ++i) {
    Bytes name(16, 0);
    const std::string text = sound_name(i);
    std::copy(text.begin(), text.end(), name.begin());
    pair.idx.insert(pair.idx.end(), name.begin(), name.end());
    // Sounds lie end to end in the bag, so sound 2 starts at 8192.
    put_u32(pair.idx, static_cast<std::uint32_t>(i * kSoundBytes));
    put_u32(pair.idx, kSoundBytes);
    put_u32(pair.idx, 22050);
    put_u32(pair.idx, 8);
    put_u32(pair.idx, 1024);
  }
  pair.bag.assign(kSounds * kSoundBytes, 0x37);
  // Steps from block header to block header, four to a sound. IMA step indexes run from 0 to 88,
  // so 40 is in range.
  for (std::size_t at = 0; at < pair.bag.size(); at += 1024) {
    pair.bag[at + 2] = 40;  // a valid step index in every block header
    pair.bag[at + 3] = 0;
  }
  return pair;
}

const Pair& pair() {
  static const Pair p = build_pair();
  return p;
}

void BM_AudioIndexParse(benchmark::State& state) {
  const SharedBytes bag = SharedBytes::from_vector(pair().bag);
  for (auto _ : state) {
    auto index = AudioIndex::parse(pair().idx, bag, AudioIndexMode::Retail);
    benchmark::DoNotOptimize(index);
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * kSounds));
}
BENCHMARK(BM_AudioIndexParse);

void BM_AudioIndexGet(benchmark::State& state) {
  const bool variant = state.range(0) != 0;
  const auto index = AudioIndex::parse(pair().idx, SharedBytes::from_vector(pair().bag), AudioIndexMode::Retail);
  std::vector<std::string> queries;
  // Takes every 17th sound, 177 names in all, and builds them before timing so that string work is
  // not measured.
  for (std::size_t i = 0; i < kSounds; i += 17) {
    std::string name = sound_name(i);
    // Cuts off ".aud", so "snd34623.aud" is asked for as "snd34623".
    if (variant) name.resize(name.size() - 4);  // found through "{}.aud"
    queries.push_back(name);
  }
  std::size_t next = 0;
  for (auto _ : state) {
    auto sound = index->get(queries[next]);
    benchmark::DoNotOptimize(sound);
    // One lookup an iteration, going back to the first name after the last.
    next = next + 1 == queries.size() ? 0 : next + 1;
  }
}
BENCHMARK(BM_AudioIndexGet)->Arg(0)->Arg(1);

void BM_DecodeBagAudio(benchmark::State& state) {
  const auto index = AudioIndex::parse(pair().idx, SharedBytes::from_vector(pair().bag), AudioIndexMode::Retail);
  const auto sound = index->get(sound_name(5)).value();
  for (auto _ : state) {
    auto audio = assets::audio_bag::decode_bag_audio(*sound.entry, sound.bytes);
    benchmark::DoNotOptimize(audio);
  }
  // Counts the 4,096 compressed bytes read, not the samples produced.
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kSoundBytes));
}
BENCHMARK(BM_DecodeBagAudio);

}  // namespace
