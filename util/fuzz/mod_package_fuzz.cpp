// Mod preparation on a hostile ZIP part: the central directory, entry names,
// Unix modes, sizes, checksums and deflated data. Each input becomes the only
// part of a mod folder; what is prepared is removed again.

#include <stdlib.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

#include "util/mod_package.h"

namespace {

const std::filesystem::path& mod_folder() {
  static const std::filesystem::path folder = [] {
    std::string pattern = (std::filesystem::temp_directory_path() / "tilmark-fuzz-mod-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) ::abort();
    return std::filesystem::path(pattern);
  }();
  return folder;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::filesystem::path part = mod_folder() / "part.zip";
  {
    std::ofstream out(part, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  }
  auto prepared = util::mod_package::prepare(mod_folder(), nullptr);
  if (prepared && *prepared) {
    volatile bool exists = std::filesystem::exists((*prepared)->path());
    static_cast<void>(exists);
  }
  return 0;
}
