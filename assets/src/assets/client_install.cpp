/*
 * Turns client text and paths into lists, with one splitter shared by the mode and library
 * readers. map_game_modes relies on the lower-case keys that game_mode_table builds. Unknown modes
 * and tokens without a name drop out silently, while a path component that is not UTF-8 fails the
 * whole path.
 */
#include "assets/client_install.h"

#include "util/ascii.h"
#include "util/utf8.h"

namespace assets::client_install {
namespace {

// Visits one piece more than there are separators, so empty text gives one empty piece and "a,,b"
// gives "a", "" and "b".
template <class Visit>
void split_at(std::string_view text, char separator, Visit&& visit) {
  std::size_t start = 0;
  while (true) {
    const std::size_t cut = text.find(separator, start);
    visit(text.substr(start, cut == std::string_view::npos ? std::string_view::npos : cut - start));
    if (cut == std::string_view::npos) return;
    start = cut + 1;
  }
}

}  // namespace

GameModeTable game_mode_table(std::span<const std::string_view> mode_names) {
  GameModeTable table;
  for (std::string_view name : mode_names) table.insert_or_assign(util::ascii::lowercase(name), std::string(name));
  return table;
}

std::vector<std::string> map_game_modes(std::string_view value, const AliasLookup& alias, const GameModeTable& table) {
  std::vector<std::string> modes;
  // If the alias lookup turns "std" into "Duel, Siege", the table is searched for "duel" and
  // "siege" and the spellings it stores are pushed. An empty alias function leaves each item as it
  // is.
  split_at(value, ',', [&](std::string_view item) {
    const std::string_view trimmed = util::utf8::trim(item);
    const std::optional<std::string> expanded = alias ? alias(trimmed) : std::nullopt;
    const std::string text = expanded ? *expanded : std::string(trimmed);
    split_at(text, ',', [&](std::string_view piece) {
      if (auto mode = table.find(util::ascii::lowercase(util::utf8::trim(piece))); mode != table.end()) {
        modes.push_back(mode->second);
      }
    });
  });
  return modes;
}

std::vector<std::string> resource_libraries(std::string_view parameters, const LibraryNameExtractor& extract) {
  std::vector<std::string> names;
  split_at(parameters, ' ', [&](std::string_view token) {
    if (auto name = extract(token)) names.push_back(std::move(*name));
  });
  return names;
}

util::Result<std::vector<std::string>> map_path_components(const std::filesystem::path& path) {
  std::vector<std::string> components;
  for (const std::filesystem::path& part : path) {
    const std::string& text = part.native();
    if (text.empty()) continue;  // the empty name after a trailing separator
    if (!util::utf8::is_valid(text)) return util::fail("{}", kMapPathNotUtf8);
    components.push_back(text);
  }
  return components;
}

}  // namespace assets::client_install
