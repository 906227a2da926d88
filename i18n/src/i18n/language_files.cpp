/*
 * Finds language files by name in a folder, reads them under a size cap, and fetches the companion
 * files that belong to a tag. settings_files filters a folder's names through language_file_tag
 * and the identifier parser, and the paths it returns can then go to read_language_file for the
 * text. The installed folder is derived from the running program's own path, so it is absent where
 * that path can't be had. Nothing here keeps state between calls. Failures come back as an empty
 * optional, an empty list or a null buffer.
 */
#include "i18n/language_files.h"

#include <algorithm>
#include <expected>
#include <limits>
#include <system_error>

#include <fmt/format.h>

#include "i18n/language.h"
#include "i18n/language_tag.h"
#include "i18n/text.h"
#include "util/file_system.h"
#include "util/log.h"
#include "util/platform_dir.h"

namespace i18n {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view kLogTarget = "tilmark_i18n::i18n";
constexpr std::string_view kPrefix = "tilmark.";
constexpr std::string_view kSuffix = ".ini";

// The whole file; past `limit` bytes (a language file's cap, when one is given) it
// is refused.
std::expected<std::vector<std::uint8_t>, util::IoError> read_bytes(
    const fs::path& path, std::uint64_t limit = std::numeric_limits<std::uint64_t>::max()) {
  // One byte more than the limit is asked for, so that a file of exactly the limit can be told
  // from a longer one: with 4194304, up to 4194305 bytes are requested and only the extra byte
  // trips the size test below. The maximum value means no limit and stays as it is, because adding
  // 1 would wrap it to 0.
  const std::uint64_t most = limit == std::numeric_limits<std::uint64_t>::max() ? limit : limit + 1;
  auto bytes = util::file_system::read_capped(path, most);
  if (!bytes) return std::unexpected(std::move(bytes.error()));
  if (bytes->size() > limit) {
    return std::unexpected(util::IoError::custom(
        util::IoErrorKind::InvalidData,
        fmt::format("larger than the {} bytes ({} MiB) a language file may have", limit, limit >> 20)));
  }
  return bytes;
}

std::string as_text(std::vector<std::uint8_t> bytes) { return std::string(bytes.begin(), bytes.end()); }

std::optional<fs::path> executable_path() {
#if defined(__linux__)
  std::error_code ec;
  fs::path path = fs::read_symlink("/proc/self/exe", ec);
  if (ec || path.empty()) return std::nullopt;
  return path;
#else
  return std::nullopt;  // the platform layer has no path for the executable here
#endif
}

}  // namespace

std::optional<std::string_view> language_file_tag(std::string_view file_name) {
  // Keeps the prefix and suffix from sharing characters and the subtraction below from wrapping.
  // "tilmark.ini" has 11 bytes against 8 + 4 and is refused, though it starts and ends correctly;
  // "tilmark..ini" has 12 and gives an empty tag.
  if (file_name.size() < kPrefix.size() + kSuffix.size()) return std::nullopt;
  if (!equals_ascii_ignoring_case(file_name.substr(0, kPrefix.size()), kPrefix) ||
      !equals_ascii_ignoring_case(file_name.substr(file_name.size() - kSuffix.size()), kSuffix)) {
    return std::nullopt;
  }
  // The result is a view into file_name, so the caller must keep those characters alive while
  // using it.
  return file_name.substr(kPrefix.size(), file_name.size() - kPrefix.size() - kSuffix.size());
}

std::vector<LanguageFile> settings_files(const fs::path& folder) {
  std::vector<LanguageFile> files;
  std::error_code ec;
  fs::directory_iterator it(folder, ec);
  if (ec) return files;
  // The error_code forms report a failing folder without an exception; a failure midway ends the
  // walk and keeps the files found so far.
  for (; it != fs::directory_iterator(); it.increment(ec)) {
    if (ec) break;
    // Must outlive tag, which points into it; the tag is copied when the entry is stored.
    const std::string name = it->path().filename().string();
    if (!is_valid_utf8(name)) continue;
    std::optional<std::string_view> tag = language_file_tag(name);
    if (!tag || tag->empty() || equals_ascii_ignoring_case(*tag, kPseudoTag)) continue;
    if (!parse_language_identifier(*tag)) continue;
    files.push_back(LanguageFile{std::string(*tag), it->path()});
  }
  // Directory order is unspecified, and languages() lets a later file replace an earlier one of
  // the same tag, so the sort decides the winner: "DE" sorts before "de", and the file tagged "de"
  // prevails.
  std::stable_sort(files.begin(), files.end(), [](const LanguageFile& a, const LanguageFile& b) {
    if (a.tag != b.tag) return a.tag < b.tag;
    return a.path.native() < b.path.native();
  });
  return files;
}

std::optional<std::string> read_language_file(const fs::path& path) {
  auto bytes = read_bytes(path, kMaxLanguageFileSize);
  if (!bytes) {
    util::log::warn(kLogTarget, "Could not read {}: {}", to_utf8_lossy(path.native()), bytes.error().message());
    return std::nullopt;
  }
  std::string text = as_text(std::move(*bytes));
  // The size cap has already been applied here, so at most kMaxLanguageFileSize bytes are scanned.
  if (!is_valid_utf8(text)) {
    util::log::warn(kLogTarget, "{} is not UTF-8 text; skipped", to_utf8_lossy(path.native()));
    return std::nullopt;
  }
  return text;
}

std::optional<std::string> read_language_file_quietly(const fs::path& path) {
  auto bytes = read_bytes(path, kMaxLanguageFileSize);
  if (!bytes) return std::nullopt;
  std::string text = as_text(std::move(*bytes));
  if (!is_valid_utf8(text)) return std::nullopt;
  return text;
}

std::optional<fs::path> installed_language_dir_for(const fs::path& executable) {
  fs::path folder = executable.parent_path();
  // A bare program name without a folder has an empty parent path and gives nothing.
  if (folder.empty()) return std::nullopt;
  return util::platform_dir::packaged_resource_dir(folder, "languages");
}

std::optional<fs::path> installed_language_dir() {
  std::optional<fs::path> executable = executable_path();
  if (!executable) return std::nullopt;
  return installed_language_dir_for(*executable);
}

assets::shared_bytes::SharedBuffer companion(std::string_view tag, std::string_view suffix,
                                             std::span<const fs::path> folders, CompanionTable table) {
  const std::string name = fmt::format("{}{}.{}", kPrefix, tag, suffix);
  // The name must stay one component of each folder.
  const bool one_component = name.find_first_of(std::string_view("/\\\0", 3)) == std::string::npos;
  // A name that holds a separator or NUL leaves an empty span here, so no folder is tried, but the
  // built-in table is still searched.
  for (const fs::path& folder : one_component ? folders : std::span<const fs::path>()) {
    // A file that reads as empty still counts as found and hides later folders and the table.
    if (auto bytes = read_bytes(folder / name))
      return std::make_shared<const assets::shared_bytes::ByteBuffer>(std::move(*bytes));
  }
  for (const CompanionRow& row : table) {
    if (equals_ascii_ignoring_case(row.tag, tag)) {
      // Copies the row, so the returned buffer owns its bytes as one read from a folder does.
      return std::make_shared<const assets::shared_bytes::ByteBuffer>(row.bytes.begin(), row.bytes.end());
    }
  }
  return nullptr;
}

}  // namespace i18n
