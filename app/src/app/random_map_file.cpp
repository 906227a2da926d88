#include "app/random_map_file.h"

#include "map/rmg/extras.h"
#include "rules/ini_parser/file.h"
#include "rules/ini_value.h"

namespace app::random_map_file {
namespace {

bool is_share_code(std::string_view text) {
  if (text.size() < 4) return false;
  const auto upper = [](char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; };
  return upper(text[0]) == 'Q' && upper(text[1]) == 'R' && text[2] == '1' && text[3] == '-';
}

}  // namespace

util::Result<map::rmg::options::RmgOptions> options_from_input(std::string_view input) {
  using map::rmg::options::RmgOptions;
  const std::string_view text = rules::ini_value::strtrim_ascii(input);
  if (is_share_code(text)) {
    auto decoded = RmgOptions::from_share_code(RmgOptions{}, text, false);
    if (!decoded) return util::fail("the share code is damaged or cut short");
    return std::move(decoded->first);
  }
  auto ini = rules::ini_parser::IniFile::from_str(std::string(text) + "\n");
  const rules::ini_parser::IniSection* section = ini ? ini->section("RandomMap") : nullptr;
  if (section == nullptr) return util::fail("the input is neither a share code (QR1-…) nor .SED text with [RandomMap]");
  if (!section->raw_value("Seed")) return util::fail("the .SED text names no [RandomMap] Seed");
  RmgOptions options;
  options.apply_sed(*ini, false);
  options.normalize();
  return options;
}

util::Result<void> refuse_unsupported(const map::rmg::options::RmgOptions& options) {
  if (options.theater != 0 && options.theater != 1)
    return util::fail("theater {} is not a random-map theater (0 temperate, 1 snow)", options.theater);
  if (options.tilm_urban) return util::fail("random-map rooms do not take Urban Presence (TilmUrban) yet");
  for (std::size_t k = 0; k < map::rmg::extras::kExtraCount; ++k)
    if (options.extras.get(k) != 0) return util::fail("random-map rooms do not take the Extras yet");
  return {};
}

util::Result<std::string> run_desktop(std::string_view input, const std::string&,
                                      const std::optional<launch::mod_switch::ModSwitch>&) {
  auto options = options_from_input(input);
  if (!options) return std::unexpected(std::move(options.error()));
  if (auto refused = refuse_unsupported(*options); !refused) return std::unexpected(std::move(refused.error()));
  // The configuration, the mod and the game's rules and theaters are loaded
  // the desktop way; that load does not exist yet.
  return util::fail("--generate-map cannot load the game files yet");
}

}  // namespace app::random_map_file
