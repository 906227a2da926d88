// The MIX reader on hostile bytes: header and index in all three forms,
// lookups, nested archives and the strict layout check. The first byte picks
// the mode: even, the bytes are an archive as given; odd, the rest is a plain
// index block (count, body size, entries) that is enciphered under a fixed key
// block first, so that fuzzed indexes reach the enciphered path.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "assets/blowfish.h"
#include "assets/mix_archive.h"
#include "assets/mix_crypto.h"

namespace {

const assets::mix_crypto::MixKeyMaterial& material() {
  static const assets::mix_crypto::MixKeyMaterial key = [] {
    std::vector<std::uint8_t> modulus(40);
    for (std::size_t i = 0; i < modulus.size(); ++i) modulus[i] = static_cast<std::uint8_t>(0x9B + 31 * i);
    modulus[0] |= 1;
    modulus[39] = 0xC7;
    return assets::mix_crypto::MixKeyMaterial(std::move(modulus), {0x01, 0x00, 0x01});
  }();
  return key;
}

const std::vector<std::uint8_t>& key_block() {
  static const std::vector<std::uint8_t> block = [] {
    std::vector<std::uint8_t> b(80);
    for (std::size_t i = 0; i < b.size(); ++i) b[i] = static_cast<std::uint8_t>(i * 7 + 3);
    b[39] = b[79] = 0;  // below the modulus
    return b;
  }();
  return block;
}

std::vector<std::uint8_t> enciphered(const std::uint8_t* data, std::size_t size) {
  static const auto blowfish = [] {
    auto key = assets::mix_crypto::extract_blowfish_key(key_block(), material());
    return assets::blowfish::Blowfish::create(*key);
  }();
  std::vector<std::uint8_t> out = {0, 0, static_cast<std::uint8_t>(size > 0 ? data[0] | 2 : 2), 0};
  out.insert(out.end(), key_block().begin(), key_block().end());
  const std::size_t index_start = out.size();
  if (size > 0) out.insert(out.end(), data + 1, data + size);
  for (std::size_t at = index_start; at + 8 <= out.size(); at += 8) {
    auto word = [&](std::size_t o) {
      return (std::uint32_t{out[o]} << 24) | (std::uint32_t{out[o + 1]} << 16) | (std::uint32_t{out[o + 2]} << 8) |
             std::uint32_t{out[o + 3]};
    };
    auto [l, r] = blowfish->encrypt(word(at), word(at + 4));
    for (int i = 0; i < 4; ++i) {
      out[at + i] = static_cast<std::uint8_t>(l >> (24 - 8 * i));
      out[at + 4 + i] = static_cast<std::uint8_t>(r >> (24 - 8 * i));
    }
  }
  return out;
}

bool padding(std::uint8_t b) { return b == 0 || b == 9 || b == 10 || b == 13 || (b >= 0x20 && b != 0x7F); }

void exercise(const assets::mix_archive::MixArchive& archive, int depth) {
  std::uint8_t sink = 0;
  for (const assets::mix_archive::MixEntry& entry : archive.entries()) {
    if (auto bytes = archive.get_by_id(entry.id); bytes && !bytes->empty()) sink ^= bytes->front() ^ bytes->back();
    if (auto shared = archive.get_shared_by_id(entry.id); shared && !shared->empty()) sink ^= shared->deref()[0];
    if (depth < 2) {
      auto nested = archive.nested_archive_by_id(entry.id);
      if (nested && *nested) exercise(**nested, depth + 1);
    }
  }
  static_cast<void>(archive.get_by_name("rulesmd.ini"));
  static_cast<void>(archive.validate_complete_layout(padding));
  volatile std::uint8_t keep = sink;
  static_cast<void>(keep);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  std::vector<std::uint8_t> bytes =
      (data[0] & 1) ? enciphered(data + 1, size - 1) : std::vector<std::uint8_t>(data + 1, data + size);
  auto archive = assets::mix_archive::MixArchive::from_bytes(std::move(bytes), material());
  if (archive) exercise(*archive, 0);
  return 0;
}
