#pragma once

// The sound and EVA registries of the audio definitions, the references
// that trigger actions make to them, and the general sound references that
// the rules passes collect.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "rules/ini_parser.h"
#include "util/lookup_hasher.h"
#include "util/native_x87.h"

namespace assets::audio_bag {
class AudioIndex;
}

namespace rules::sound_ini {

using util::native_x87::NativeF32Bits;

// Control flags of a sound ("Control").
inline constexpr std::uint32_t kControlLoop = 0x01;
inline constexpr std::uint32_t kControlRandom = 0x02;
inline constexpr std::uint32_t kControlAll = 0x04;
inline constexpr std::uint32_t kControlPredelay = 0x08;
inline constexpr std::uint32_t kControlInterrupt = 0x10;
inline constexpr std::uint32_t kControlAttack = 0x20;
inline constexpr std::uint32_t kControlDecay = 0x40;
inline constexpr std::uint32_t kControlAmbient = 0x80;

// Type flags of a sound ("Type").
inline constexpr std::uint32_t kTypeViolent = 0x0001;
inline constexpr std::uint32_t kTypeMovement = 0x0002;
inline constexpr std::uint32_t kTypeQuiet = 0x0004;
inline constexpr std::uint32_t kTypeLoud = 0x0008;
inline constexpr std::uint32_t kTypeGlobal = 0x0010;
inline constexpr std::uint32_t kTypeScreen = 0x0020;
inline constexpr std::uint32_t kTypeLocal = 0x0040;
inline constexpr std::uint32_t kTypePlayer = 0x0080;
inline constexpr std::uint32_t kTypeNoiseShy = 0x0100;
inline constexpr std::uint32_t kTypeGunShy = 0x0200;
inline constexpr std::uint32_t kTypeUnshroud = 0x0400;
inline constexpr std::uint32_t kTypeShroud = 0x0800;
inline constexpr std::uint32_t kTypeAmbient = 0x1000;

// Sound priorities ("Priority"), one byte.
inline constexpr std::uint8_t kPriorityLowest = 0;
inline constexpr std::uint8_t kPriorityLow = 1;
inline constexpr std::uint8_t kPriorityNormal = 2;
inline constexpr std::uint8_t kPriorityHigh = 3;
inline constexpr std::uint8_t kPriorityCritical = 4;

inline constexpr std::size_t kMaxSamples = 32;

// The parsers of the sound INI's values. Lists split at space, tab and line
// feed; an empty list gives none.
std::uint8_t parse_sound_priority(std::optional<std::string_view> text);
std::optional<std::uint32_t> parse_control_flags(std::string_view text);
// The later of SCREEN and LOCAL wins, and the later of SHROUD and UNSHROUD.
std::optional<std::uint32_t> parse_type_flags(std::string_view text);
// One number gives (a, a); nothing gives (0, 0).
std::pair<std::int32_t, std::int32_t> parse_int_pair(std::optional<std::string_view> text);

// The "Defaults" section.
struct SoundDefaults {
  NativeF32Bits volume = NativeF32Bits::from_bits(0x42A00000);      // 80
  NativeF32Bits min_volume = NativeF32Bits::from_bits(0x41A00000);  // 20
  std::uint32_t control = 0;
  std::uint32_t type_flags = kTypeScreen;
  std::int32_t limit = 5;
  std::int32_t range = 10;
  std::uint8_t priority = kPriorityNormal;

  // The minimum volume as a fraction of 1: above 1 gives 1, a product too
  // small for single precision gives 0.
  NativeF32Bits min_volume_fraction() const;

