/*
 * Works out from a client's launch settings which libraries count as loaded into the host
 * executable, and answers that for single library names. from_launch looks for the hook loader,
 * then for the program it starts, and then for the patterns in its options, which settles the
 * kind: none, all or listed. host_for applies that kind and asks pattern_matches when there is a
 * list.
 */
#include "assets/client_install/resource_dlls.h"

#include <cstdint>

#include "assets/client_install.h"
#include "util/ascii.h"
#include "util/utf8.h"

namespace assets::client_install::resource_dlls {
namespace {

constexpr std::string_view kHookLoader = "Hookrun.exe";

// Splits into code points so that '?' stands for one character and not one byte, and folds ASCII
// letters on the way.
std::u32string code_points(std::string_view text) {
  std::u32string out;
  for (std::size_t position = 0; position < text.size();) {
    char32_t c = util::utf8::next_code_point(text, position);
    if (c < 0x80) c = static_cast<unsigned char>(util::ascii::to_lower(static_cast<char>(c)));
    out.push_back(c);
  }
  return out;
}

// An absent list means "Game.exe", but a list that holds nothing except commas and blanks gives no
// executable. " , A.exe, B.exe" gives "A.exe".
std::optional<std::string> first_executable(std::optional<std::string_view> names) {
  if (!names) return std::string("Game.exe");
  std::string_view rest = *names;
  while (true) {
    const std::size_t comma = rest.find(',');
    const std::string_view item = util::utf8::trim(rest.substr(0, comma));
    if (!item.empty()) return std::string(item);
    if (comma == std::string_view::npos) return std::nullopt;
    rest.remove_prefix(comma + 1);
  }
}

}  // namespace

ResourceDlls ResourceDlls::listed(std::vector<std::string> patterns) {
  if (patterns.empty()) return all_hosted();
  return ResourceDlls(Kind::Listed, std::move(patterns));
}

ResourceDlls ResourceDlls::from_launch(std::optional<std::string_view> game_executable_names,
                                       std::optional<std::string_view> launcher_name,
                                       std::optional<std::string_view> extra_parameters) {
  const std::optional<std::string> game = first_executable(game_executable_names);
  std::optional<std::string> host;
  std::string_view options;
  if (launcher_name && util::ascii::equals_ignore_case(*launcher_name, kHookLoader)) {
    host = game;
  } else if ((!launcher_name || launcher_name->empty()) && game && *game == kHookLoader) {
    const std::string_view extra = extra_parameters.value_or("");
    // Here the loader is itself the game executable, and the program it starts is the first quoted
    // text in the parameters. From -i=a.dll "playmd.exe" the options are what stands before the
    // quote and the host is playmd.exe.
    const std::size_t first = extra.find('"');
    const std::size_t second = first == std::string_view::npos ? first : extra.find('"', first + 1);
    // Without a closing quote no started program can be told, so nothing counts as hosted.
    if (second == std::string_view::npos) return none_hosted();
    options = extra.substr(0, first);
    host =
        std::string(util::ascii::trim_if(extra.substr(first + 1, second - first - 1), [](char c) { return c == ' '; }));
  }
  if (!host || !util::ascii::equals_ignore_case(*host, kHostExecutable)) return none_hosted();
  return listed(resource_libraries(options, [](std::string_view token) -> std::optional<std::string> {
    // The pattern is whatever follows the marker, so the token "-i=ab*.dll" gives "ab*.dll".
    const std::size_t marker = token.find("-i=");
    if (marker == std::string_view::npos) return std::nullopt;
    return std::string(token.substr(marker + 3));
  }));
}

std::optional<std::string> ResourceDlls::host_for(std::string_view dll_name) const {
  switch (kind_) {
    case Kind::NoneHosted:
      return std::nullopt;
    case Kind::AllHosted:
      return std::string(kHostExecutable);
    case Kind::Listed:
      for (const std::string& pattern : patterns_) {
        if (pattern_matches(pattern, dll_name)) return std::string(kHostExecutable);
      }
      return std::nullopt;
  }
  return std::nullopt;
}

bool pattern_matches(std::string_view pattern_text, std::string_view name_text) {
  const std::u32string pattern = code_points(pattern_text);
  const std::u32string name = code_points(name_text);
  std::size_t p = 0;
  std::size_t n = 0;
  std::optional<std::size_t> star_pattern;
  std::size_t star_name = 0;
  while (n < name.size()) {
    if (p < pattern.size()) {
      const char32_t c = pattern[p];
      if (c == U'*') {
        // The star takes nothing at first. Its place and the name position are kept so that a
        // later mismatch can come back and let it take more.
        star_pattern = ++p;
        star_name = n;
        continue;
      }
      if (c == U'?') {
        ++p;
        // At a '.' the '?' is used up without taking a character, so "a?.dll" also matches
        // "a.dll".
        if (name[n] != U'.') ++n;
        continue;
      }
      if (c == name[n]) {
        ++p;
        ++n;
        continue;
      }
    }
    // Only the last '*' takes more characters, so the walk is bounded by
    // the product of the two lengths.
    if (!star_pattern || star_name >= name.size()) return false;
    // Lets the last star take one character more and tries again behind it: "*b" on "ab" fails at
    // 'a', then matches from 'b'.
    n = ++star_name;
    p = *star_pattern;
  }
  for (; p < pattern.size(); ++p) {
    if (pattern[p] != U'*' && pattern[p] != U'?') return false;
  }
  return true;
}

}  // namespace assets::client_install::resource_dlls
