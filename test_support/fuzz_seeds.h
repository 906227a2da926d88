#pragma once

// The seed corpora of the fuzz targets. Each `<library>/fuzz/seeds/*.cpp`
// registers, per target stem, a function that makes its seeds with the
// system's or the tests' writers; `seeds_<library>` writes them into
// `<library>/fuzz/corpus/<stem>/` or checks that the committed files match.
//
//   std::vector<Seed> aud_seeds() { return {{"mono.aud", write_aud(...)}}; }
//   const Register kAud("aud_fuzz", aud_seeds);

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace test_support::fuzz_seeds {

struct Seed {
  std::string name;
  std::vector<std::uint8_t> bytes;
};

using Writer = std::vector<Seed> (*)();

struct Entry {
  std::string stem;
  Writer writer;
};

inline std::vector<Entry>& registry() {
  static std::vector<Entry> entries;
  return entries;
}

struct Register {
  Register(std::string stem, Writer writer) { registry().push_back({std::move(stem), writer}); }
};

inline std::vector<std::uint8_t> text(std::string_view s) { return {s.begin(), s.end()}; }

}  // namespace test_support::fuzz_seeds