  friend bool operator==(const SoundDefaults&, const SoundDefaults&) = default;
};

// One listed sound.
struct SoundEntry {
  std::string name;  // as first listed; also its section's name
  std::vector<std::string> samples;
  std::pair<std::int32_t, std::int32_t> delay{};
  std::pair<std::int32_t, std::int32_t> frequency_shift{};
  std::int32_t volume = 16384;  // a fraction of 1 scaled to 16384
  std::int32_t range = 10;
  NativeF32Bits min_volume = NativeF32Bits::from_bits(0x3E4CCCCD);  // 0.2
  std::uint32_t control = 0;
  std::uint32_t type_flags = kTypeScreen;
  std::int32_t limit = 3;
  std::int32_t loop_count = 0;
  std::int32_t volume_shift = 0;
  std::int32_t attack = 0;
  std::int32_t decay = 0;
  bool admitted = true;  // false once the audio index refused a sample
  std::uint8_t volume_percent = 100;
  std::uint8_t priority = kPriorityNormal;

  // The sample positions between the attack and the decay samples.
  std::pair<std::size_t, std::size_t> body_range() const;

  friend bool operator==(const SoundEntry&, const SoundEntry&) = default;
};

// The parsed sound INI, built once per set of audio definitions and shared
// read-only.
class SoundRegistry {
 public:
  SoundRegistry() = default;

  // With an audio index, samples that it lacks are refused (unless rules
  // are read the Onyx way); without one every sample is taken.
  static SoundRegistry from_ini_admitting(const ini_parser::IniFile& ini, const assets::audio_bag::AudioIndex* index);

  // By name, ASCII case ignored.
  const SoundEntry* get(std::string_view name) const;
  // The first listing position of the name, ASCII case ignored.
  std::optional<std::int32_t> index_of(std::string_view name) const;
  const SoundEntry* entry_by_index(std::int32_t index) const;
  std::size_t len() const { return entries_.size(); }
  const SoundDefaults& defaults() const { return defaults_; }
  // Upper-cased names in listing order; a sound's index is its position.
  const std::vector<std::string>& names() const { return names_; }

  // Every sample name, entry by entry in the map's order.
  template <class Visit>
  void visit_sample_names(Visit&& visit) const {
    for (const auto& [key, entry] : entries_) {
      for (const std::string& sample : entry.samples) visit(std::string_view(sample));
    }
  }

  // A rules key naming a sound, read through the section's layers (values
  // cut to buffer - 1 characters and trimmed): a listed name replaces the
  // running value with the name as the sound INI writes it; an empty or
  // unlisted one leaves it.
  std::optional<std::string> read_rules_reference(const ini_parser::IniSection& section, std::string_view key,
                                                  std::size_t buffer, std::optional<std::string> current) const;

  // The registered sounds among the tokens of a sound-list value, in order
  // with repeats: "<none>" and unregistered tokens are left out, the others
  // give the name as the sound INI writes it.
  std::vector<std::string> read_rules_sound_list(std::span<const std::string_view> tokens) const;

  // An Onyx key naming a sound: absent when not set, an empty optional
  // inside when set to nothing ("none", "<none>"), else the sound's name.
  std::optional<std::optional<std::string>> read_onyx_reference(const ini_parser::IniSection& section,
                                                                std::string_view key) const;

 private:
  std::vector<std::string> names_;
  util::lookup_hasher::LookupMap<std::string, SoundEntry> entries_;
  SoundDefaults defaults_;
};

// EVA event kinds ("Type").
enum class EvaKind : std::uint8_t { Standard = 0, Queue = 1, Interrupt = 2, QueuedInterrupt = 3 };

// EVA priorities ("Priority"); the value is the audio engine's queue index.
enum class EvaPriority : std::uint8_t { Low = 0, Normal = 1, Important = 2, Critical = 3 };
constexpr std::size_t list_index(EvaPriority priority) { return static_cast<std::size_t>(priority); }

// Voices: 0 Allied, 1 Russian, 2 Zudo, then 3 + i for the i-th added tag.
struct EvaEntry {
  std::string name;  // as first listed; also its section's name
  std::optional<std::string> allied;
  std::optional<std::string> russian;
  std::optional<std::string> zudo;
  // Present only when read the Onyx way: one column per added voice tag.
  std::optional<std::vector<std::optional<std::string>>> extra_columns;
  NativeF32Bits volume = NativeF32Bits::from_bits(0x3F800000);  // 1.0
  EvaKind kind = EvaKind::Standard;
  EvaPriority priority = EvaPriority::Normal;

