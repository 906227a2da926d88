#pragma once

// An infantry type's sequences from art.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace rules::infantry_sequence {

inline constexpr std::size_t kSequenceKindCount = 42;

struct SequenceRecord {
  std::int32_t start_frame = 0;
  std::int32_t frames_per_facing = 0;
  std::int32_t facings = 0;
  std::optional<std::int32_t> facing_hint;

  static constexpr std::string_view kSavedName = "SequenceRecord";
  template <class V>
  void fields(V& v) {
    v.field("start_frame", start_frame);
    v.field("frames_per_facing", frames_per_facing);
    v.field("facings", facings);
    v.field("facing_hint", facing_hint);
  }
  friend bool operator==(const SequenceRecord&, const SequenceRecord&) = default;
};

// A (frame, sound) pair, the sound as its position in the sound list.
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

struct InfantrySequenceBank {
  std::vector<SequenceRecord> records = std::vector<SequenceRecord>(kSequenceKindCount);
  std::vector<std::vector<SequenceSoundIndex>> sounds =
      std::vector<std::vector<SequenceSoundIndex>>(kSequenceKindCount);
  SequenceRecord struggle;

  static constexpr std::string_view kSavedName = "InfantrySequenceBank";
  template <class V>
  void fields(V& v) {
    v.field("records", records);
    v.field("sounds", sounds);
    v.field("struggle", struggle);
  }
  friend bool operator==(const InfantrySequenceBank&, const InfantrySequenceBank&) = default;

  // 42 records and 42 sound lists, each list at most two entries with
  // non-negative sound positions.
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
