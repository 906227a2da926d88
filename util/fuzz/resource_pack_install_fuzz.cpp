// A whole resource pack install from a ZIP built by the tests' writer out of
// the fuzzer's entries (or, for an odd first byte, the raw input), into a
// fresh scratch root. Nothing may land outside the root, progress never runs
// past its total, and a success leaves the game folder it names.

#include <stdlib.h>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "util/resource_pack.h"
#include "zip_test_writer.h"

namespace {

namespace fs = std::filesystem;

const fs::path& scratch() {
  static const fs::path path = [] {
    std::string pattern = (fs::temp_directory_path() / "tilmark-fuzz-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) std::abort();
    return fs::path(pattern);
  }();
  return path;
}

// Records of a flags byte, a name and a content, each length-prefixed by one
// byte; at most 16 entries of at most 255 bytes each.
std::vector<zip_test::Entry> entries(const std::uint8_t* data, std::size_t size) {
  std::vector<zip_test::Entry> out;
  std::size_t at = 0;
  auto take = [&](std::string& into) {
    if (at >= size) return;
    const std::size_t length = data[at++];
    const std::size_t n = std::min(length, size - at);
    into.assign(reinterpret_cast<const char*>(data + at), n);
    at += n;
  };
  while (at < size && out.size() < 16) {
    const std::uint8_t flags = data[at++];
    zip_test::Entry e;
    take(e.name);
    take(e.content);
    e.deflate = (flags & 1) != 0;
    if (flags & 2) e.unix_mode = (flags & 4) ? 0120777u : 040755u;
    if (flags & 8) e.declared_size = static_cast<std::uint32_t>(e.content.size() + (flags >> 6));
    if (flags & 16) e.crc = 0;
    e.encrypted = (flags & 32) != 0;
    out.push_back(std::move(e));
  }
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  namespace rp = util::resource_pack;
  if (size == 0) return 0;
  const fs::path& dir = scratch();
  std::error_code ec;
  fs::remove_all(dir, ec);
  fs::create_directories(dir / "root", ec);
  const fs::path zip = dir / "pack.zip";
  {
    const std::string bytes = (data[0] & 1) ? std::string(reinterpret_cast<const char*>(data + 1), size - 1)
                                            : zip_test::write(entries(data + 1, size - 1));
    std::ofstream out(zip, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  }
  const std::uint64_t free = (data[0] & 2) ? 64 : std::uint64_t{1} << 30;
  std::atomic<bool> cancel = false;
  std::uint64_t last = 0;
  auto progress = [&](std::uint64_t done, std::uint64_t total) {
    if (done > total || done < last) std::abort();
    last = done;
  };
  auto installed = rp::install(
      zip, dir / "root", cancel,
      [free](const fs::path&) -> std::expected<std::uint64_t, util::IoError> { return free; }, progress);
  if (installed) {
    if (!fs::is_directory(installed->game, ec)) std::abort();
    (void)rp::debug_form(*installed);
  } else {
    (void)installed.error().message();
  }
  for (const auto& entry : fs::directory_iterator(dir, ec)) {
    if (entry.path() != zip && entry.path() != dir / "root") std::abort();
  }
  return 0;
}
