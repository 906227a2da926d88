// Mounting a MIX archive of 10,000 entries into an asset store (mapping,
// index parse, id index) and looking names up through the store's whole
// chain (room, pins, loose files, id index, the archive's index).

#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "assets/asset_manager/asset_store.h"
#include "assets/mix_hash.h"

namespace {

namespace fs = std::filesystem;
// Writes a temporary game folder once and runs two benchmarks on it. One times mounting the large
// archive into a freshly opened store, the other times finding its names in a store that stays
// mounted. The folder is made on first use, before timing starts, and is deleted when the program
// exits normally.
constexpr int kEntries = 10000;

// Writes the low byte first, whatever the byte order of the machine.
void put_u16(std::vector<std::uint8_t>& out, std::uint16_t v) {
  out.push_back(static_cast<std::uint8_t>(v));
  out.push_back(static_cast<std::uint8_t>(v >> 8));
}
void put_u32(std::vector<std::uint8_t>& out, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

// A newer-header archive with a plain index, 16 bytes per file.
std::vector<std::uint8_t> archive_bytes(const std::vector<std::string>& names) {
  std::vector<std::uint8_t> out;
  // The leading zero word tells the newer header from the older one, which starts with the file
  // count. The zero flags after it mean a plain index.
  put_u16(out, 0);
  put_u16(out, 0);
  // The count has 16 bits, so an archive built here can hold at most 65,535 names; 10,000 fits.
  put_u16(out, static_cast<std::uint16_t>(names.size()));
  put_u32(out, static_cast<std::uint32_t>(names.size() * 16));
  std::uint32_t offset = 0;
  for (const std::string& name : names) {
    put_u32(out, assets::mix_hash::mix_hash(name));
    // Offsets count from the start of the file data, not of the archive: the third file is at 32.
    put_u32(out, offset);
    put_u32(out, 16);
    offset += 16;
  }
  // Appends the file data as filler. For 10,000 names the archive is 10 header bytes, 120,000 of
  // index and 160,000 of data.
  out.resize(out.size() + names.size() * 16, 0xAB);
  return out;
}

void write(const fs::path& path, const std::vector<std::uint8_t>& bytes) {
  // The stream is a temporary, so the file is flushed and closed by the end of this statement.
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// A game folder holding the required startup archives and "units.mix".
struct GameFolder {
  GameFolder() {
    std::string pattern = (fs::temp_directory_path() / "tilmark-bench-XXXXXX").string();
    // mkdtemp replaces the X letters in place, so it needs a writable buffer, which then holds the
    // real folder name.
    if (::mkdtemp(pattern.data()) == nullptr) std::abort();
    root = pattern;
    for (const char* name : {"du2md.mix", "du2.mix", "cachemd.mix", "cache.mix", "localmd.mix", "local.mix",
                             "conqmd.mix", "conquer.mix", "cameomd.mix", "cameo.mix"}) {
      write(root / name, archive_bytes({std::string(name) + ".txt"}));
    }
    for (int i = 0; i < kEntries; ++i) names.push_back("unit" + std::to_string(i) + ".shp");
    write(root / "units.mix", archive_bytes(names));
  }
  ~GameFolder() {
    // With an error code the removal reports failure without throwing, as a destructor must not
    // throw.
    std::error_code ignored;
    fs::remove_all(root, ignored);
  }
  assets::asset_manager::AssetStore open() const {
    return std::move(
               assets::asset_manager::AssetStore::create(root, assets::asset_manager::MediaArchiveMode::numbered(2)))
        .value();
  }

  fs::path root;
  std::vector<std::string> names;
};

const GameFolder& folder() {
  static const GameFolder f;
  return f;
}

void BM_StoreMount10000(benchmark::State& state) {
  const GameFolder& game = folder();
  for (auto _ : state) {
    state.PauseTiming();
    {
      // The inner scope makes the store and the mount result go away while the timer is paused, so
      // neither opening nor closing the store is counted.
      assets::asset_manager::AssetStore store = game.open();
      state.ResumeTiming();
      auto mounted = store.mount_named_archive("units.mix", true);
      benchmark::DoNotOptimize(mounted);
      state.PauseTiming();
      if (!mounted || !*mounted) state.SkipWithError("units.mix did not mount");
    }
    state.ResumeTiming();
  }
}
BENCHMARK(BM_StoreMount10000)->Unit(benchmark::kMicrosecond);

void BM_StoreLookup10000(benchmark::State& state) {
  const GameFolder& game = folder();
  assets::asset_manager::AssetStore store = game.open();
  if (!store.mount_named_archive("units.mix", true)) state.SkipWithError("units.mix did not mount");
  std::size_t found = 0;
  for (auto _ : state) {
    for (const std::string& name : game.names) {
      auto bytes = store.get_ref(name);
      // Adds 1 for a name found and 0 for a miss; the total is checked after the loop.
      found += bytes.has_value();
      benchmark::DoNotOptimize(bytes);
    }
  }
  if (found != game.names.size() * state.iterations()) state.SkipWithError("a name was not found");
  // Inverting the rate gives elapsed seconds divided by lookups: 0.1 s over 2,000,000 lookups is
  // 50 ns.
  state.counters["ns_per_lookup"] = benchmark::Counter(static_cast<double>(state.iterations()) * kEntries,
                                                       benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_StoreLookup10000)->Unit(benchmark::kMicrosecond);

}  // namespace
