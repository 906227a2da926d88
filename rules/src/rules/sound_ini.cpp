/*
 * Reads sound definitions and EVA events from INI data into two registries and resolves names in
 * rules sections against them. SoundRegistry reads [Defaults] before [SoundList], since the listed
 * sections fall back on those values. EvaRegistry gathers further voice tags before [DialogList],
 * since an event gets one column for each tag. Both look names up in upper case but keep the
 * listed spelling in the entry, and that spelling is what resolved references hold. When a
 * reference names nothing known, the value read so far stays.
 */
#include "rules/sound_ini.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <limits>

#include "assets/audio_bag.h"
#include "rules/ini_value.h"
#include "rules/onyx_switch.h"
#include "util/ascii.h"
#include "util/du2_launch.h"
#include "util/log.h"
#include "util/native_string.h"
#include "util/native_x87/masked.h"
#include "util/panic.h"

namespace rules::sound_ini {

namespace {

using ini_parser::IniFile;
using ini_parser::IniSection;
using util::native_x87::MaskedX87Chop53;

constexpr std::string_view kTarget = "rules::sound_ini";
// The single-precision 0.01 by which the retail engine scales percentages.
constexpr double kPercent = 0.009999999776482582;
// Half the smallest single-precision subnormal, 2^-149. A product of exactly this size is a tie
// that rounds to even, which is 0, so only larger ones are converted.
constexpr double kSmallestF32Product = 0x1p-150;

float as_float(NativeF32Bits bits) { return std::bit_cast<float>(bits.bits()); }
NativeF32Bits float_bits(float value) { return NativeF32Bits::from_bits(std::bit_cast<std::uint32_t>(value)); }

// The cut comes before the trim, so leading blanks use up room: with a buffer of 32, a name behind
// 31 spaces comes out empty.
std::string_view cut_trim(std::string_view value, std::size_t buffer) {
  return ini_value::strtrim_ascii(ini_value::truncate_native_bytes(value, buffer - 1));
}

// Commas and carriage returns do not separate, so "LOOP,ALL" stays one piece and matches no flag
// word.
bool is_list_blank(char c) { return c == ' ' || c == '\t' || c == '\n'; }

// Calls `piece` with each non-empty piece between spaces, tabs and line
// feeds; gives whether there was one.
template <class Piece>
bool for_each_piece(std::string_view text, Piece&& piece) {
  bool any = false;
  std::size_t at = 0;
  while (at < text.size()) {
    while (at < text.size() && is_list_blank(text[at])) ++at;
    const std::size_t start = at;
    while (at < text.size() && !is_list_blank(text[at])) ++at;
    // Trailing blanks bring the scan to the end of the text with nothing left, which must not
    // count as a piece.
    if (at > start) {
      any = true;
      piece(text.substr(start, at - start));
    }
  }
  return any;
}

bool is_none_word(std::string_view text) {
  return util::ascii::equals_ignore_case(text, "none") || util::ascii::equals_ignore_case(text, "<none>");
}

struct FlagWord {
  std::string_view word;
  std::uint32_t flag;
};

constexpr std::array<FlagWord, 8> kControlWords{{{"LOOP", kControlLoop},
                                                 {"RANDOM", kControlRandom},
                                                 {"ALL", kControlAll},
                                                 {"PREDELAY", kControlPredelay},
                                                 {"INTERRUPT", kControlInterrupt},
                                                 {"ATTACK", kControlAttack},
                                                 {"DECAY", kControlDecay},
                                                 {"AMBIENT", kControlAmbient}}};

// NORMAL maps to 0 and adds no bit, so a Type of NORMAL alone leaves the screen flag that
// parse_type_flags starts from.
constexpr std::array<FlagWord, 14> kTypeWords{{{"VIOLENT", kTypeViolent},
                                               {"MOVEMENT", kTypeMovement},
                                               {"QUIET", kTypeQuiet},
                                               {"LOUD", kTypeLoud},
                                               {"GLOBAL", kTypeGlobal},
                                               {"SCREEN", kTypeScreen},
                                               {"LOCAL", kTypeLocal},
                                               {"PLAYER", kTypePlayer},
                                               {"NOISE_SHY", kTypeNoiseShy},
                                               {"GUN_SHY", kTypeGunShy},
                                               {"UNSHROUD", kTypeUnshroud},
                                               {"SHROUD", kTypeShroud},
                                               {"AMBIENT", kTypeAmbient},
                                               {"NORMAL", 0}}};

// The result is optional because 0 is a valid flag value and must differ from an unknown word.
template <std::size_t N>
std::optional<std::uint32_t> find_flag(const std::array<FlagWord, N>& words, std::string_view word) {
  for (const FlagWord& entry : words) {
    if (util::ascii::equals_ignore_case(word, entry.word)) return entry.flag;
  }
  return std::nullopt;
}

// Leading blanks, an optional sign, then digits in wrapping 32-bit arithmetic.
std::int32_t parse_wrapping_int(std::string_view text) {
  std::size_t at = 0;
  while (at < text.size() && util::ascii::is_space(text[at])) ++at;
  bool negative = false;
  if (at < text.size() && (text[at] == '+' || text[at] == '-')) negative = text[at++] == '-';
  // Unsigned arithmetic wraps by definition where signed overflow would be undefined: 4294967297
  // gives 1. Reading stops at the first character that is no digit, so "12ab" gives 12, and text
  // without digits gives 0.
  std::uint32_t value = 0;
  for (; at < text.size() && text[at] >= '0' && text[at] <= '9'; ++at) {
    value = value * 10u + static_cast<std::uint32_t>(text[at] - '0');
  }
  if (negative) value = 0u - value;
  return static_cast<std::int32_t>(value);
}

// value * 0.01f: above 1 gives 1, too small for single precision 0.
NativeF32Bits min_volume_of(double percent) {
  // 50 gives about 0.5. 100 gives a product just under 1, which takes the cast below and rounds to
  // exactly 1.
  const double product = percent * kPercent;
  if (product > 1.0) return float_bits(1.0f);
  if (product > kSmallestF32Product) return float_bits(static_cast<float>(product));
  // Negative numbers and NaN fail both comparisons and end here.
  return float_bits(0.0f);
}

// Rounds toward zero, where a plain cast would round to nearest: 0.1 becomes the single-precision
// value just below it instead of the one just above.
NativeF32Bits chop_to_f32(double value) {
  return NativeF32Bits::from_bits(
      MaskedX87Chop53::store_f32_masked_chop(MaskedX87Chop53::load_f64(std::bit_cast<std::uint64_t>(value))));
}

// The fallback is itself a percentage and widens without loss, so the result is on the same scale
// whether or not the key is present.
double read_double_percent(const IniSection& section, std::string_view key, NativeF32Bits fallback) {
  return section.read_double(key, static_cast<double>(as_float(fallback)));
}

// A list section's entry value: the last non-empty layer value of its key
// when the section carries layers, else the entry's own; noted either way.
std::string_view list_entry_value(const IniSection& section, std::string_view key, std::string_view value,
                                  std::size_t buffer) {
  if (auto list = section.projected_values(key)) {
    // Runs from the last layer to the first, so a later layer overrides an earlier one, but a
    // blank value in it does not hide an earlier name.
    for (std::size_t i = list->size(); i-- > 0;) {
      const std::string_view text = cut_trim((*list)[i], buffer);
      if (!text.empty()) return text;
    }
    // When layers exist but all are blank, the entry's own value is not consulted; the callers
    // skip an empty result.
    return {};
  }
  onyx_switch::note_found(section.name(), key);
  return cut_trim(value, buffer);
}

void read_samples(const IniSection& section, const assets::audio_bag::AudioIndex* index, SoundEntry& entry) {
  const std::optional<std::string_view> sounds = section.read_name("Sounds", 2048);
  // Without the key the entry keeps the samples that from_ini_admitting carried over from an
  // earlier listing.
  if (!sounds) return;
  // Samples are looked up only when an index was given and the onyx way is off.
  const bool check = index != nullptr && !onyx_switch::onyx_way();
  for_each_piece(*sounds, [&](std::string_view token) {
    // The limit counts carried-over samples too. It is tested before the lookup, so a sample
    // beyond it cannot clear `admitted`.
    if (entry.samples.size() >= kMaxSamples) return;
    // Leading # and $ signs are removed in any mix: "$#boom" gives "boom", and "##" gives an empty
    // sample.
    const std::size_t skip = token.find_first_not_of("#$");
    const std::string_view sample = skip == std::string_view::npos ? std::string_view() : token.substr(skip);
    if (check && !index->find_sample_index(sample)) {
      // The return leaves only this piece, so samples after a missing one are still added,
      // although the entry stays marked as not admitted.
      entry.admitted = false;
      return;
    }
    if (sample.empty()) return;
    entry.samples.emplace_back(sample);
  });
}

// Appends to the samples but overwrites the other fields it reads; the name is left to the caller.
void read_entry(const IniSection& section, const SoundDefaults& defaults, const assets::audio_bag::AudioIndex* index,
                SoundEntry& entry) {
  read_samples(section, index, entry);

  const double volume = read_double_percent(section, "Volume", defaults.volume);
  // kPercent is slightly below 0.01, which shows after the cast cuts off the fraction: 80 gives
  // 13107, and 100 gives 16383, since its product does not exceed 1.
  const double fraction = volume * kPercent;
  if (fraction > 1.0) {
    entry.volume = 16384;
  } else if (fraction > 0.0) {
    entry.volume = static_cast<std::int32_t>(fraction * 16384.0);
  } else {
    entry.volume = 0;  // NaN included
  }
  // The cap comes before the rounding so that the result fits 8 bits: 79.5 gives 80 and 250 gives
  // 100. NaN fails the comparison and gives 0.
  entry.volume_percent = volume > 0.0 ? static_cast<std::uint8_t>(std::round(std::min(volume, 100.0))) : 0;

  entry.volume_shift = std::clamp(section.read_int("VShift", 0), 0, 100);
  // The default is still a percentage here, so it is scaled once, together with a value read from
  // the section.
  entry.min_volume = min_volume_of(read_double_percent(section, "MinVolume", defaults.min_volume));
  entry.priority = parse_sound_priority(section.read_name("Priority", 2048));

  // Lifts only 0 to 1; a negative count passes through, and body_range later clamps its effect
  // away.
  auto at_least_one = [](std::int32_t count) { return count == 0 ? 1 : count; };
  const std::int32_t attack = at_least_one(section.read_int("Attack", 0));
  const std::int32_t decay = at_least_one(section.read_int("Decay", 0));

  const std::optional<std::string_view> control = section.read_name("Control", 2048);
  // The default applies when the key is missing or blank. A text of unknown words alone gives 0
  // and does not fall back.
  entry.control = (control ? parse_control_flags(*control) : std::nullopt).value_or(defaults.control);
  const std::optional<std::string_view> type = section.read_name("Type", 2048);
  entry.type_flags = (type ? parse_type_flags(*type) : std::nullopt).value_or(defaults.type_flags);

  entry.limit = section.read_int("Limit", defaults.limit);
  entry.loop_count = section.read_int("Loop", 0);
  entry.range = section.read_int("Range", defaults.range);
  entry.delay = parse_int_pair(section.read_name("Delay", 2048));
  entry.frequency_shift = parse_int_pair(section.read_name("FShift", 2048));
  // Needs entry.control from above: with the flag set and no Attack key the count is 1, without
  // the flag it is 0 whatever the key says.
  entry.attack = (entry.control & kControlAttack) != 0 ? attack : 0;
  entry.decay = (entry.control & kControlDecay) != 0 ? decay : 0;
}

// Without the section, the values of a fresh SoundDefaults stand. With it, each missing key takes
// the fallback written here.
SoundDefaults read_defaults(const ini_parser::IniFile& ini) {
  SoundDefaults defaults;
  const IniSection* section = ini.section("Defaults");
  if (section == nullptr) return defaults;
  // Both volumes stay percentages; min_volume_of does the scaling when they are used.
  defaults.volume = chop_to_f32(section->read_double("Volume", 80.0));
  defaults.min_volume = chop_to_f32(section->read_double("MinVolume", 20.0));
  defaults.priority = parse_sound_priority(section->read_name("Priority", 2048));
  const std::optional<std::string_view> control = section->read_name("Control", 2048);
  defaults.control = (control ? parse_control_flags(*control) : std::nullopt).value_or(0);
  const std::optional<std::string_view> type = section->read_name("Type", 2048);
  defaults.type_flags = (type ? parse_type_flags(*type) : std::nullopt).value_or(kTypeScreen);
  defaults.limit = section->read_int("Limit", 5);
  defaults.range = section->read_int("Range", 10);
  return defaults;
}

// Upper-cases into `scratch` without a new allocation once it has grown.
std::string_view upper_into(std::string& scratch, std::string_view name) {
  // The view returned lasts until the next call with the same scratch, so callers copy the key
  // before they store it.
  scratch.assign(name);
  for (char& c : scratch) c = util::ascii::to_upper(c);
  return scratch;
}

}  // namespace

std::uint8_t parse_sound_priority(std::optional<std::string_view> text) {
  if (!text) return kPriorityNormal;
  // The position is the returned number, LOWEST being 0 and CRITICAL 4, so the order of the words
  // must not change.
  static constexpr std::array<std::string_view, 5> kWords{"LOWEST", "LOW", "NORMAL", "HIGH", "CRITICAL"};
  const std::string_view word = util::ascii::trim(*text);
  for (std::size_t i = 0; i < kWords.size(); ++i) {
    if (util::ascii::equals_ignore_case(word, kWords[i])) return static_cast<std::uint8_t>(i);
  }
  return kPriorityNormal;
}

// An unknown word is ignored but still counts as a piece, so it gives 0, while a blank text gives
// none and lets the caller use its default.
std::optional<std::uint32_t> parse_control_flags(std::string_view text) {
  std::uint32_t flags = 0;
  const bool any = for_each_piece(text, [&](std::string_view word) {
    if (auto flag = find_flag(kControlWords, word)) flags |= *flag;
  });
  if (!any) return std::nullopt;
  return flags;
}

// Starts from the screen flag and works from left to right. Within the screen and local pair, and
// within the shroud pair, the last word wins: "LOCAL SCREEN" gives screen, and "SHROUD UNSHROUD"
// gives unshroud plus the initial screen flag.
std::optional<std::uint32_t> parse_type_flags(std::string_view text) {
  constexpr std::uint32_t kPlace = kTypeScreen | kTypeLocal;
  constexpr std::uint32_t kShroudPair = kTypeUnshroud | kTypeShroud;
  std::uint32_t flags = kTypeScreen;
  const bool any = for_each_piece(text, [&](std::string_view word) {
    const std::optional<std::uint32_t> flag = find_flag(kTypeWords, word);
    if (!flag) return;
    // The whole pair is cleared before the new bit is set below; otherwise LOCAL would leave the
    // initial screen flag standing beside it.
    if ((*flag & kPlace) != 0) {
      flags &= ~kPlace;
    } else if ((*flag & kShroudPair) != 0) {
      flags &= ~kShroudPair;
    }
    flags |= *flag;
  });
  if (!any) return std::nullopt;
  return flags;
}

// One number fills both places: "5" gives 5 and 5, while "5 10 20" gives 5 and 10. A missing or
// blank text gives two zeros.
std::pair<std::int32_t, std::int32_t> parse_int_pair(std::optional<std::string_view> text) {
  if (!text) return {0, 0};
  std::array<std::int32_t, 2> numbers{};
  std::size_t count = 0;
  for_each_piece(*text, [&](std::string_view piece) {
    // Counting goes on after storing stops, so further pieces are ignored without running past the
    // array.
    if (count < numbers.size()) numbers[count] = parse_wrapping_int(piece);
    ++count;
  });
  if (count == 0) return {0, 0};
  if (count == 1) return {numbers[0], numbers[0]};
  return {numbers[0], numbers[1]};
}

// The stored default is a percentage, so 20 gives about 0.2.
NativeF32Bits SoundDefaults::min_volume_fraction() const {
  return min_volume_of(static_cast<double>(as_float(min_volume)));
}

// The end is one past the last body sample: 5 samples with an attack and decay of 1 give 1 and 4.
// When the two overlap, the body is empty: an attack of 4 and a decay of 3 give 4 and 4. The
// 64-bit arithmetic keeps n - decay from overflowing for an extreme decay.
std::pair<std::size_t, std::size_t> SoundEntry::body_range() const {
  const std::int64_t n = static_cast<std::int64_t>(samples.size());
  const std::int64_t start = std::clamp<std::int64_t>(attack, 0, n);
  const std::int64_t end = std::clamp<std::int64_t>(n - decay, start, n);
  return {static_cast<std::size_t>(start), static_cast<std::size_t>(end)};
}

// Walks the list in order and lets a repeated name be read again. names_ gets each upper-case name
// once, at its first listing, so positions stay stable while the entry behind them is replaced.
SoundRegistry SoundRegistry::from_ini_admitting(const ini_parser::IniFile& ini,
                                                const assets::audio_bag::AudioIndex* index) {
  SoundRegistry registry;
  registry.defaults_ = read_defaults(ini);
  const IniSection* list = ini.section("SoundList");
  if (list == nullptr) {
    util::log::info(kTarget, "SoundRegistry: no [SoundList] section, 0 sound definitions");
    return registry;
  }
  std::string upper;
  for (const IniSection::PhysicalItem& item : list->physical_slots()) {
    const std::string_view listed = list_entry_value(*list, item.key, item.value, 32);
    if (listed.empty()) continue;
    const std::string_view key = upper_into(upper, listed);

    std::optional<SoundEntry> previous;
    if (auto found = registry.entries_.find(key); found != registry.entries_.end()) {
      // Takes the earlier entry out whole; the insert at the end of the turn puts its successor
      // under the same key.
      previous = std::move(found->second);
      registry.entries_.erase(found);
    } else {
      registry.names_.emplace_back(key);
    }

    // The first listing's spelling is kept for the section lookup and for the entry's name.
    const std::string section_name = previous ? previous->name : std::string(listed);
    const IniSection* section = ini.section(section_name);
    SoundEntry entry;
    if (section == nullptr) {
      // A repeat without a section leaves the entry as it was. A first listing without one gets
      // the values of a fresh SoundEntry, not those of [Defaults].
      if (previous) entry = std::move(*previous);
      entry.name = section_name;
    } else {
      if (previous) {
        // Only these two fields survive a repeat. read_samples then appends, so listing a section
        // with samples a and b twice gives a, b, a, b, up to kMaxSamples.
        entry.samples = std::move(previous->samples);
        entry.admitted = previous->admitted;
      }
      entry.name = section_name;
      read_entry(*section, registry.defaults_, index, entry);
    }
    registry.entries_.insert_or_assign(std::string(key), std::move(entry));
  }
  util::log::info(kTarget, "SoundRegistry: loaded {} sound definitions", registry.entries_.size());
  return registry;
}

std::vector<std::string> SoundRegistry::read_rules_sound_list(std::span<const std::string_view> tokens) const {
  std::vector<std::string> names;
  for (std::string_view token : tokens) {
    if (util::ascii::equals_ignore_case(token, "<none>")) continue;
    // Unknown names are dropped, so the result can be shorter than the tokens, and positions do
    // not correspond.
    if (const SoundEntry* entry = get(token)) names.push_back(entry->name);
  }
  return names;
}

// The pointer leads into the registry's map, so the registry must outlive its use.
const SoundEntry* SoundRegistry::get(std::string_view name) const {
  return util::native_string::with_ascii_uppercase(name, [&](std::string_view upper) -> const SoundEntry* {
    auto found = entries_.find(upper);
    return found == entries_.end() ? nullptr : &found->second;
  });
}

std::optional<std::int32_t> SoundRegistry::index_of(std::string_view name) const {
  for (std::size_t i = 0; i < names_.size(); ++i) {
    // Checked before the cast, so that a returned position fits a signed 32-bit number.
    if (i > static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max())) return std::nullopt;
    if (util::ascii::equals_ignore_case(names_[i], name)) return static_cast<std::int32_t>(i);
  }
  return std::nullopt;
}

