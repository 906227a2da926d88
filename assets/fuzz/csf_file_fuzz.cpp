// The CSF reader on hostile bytes: the table, the ordered conversion, the same
// bytes merged as a supplement, lookups, and the bytes as a format text.

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "assets/csf_file.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::span<const std::uint8_t> bytes(data, size);
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const std::vector<assets::csf_file::CsfArg> args = {std::int64_t{-7}, "name", std::int64_t{INT64_MIN}, "x"};
  static_cast<void>(assets::csf_file::format_csf(text, args));

  auto file = assets::csf_file::CsfFile::from_bytes(bytes);
  if (!file) return 0;
  for (const auto& [key, value] : file->entries()) static_cast<void>(file->text(key));
  static_cast<void>(file->text(text.substr(0, 80)));
  file->make_ordered();
  static_cast<void>(file->append_onyx(bytes, true));
  for (const auto& [key, value] : file->entries()) static_cast<void>(file->get(key));
  static_cast<void>(file->text("NOSTR:" + std::string(text.substr(0, 200))));
  return 0;
}
