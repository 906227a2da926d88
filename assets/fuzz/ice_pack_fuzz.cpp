// The ice pack's checked read of files unpacked from the input into a
// scratch folder, against a table of the first file's own length and digest
// (so a match is reachable) or of fixed bytes, by the first byte's low bit.
// A file that passes is exactly the expected bytes.

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <string_view>

#include "assets/ice_pack.h"
#include "test_support/fuzz_folder.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  namespace ice = assets::ice_pack;
  namespace folder = test_support::fuzz_folder;
  if (size == 0) return 0;
  const std::span<const std::uint8_t> rest(data + 1, size - 1);
  const auto& root = folder::scratch();
  folder::write(root, rest);
  const auto files = folder::unpack(rest);

  static constexpr std::string_view kFixed = "[IceTiles]\n";
  const std::span<const std::uint8_t> fixed(reinterpret_cast<const std::uint8_t*>(kFixed.data()), kFixed.size());
  std::span<const std::uint8_t> expected = fixed;
  if ((data[0] & 1) && !files.empty()) expected = files.front().bytes;
  const std::array<ice::PackEntry, 2> table = {{
      {"tilm_ice.mix", expected.size(), util::sha256::sha256_bytes(expected)},
      {"tilm_ice_tiles.ini", fixed.size(), util::sha256::sha256_bytes(fixed)},
  }};
  for (const ice::PackEntry& entry : table) {
    auto bytes = ice::verified_file(root, entry);
    if (bytes && (bytes->size() != entry.length || util::sha256::sha256_bytes(*bytes) != entry.digest)) std::abort();
    if (!bytes) static_cast<void>(bytes.error().message());
  }
  auto loaded = ice::load_from(root, table);
  if (!loaded) static_cast<void>(loaded.error().message());
  return 0;
}
