// The one-shot rules reads of the rules owner: the cold start, the scenario
// prepasses and the multiplayer country. Each builds a pass processor on the
// registry state, runs a fixed sequence of its steps and hands the state back
// inside the finished trace.

#include <optional>
#include <string>
#include <string_view>

#include "rules/native_processing.h"
#include "rules/native_processing/audio_visual_references.h"
#include "rules/native_processing/pass_families.h"
#include "rules/native_processing/pass_techno.h"
#include "rules/onyx_switch.h"
#include "util/ascii.h"
#include "util/panic.h"

namespace rules::native_processing {

namespace {

using pass_processor::RulesPassProcessor;
using processed_type::RulesTypeFamily;

// Slot houses run from 4475 for slot 0 to 4594 for slot 119.
constexpr std::int32_t kSlotHouseBase = 4475;
constexpr std::int32_t kLastSlotHouse = 119;
constexpr std::size_t kListBuffer = 32;

// Takes the registry by value and moves it into the processor, so a caller gets its state back
// only through the finished trace.
RulesPassProcessor processor_on(NativeRulesRegistryState registry, bool image_swap) {
  return RulesPassProcessor::with_registry_and_image_swap(std::move(registry), image_swap);
}

// Consumes the processor and keeps just the second half of what finish() returns; the processor
// must not be used afterwards.
NativeTypeConstructionTrace finish_trace(RulesPassProcessor processor) { return std::move(processor).finish().second; }

bool is_capital(char c) { return c >= 'A' && c <= 'Z'; }

// "<Player @ X>" or "<Player @ XY>": the slot house of the letters.
std::optional<std::int32_t> multiplayer_slot_house(std::string_view name) {
  constexpr std::string_view kPrefix = "<Player @ ";
  // The match is case-sensitive. The prefix ends in a space, so a name that passes both tests has
  // its '>' past the prefix, and the length taken below cannot wrap around.
  if (!name.starts_with(kPrefix) || !name.ends_with('>')) return std::nullopt;
  const std::string_view letters = name.substr(kPrefix.size(), name.size() - kPrefix.size() - 1);
  std::int32_t n = 0;
  if (letters.size() == 1 && is_capital(letters[0])) {
    n = letters[0] - 'A';
  } else if (letters.size() == 2 && letters[0] >= 'A' && letters[0] <= 'D' && is_capital(letters[1])) {
    // Two-letter slots carry on after "Z" (25): "AA" is 26 * 1 + 0 = 26 and "DP" is 26 * 4 + 15 =
    // 119, the last one. "DQ" would be 120 and is refused below.
    n = 26 * (letters[0] - 'A' + 1) + (letters[1] - 'A');
    if (n > kLastSlotHouse) return std::nullopt;
  } else {
    return std::nullopt;
  }
  return kSlotHouseBase + n;
}

}  // namespace

std::expected<NativeTypeConstructionTrace, RulesError> process_native_rules_cold_start(
    NativeRulesRegistryState registry, const ini_parser::IniFile& rules_root, const ini_parser::IniFile& art,
    const ini_parser::IniFile* langrule, const sound_ini::EvaRegistry& eva, const sound_ini::SoundRegistry& sounds) {
  // The mode has to be taken from the registry here, because the next line moves the registry
  // away. The local lives until the function returns, so it spans each step below.
  const onyx_switch::OnyxWay way(onyx_switch::OnyxWay::mode_of(registry.reads_onyx_way));
  RulesPassProcessor processor = processor_on(std::move(registry), false);
  processor.allocate_colors(rules_root);
  if (rules_root.section_position("ColorAdd")) processor.registry.rules_color_add.apply_pass(rules_root);
  audio_visual_references::allocate_audio_visual_references(processor, rules_root, sounds);
  // The language rules are optional, and null skips the pass. If the pass fails, only the error
  // goes back: the registry moved in above is dropped with the processor.
  if (langrule != nullptr) {
    if (auto applied = processor.apply_pass(*langrule, art, eva, false, sounds); !applied) {
      return std::unexpected(std::move(applied.error()));
    }
  }
  processor.allocate_explicit_family(rules_root, "Animations", RulesTypeFamily::Animation, kListBuffer);
  // Animation bodies come from the art file alone, while the building step below reads both the
  // rules root and the art file. Each family's list is allocated before its bodies are processed.
  pass_families::process_anim_family(processor, art, sounds);
  processor.allocate_explicit_family(rules_root, "BuildingTypes", RulesTypeFamily::Building, kListBuffer);
  pass_techno::process_techno_family(processor, RulesTypeFamily::Building, rules_root, art, sounds);
  return finish_trace(std::move(processor));
}

std::expected<NativeTypeConstructionTrace, NativeRulesProcessingFailure> process_native_campaign_rules_prepass(
    NativeRulesRegistryState registry, const ini_parser::IniFile* prepass, const ini_parser::IniFile& art,
    const sound_ini::EvaRegistry& eva, const sound_ini::SoundRegistry& sounds, bool npatch_fixes, bool image_swap) {
  const onyx_switch::OnyxWay way(onyx_switch::OnyxWay::mode_of(registry.reads_onyx_way));
  RulesPassProcessor processor = processor_on(std::move(registry), image_swap);
  // Set before the pass is applied, so that the pass runs with the caller's choice.
  processor.npatch_fixes = npatch_fixes;
  if (prepass != nullptr) {
    if (auto applied = processor.apply_pass(*prepass, art, eva, false, sounds); !applied) {
      // Unlike the cold start, a failure here also carries the trace of the steps done so far, so
      // the caller regains the registry state it gave up by value.
      RulesError error = std::move(applied.error());
      return std::unexpected(NativeRulesProcessingFailure(std::move(error), finish_trace(std::move(processor))));
    }
  }
  return finish_trace(std::move(processor));
}

NativeTypeConstructionTrace process_native_noncampaign_rules_prepass(NativeRulesRegistryState registry,
                                                                     const ini_parser::IniFile& rules_root) {
  const onyx_switch::OnyxWay way(onyx_switch::OnyxWay::mode_of(registry.reads_onyx_way));
  RulesPassProcessor processor = processor_on(std::move(registry), false);
  // The listed countries are allocated first, so they come before whatever the general references
  // and the house bodies add.
  processor.allocate_explicit_family(rules_root, "Countries", RulesTypeFamily::Country, kListBuffer);
  processor.allocate_general_references(rules_root);
  pass_families::process_house_family(processor, rules_root, true);
  return finish_trace(std::move(processor));
}

std::pair<std::int32_t, NativeTypeConstructionTrace> read_native_multiplayer_country(
    NativeRulesRegistryState registry, const ini_parser::IniFile& rules_root, const ini_parser::IniFile& settings,
    std::int32_t default_index) {
  const onyx_switch::OnyxWay way(onyx_switch::OnyxWay::mode_of(registry.reads_onyx_way));
  RulesPassProcessor processor = processor_on(std::move(registry), false);
  // Allocating the listed countries first lets the name lookup below find them and lets a new
  // country be placed after them.
  processor.allocate_explicit_family(rules_root, "Countries", RulesTypeFamily::Country, kListBuffer);
  const std::string side = settings.section_or_empty("MultiPlayer").read_string("Side", "", 129);
  std::int32_t index = default_index;
  // An empty or missing "Side" keeps the default index. Otherwise a slot name is tried first, then
  // an existing country, and a new country is constructed last.
  if (!side.empty()) {
    if (auto slot = multiplayer_slot_house(side)) {
      // A slot index is returned as computed, without registering a country for it: "<Player @ B>"
      // gives 4476.
      index = *slot;
    } else if (const std::int32_t found = processor.country_index_of_name(side); found != -1) {
      index = found;
    } else if (auto made = processor.find_or_construct_within_bound(RulesTypeFamily::Country, side)) {
      // Keeps the narrowing cast below from wrapping. When no country could be made, this branch
      // is not entered and the default index stands.
      if (*made > static_cast<std::size_t>(INT32_MAX)) {
        util::invariant_failed("Country index is within TILM's u16 bound");
      }
      index = static_cast<std::int32_t>(*made);
    }
  }
  return {index, finish_trace(std::move(processor))};
}

NativeTypeConstructionTrace refresh_native_multiplayer_country_bodies(NativeRulesRegistryState registry,
                                                                      const ini_parser::IniFile& ini) {
  const onyx_switch::OnyxWay way(onyx_switch::OnyxWay::mode_of(registry.reads_onyx_way));
  RulesPassProcessor processor = processor_on(std::move(registry), false);
  // No "Countries" list is allocated first, unlike in the non-campaign prepass; the bodies are
  // read straight onto the registry handed in.
  pass_families::process_house_family(processor, ini, true);
  return finish_trace(std::move(processor));
}

}  // namespace rules::native_processing
