#pragma once

// An infantry type's sequences from art, and the infantry actions' constant
// tables.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "util/save_codec/forms.h"

namespace rules::ini_parser {
class IniFile;
}
namespace rules::sound_ini {
class SoundRegistry;
}
namespace rules::animation_sequence {
struct SequenceSet;
}

namespace rules::infantry_sequence {

// The actions read from a sequence section (0 to 41); 42 is the struggle.
inline constexpr std::size_t kSequenceKindCount = 42;
inline constexpr std::int32_t kStruggleAction = 42;

// The kind of one animation sequence, shared with the SHP vehicles.
enum class SequenceKind : std::uint32_t {
  Stand,
  Walk,
  Prone,
  Crawl,
  Attack,
  FireProne,
  Down,
  Up,
  Idle1,
  Idle2,
  Die1,
  Die2,
  Die3,
  Die4,
  Die5,
  Cheer,
  Paradrop,
  Panic,
  Deploy,
  Undeploy,
  Deployed,
  DeployedFire,
  DeployedIdle,
  SecondaryFire,
  SecondaryProne,
  Swim,
  Fly,
  FireFly,
  Hover,
  Tread,
  WetAttack,
  WetIdle1,
  WetIdle2,
  Shovel,
  AirDeathStart,
  AirDeathFalling,
  AirDeathFinish
};
inline constexpr std::size_t kKindCount = 37;

// The direction a finished action leaves the infantry facing.
enum class FacingHint : std::uint32_t { N, NE, E, SE, S, SW, W, NW };

struct InfantryActionRecord {
  bool interruptible = false;
  std::uint8_t rate = 0;  // logic frames per animation step
  friend bool operator==(const InfantryActionRecord&, const InfantryActionRecord&) = default;
};

// The sequence-section key of action 0 to 41.
std::string_view action_key(std::size_t action);
std::optional<SequenceKind> action_kind(std::int32_t action);
std::int32_t action_id(SequenceKind kind);
std::optional<InfantryActionRecord> action_record(std::int32_t action);
std::optional<SequenceKind> sequence_kind_from_ini_key(std::string_view key);
// The 8-bit facing of a hint index, index x 32.
std::optional<std::uint8_t> completion_facing(std::int32_t hint);
// Exactly the upper-case names.
std::optional<FacingHint> parse_facing_hint(std::string_view word);
std::optional<bool> scatter_allowed_by_doing(std::int32_t action);

struct InfantrySequenceEntry {
  std::int32_t start_frame = 0;
  std::int32_t frames_per_facing = 0;
  std::int32_t facings = 0;
  std::optional<FacingHint> facing_hint;

  // Any number is non-zero or there is a hint.
  bool is_set() const { return start_frame != 0 || frames_per_facing != 0 || facings != 0 || facing_hint; }
  // The retail scan of "number,number,number,word" over a starting entry.
  static InfantrySequenceEntry read_sequence(std::string_view text, InfantrySequenceEntry start);

  static constexpr std::string_view kSavedName = "InfantrySequenceEntry";
  template <class V>
  void fields(V& v) {
    v.field("start_frame", start_frame);
    v.field("frames_per_facing", frames_per_facing);
    v.field("facings", facings);
    v.field("facing_hint", facing_hint);
  }
  friend bool operator==(const InfantrySequenceEntry&, const InfantrySequenceEntry&) = default;
};

// A (frame, sound) cue, the sound as its position in the sound-name list.
struct SequenceSoundIndex {
  std::int32_t frame = 0;
  std::int32_t index = 0;

  static constexpr std::string_view kSavedName = "SequenceSoundIndex";
  template <class V>
  void fields(V& v) {
    v.field("frame", frame);
    v.field("index", index);
  }
  friend bool operator==(const SequenceSoundIndex&, const SequenceSoundIndex&) = default;
};

// A sound cue bound to its sound.
struct SequenceSound {
  std::string sound_name;
  std::int32_t frame = 0;
  std::uint8_t action = 0;
  friend bool operator==(const SequenceSound&, const SequenceSound&) = default;
};

struct InfantrySequenceBank {
  std::vector<InfantrySequenceEntry> records = std::vector<InfantrySequenceEntry>(kSequenceKindCount);
  std::vector<std::vector<SequenceSoundIndex>> sounds =
      std::vector<std::vector<SequenceSoundIndex>>(kSequenceKindCount);
  InfantrySequenceEntry struggle;

  // Reads one art pass of the sequence section that the art section names;
  // sound cues accumulate up to two per action.
  void read_pass(const ini_parser::IniFile& art, std::string_view section_name,
                 const std::vector<std::string>& sound_names);
  // The cues of actions 0 to 41 in order with their sounds; a cue whose
  // index finds no sound is skipped.
  std::vector<SequenceSound> bound_sounds(const sound_ini::SoundRegistry& sounds) const;
  // The 42 records, and the struggle as a 43rd when set; the default
  // infantry sequences when every one of them is empty.
  animation_sequence::SequenceSet sequence_set() const;

  static constexpr std::string_view kSavedName = "InfantrySequenceBank";
  template <class V>
  void fields(V& v) {
    v.field("records", records);
    v.field("sounds", sounds);
    v.field("struggle", struggle);
  }
  friend bool operator==(const InfantrySequenceBank&, const InfantrySequenceBank&) = default;

  // 42 records and 42 sound lists, each list at most two cues with sound
  // positions that are not negative.
  static bool valid_saved_state(const InfantrySequenceBank& bank) {
    if (bank.records.size() != kSequenceKindCount || bank.sounds.size() != kSequenceKindCount) return false;
    for (const auto& list : bank.sounds) {
      if (list.size() > 2) return false;
      for (const SequenceSoundIndex& sound : list) {
        if (sound.index < 0) return false;
      }
    }
    return true;
  }
};

}  // namespace rules::infantry_sequence

template <>
struct util::save_codec::EnumForm<rules::infantry_sequence::FacingHint> {
  static constexpr std::string_view kName = "FacingHint";
  static constexpr std::array<std::string_view, 8> kVariants = {"N", "NE", "E", "SE", "S", "SW", "W", "NW"};
};

template <>
struct util::save_codec::EnumForm<rules::infantry_sequence::SequenceKind> {
  static constexpr std::string_view kName = "SequenceKind";
  static constexpr std::array<std::string_view, 37> kVariants = {
      "Stand",          "Walk",     "Prone",    "Crawl",        "Attack",        "FireProne",
      "Down",           "Up",       "Idle1",    "Idle2",        "Die1",          "Die2",
      "Die3",           "Die4",     "Die5",     "Cheer",        "Paradrop",      "Panic",
      "Deploy",         "Undeploy", "Deployed", "DeployedFire", "DeployedIdle",  "SecondaryFire",
      "SecondaryProne", "Swim",     "Fly",      "FireFly",      "Hover",         "Tread",
      "WetAttack",      "WetIdle1", "WetIdle2", "Shovel",       "AirDeathStart", "AirDeathFalling",
      "AirDeathFinish"};
};