  std::optional<std::string_view> column_by_voice(std::int32_t voice) const;

  friend bool operator==(const EvaEntry&, const EvaEntry&) = default;
};

// The parsed EVA INI, built and shared like the sound registry.
class EvaRegistry {
 public:
  EvaRegistry() = default;

  // Reads the Onyx way when the thread's Onyx switch says so.
  static EvaRegistry from_ini(const ini_parser::IniFile& ini);

  std::size_t len() const { return events_.size(); }
  const EvaEntry* entry_by_index(std::int32_t index) const;
  std::optional<std::int32_t> index_of(std::string_view name) const;
  const EvaEntry* entry(std::string_view name) const;
  std::int32_t voice_count() const;
  std::optional<std::int32_t> voice_index_for_tag(std::string_view tag) const;
  const std::vector<EvaEntry>& events() const { return events_; }
  const std::vector<std::string>& voice_tags() const { return voice_tags_; }

  // An Onyx key naming an EVA event, starting from the default event's name
  // when it is listed: a listed event replaces the value, "none" and
  // "<none>" clear it, empty or unlisted text leaves it.
  std::optional<std::string> read_rules_reference(const ini_parser::IniSection* section, std::string_view key,
                                                  std::string_view default_event) const;

 private:
  std::vector<EvaEntry> events_;
  std::vector<std::string> voice_tags_;
  util::lookup_hasher::LookupMap<std::string, std::uint32_t> event_index_;
};

// A trigger action's reference to a sound or an EVA event: by name or by
// position in the registry's list.
struct SoundReference {
  std::variant<std::string, std::int32_t> value;

  static SoundReference by_name(std::string name) { return {std::move(name)}; }
  static SoundReference by_index(std::int32_t index) { return {index}; }

  // The name of the referenced sound as the sound INI writes it.
  std::optional<std::string_view> sound(const SoundRegistry& sounds) const;
  std::optional<std::int32_t> eva_index(const EvaRegistry& eva) const;

  friend bool operator==(const SoundReference&, const SoundReference&) = default;
};

struct GlobalSoundReferences {
  std::optional<std::string> gui_build;
  std::optional<std::string> gui_tab;
  std::optional<std::string> bomb_ticking;
  std::optional<std::string> bomb_attach;
  std::optional<std::string> psychic_reveal;
  std::optional<std::string> mind_control;
  std::optional<std::string> mind_cleared;
  std::optional<std::string> mastermind_overload;
  std::optional<std::string> building_slam;
  std::optional<std::string> building_drop;

  // [AudioVisual] of the pass, each key starting from the field's value;
  // "BuildingDrop" only under the base-game launch. Without the section
  // nothing changes.
  void read_pass(const ini_parser::IniFile& pass, const SoundRegistry& sounds);

  static constexpr std::string_view kSavedName = "GlobalSoundReferences";
  template <class V>
  void fields(V& v) {
    v.field("gui_build", gui_build);
    v.field("gui_tab", gui_tab);
    v.field("bomb_ticking", bomb_ticking);
    v.field("bomb_attach", bomb_attach);
    v.field("psychic_reveal", psychic_reveal);
    v.field("mind_control", mind_control);
    v.field("mind_cleared", mind_cleared);
    v.field("mastermind_overload", mastermind_overload);
    v.field("building_slam", building_slam);
    v.field("building_drop", building_drop);
  }
  friend bool operator==(const GlobalSoundReferences&, const GlobalSoundReferences&) = default;
};

}  // namespace rules::sound_ini
