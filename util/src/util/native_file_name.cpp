/*
 * Holds file names as raw bytes and reads, writes, deletes and looks up the files they name. A
 * name is cut at its first zero byte when built and is decoded to text when joined to a folder.
 * Writing and deleting first require the decoded text to be a single path component, and refuse it
 * with InvalidInput before touching the disk. Failures come back as IoError values, except that
 * the lookup gives a plain bool.
 */
#include "util/native_file_name.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <limits>

#include "util/ascii.h"
#include "util/file_system.h"
#include "util/native_string.h"
#include "util/utf8.h"

namespace util::native_file_name {
namespace {

constexpr std::string_view kSizeLimit = "file exceeds size limit";

std::filesystem::path path_of(const std::filesystem::path& folder, const NativeFileName& name) {
  return folder / name.display();
}

// Names from saves and maps reach the file system only as one plain
// component: no "." or "..", no separator, no drive, no control character.
bool is_single_component(std::string_view name) {
  if (name.empty() || name == "." || name == "..") return false;
  std::size_t at = 0;
  while (at < name.size()) {
    // Decoding moves the position on by a whole character. Byte tests would not do for the
    // controls U+0080 to U+009F, which take two bytes in UTF-8.
    const char32_t c = utf8::next_code_point(name, at);
    if (c == U'/' || c == U'\\' || c == U':') return false;
    if (c < 0x20 || (c >= 0x7F && c <= 0x9F)) return false;
  }
  return true;
}

std::expected<std::filesystem::path, IoError> checked_path(const std::filesystem::path& folder,
                                                           const NativeFileName& name) {
  // The text that is checked is the very text that is joined. Checking the raw bytes instead could
  // miss what decoding turns them into.
  const std::string text = name.display();
  if (!is_single_component(text)) {
    return std::unexpected(IoError::custom(IoErrorKind::InvalidInput, "file name is not a single path component"));
  }
  return folder / text;
}

}  // namespace

NativeFileName NativeFileName::from(std::string_view text) {
  const std::vector<std::uint8_t> encoded = native_string::acp_encode(text);
  // Going through from_bytes applies the cut at a zero byte to text as well.
  return from_bytes(encoded);
}

NativeFileName NativeFileName::from_bytes(std::span<const std::uint8_t> bytes) {
  NativeFileName name;
  // Without a zero byte the search ends at the end of the span and the whole span is kept; the
  // bytes 41 42 00 43 keep 41 42.
  const auto end = std::find(bytes.begin(), bytes.end(), std::uint8_t{0});
  name.bytes_.assign(bytes.begin(), end);
  return name;
}

NativeFileName NativeFileName::truncated(std::size_t n) const {
  NativeFileName name;
  // The minimum keeps the end iterator inside the bytes when n is larger than the name.
  name.bytes_.assign(bytes_.begin(), bytes_.begin() + static_cast<std::ptrdiff_t>(std::min(n, bytes_.size())));
  return name;
}

bool NativeFileName::is_ascii_name(std::string_view text) const {
  return ascii::equals_ignore_case(std::string_view(reinterpret_cast<const char*>(bytes_.data()), bytes_.size()), text);
}

std::string NativeFileName::display() const { return native_string::acp_decode(bytes_); }

std::expected<std::vector<std::uint8_t>, IoError> read_limited(const std::filesystem::path& folder,
                                                               const NativeFileName& name, std::uint64_t limit) {
  auto file = file_system::File::open_read(path_of(folder, name));
  if (!file) return std::unexpected(std::move(file.error()));
  auto size = file->size();
  if (!size) return std::unexpected(std::move(size.error()));
  // Refuses a file already too large before reading its contents.
  if (*size > limit) return std::unexpected(IoError::custom(IoErrorKind::InvalidData, std::string(kSizeLimit)));
  // One byte more than the limit is requested, so that a file that grew after the size check shows
  // up: with a limit of 100, getting 101 bytes means too large. The highest limit stays as it is,
  // since adding 1 would wrap to 0.
  const std::uint64_t most = limit == std::numeric_limits<std::uint64_t>::max() ? limit : limit + 1;
  auto bytes = file_system::read_capped(*file, most);
  if (!bytes) return std::unexpected(std::move(bytes.error()));
  if (bytes->size() > limit) return std::unexpected(IoError::custom(IoErrorKind::InvalidData, std::string(kSizeLimit)));
  return bytes;
}

std::expected<void, IoError> write(const std::filesystem::path& folder, const NativeFileName& name,
                                   std::span<const std::uint8_t> bytes, bool replace) {
  auto target = checked_path(folder, name);
  if (!target) return std::unexpected(std::move(target.error()));
  if (!replace) return file_system::write_new(*target, bytes);
  // The bytes are staged in the target's own folder and then renamed onto the target, because a
  // rename cannot cross file systems.
  return file_system::write_staged(
      folder, bytes, [&](const std::filesystem::path& staged) { return file_system::rename_over(staged, *target); });
}

std::expected<void, IoError> delete_file(const std::filesystem::path& folder, const NativeFileName& name) {
  auto target = checked_path(folder, name);
  if (!target) return std::unexpected(std::move(target.error()));
  // unlink removes a symbolic link itself, not the file it points to. errno is read at once,
  // before another call can change it.
  if (::unlink(target->c_str()) != 0) return std::unexpected(IoError::from_errno(errno));
  return {};
}

bool available(const std::filesystem::path& folder, const NativeFileName& name) {
  return file_system::exists(path_of(folder, name));
}

}  // namespace util::native_file_name