// Goes from position to upper-case name and from there to the map, as entries_ itself holds no
// list order.
const SoundEntry* SoundRegistry::entry_by_index(std::int32_t index) const {
  if (index < 0 || static_cast<std::size_t>(index) >= names_.size()) return nullptr;
  auto found = entries_.find(std::string_view(names_[static_cast<std::size_t>(index)]));
  return found == entries_.end() ? nullptr : &found->second;
}

// A text that names no known sound keeps the running value. That includes "none", which does not
// clear a reference here, unlike in read_onyx_reference.
std::optional<std::string> SoundRegistry::read_rules_reference(const IniSection& section, std::string_view key,
                                                               std::size_t buffer,
                                                               std::optional<std::string> current) const {
  return section.read_string_with(key, buffer, std::move(current),
                                  [&](std::optional<std::string> running, std::string_view text) {
                                    if (const SoundEntry* entry = get(text)) return std::optional(entry->name);
                                    return running;
                                  });
}

// Has three outcomes: an empty outer value when no text was recognised, an empty inner value when
// a none word was read, and otherwise the sound's name. Callers must test the outer value first to
// tell "not set" from "set to none".
std::optional<std::optional<std::string>> SoundRegistry::read_onyx_reference(const IniSection& section,
                                                                             std::string_view key) const {
  using Value = std::optional<std::optional<std::string>>;
  // Used only through its lifetime, so it has to be created before the read and last until the
  // read is done.
  onyx_switch::OnyxReads onyx;
  return section.read_string_with(key, 2048, Value{}, [&](Value running, std::string_view text) -> Value {
    // Sounds are tried first, so a sound that is itself named "none" would win over the none word.
    if (const SoundEntry* entry = get(text)) return std::optional(entry->name);
    if (is_none_word(text)) return std::optional<std::string>{};
    return running;
  });
}

