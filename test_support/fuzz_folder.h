#pragma once

// A folder of files packed into one fuzz input, for the targets whose reader
// takes a folder. Each file is a one-byte name length, the name ('/' parts
// make subfolders), a two-byte little-endian content length and the content;
// a short record takes what is left. At most 16 files; a name part that is
// empty, "." or ".." or holds a NUL or '\' is skipped with its file.

#include <stdlib.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace test_support::fuzz_folder {

struct File {
  std::string name;
  std::vector<std::uint8_t> bytes;
};

inline constexpr std::size_t kMaxFiles = 16;

// The input that unpacks to `files` (names over 255 bytes and contents over
// 65535 bytes are cut).
inline std::vector<std::uint8_t> pack(const std::vector<File>& files) {
  std::vector<std::uint8_t> out;
  for (const File& file : files) {
    const std::size_t name = std::min<std::size_t>(file.name.size(), 255);
    const std::size_t size = std::min<std::size_t>(file.bytes.size(), 65535);
    out.push_back(static_cast<std::uint8_t>(name));
    out.insert(out.end(), file.name.begin(), file.name.begin() + static_cast<std::ptrdiff_t>(name));
    out.push_back(static_cast<std::uint8_t>(size & 0xFF));
    out.push_back(static_cast<std::uint8_t>(size >> 8));
    out.insert(out.end(), file.bytes.begin(), file.bytes.begin() + static_cast<std::ptrdiff_t>(size));
  }
  return out;
}

inline std::vector<std::uint8_t> text(std::string_view s) { return {s.begin(), s.end()}; }

inline std::vector<File> unpack(std::span<const std::uint8_t> data) {
  std::vector<File> files;
  std::size_t at = 0;
  auto take = [&](std::size_t count) {
    const std::size_t n = std::min(count, data.size() - at);
    const auto piece = data.subspan(at, n);
    at += n;
    return piece;
  };
  while (at < data.size() && files.size() < kMaxFiles) {
    const auto name = take(data[at++]);
    std::size_t size = 0;
    if (at < data.size()) size = data[at++];
    if (at < data.size()) size |= static_cast<std::size_t>(data[at++]) << 8;
    const auto bytes = take(size);
    files.push_back({std::string(name.begin(), name.end()), {bytes.begin(), bytes.end()}});
  }
  return files;
}

// The relative path of a packed name, or empty when a part is unsafe.
inline std::filesystem::path safe_path(std::string_view name) {
  std::filesystem::path out;
  while (true) {
    const std::size_t slash = name.find('/');
    const std::string_view part = name.substr(0, slash);
    if (part.empty() || part == "." || part == ".." || part.find('\0') != std::string_view::npos ||
        part.find('\\') != std::string_view::npos) {
      return {};
    }
    out /= std::string(part);
    if (slash == std::string_view::npos) return out;
    name.remove_prefix(slash + 1);
  }
}

// Writes the packed files under `root` (emptied first); later files with an
// earlier file's path overwrite it, and a file whose folder is a file is left
// out.
inline void write(const std::filesystem::path& root, std::span<const std::uint8_t> data) {
  std::error_code ec;
  std::filesystem::remove_all(root, ec);
  std::filesystem::create_directories(root, ec);
  for (const File& file : unpack(data)) {
    const std::filesystem::path relative = safe_path(file.name);
    if (relative.empty()) continue;
    const std::filesystem::path path = root / relative;
    std::filesystem::create_directories(path.parent_path(), ec);
    if (std::filesystem::is_directory(path, ec)) continue;
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(file.bytes.data()), static_cast<std::streamsize>(file.bytes.size()));
  }
}

// A fresh scratch folder under the temporary folder, made once per process.
inline const std::filesystem::path& scratch() {
  static const std::filesystem::path path = [] {
    std::string pattern = (std::filesystem::temp_directory_path() / "tilmark-fuzz-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) std::abort();
    return std::filesystem::path(pattern);
  }();
  return path;
}

}  // namespace test_support::fuzz_folder
