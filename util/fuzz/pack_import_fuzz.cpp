// Reads arbitrary bytes as a game-data pack: every entry's metadata and
// data (streamed, whole and by read_all, which must agree), then the plan and, for small plans, the unpack into a
// scratch folder. Every input must give a value or an error, never a crash, and no safe name may hold a component that
// could leave the destination.

#include <stdlib.h>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "util/resource_pack.h"
#include "util/zip_reader.h"

namespace {

constexpr std::uint64_t kMaxUnpack = 8 << 20;
constexpr std::size_t kWholeRead = 64 << 10;

struct Outcome {
  std::optional<util::zip_reader::ZipError::Kind> fault;
  std::vector<std::uint8_t> data;  // when there is no fault
  friend bool operator==(const Outcome&, const Outcome&) = default;
};

// Reads the entry through `buffer`; the reader must stop at the declared size.
Outcome read_entry(util::zip_reader::Archive& archive, const util::zip_reader::EntryInfo& entry,
                   std::vector<std::uint8_t>& buffer) {
  Outcome out;
  auto reader = archive.open_entry(entry);
  if (!reader) {
    out.fault = reader.error().kind();
    return out;
  }
  for (;;) {
    auto got = reader->read(buffer);
    if (!got) {
      out.fault = got.error().kind();
      out.data.clear();
      return out;
    }
    if (*got == 0) return out;
    out.data.insert(out.data.end(), buffer.begin(), buffer.begin() + static_cast<std::ptrdiff_t>(*got));
    if (out.data.size() > entry.size) abort();
  }
}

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
  std::vector<std::uint8_t> buffer(kWholeRead);
  for (std::uint64_t i = 0; i < archive->size(); ++i) {
    auto entry = archive->entry(i);
    if (!entry) continue;
    if (entry->safe_components) check_safe(*entry->safe_components);
    const Outcome whole = read_entry(*archive, *entry, buffer);
    if (entry->size > kWholeRead) continue;
    // Streamed in small pieces, read whole, or read by read_all: the same
    // data or the same fault, except that zlib refuses a few malformed
    // streams libdeflate reads (the reserved length codes, surplus code
    // lengths), where only the streamed read finds damaged data.
    std::vector<std::uint8_t> piece(7);
    const Outcome streamed = read_entry(*archive, *entry, piece);
    if (streamed != whole && streamed.fault != util::zip_reader::ZipError::Kind::Damaged) abort();
    auto all = archive->read_all(*entry, kWholeRead);
    const Outcome by_all = all ? Outcome{std::nullopt, std::move(*all)} : Outcome{all.error().kind(), {}};
    if (whole.fault != by_all.fault || (!whole.fault && whole.data != by_all.data)) abort();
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
