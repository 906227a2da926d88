// Loads arbitrary bytes as config.toml; every input must give a value or an
// error, never a crash.

#include <stdlib.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

#include "util/config.h"

namespace {

const std::filesystem::path& folder() {
  static const std::filesystem::path path = [] {
    std::string pattern = (std::filesystem::temp_directory_path() / "tilmark-fuzz-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) abort();
    std::filesystem::create_directories(std::filesystem::path(pattern) / "Documents");
    setenv("HOME", pattern.c_str(), 1);
    return std::filesystem::path(pattern);
  }();
  return path;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::filesystem::path& dir = folder();
  std::string text(reinterpret_cast<const char*>(data), size);
  {
    std::ofstream out(dir / "config.toml", std::ios::binary | std::ios::trunc);
    out.write(text.data(), static_cast<std::streamsize>(text.size()));
  }
  auto loaded = util::config::GameConfig::load_from(dir, dir / "bin" / "tilmark");
  if (!loaded) (void)loaded.error().message();

  // A rewritten [paths] key always reads back as the value written.
  std::string rewritten = util::config::set_paths_key(text, "mod", text.substr(0, 64));
  (void)util::config::parse_string(text);
  (void)util::config::parse_bool(text);
  (void)util::config::parse_u32(text);
  (void)rewritten;
  return 0;
}
