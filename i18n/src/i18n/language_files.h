#pragma once

// Where language files live and how they are read.
//
// A language file is named "tilmark." + tag + ".ini" (prefix and suffix in
// any ASCII case, the tag as written). Its companions sit beside it as
// "tilmark." + tag + ".subtitles.txt" (movie subtitles, raw bytes) and
// "tilmark." + tag + ".cameos" (cameo labels), or come built in.
//
// Three folders hold language files: the installed language folder among the
// program's packaged resources, the settings folder (the player's own files)
// and, for the language file watch only, the checkout folder "i18n/catalogs".

#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "assets/shared_bytes.h"

namespace i18n {

inline constexpr std::string_view kSubtitlesSuffix = "subtitles.txt";
inline constexpr std::string_view kCameosSuffix = "cameos";

struct LanguageFile {
  std::string tag;  // from the file name, letter case unchanged
  std::filesystem::path path;

  friend bool operator==(const LanguageFile&, const LanguageFile&) = default;
};

// One built-in companion file.
struct CompanionRow {
  std::string_view tag;
  std::span<const std::uint8_t> bytes;
};
using CompanionTable = std::span<const CompanionRow>;

// The tag of a name "tilmark.<tag>.ini" (12 bytes at least, prefix and suffix
// in any ASCII case), when it has one at all; the tag is not checked further.
std::optional<std::string_view> language_file_tag(std::string_view file_name);

// The language files of a folder: names with a tag that is a valid language
// identifier and not the pseudo-language's, sorted by tag (byte-wise) then
// path. An unlistable folder gives none; the kind of entry is not tested.
std::vector<LanguageFile> settings_files(const std::filesystem::path& folder);

// The largest language file read. A language file is kilobytes; a larger one
// is refused unread rather than parsed into many times its size.
inline constexpr std::uint64_t kMaxLanguageFileSize = 4 * 1024 * 1024;

// The file's text; none (after a warning) when it cannot be read, is larger
// than kMaxLanguageFileSize or is not UTF-8. A byte-order mark is left for
// the catalog parser.
std::optional<std::string> read_language_file(const std::filesystem::path& path);

// The file's bytes as text, none when unreadable, too large or not UTF-8; no
// message.
std::optional<std::string> read_language_file_quietly(const std::filesystem::path& path);

// The "languages" folder among the running program's packaged resources.
std::optional<std::filesystem::path> installed_language_dir();
// The same for a program at the given path.
std::optional<std::filesystem::path> installed_language_dir_for(const std::filesystem::path& executable);

// The bytes of "tilmark.<tag>.<suffix>" from the first folder that can read
// it (a missing or unreadable file moves on silently), else from the first
// row of the table whose tag equals the tag ignoring ASCII case; null when
// none has it.
assets::shared_bytes::SharedBuffer companion(std::string_view tag, std::string_view suffix,
                                             std::span<const std::filesystem::path> folders, CompanionTable table);

}  // namespace i18n
