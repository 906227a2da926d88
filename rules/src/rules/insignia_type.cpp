/*
 * Reads a type's insignia keys from an ini section into image lists and frame numbers per rank.
 * Within one pass the key for the three ranks together is applied before the rank keys, so a
 * rank's own frame wins. Frames are overwritten, while images are appended.
 */
#include "rules/insignia_type.h"

#include "rules/ini_parser.h"
#include "rules/ini_value.h"
#include "rules/onyx_switch.h"

namespace rules::insignia_type {

namespace {

constexpr std::array<std::string_view, 3> kRanks = {"Rookie", "Veteran", "Elite"};
constexpr std::size_t kNameBuffer = 2048;

}  // namespace

std::string onyx_insignia_image(std::string_view value) {
  std::string name(value);
  name += ".shp";
  // The cut comes after the suffix is added, so a long value loses part of it: 253 bytes become
  // 257, then 255, ending in ".s".
  if (name.size() > 255) name.resize(255);
  return name;
}

void OnyxInsignia::apply_pass(const ini_parser::IniSection& section) {
  onyx_switch::onyx_read([&] {
    if (const auto all = section.read_name("Insignia", kNameBuffer)) {
      for (auto& list : images) list.push_back(onyx_insignia_image(*all));
    }
    for (std::size_t r = 0; r < kRanks.size(); ++r) {
      if (const auto one = section.read_name("Insignia." + std::string(kRanks[r]), kNameBuffer)) {
        images[r].push_back(onyx_insignia_image(*one));
      }
    }
    const auto frame = [&](const std::string& key) -> std::optional<std::int32_t> {
      const auto text = section.read_name(key, kNameBuffer);
      // A missing key gives none, which leaves the frame from earlier passes in place.
      return text ? ini_value::parse_onyx_int(*text) : std::nullopt;
    };
    if (const auto all = frame("InsigniaFrame")) frames.fill(*all);
    for (std::size_t r = 0; r < kRanks.size(); ++r) {
      if (const auto one = frame("InsigniaFrame." + std::string(kRanks[r]))) frames[r] = *one;
    }
    show_enemy = section.read_onyx_nullable_bool("Insignia.ShowEnemy", show_enemy);
  });
}

}  // namespace rules::insignia_type
