// Reads arbitrary bytes as a game-data pack: every entry's metadata and
// data, then the plan and, for small plans, the unpack into a scratch
// folder. Every input must give a value or an error, never a crash, and no
// safe name may hold a component that could leave the destination.

#include <stdlib.h>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "util/resource_pack.h"
#include "util/zip_reader.h"

namespace {

constexpr std::uint64_t kMaxUnpack = 8 << 20;

const std::filesystem::path& folder() {
  static const std::filesystem::path path = [] {
    std::string pattern = (std::filesystem::temp_directory_path() / "tilmark-fuzz-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) abort();
    return std::filesystem::path(pattern);
  }();
  return path;
}

void check_safe(const std::vector<std::string>& components) {
  for (const auto& c : components) {
    if (c.empty() || c == "." || c == ".." || c.find('/') != std::string::npos || c.find('\\') != std::string::npos ||
        c.find('\0') != std::string::npos) {
      abort();
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  auto archive = util::zip_reader::Archive::open_memory({data, size});
  if (!archive) {
    (void)archive.error().message();
    return 0;
  }
  std::vector<std::uint8_t> buffer(64 << 10);
  for (std::uint64_t i = 0; i < archive->size(); ++i) {
    auto entry = archive->entry(i);
    if (!entry) continue;
    if (entry->safe_components) check_safe(*entry->safe_components);
    auto reader = archive->open_entry(*entry);
    if (!reader) continue;
    std::uint64_t total = 0;
    for (;;) {
      auto got = reader->read(buffer);
      if (!got || *got == 0) break;
      total += *got;
      if (total > entry->size) abort();  // the reader must stop at the declared size
    }
  }

  auto planned = util::resource_pack::plan(*archive);
  if (!planned) {
    (void)planned.error().message();
    return 0;
  }
  if (planned->game.empty()) abort();
  if (planned->bytes > kMaxUnpack) return 0;
  const std::filesystem::path out = folder() / "out";
  std::error_code ec;
  std::filesystem::create_directories(out, ec);
  std::atomic<bool> cancel{false};
  auto unpacked = util::resource_pack::unpack(*archive, *planned, out, cancel, [](std::uint64_t, std::uint64_t) {});
  if (!unpacked) (void)unpacked.error().message();
  std::filesystem::remove_all(out, ec);
  return 0;
}
