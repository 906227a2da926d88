/*
 * Turns Windows-style names into files on disk and keeps the result inside a chosen root.
 * path_parts splits and checks a name, then resolve_file walks it from the root one part at a
 * time, resolving links at each step. resolve_client_file and theme_file build on that walk, the
 * first to answer in terms of the caller's own folder, the second to try a theme's folder before
 * the plain one. An error means a refused name or a failed resolution, while an empty optional
 * means that no regular file was found.
 */
#include "assets/client_install/client_paths.h"

#include <system_error>

#include "assets/client_install.h"
#include "util/case_insensitive_path.h"
#include "util/quoted.h"
#include "util/utf8.h"

namespace assets::client_install::client_paths {
namespace {

bool is_control(char32_t c) { return c <= 0x1F || (c >= 0x7F && c <= 0x9F); }

// A leading, doubled or trailing separator shows up here as an empty part, so "/a", "a//b" and
// "a/" are refused. The ':' test keeps out drive prefixes such as "C:".
bool refused_part(std::string_view part) {
  if (part.empty() || part == "." || part == ".." || part.find(':') != std::string_view::npos) return true;
  for (std::size_t position = 0; position < part.size();) {
    if (is_control(util::utf8::next_code_point(part, position))) return true;
  }
  return false;
}

// True when `path` is `root` or lies below it, compared part by part.
bool is_within(const std::filesystem::path& root, const std::filesystem::path& path) {
  // Comparing parts and not text keeps "/a/bc" from counting as below "/a/b". The comparison is
  // exact and resolves nothing, so both paths must already be canonical.
  auto inner = path.begin();
  for (auto outer = root.begin(); outer != root.end(); ++outer, ++inner) {
    if (outer->empty()) continue;  // the empty part after a trailing separator
    if (inner == path.end() || *inner != *outer) return false;
  }
  return true;
}

}  // namespace

util::Result<std::vector<std::string>> path_parts(std::string_view name) {
  auto refuse = [&] {
    return util::fail("Client path must stay inside the selected folder: {}", util::quoted::debug(name));
  };
  if (name.size() > kMaxNameBytes) return refuse();
  std::vector<std::string> parts;
  std::size_t start = 0;
  while (true) {
    // Both separators cut, so "a\b/c" gives three parts. An empty name gives one empty part and is
    // refused.
    const std::size_t cut = name.find_first_of("/\\", start);
    const std::string_view part =
        name.substr(start, cut == std::string_view::npos ? std::string_view::npos : cut - start);
    if (refused_part(part)) return refuse();
    parts.emplace_back(part);
    if (cut == std::string_view::npos) return parts;
    start = cut + 1;
  }
}

util::Result<std::filesystem::path> canonical(const std::filesystem::path& path) {
  std::error_code error;
  std::filesystem::path resolved = std::filesystem::canonical(path, error);
  if (error) return util::fail("Cannot resolve {}: {}", path.string(), error.message());
  return resolved;
}

util::Result<std::optional<std::filesystem::path>> resolve_file(const std::filesystem::path& root,
                                                                std::string_view name) {
  TILMARK_TRY(const std::vector<std::string> parts, path_parts(name));
  std::filesystem::path current = root;
  for (const std::string& part : parts) {
    const std::optional<std::filesystem::path> entry = util::case_insensitive_path::find(current, part);
    if (!entry) return std::nullopt;
    TILMARK_TRY(std::filesystem::path resolved, client_paths::canonical(*entry));
    // Tested after each part, so a link that leads out is refused before anything is looked up
    // behind it.
    if (!is_within(root, resolved)) return util::fail("Client path resolves outside the selected folder: {}", name);
    current = std::move(resolved);
  }
  std::error_code error;
  // A failed status query also ends up here as "no regular file", not as an error.
  if (!std::filesystem::is_regular_file(current, error)) return std::nullopt;
  return current;
}

util::Result<std::string> relative_file_name(const std::filesystem::path& root, const std::filesystem::path& path) {
  if (!is_within(root, path)) return util::fail("Map is outside the selected folder");
  // Skips as many parts as the root has, which is_within has just matched: with root "/c", the
  // path "/c/Maps/a.map" leaves "Maps/a.map".
  auto inner = path.begin();
  for (auto outer = root.begin(); outer != root.end(); ++outer) {
    if (!outer->empty()) ++inner;
  }
  std::string joined;
  for (; inner != path.end(); ++inner) {
    const std::string& text = inner->native();
    if (text.empty()) continue;
    if (!util::utf8::is_valid(text)) return util::fail("{}", kMapPathNotUtf8);
    if (!joined.empty()) joined += '/';
    joined += text;
  }
  return joined;
}

util::Result<std::optional<std::filesystem::path>> resolve_client_file(const std::filesystem::path& folder,
                                                                       std::string_view name) {
  TILMARK_TRY(const std::filesystem::path root, client_paths::canonical(folder));
  TILMARK_TRY(const std::optional<std::filesystem::path> found, resolve_file(root, name));
  if (!found) return std::nullopt;
  TILMARK_TRY(const std::string relative, relative_file_name(root, *found));
  // The name is relative to the canonical root, so it fits under the folder as given. Where a link
  // inside the folder was followed, the result names the link's target.
  return folder / relative;
}

util::Result<std::optional<std::filesystem::path>> theme_file(const std::filesystem::path& root,
                                                              const std::optional<std::string>& theme,
                                                              std::string_view name) {
  // Checked by itself first, so that a refusal quotes the name without the folders put in front of
  // it below.
  TILMARK_TRY_VOID(path_parts(name));
  if (theme) {
    // Trailing separators must go, or the "/" added below would make an empty part and the whole
    // name would be refused.
    std::string_view folder = *theme;
    while (!folder.empty() && (folder.back() == '/' || folder.back() == '\\')) folder.remove_suffix(1);
    TILMARK_TRY(std::optional<std::filesystem::path> found,
                resolve_file(root, std::string("Resources/").append(folder).append("/").append(name)));
    // Just a missing file leads on to the plain folder; an error in the theme's folder has already
    // been returned.
    if (found) return found;
  }
  return resolve_file(root, std::string("Resources/").append(name));
}

}  // namespace assets::client_install::client_paths