void GlobalSoundReferences::read_pass(const ini_parser::IniFile& pass, const SoundRegistry& sounds) {
  const IniSection* section = pass.section("AudioVisual");
  if (section == nullptr) return;
  auto read = [&](std::string_view key, std::optional<std::string>& field) {
    // The field goes in as the starting value and comes back as the result, so a text naming no
    // known sound leaves what an earlier pass set.
    field = sounds.read_rules_reference(*section, key, 128, std::move(field));
  };
  read("GUIBuildSound", gui_build);
  read("GUITabSound", gui_tab);
  read("BombTickingSound", bomb_ticking);
  read("BombAttachSound", bomb_attach);
  read("ZudoMindControlSound", mind_control);
  read("PsychicRevealActivateSound", psychic_reveal);
  read("MasterMindOverloadDeathSound", mastermind_overload);
  read("MindClearedSound", mind_cleared);
  read("BuildingSlam", building_slam);
  // Without this launch mode the key is not read and building_drop stays unchanged.
  if (util::du2_launch::enabled()) read("BuildingDrop", building_drop);
}

// --- EVA ---------------------------------------------------------------------

namespace {

// The positions are the voice numbers 0 to 2; column_by_voice relies on the same order.
constexpr std::array<std::string_view, 3> kRetailVoices{"Allied", "Russian", "Zudo"};

// The word's position is cast straight to the enum, so the words must stay in the order of its
// values. Missing and unknown words both give Standard.
EvaKind parse_eva_kind(std::optional<std::string_view> text) {
  static constexpr std::array<std::string_view, 4> kWords{"STANDARD", "QUEUE", "INTERRUPT", "QUEUED_INTERRUPT"};
  if (text) {
    const std::string_view word = util::ascii::trim(*text);
    for (std::size_t i = 0; i < kWords.size(); ++i) {
      if (util::ascii::equals_ignore_case(word, kWords[i])) return static_cast<EvaKind>(i);
    }
  }
  return EvaKind::Standard;
}

// Here too the word order has to follow the enum, but the fallback is the second word, not the
// first.
EvaPriority parse_eva_priority(std::optional<std::string_view> text) {
  static constexpr std::array<std::string_view, 4> kWords{"LOW", "NORMAL", "IMPORTANT", "CRITICAL"};
  if (text) {
    const std::string_view word = util::ascii::trim(*text);
    for (std::size_t i = 0; i < kWords.size(); ++i) {
      if (util::ascii::equals_ignore_case(word, kWords[i])) return static_cast<EvaPriority>(i);
    }
  }
  return EvaPriority::Normal;
}

// Keeps at most 8 characters: "abcdefghij" gives "abcdefgh". An empty text gives an empty name,
// which is not the same as none.
std::optional<std::string> voice_file(std::optional<std::string_view> text) {
  if (!text) return std::nullopt;
  return std::string(text->substr(0, std::min<std::size_t>(text->size(), 8)));
}

// A count of 2^31 - 1 still passes. This bound is what allows positions to be cast to signed
// 32-bit numbers elsewhere.
void require_i32_count(std::size_t count, std::string_view sentence) {
  if (count >= static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max()) + 1u) {
    util::invariant_failed(sentence);
  }
}

}  // namespace

