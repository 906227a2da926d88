#pragma once

// The rules by which archive identifiers and file names name archives.

#include <filesystem>
#include <string_view>

namespace assets::asset_manager {

// Whether an archive identifier names the archive: the whole identifier, the
// text after a leading "nested:" (that prefix in lower case only), or the text
// after the last "->", each trimmed of white space, compared with the name
// ignoring ASCII case.
bool archive_name_matches(std::string_view identifier, std::string_view name);

// Whether a start-up archive belongs to the expansion: its stem, ASCII
// lower-cased and without trailing digits, is longer than two bytes and ends
// in "md".
bool is_md_startup_archive(std::string_view file_name);

// Whether a file on disk belongs to the family of .mix archives whose stems
// begin with the prefix (ASCII case ignored). An empty prefix matches every
// .mix file.
bool mix_wildcard_family_matches(const std::filesystem::path& path, std::string_view prefix);

}  // namespace assets::asset_manager
