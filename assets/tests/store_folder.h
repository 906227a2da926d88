#pragma once

// Completes a game folder for an asset store: each archive a store needs to
// open and the folder lacks is added, holding one text file named after it.

#include <array>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <system_error>

#include "mix_test_writer.h"

namespace store_folder {

inline constexpr std::array<std::string_view, 10> kRequiredArchives = {
    "du2md.mix", "du2.mix",    "cachemd.mix", "cache.mix",   "localmd.mix",
    "local.mix", "conqmd.mix", "conquer.mix", "cameomd.mix", "cameo.mix"};

inline void add_required_archives(const std::filesystem::path& root) {
  std::error_code ec;
  for (std::string_view name : kRequiredArchives) {
    const std::filesystem::path path = root / name;
    if (std::filesystem::exists(path, ec)) continue;
    const mix_test::Bytes archive =
        mix_test::write(mix_test::pack({{std::string(name) + ".txt", mix_test::text_bytes(name)}}));
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(archive.data()), static_cast<std::streamsize>(archive.size()));
  }
}

}  // namespace store_folder
