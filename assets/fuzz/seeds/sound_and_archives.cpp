// Seeds for the sound, string table and archive targets, made by the tests'
// writers.

#include <cstdint>
#include <vector>

#include "assets/audio_bag.h"
#include "aud_test_writer.h"
#include "audio_bag_test_writer.h"
#include "csf_test_writer.h"
#include "mix_test_writer.h"
#include "test_support/fuzz_seeds.h"
#include "wav_test_writer.h"

namespace {

using test_support::fuzz_seeds::Register;
using test_support::fuzz_seeds::Seed;
using Bytes = std::vector<std::uint8_t>;

// IMA ADPCM nibbles that swing up and down.
Bytes adpcm(std::size_t n) {
  Bytes out(n);
  // The cast drops the high bits, so the bytes run 0x70, 0x83, 0x96 and wrap at i = 8, where 0x108
  // becomes 0x08.
  for (std::size_t i = 0; i < n; ++i) out[i] = static_cast<std::uint8_t>(0x70 + 0x13 * i);
  return out;
}

std::vector<Seed> aud_seeds() {
  using namespace aud_test;
  Bytes ima = aud_header(99, 2, 64);
  add_chunk(ima, adpcm(16));
  add_chunk(ima, adpcm(8));
  Bytes delta = aud_header(1, 0, 32);
  add_chunk(delta, adpcm(16), 32);
  // Channels, block align (LE), then IMA blocks: the first three bytes also
  // read as an AUD header that fails.
  Bytes blocks = {1, 36, 0};
  // Each block is 4 header bytes plus 32 bytes of nibbles, which must add up to the 36 given as
  // block align above.
  for (int b = 0; b < 2; ++b) {
    blocks.insert(blocks.end(), {0x10, 0x00, 0x05, 0x00});
    const Bytes body = adpcm(32);
    blocks.insert(blocks.end(), body.begin(), body.end());
  }
  return {{"ima.aud", ima}, {"delta.aud", delta}, {"ima-blocks.bin", blocks}};
}

std::vector<Seed> wav_seeds() {
  using namespace wav_test;
  Bytes pcm = riff();
  // An odd-sized chunk ahead of "fmt " makes the reader step over one it doesn't need, and RIFF
  // chunks are aligned to even offsets.
  chunk(pcm, "LIST", Bytes(3, 'x'));
  // Two channels of 16 bits make 4-byte frames, so the 24 data bytes hold six of them.
  chunk(pcm, "fmt ", fmt_body(1, 2, 22050, 4, 16));
  chunk(pcm, "data", Bytes(24, 1));
  Bytes ima = riff();
  chunk(ima, "fmt ", fmt_body(0x11, 1, 22050, 36, 4, 20));
  Bytes block = {0x10, 0x00, 0x05, 0x00};
  const Bytes body = adpcm(32);
  block.insert(block.end(), body.begin(), body.end());
  chunk(ima, "data", block);
  Bytes eight = riff();
  chunk(eight, "fmt ", fmt_body(1, 1, 8000, 1, 8));
  chunk(eight, "data", Bytes{0, 64, 128, 255, 7});
  return {{"pcm16.wav", pcm}, {"ima.wav", ima}, {"pcm8-odd.wav", eight}};
}

// Two length bytes (LE), the index, then the bag.
std::vector<Seed> audio_bag_seeds() {
  using namespace audio_test;
  // The index must stay below 65536 bytes for its length to fit: 300 is stored as 0x2C, 0x01. The
  // bag needs no length, as it takes the rest.
  auto pair_seed = [](const Bytes& idx, const Bytes& bag) {
    Bytes out = {static_cast<std::uint8_t>(idx.size()), static_cast<std::uint8_t>(idx.size() >> 8)};
    out.insert(out.end(), idx.begin(), idx.end());
    out.insert(out.end(), bag.begin(), bag.end());
    return out;
  };
  PairWriter pcm;
  // "BOOM" is added twice with different data, so the index holds a duplicate name.
  pcm.add("BOOM", Bytes(8, 3)).add("BOOM", {3, 4, 5}).add("ALARM", {6}, assets::audio_bag::kFlagStereo);
  Bytes block = {0x10, 0x00, 0x05, 0x00};
  const Bytes body = adpcm(60);
  block.insert(block.end(), body.begin(), body.end());
  PairWriter ima;
  // The last argument equals the size of the block: 4 header bytes plus 60 of nibbles.
  ima.add("VOICE", block, assets::audio_bag::kFlagImaAdpcm | assets::audio_bag::kFlag16Bit, 64);
  return {{"retail-32.bag", pair_seed(retail_idx(pcm.records, 32), pcm.bag)},
          {"retail-36-ima.bag", pair_seed(retail_idx(ima.records, 36), ima.bag)},
          {"onyx.bag", pair_seed(onyx_idx(pcm.records, 36), pcm.bag)}};
}

// The first table has a value with an extra name attached and a label without values; the second
// has a label with two values.
std::vector<Seed> csf_seeds() {
  using namespace csf_test;
  return {
      {"v3.csf", table(3, 0, {{"GUI:Ok", {u"OK"}}, {"Name:Vela", {{u"Vela %s", "vela.wav"}}}, {"Empty", {}}})},
      {"v2-pair.csf", table(2, 1, {{"TXT:Two", {u"first", u"second"}}, {"GUI:Quit", {u"Quit %d%%"}}})},
  };
}

// The first byte picks plain (even) or enciphered input; enciphered input
// brings its own flags byte and the index the target enciphers.
std::vector<Seed> mix_seeds() {
  using namespace mix_test;
  // Becomes "local.mix" below, so each outer archive contains another archive.
  const Bytes nested = write(pack({{"inner.ini", text_bytes("[General]\nName=inner\n")}}));
  const std::vector<File> files = {
      {"rulesmd.ini", text_bytes("[General]\r\n")}, {"local.mix", nested}, {"blank.pal", Bytes(48, 0)}};
  Bytes plain = {0};
  const Bytes archive = write(pack(files));
  plain.insert(plain.end(), archive.begin(), archive.end());
  Bytes checksum = {0};
  const Bytes signed_archive = write(pack(files, Header::Plain, assets::mix_archive::MixArchive::kFlagChecksum));
  checksum.insert(checksum.end(), signed_archive.begin(), signed_archive.end());
  // 2 is even as well, so the classic archive also goes in plain.
  Bytes classic = {2};
  const Bytes old = write(pack(files, Header::Classic));
  classic.insert(classic.end(), old.begin(), old.end());
  Bytes enciphered = {1, 0};
  Bytes index = old;
  // The index takes 6 bytes plus 12 per file, so three files give 42. Six zeros then go between
  // index and file data to reach 48, a multiple of 8; the outer modulo adds none when the size
  // already is one.
  const std::size_t index_size = 6 + 12 * files.size();
  index.insert(index.begin() + index_size, (8 - index_size % 8) % 8, 0);
  enciphered.insert(enciphered.end(), index.begin(), index.end());
  return {{"plain.mix", plain}, {"checksum.mix", checksum}, {"classic.mix", classic}, {"enciphered.mix", enciphered}};
}

// Target names are written out in full, as they don't all follow the list names: csf_seeds serves
// csf_file_fuzz and mix_seeds serves mix_archive_fuzz.
const Register kAud("aud_fuzz", aud_seeds);
const Register kWav("wav_fuzz", wav_seeds);
const Register kAudioBag("audio_bag_fuzz", audio_bag_seeds);
const Register kCsf("csf_file_fuzz", csf_seeds);
const Register kMix("mix_archive_fuzz", mix_seeds);

}  // namespace
