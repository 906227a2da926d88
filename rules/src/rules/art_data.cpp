#include "rules/art_data.h"

#include <algorithm>

#include "assets/mix_hash.h"
#include "util/sha1.h"

namespace rules::art_data {

std::int32_t art_native_crc(const ini_parser::IniFile& art) {
  const util::sha1::Sha1Digest digest =
      util::sha1::sha1_bytes(art.save_to_pipe_without(std::nullopt, kArtCrcSkippedKeys));
  return static_cast<std::int32_t>(assets::mix_hash::crc_engine(digest));
}

bool tilm_only_section(const ini_parser::IniSection& section) {
  const auto lines = section.physical_keys();
  if (lines.empty()) return false;
  return std::ranges::all_of(lines, [](std::string_view key) {
    return std::ranges::find(kArtCrcSkippedKeys, key) != kArtCrcSkippedKeys.end();
  });
}

const ini_parser::IniSection* sim_art_section(const ini_parser::IniFile& art, std::string_view name) {
  const ini_parser::IniSection* section = art.section(name);
  if (section == nullptr || tilm_only_section(*section)) return nullptr;
  return section;
}

}  // namespace rules::art_data