std::optional<std::string_view> EvaEntry::column_by_voice(std::int32_t voice) const {
  auto view = [](const std::optional<std::string>& file) -> std::optional<std::string_view> {
    if (!file) return std::nullopt;
    return std::string_view(*file);
  };
  // Without further columns, any voice other than 0 and 1, even a negative one, gets the Zudo
  // file. With them, a voice out of range gets none.
  if (!extra_columns) {
    if (voice == 0) return view(allied);
    if (voice == 1) return view(russian);
    return view(zudo);
  }
  if (voice < 0) return std::nullopt;
  if (voice == 0) return view(allied);
  if (voice == 1) return view(russian);
  if (voice == 2) return view(zudo);
  // Voice 3 is the first further column. Negative numbers and 0 to 2 have returned above, so the
  // subtraction cannot go below 0.
  const std::size_t extra = static_cast<std::size_t>(voice) - 3;
  if (extra >= extra_columns->size()) return std::nullopt;
  return view((*extra_columns)[extra]);
}

EvaRegistry EvaRegistry::from_ini(const ini_parser::IniFile& ini) {
  EvaRegistry registry;
  const bool onyx = onyx_switch::onyx_way();
  if (onyx) {
    if (const IniSection* types = ini.section("EVATypes")) {
      for (const IniSection::PhysicalItem& item : types->physical_slots()) {
        const std::string_view tag = list_entry_value(*types, item.key, item.value, 200);
        if (tag.empty()) continue;
        const bool retail = std::ranges::any_of(
            kRetailVoices, [&](std::string_view voice) { return util::ascii::equals_ignore_case(tag, voice); });
        const bool held = std::ranges::any_of(
            registry.voice_tags_, [&](const std::string& kept) { return util::ascii::equals_ignore_case(tag, kept); });
        // A repeated or built-in tag would give one voice two numbers, so it takes no place and
        // the next new tag gets the next number.
        if (retail || held) continue;
        registry.voice_tags_.emplace_back(tag);
        require_i32_count(registry.voice_tags_.size(), "an INI cannot list 2^31 EVA voices");
      }
    }
  }

  const IniSection* list = ini.section("DialogList");
  if (list != nullptr) {
    // The shorter buffer cuts event names to 39 bytes in the onyx way, against 199 otherwise.
    const std::size_t buffer = onyx ? 40 : 200;
    std::string upper;
    for (const IniSection::PhysicalItem& item : list->physical_slots()) {
      const std::string_view listed = list_entry_value(*list, item.key, item.value, buffer);
      if (listed.empty()) continue;
      const std::string_view key = upper_into(upper, listed);
      // The first listing of an event wins and repeats are skipped, whereas a repeated sound is
      // read again.
      if (registry.event_index_.find(key) != registry.event_index_.end()) continue;
      require_i32_count(registry.events_.size() + 1, "an INI cannot list 2^31 EVA events");
      // The stored position is that of the push at the end of this turn, so nothing in between may
      // leave the turn early.
      registry.event_index_.try_emplace(std::string(key), static_cast<std::uint32_t>(registry.events_.size()));

      EvaEntry event;
      event.name = std::string(listed);
      const IniSection* section = ini.section(event.name);
      // An event without a section is still added, with the values of a fresh EvaEntry, so that
      // the positions follow the list.
      if (section != nullptr) {
        event.volume = chop_to_f32(section->read_double("Volume", 1.0));
        event.kind = parse_eva_kind(section->read_name("Type", 500));
        event.priority = parse_eva_priority(section->read_name("Priority", 500));
        event.allied = voice_file(section->read_name("Allied", 500));
        event.russian = voice_file(section->read_name("Russian", 500));
        event.zudo = voice_file(section->read_name("Zudo", 500));
      }
      if (onyx) {
        // Gets one column per tag in tag order, none included, so that column i belongs to voice 3
        // + i.
        std::vector<std::optional<std::string>> columns;
        columns.reserve(registry.voice_tags_.size());
        for (const std::string& tag : registry.voice_tags_) {
          columns.push_back(section != nullptr ? voice_file(section->read_name(tag, 16)) : std::nullopt);
        }
        // Set even when there are no tags, because its presence alone switches column_by_voice to
        // the strict range.
        event.extra_columns = std::move(columns);
      }
      registry.events_.push_back(std::move(event));
    }
  }
  util::log::info(kTarget, "EvaRegistry: loaded {} EVA event definitions", registry.events_.size());
  return registry;
}

