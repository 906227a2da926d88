// Texts of the asset settings: the MIX key material's hexadecimal numbers and
// the outside client's game modes, launch parameters and map paths. The first
// byte picks the reader; pieces are NUL-separated. No input may crash, and
// key material read from hexadecimal digits reads back the same.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "assets/client_install.h"
#include "assets/mix_key_setting.h"

namespace {

// Splits at NULs into exactly at_most views, so callers can index the result without checking its
// size. The last piece keeps whatever remains, further NULs included, and missing pieces are
// empty: "a\0b\0c" split in two gives "a" and "b\0c". The views point into the caller's text.
std::vector<std::string_view> pieces(std::string_view text, std::size_t at_most) {
  std::vector<std::string_view> out;
  while (out.size() + 1 < at_most) {
    const std::size_t nul = text.find('\0');
    if (nul == std::string_view::npos) break;
    out.push_back(text.substr(0, nul));
    text.remove_prefix(nul + 1);
  }
  out.push_back(text);
  out.resize(at_most);
  return out;
}

// Walks from the last byte to the first, because the digits are written most significant first:
// {0x01, 0x02} becomes "0201". Every byte gives two digits, so leading zeros are kept.
std::string hex(std::span<const std::uint8_t> little_endian) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string out;
  for (std::size_t i = little_endian.size(); i-- > 0;) {
    out += kDigits[little_endian[i] >> 4];
    out += kDigits[little_endian[i] & 15];
  }
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  namespace ci = assets::client_install;
  // Without a first byte there is no reader to pick, and size - 1 below would wrap around.
  if (size == 0) return 0;
  const std::string_view text(reinterpret_cast<const char*>(data + 1), size - 1);
  switch (data[0] % 4) {
    case 0: {
      const auto p = pieces(text, 2);
      auto material = assets::mix_key_setting::material(p[0], p[1]);
      if (!material) {
        (void)material.error().message();
        break;
      }
      const std::string modulus = hex(material->modulus_le());
      const std::string exponent = hex(material->exponent_le());
      // An empty number has no digits to read back, so the round trip is skipped.
      if (modulus.empty() || exponent.empty()) break;
      auto again = assets::mix_key_setting::material(modulus, exponent);
      if (!again || !std::ranges::equal(again->modulus_le(), material->modulus_le()) ||
          !std::ranges::equal(again->exponent_le(), material->exponent_le()))
        std::abort();
      break;
    }
    case 1: {
      // The value, the alias section's key=value lines, then the known modes
      // separated by commas.
      const auto p = pieces(text, 3);
      std::vector<std::string_view> modes;
      // At most 64 modes are taken. Empty names are kept: "a,,b" gives three modes, and an empty
      // text gives one empty mode.
      for (std::string_view rest = p[2]; modes.size() < 64;) {
        const std::size_t comma = rest.find(',');
        modes.push_back(rest.substr(0, comma));
        if (comma == std::string_view::npos) break;
        rest.remove_prefix(comma + 1);
      }
      const ci::GameModeTable table = ci::game_mode_table(modes);
      const std::string_view aliases = p[1];
      // The first line with the wanted key wins, and lines without an equals sign are passed over.
      // Only the first equals sign splits, so "a=b=c" gives "b=c" for the key "a".
      auto alias = [aliases](std::string_view key) -> std::optional<std::string> {
        for (std::string_view rest = aliases; !rest.empty();) {
          const std::size_t end = rest.find('\n');
          const std::string_view line = rest.substr(0, end);
          if (const std::size_t eq = line.find('='); eq != std::string_view::npos && line.substr(0, eq) == key)
            return std::string(line.substr(eq + 1));
          if (end == std::string_view::npos) break;
          rest.remove_prefix(end + 1);
        }
        return std::nullopt;
      };
      for (const std::string& mode : ci::map_game_modes(p[0], alias, table)) {
        bool known = false;
        // Whatever the aliases return, each resulting mode must be spelled exactly as some entry
        // of the table.
        for (const auto& [lower, spelling] : table) known = known || spelling == mode;
        if (!known) std::abort();
      }
      break;
    }
    case 2: {
      std::size_t tokens = 0;
      // Counts each token it is offered, but yields a name only for those with the five-character
      // "-lib:" prefix.
      auto extract = [&tokens](std::string_view token) -> std::optional<std::string> {
        ++tokens;
        if (token.starts_with("-lib:")) return std::string(token.substr(5));
        return std::nullopt;
      };
      const auto names = ci::resource_libraries(text, extract);
      // A token gives at most one name, and a text of n characters can be split into at most n + 1
      // tokens, so larger counts mean something was invented.
      if (names.size() > tokens || tokens > text.size() + 1) std::abort();
      break;
    }
    default: {
      auto components = ci::map_path_components(std::filesystem::path(std::string(text)));
      // Each component should take up at least one character of the text, which bounds their
      // number.
      if (components && components->size() > text.size()) std::abort();
      break;
    }
  }
  return 0;
}
