// seeds_<library> <corpus-root> [--check]: writes every registered target's
// seeds into <corpus-root>/<stem>/, replacing what was there, or with --check
// reports each file that differs, is missing or is left over.

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "test_support/fuzz_seeds.h"

namespace {

namespace fs = std::filesystem;
using test_support::fuzz_seeds::registry;

// Writes the seeds of each registered target into its own folder, or with --check compares them
// with the files already there. The registry is filled by Register objects constructed before main
// runs, and main then calls each writer once. Problems are reported and counted without stopping
// the run, and the count decides the exit status.
constexpr std::size_t kMaxSeedBytes = 64 * 1024;

std::vector<std::uint8_t> read_file(const fs::path& path) {
  // A file that cannot be opened reads as empty, so the caller tests for existence first to tell
  // missing from different.
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

bool write_file(const fs::path& path, const std::vector<std::uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  return static_cast<bool>(out);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2 || argc > 3 || (argc == 3 && std::string_view(argv[2]) != "--check")) {
    std::fprintf(stderr, "usage: %s <corpus-root> [--check]\n", argv[0]);
    // Status 2 marks wrong usage, apart from the 1 given for faults.
    return 2;
  }
  const fs::path root = argv[1];
  const bool check = argc == 3;
  int faults = 0;
  auto fault = [&](const fs::path& path, const char* what) {
    std::fprintf(stderr, "seeds: %s %s\n", path.string().c_str(), what);
    ++faults;
  };
  for (const auto& entry : registry()) {
    const fs::path dir = root / entry.stem;
    const auto seeds = entry.writer();
    // The set catches a name made twice, which would overwrite its twin, and later tells leftover
    // files from expected ones.
    std::set<std::string> names;
    for (const auto& seed : seeds) {
      if (seed.bytes.size() > kMaxSeedBytes) fault(dir / seed.name, "is larger than 64 KiB");
      if (!names.insert(seed.name).second) fault(dir / seed.name, "is made twice");
    }
    std::error_code ec;
    if (!check) {
      // The whole folder goes first, so seeds that are no longer made do not linger.
      fs::remove_all(dir, ec);
      fs::create_directories(dir, ec);
      for (const auto& seed : seeds) {
        if (!write_file(dir / seed.name, seed.bytes)) fault(dir / seed.name, "cannot be written");
      }
      continue;
    }
    for (const auto& seed : seeds) {
      const fs::path path = dir / seed.name;
      if (!fs::is_regular_file(path, ec)) {
        fault(path, "is missing");
      } else if (read_file(path) != seed.bytes) {
        fault(path, "differs from what the generator makes");
      }
    }
    // With the error code passed in, a folder that does not exist yields no entries instead of
    // throwing; its seeds were already reported as missing above.
    for (const auto& file : fs::directory_iterator(dir, ec)) {
      if (!names.contains(file.path().filename().string())) fault(file.path(), "is not made by the generator");
    }
  }
  if (faults != 0 && check) std::fprintf(stderr, "seeds: run scripts/fuzz-seeds to remake them\n");
  return faults == 0 ? 0 : 1;
}