const EvaEntry* EvaRegistry::entry_by_index(std::int32_t index) const {
  if (index < 0 || static_cast<std::size_t>(index) >= events_.size()) return nullptr;
  return &events_[static_cast<std::size_t>(index)];
}

std::optional<std::int32_t> EvaRegistry::index_of(std::string_view name) const {
  return util::native_string::with_ascii_uppercase(name, [&](std::string_view upper) -> std::optional<std::int32_t> {
    auto found = event_index_.find(upper);
    if (found == event_index_.end()) return std::nullopt;
    return static_cast<std::int32_t>(found->second);
  });
}

const EvaEntry* EvaRegistry::entry(std::string_view name) const {
  const std::optional<std::int32_t> index = index_of(name);
  return index ? entry_by_index(*index) : nullptr;
}

// The three built-in voices plus the further tags: two tags give 5. The minimum keeps the sum
// within 32 bits.
std::int32_t EvaRegistry::voice_count() const {
  constexpr std::size_t kMax = static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max());
  return static_cast<std::int32_t>(std::min(kMax, voice_tags_.size() + 3));
}

// Gives the numbers that column_by_voice expects: the second further tag gives 4.
std::optional<std::int32_t> EvaRegistry::voice_index_for_tag(std::string_view tag) const {
  for (std::size_t i = 0; i < kRetailVoices.size(); ++i) {
    if (util::ascii::equals_ignore_case(tag, kRetailVoices[i])) return static_cast<std::int32_t>(i);
  }
  for (std::size_t i = 0; i < voice_tags_.size(); ++i) {
    if (util::ascii::equals_ignore_case(tag, voice_tags_[i])) return static_cast<std::int32_t>(3 + i);
  }
  return std::nullopt;
}

