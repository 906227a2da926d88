// Native file names from outside bytes: the views of a name, and a write,
// bounded read and delete in a scratch folder. A name written reads back as
// the bytes written, and a name that is refused leaves the folder as it was.

#include <stdlib.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>

#include "util/native_file_name.h"

namespace {

const std::filesystem::path& folder() {
  static const std::filesystem::path path = [] {
    std::string pattern = (std::filesystem::temp_directory_path() / "tilmark-fuzz-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) std::abort();
    return std::filesystem::path(pattern) / "box";
  }();
  return path;
}

std::size_t entries(const std::filesystem::path& dir) {
  std::error_code ec;
  std::size_t n = 0;
  for (auto it = std::filesystem::recursive_directory_iterator(dir, ec); !ec && it != decltype(it)(); it.increment(ec))
    ++n;
  return n;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  namespace nf = util::native_file_name;
  const std::span<const std::uint8_t> bytes(data, size);
  const nf::NativeFileName name = nf::NativeFileName::from_bytes(bytes);
  if (name.bytes().size() > size) std::abort();
  for (std::uint8_t b : name.bytes()) {
    if (b == 0) std::abort();
  }
  (void)name.display();
  (void)name.truncated(size / 2);
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  (void)name.is_ascii_name(text);
  if (nf::NativeFileName::from(text) != name) std::abort();

  const std::filesystem::path& dir = folder();
  std::error_code ec;
  std::filesystem::remove_all(dir, ec);
  std::filesystem::create_directories(dir, ec);
  const std::span<const std::uint8_t> content = bytes.subspan(std::min<std::size_t>(size, name.bytes().size() + 1));
  if (nf::write(dir, name, content, size % 2 == 0)) {
    if (!nf::available(dir, name)) std::abort();
    auto read = nf::read_limited(dir, name, 1 << 16);
    if (!read || !std::equal(read->begin(), read->end(), content.begin(), content.end())) std::abort();
    if (!content.empty() && nf::read_limited(dir, name, content.size() - 1)) std::abort();
    if (!nf::delete_file(dir, name)) std::abort();
  }
  if (entries(dir) != 0) std::abort();
  return 0;
}
