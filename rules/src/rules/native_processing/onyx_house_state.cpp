/*
 * Keeps the Onyx state of sides across rules passes and feeds the state of countries to a hash.
 * For sides, read_side_extensions takes one snapshot of the registered types, then moves each
 * side's state out of the registry, through OnyxSideState::read_pass and back. Defaults are laid
 * down on a side's first pass, and later passes write over them key by key. The readers share one
 * convention: they receive the current value and return it when the key is missing. Countries are
 * not read here, only hashed, in an order that does not depend on how the caller lists them.
 */
#include "rules/native_processing/onyx_house_state.h"

#include <algorithm>
#include <array>

#include "rules/ini_value.h"
#include "rules/native_processing/pass_processor.h"
#include "rules/sound_ini.h"
#include "util/ascii.h"
#include "util/panic.h"

namespace rules::native_processing::onyx_house_state {

using ini_parser::IniSection;
using pass_processor::is_none_name;
using processed_type::RulesTypeFamily;

bool is_default_name(std::string_view text) { return util::ascii::equals_ignore_case(text, "<default>"); }

// The names are views into `text`, so its storage must outlive them. Blank pieces are dropped:
// "E1, ,E2," gives "E1" and "E2".
std::vector<std::string_view> split_names(std::string_view text) {
  std::vector<std::string_view> names;
  auto pieces = ini_value::strtok(text, ",");
  while (auto piece = pieces.next()) {
    const std::string_view trimmed = ini_value::strtrim_ascii(*piece);
    if (!trimmed.empty()) names.push_back(trimmed);
  }
  return names;
}

// --- Registered types --------------------------------------------------------

SideRegisteredTypes SideRegisteredTypes::collect(
    const std::map<RulesTypeFamily, std::vector<processed_type::ProcessedType>>& families) {
  SideRegisteredTypes types;
  // Pairs each family with a pointer to its map inside the local result, so one loop fills all
  // five. A family without a list leaves its map empty.
  const std::array<std::pair<RulesTypeFamily, Map*>, 5> maps = {{
      {RulesTypeFamily::Infantry, &types.infantry},
      {RulesTypeFamily::Vehicle, &types.vehicle},
      {RulesTypeFamily::Aircraft, &types.aircraft},
      {RulesTypeFamily::Building, &types.building},
      {RulesTypeFamily::Animation, &types.animation},
  }};
  for (const auto& [family, map] : maps) {
    const auto* list = processed_type::family_list(families, family);
    if (list == nullptr) continue;
    for (const processed_type::ProcessedType& type : *list) {
      // The key is the uppercased id and the value the id as stored. The first entry wins: if
      // "Abc" is registered before "ABC", both names find "Abc".
      map->try_emplace(util::ascii::uppercase(type.native_stored_id), type.native_stored_id);
    }
  }
  return types;
}

// Uppercases the name to match the keys made by collect(), and returns the stored spelling, not
// the one asked for.
std::optional<std::string> SideRegisteredTypes::find(const Map& map, std::string_view name) {
  const auto it = map.find(util::ascii::uppercase(name));
  if (it == map.end()) return std::nullopt;
  return it->second;
}

namespace {

using util::state_hasher::write_tag;
// A name registered in both families resolves to the infantry type.
std::optional<std::string> find_infantry_then_vehicle(const SideRegisteredTypes& types, std::string_view name) {
  if (auto infantry = SideRegisteredTypes::find(types.infantry, name)) return infantry;
  return SideRegisteredTypes::find(types.vehicle, name);
}

// The type reference rule over one lookup.
template <class Lookup>
TypeRef read_type_ref_with(const IniSection& section, std::string_view key, const TypeRef& current, Lookup&& lookup) {
  const auto value = section.read_name(key, 2048);
  // A missing key keeps the earlier value, and so does a name that is neither registered nor a
  // none word, at the end of the function.
  if (!value) return current;
  // The lookup comes before the none test, so a type registered under a none word would still be
  // found.
  if (std::optional<std::string> found = lookup(*value)) return TypeRef(std::move(found));
  // Filled outside and empty inside: an explicit none, which stays distinct from a reference that
  // was never given.
  if (is_none_name(*value)) return TypeRef(std::optional<std::string>());
  return current;
}

TypeRef read_side_type_ref(const IniSection& section, std::string_view key, const TypeRef& current,
                           const SideRegisteredTypes::Map& map) {
  return read_type_ref_with(section, key, current,
                            [&](std::string_view name) { return SideRegisteredTypes::find(map, name); });
}

// "<default>" gives absent; another value the names `lookup` finds.
template <class Lookup>
std::optional<std::vector<std::string>> read_registered_list(const IniSection& section, std::string_view key,
                                                             const std::optional<std::vector<std::string>>& current,
                                                             Lookup&& lookup) {
  return read_nullable_type_vector<std::string>(section, key, current, lookup);
}

// "none" or "<none>" gives absent; another value its first 31 bytes.
void read_score_file(const IniSection& section, std::string_view key, std::optional<std::string>& field) {
  const auto value = section.read_name(key, 2048);
  // A missing key keeps the file name from the defaults or an earlier pass.
  if (!value) return;
  if (is_none_name(*value)) {
    field.reset();
    return;
  }
  field = std::string(ini_value::truncate_native_bytes(*value, 31));
}

// Writes the bare bytes with no length or terminator, so callers add the 255 byte that separates
// names.
void write_text(util::state_hasher::StateHasher& hasher, std::string_view text) {
  hasher.write(std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
}

// The count and the 255 after each name keep different lists apart: "AB","C" and "A","BC" hold the
// same letters but give different byte streams.
void write_names(util::state_hasher::StateHasher& hasher, const std::vector<std::string>& names) {
  hasher.write_usize(names.size());
  for (const std::string& name : names) {
    write_text(hasher, name);
    hasher.write_u8(255);
  }
}

// The leading 1 or 0 separates an empty name from an absent one: an empty name writes 1 and 255,
// an absent one only 0.
void write_optional_name(util::state_hasher::StateHasher& hasher, const std::optional<std::string>& name) {
  hasher.write_isize(name ? 1 : 0);
  if (!name) return;
  write_text(hasher, *name);
  hasher.write_u8(255);
}

// A tag is written with its own byte length.
}  // namespace

// --- Generic readers ---------------------------------------------------------

TypeRef read_onyx_type_ref(const IniSection& section, std::string_view key, const TypeRef& current,
                           pass_processor::RulesPassProcessor& processor, RulesTypeFamily family) {
  onyx_switch::OnyxReads onyx;
  // Looks names up in the processor's live registry rather than in a SideRegisteredTypes snapshot,
  // so types added since such a snapshot are found too.
  return read_type_ref_with(section, key, current, [&](std::string_view name) -> std::optional<std::string> {
    const auto index = processor.find_existing(family, name);
    if (!index) return std::nullopt;
    return processor.resolved_type_key(family, *index);
  });
}

std::optional<std::string> read_valueable_type(const IniSection& section, std::string_view key,
                                               const std::optional<std::string>& current,
                                               const SideRegisteredTypes::Map& map) {
  onyx_switch::OnyxReads onyx;
  const auto value = section.read_name(key, 2048);
  if (!value) return current;
  if (auto found = SideRegisteredTypes::find(map, *value)) return found;
  // With a single optional, an explicit none and a value that was never set come out the same. An
  // unknown name falls through and keeps the current value.
  if (is_none_name(*value)) return std::nullopt;
  return current;
}

std::vector<std::string> read_valueable_type_vector(const IniSection& section, std::string_view key,
                                                    const std::vector<std::string>& current,
                                                    const SideRegisteredTypes& types) {
  onyx_switch::OnyxReads onyx;
  const auto value = section.read_name(key, 2048);
  if (!value) return current;
  const std::string text(*value);
  std::vector<std::string> result;
  for (std::string_view name : split_names(text)) {
    // Unknown names are skipped one by one. A key that is present therefore replaces the whole
    // list, and with no known name in it the result is empty, not the current list.
    if (auto found = find_infantry_then_vehicle(types, name)) result.push_back(std::move(*found));
  }
  return result;
}

std::optional<std::vector<std::int32_t>> read_nullable_int_vector(
    const IniSection& section, std::string_view key, const std::optional<std::vector<std::int32_t>>& current) {
  onyx_switch::OnyxReads onyx;
  const auto value = section.read_name(key, 2048);
  if (!value) return current;
  // Resets the list to absent, which is different from an empty list.
  if (is_default_name(*value)) return std::nullopt;
  // Once the key is present the current list is not kept: if no integer list can be read from it,
  // the result is an empty list.
  return section.read_onyx_int_list(key).value_or(std::vector<std::int32_t>());
}

std::vector<std::int32_t> read_valueable_int_vector(const IniSection& section, std::string_view key,
                                                    const std::vector<std::int32_t>& current) {
  onyx_switch::OnyxReads onyx;
  // There is no "<default>" case here, and without a readable list the current one stays, unlike
  // in the nullable reader above.
  if (auto list = section.read_onyx_int_list(key)) return std::move(*list);
  return current;
}

// --- Sides -------------------------------------------------------------------

namespace {

struct ScoreFiles {
  std::string_view background, transition, animation, palette, mp_background, mp_bars, mp_palette;
};
// One row for side 0, one for side 1 and one shared by the sides after them. The strings follow
// the field order of ScoreFiles, so a swapped pair would compile unnoticed.
constexpr std::array<ScoreFiles, 3> kScoreFiles = {{
    {"ASCRBKMD.SHP", "ASCRTMD.SHP", "ASCRAMD.SHP", "ASCORE.PAL", "MPASCRNL.SHP", "mpascrnlbar~~.pcx", "MPASCRN.PAL"},
    {"SSCRBKMD.SHP", "SSCRTMD.SHP", "SSCRAMD.SHP", "SSCORE.PAL", "MPSSCRNL.SHP", "mpsscrnlbar~~.pcx", "MPSSCRN.PAL"},
    {"SYCRBKMD.SHP", "SYCRTMD.SHP", "SYCRAMD.SHP", "YSCORE.PAL", "MPYSCRNL.SHP", "mpyscrnlbar~~.pcx", "MPYSCRN.PAL"},
}};

// Phase 0 is a state without defaults, 1 has defaults, and 2 has been through a pass. read_pass
// ignores a state with another value.
bool phase_is_known(std::int32_t phase) { return phase >= 0 && phase <= 2; }

}  // namespace

// The side's name picks the colours, the sidebar and the voice, while its index picks the score
// files. The two are independent: a side at index 1 with an unlisted name gets the last branch's
// colours and the second row of files.
void OnyxSideState::initialize_defaults(OnyxSideState& state, std::string_view side_name, std::int32_t side_index,
                                        const SideRegisteredTypes& types) {
  onyx_side_extension::OnyxSideExtension& f = state.fields_;
  if (util::ascii::equals_ignore_case(side_name, "Elm")) {
    f.message_text_color_index = 11;
    f.sidebar_mix_file_index = 2;
    f.eva_voice_index = 1;
    f.sidebar_zudo_file_names = false;
    f.tooltip_color = {255, 255, 0};
  } else if (util::ascii::equals_ignore_case(side_name, "ThirdSide")) {
    f.message_text_color_index = 25;
    f.sidebar_mix_file_index = 2;
    f.eva_voice_index = 2;
    f.sidebar_zudo_file_names = true;
    f.tooltip_color = {255, 255, 0};
  } else {
    f.message_text_color_index = 21;
    f.sidebar_mix_file_index = 1;
    f.eva_voice_index = 0;
    f.sidebar_zudo_file_names = false;
    f.tooltip_color = {164, 210, 255};
  }
  // Resolved against the types known at the side's first pass. If "PDPLANE" is not registered by
  // then, the reference becomes an explicit none, and only a "ParaDrop.Aircraft" key in a pass can
  // change it.
  f.paradrop_aircraft = TypeRef(SideRegisteredTypes::find(types.aircraft, "PDPLANE"));
  // Index 0 takes row 0, index 1 takes row 1 and the rest take row 2, so the array is never
  // indexed out of range however many sides exist.
  const ScoreFiles& files = kScoreFiles[side_index == 0 ? 0 : side_index == 1 ? 1 : 2];
  f.campaign_score_background = std::string(files.background);
  f.campaign_score_transition = std::string(files.transition);
  f.campaign_score_animation = std::string(files.animation);
  f.campaign_score_palette = std::string(files.palette);
  f.multiplayer_score_background = std::string(files.mp_background);
  f.multiplayer_score_bars = std::string(files.mp_bars);
  f.multiplayer_score_palette = std::string(files.mp_palette);
  for (std::optional<std::string>* theme : {&f.campaign_score_under_par_theme, &f.campaign_score_over_par_theme,
                                            &f.multiplayer_score_win_theme, &f.multiplayer_score_lose_theme}) {
    *theme = "SCORE";
  }
}

void OnyxSideState::read_pass(OnyxSideState& state, std::string_view side_name, std::int32_t side_index,
                              const ini_parser::IniFile& pass, const sound_ini::EvaRegistry& eva,
                              const SideRegisteredTypes& types, const pass_processor::RulesPassProcessor& processor) {
  onyx_switch::OnyxReads onyx;
  if (!phase_is_known(state.phase)) return;
  // Runs once per side. Doing it again on a later pass would wipe what earlier passes had read.
  if (state.phase == 0) {
    initialize_defaults(state, side_name, side_index, types);
    state.phase = 1;
  }
  const auto position = pass.section_position(side_name);
  // A side without a section in this pass still gets its defaults and reaches phase 2.
  if (!position) {
    state.phase = 2;
    return;
  }
  const IniSection& section = pass.section_at(*position);
  onyx_side_extension::OnyxSideExtension& f = state.fields_;
  // From here on each reader is given the field's current value, so a key missing from this pass
  // keeps what the defaults or an earlier pass set.
  f.base_defense_counts = read_nullable_int_vector(section, "AI.BaseDefenseCounts", f.base_defense_counts);
  f.base_defenses = read_registered_list(section, "AI.BaseDefenses", f.base_defenses, [&](std::string_view name) {
    return SideRegisteredTypes::find(types.building, name);
  });
  f.crew = read_side_type_ref(section, "Crew", f.crew, types.infantry);
  f.engineer = read_side_type_ref(section, "Engineer", f.engineer, types.infantry);
  f.technician = read_side_type_ref(section, "Technician", f.technician, types.infantry);
  f.default_disguise = read_side_type_ref(section, "DefaultDisguise", f.default_disguise, types.infantry);
  // A tag known to the registry wins, a none word sets -1, and an unknown tag leaves the voice as
  // it was.
  if (const auto tag = section.read_name("EVA.Tag", 2048)) {
    if (const auto voice = eva.voice_index_for_tag(*tag)) {
      f.eva_voice_index = *voice;
    } else if (is_none_name(*tag)) {
      f.eva_voice_index = -1;
    }
  }
  f.parachute_anim = read_side_type_ref(section, "Parachute.Anim", f.parachute_anim, types.animation);
  f.paradrop_aircraft = read_side_type_ref(section, "ParaDrop.Aircraft", f.paradrop_aircraft, types.aircraft);
  f.paradrop_types = read_registered_list(section, "ParaDrop.Types", f.paradrop_types, [&](std::string_view name) {
    // Accepts infantry and vehicles, infantry first. The list has no link here to "ParaDrop.Num",
    // so the two can differ in length.
    return find_infantry_then_vehicle(types, name);
  });
  f.paradrop_num = read_nullable_int_vector(section, "ParaDrop.Num", f.paradrop_num);
  f.sidebar_mix_file_index = section.read_onyx_int("Sidebar.MixFileIndex", f.sidebar_mix_file_index);
  f.sidebar_zudo_file_names = section.read_onyx_bool("Sidebar.ZudoFileNames", f.sidebar_zudo_file_names);
  if (const auto raw = section.value("ToolTipColor")) {
    // The cut to 63 bytes comes before the trim, so leading blanks count towards the limit.
    const std::string_view text = ini_value::strtrim_ascii(ini_value::truncate_native_bytes(*raw, 63));
    std::array<std::int32_t, 3> rgb{};
    // All three numbers are needed; with fewer, the whole colour stays as it was and no channel is
    // changed on its own.
    if (!text.empty() && ini_value::scan_int_fields(text, rgb) == 3) {
      // Keeps the low byte instead of clamping: 300 becomes 44 and -1 becomes 255.
      for (std::size_t i = 0; i < rgb.size(); ++i) f.tooltip_color[i] = static_cast<std::uint8_t>(rgb[i] & 0xFF);
    }
  }
  f.survivor_divisor = section.read_onyx_nullable_int("SurvivorDivisor", f.survivor_divisor);
  // Resolved against the registry's colours as they stand now, so colours must be registered
  // before this step.
  f.message_text_color_index =
      section.read_onyx_color_scheme_index("MessageTextColor", f.message_text_color_index, processor.registry.colors);
  f.hunter_seeker = read_side_type_ref(section, "HunterSeeker", f.hunter_seeker, types.vehicle);
  // Pairs each key with a pointer into this state's fields. The themes go through the same reader
  // as the files, so they too are cut to 31 bytes and cleared by a none word.
  const std::array<std::pair<std::string_view, std::optional<std::string>*>, 15> files = {{
      {"CampaignScore.Background", &f.campaign_score_background},
      {"CampaignScore.Transition", &f.campaign_score_transition},
      {"CampaignScore.Animation", &f.campaign_score_animation},
      {"CampaignScore.Palette", &f.campaign_score_palette},
      {"MultiplayerScore.Background", &f.multiplayer_score_background},
      {"MultiplayerScore.Bars", &f.multiplayer_score_bars},
      {"MultiplayerScore.Palette", &f.multiplayer_score_palette},
      {"CampaignScore.UnderParTheme", &f.campaign_score_under_par_theme},
      {"CampaignScore.OverParTheme", &f.campaign_score_over_par_theme},
      {"MultiplayerScore.WinTheme", &f.multiplayer_score_win_theme},
      {"MultiplayerScore.LoseTheme", &f.multiplayer_score_lose_theme},
      {"GraphicalText.Image", &f.graphical_text_image},
      {"GraphicalText.Palette", &f.graphical_text_palette},
      {"DialogBackground.Image", &f.dialog_background_image},
      {"DialogBackground.Palette", &f.dialog_background_palette},
  }};
  for (const auto& [key, field] : files) read_score_file(section, key, *field);
  state.phase = 2;
}

void read_side_extensions(pass_processor::RulesPassProcessor& processor, const ini_parser::IniFile& pass,
                          const sound_ini::EvaRegistry& eva, bool onyx) {
  const auto* sides = processed_type::family_list(processor.registry.families, RulesTypeFamily::Side);
  if (sides == nullptr || sides->empty()) return;
  // Taken once before the loop and shared by the sides; it copies the ids, so changes to the
  // registry made later do not show in it.
  const SideRegisteredTypes types = SideRegisteredTypes::collect(processor.registry.families);
  // Without the Onyx way the first three sides, indices 0 to 2, are left alone and only further
  // ones are read.
  for (std::size_t i = onyx ? 0 : 3;
       i < processed_type::family_count(processor.registry.families, RulesTypeFamily::Side); ++i) {
    auto read = [&] {
      processed_type::ProcessedType& side =
          processed_type::read_member(processor.registry.families, RulesTypeFamily::Side, i);
      // The state is moved out, so the side holds an emptied value until it is stored back below.
      // A side without a state starts at phase 0, which makes read_pass apply the defaults.
      OnyxSideState state = side.onyx_side ? std::move(*side.onyx_side) : OnyxSideState{};
      const std::string name = side.native_stored_id;
      if (i > static_cast<std::size_t>(INT32_MAX)) util::invariant_failed("native Side index exceeds i32");
      OnyxSideState::read_pass(state, name, static_cast<std::int32_t>(i), pass, eva, types, processor);
      // The side is looked up again by index for the write, and this step must not be skipped, or
      // the state moved out above would be lost.
      processed_type::read_member(processor.registry.families, RulesTypeFamily::Side, i).onyx_side = std::move(state);
      return 0;
    };
    if (onyx) {
      read();
    } else {
      // The same read, wrapped for the non-Onyx way; read_pass still opens its own Onyx reads
      // inside it.
      onyx_switch::npatch_read(read);
    }
  }
}

// --- Country hash ------------------------------------------------------------

void CountryVeterancyState::hash(util::state_hasher::StateHasher& hasher) const {
  // The order and form of the writes below define the hash: reordering them changes the result for
  // the same state.
  write_names(hasher, infantry);
  write_names(hasher, units);
  write_names(hasher, aircraft);
  static const OnyxCountryState kUntouched;
  // A country whose Onyx state equals the default adds nothing beyond its three lists, so it
  // hashes as if that state did not exist.
  if (onyx == kUntouched) return;
  hasher.write_i32(onyx.phase);
  hasher.write_u8(onyx.parent_initialized ? 1 : 0);
  write_names(hasher, onyx.buildings);
  write_optional_name(hasher, onyx.paradrop.parachute_anim);
  write_optional_name(hasher, onyx.paradrop.aircraft);
  write_names(hasher, onyx.paradrop.types);
  hasher.write_usize(onyx.paradrop.counts.size());
  std::vector<std::uint8_t> counts;
  counts.reserve(onyx.paradrop.counts.size() * 4);
  for (std::int32_t count : onyx.paradrop.counts) {
    const auto bits = static_cast<std::uint32_t>(count);
    // Writes the lowest byte first whatever the host's byte order: 258 becomes 2, 1, 0, 0.
    for (int shift = 0; shift < 32; shift += 8) counts.push_back(static_cast<std::uint8_t>(bits >> shift));
  }
  hasher.write(std::span<const std::uint8_t>(counts));
  write_names(hasher, onyx.power_plants);
  // An optional setting is written only when set, behind a tag of its own. An unset one leaves the
  // stream unchanged, and the tag keeps it from being taken for a neighbouring setting.
  if (onyx.degrades) {
    write_tag(hasher, "onyx-country-degrades-v1");
    hasher.write_u8(*onyx.degrades ? 1 : 0);
  }
  if (onyx.can_be_driven) {
    write_tag(hasher, "onyx-country-driving-v1");
    hasher.write_u8(*onyx.can_be_driven ? 1 : 0);
  }
  hasher.write_u8(onyx.gives_bounty ? 1 : 0);
  // The tag alone stands for true; false writes nothing.
  if (onyx.start_in_multiplayer_with_const) write_tag(hasher, "onyx-country-start-with-const-v1");
  // A list that is set but empty still writes its tag and a count of 0, so it differs from an
  // unset one.
  if (onyx.start_in_multiplayer_types) {
    write_tag(hasher, "onyx-country-start-types-v1");
    hasher.write_usize(onyx.start_in_multiplayer_types->size());
    for (const superweapon_type::TechnoTypeReference& reference : *onyx.start_in_multiplayer_types) {
      // The category goes in with the id, so equal ids from different categories hash differently.
      hasher.write_isize(static_cast<std::ptrdiff_t>(reference.category));
      write_text(hasher, reference.id);
      hasher.write_u8(255);
    }
  }
}

// Each state pointer is dereferenced without a test and must not be null.
void write_country_starting_veterancy(
    util::state_hasher::StateHasher& hasher,
    std::span<const std::pair<std::string_view, const CountryVeterancyState*>> countries) {
  std::vector<std::pair<std::string, const CountryVeterancyState*>> ordered;
  ordered.reserve(countries.size());
  for (const auto& [id, state] : countries) ordered.emplace_back(util::ascii::uppercase(id), state);
  // Sorting by uppercased id makes the hash independent of the caller's order and of letter case.
  // Ids that differ only in case compare equal and keep the order in which they were passed.
  std::stable_sort(ordered.begin(), ordered.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  write_tag(hasher, "country-starting-veterancy-v1");
  hasher.write_usize(ordered.size());
  for (const auto& [id, state] : ordered) {
    write_text(hasher, id);
    hasher.write_u8(255);
    state->hash(hasher);
  }
}

}  // namespace rules::native_processing::onyx_house_state