// Starts from the default event, or from none if that event is unknown. A known event replaces the
// value, a none word clears it, and other text leaves it alone. Without a section the starting
// value is the answer.
std::optional<std::string> EvaRegistry::read_rules_reference(const IniSection* section, std::string_view key,
                                                             std::string_view default_event) const {
  onyx_switch::OnyxReads onyx;
  std::optional<std::string> start;
  if (const EvaEntry* event = entry(default_event)) start = event->name;
  if (section == nullptr) return start;
  return section->read_string_with(key, 2048, std::move(start),
                                   [&](std::optional<std::string> running, std::string_view text) {
                                     if (const EvaEntry* event = entry(text)) return std::optional(event->name);
                                     if (is_none_word(text)) return std::optional<std::string>{};
                                     return running;
                                   });
}

// The view points into the registry's entry, so it must not outlive the registry.
std::optional<std::string_view> SoundReference::sound(const SoundRegistry& sounds) const {
  const SoundEntry* entry = std::holds_alternative<std::string>(value)
                                ? sounds.get(std::get<std::string>(value))
                                : sounds.entry_by_index(std::get<std::int32_t>(value));
  if (entry == nullptr) return std::nullopt;
  return std::string_view(entry->name);
}

// A name is looked up, while a number is only checked against the event count and handed back
// unchanged.
std::optional<std::int32_t> SoundReference::eva_index(const EvaRegistry& eva) const {
  if (const auto* name = std::get_if<std::string>(&value)) return eva.index_of(*name);
  const std::int32_t index = std::get<std::int32_t>(value);
  if (index < 0 || static_cast<std::size_t>(index) >= eva.len()) return std::nullopt;
  return index;
}

}  // namespace rules::sound_ini
