// Reads arbitrary bytes as the rules INI into the general rules, plainly and
// as two rules passes laid over each other: no crash, no undefined
// behaviour, the clamped values stay in their ranges and reading is
// repeatable.
//
// The first byte chooses the reading way (stock or Onyx); the input is then
// split at the first "\x01" byte into the two passes.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "rules/ini_parser.h"
#include "rules/onyx_switch.h"
#include "rules/ruleset/general.h"
#include "util/utf8.h"

namespace {

using rules::ini_parser::IniFile;
using rules::ruleset::general::GeneralRules;

void check(bool holds) {
  if (!holds) std::abort();
}

// Characters as the readers count them: one per UTF-8 sequence, or per
// byte that belongs to none.
std::size_t characters(std::string_view text) {
  std::size_t count = 0;
  for (std::size_t i = 0; i < text.size(); i += util::utf8::decode_at(text, i).length) ++count;
  return count;
}

void check_ranges(const GeneralRules& r) {
  check(r.land_nearby >= 0 && r.land_nearby <= 8);
  check(r.lightning_storm_max_concurrent >= 1 && r.lightning_storm_max_concurrent <= 20);
  check(r.condition_red_sparking_threshold <= 0x7FFFFFFFu);
  check(r.condition_yellow_sparking_threshold <= 0x7FFFFFFFu);
  check(r.npatch <= 2 && r.onyx <= 2 && r.zavido <= 2 && r.helios <= 2);
  check(r.infantry_death_anim(5).has_value() || !r.infantry_death_anim(0).has_value());
  for (std::string_view name : r.sound_names()) check(characters(name) < 128);
  (void)r.path_delay_ticks();
  (void)r.placement_delay_frames();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  namespace onyx_switch = rules::onyx_switch;
  const onyx_switch::OnyxWay way((data[0] & 1) != 0 ? onyx_switch::kOnyxWay : onyx_switch::kStockWay);
  std::string_view input(reinterpret_cast<const char*>(data + 1), size - 1);
  const std::size_t cut = input.find('\x01');
  const std::string_view first = input.substr(0, cut);
  const std::string_view second = cut == std::string_view::npos ? std::string_view() : input.substr(cut + 1);

  const IniFile plain = IniFile::load_plain(first);
  const GeneralRules once = GeneralRules::from_ini(plain);
  check_ranges(once);
  check(GeneralRules::from_ini(plain) == once);

  IniFile projection;
  projection.merge_rules_projection(plain);
  projection.merge_rules_projection(IniFile::load_plain(second));
  check_ranges(GeneralRules::from_ini(projection));
  return 0;
}
