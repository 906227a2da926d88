// The mod's own strings and the language files' companions from outside
// bytes. NUL-separated pieces: the language tags (comma-separated), the
// default strings file, then one strings file per tag; the last piece is also
// a companion and a language file in a scratch folder. Every key read
// answers, and the files are found by the names they were written under.

#include <stdlib.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "i18n/language_files.h"
#include "i18n/mod_strings.h"

namespace {

namespace fs = std::filesystem;

const fs::path& folder() {
  static const fs::path path = [] {
    std::string pattern = (fs::temp_directory_path() / "tilmark-fuzz-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) std::abort();
    return fs::path(pattern);
  }();
  return path;
}

std::vector<std::string_view> split(std::string_view text, char at, std::size_t at_most) {
  std::vector<std::string_view> out;
  while (out.size() + 1 < at_most) {
    const std::size_t cut = text.find(at);
    if (cut == std::string_view::npos) break;
    out.push_back(text.substr(0, cut));
    text.remove_prefix(cut + 1);
  }
  out.push_back(text);
  return out;
}

std::span<const std::uint8_t> as_bytes(std::string_view s) {
  return {reinterpret_cast<const std::uint8_t*>(s.data()), s.size()};
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const auto pieces = split(text, '\0', 10);
  std::vector<std::string> tags;
  for (std::string_view tag : split(pieces[0], ',', 8)) tags.emplace_back(tag);

  auto reader = [&](std::string_view name) -> std::optional<std::span<const std::uint8_t>> {
    if (name == "strings.ini") return pieces.size() > 1 ? std::optional(as_bytes(pieces[1])) : std::nullopt;
    for (std::size_t i = 0; i < tags.size() && i + 2 < pieces.size(); ++i) {
      if (name == "strings." + tags[i] + ".ini") return as_bytes(pieces[i + 2]);
    }
    return std::nullopt;
  };
  const i18n::ModStrings strings = i18n::ModStrings::read(tags, reader);
  for (const auto& [key, value] : strings.common) {
    if (strings.text("", key) == nullptr) std::abort();
  }
  for (const auto& [tag, map] : strings.by_language) {
    for (const auto& [key, value] : map) {
      if (strings.text(tag, key) == nullptr) std::abort();
    }
  }
  for (std::string_view piece : pieces) {
    (void)i18n::is_mod_strings_file(piece);
    if (auto tag = i18n::language_file_tag(piece); tag && tag->size() > piece.size()) std::abort();
  }

  // The first tag's companion from a folder, else from the table.
  const fs::path& dir = folder();
  std::error_code ec;
  fs::remove_all(dir, ec);
  fs::create_directories(dir, ec);
  const std::string tag = tags.front();
  const std::string_view last = pieces.back();
  // A tag of letters, digits and hyphens names one plain file.
  const bool plain_tag = !tag.empty() && tag.size() < 64 && std::ranges::all_of(tag, [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-';
  });
  if (plain_tag) {
    std::ofstream(dir / ("tilmark." + tag + ".cameos"), std::ios::binary).write(last.data(), last.size());
    std::ofstream(dir / ("tilmark." + tag + ".ini"), std::ios::binary).write(last.data(), last.size());
  }
  const std::uint8_t built_in[] = {1, 2, 3};
  const i18n::CompanionRow rows[] = {{"en", built_in}};
  const fs::path folders[] = {dir / "missing", dir};
  const auto found = i18n::companion(tag, i18n::kCameosSuffix, folders, rows);
  if (plain_tag && (found == nullptr || found->size() != last.size())) std::abort();
  for (const i18n::LanguageFile& file : i18n::settings_files(dir)) (void)i18n::read_language_file_quietly(file.path);
  return 0;
}
