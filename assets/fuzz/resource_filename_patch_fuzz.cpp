// The library filename patch reader on hostile bytes, through the bounded
// header test first as the discovery reads them.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>
#include <variant>

#include "assets/resource_filename_patch.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  namespace patch = assets::resource_filename_patch;
  const std::span<const std::uint8_t> bytes(data, size);
  std::size_t have = 0;
  while (true) {
    const patch::HeaderVerdict verdict = patch::patch_header(bytes.first(have));
    const auto* need = std::get_if<patch::NeedBytes>(&verdict);
    if (need == nullptr || need->count > size || need->count <= have || need->count > patch::kMaxHeaderBytes) break;
    have = need->count;
  }
  const bool hooks = size > 0 && (data[0] & 1) != 0;
  auto names = patch::read(
      bytes, [&] { return hooks; }, "playmd.exe");
  if (names) {
    static_cast<void>(patch::finish_names(*names, assets::asset_manager::MediaArchiveMode::cd_wildcard()));
  }
  return 0;
}
