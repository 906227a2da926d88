/*
 * Reads infantry animation sequences and their sound cues from art INI data and answers questions
 * about the numbered actions. One table drives it all: a row's position is the action number,
 * which also indexes the bank's records and sounds. Each read_pass lays the values it finds over
 * those already held, so passes must run from base to override. Afterwards bound_sounds turns cue
 * indexes into sound names, and sequence_set builds the animations.
 */
#include "rules/infantry_sequence.h"

#include <algorithm>

#include "rules/animation_sequence.h"
#include "rules/ini_parser.h"
#include "rules/sound_ini.h"
#include "util/ascii.h"

namespace rules::infantry_sequence {

namespace {

using K = SequenceKind;

// `kind` is empty for an action that has no sequence kind of its own; `interruptible` also answers
// whether a unit in that action may scatter, apart from the exceptions in
// scatter_allowed_by_doing.
struct ActionRow {
  std::string_view key;
  std::optional<SequenceKind> kind;
  bool interruptible;
  std::uint8_t rate;
};

// Row order is part of the contract: Ready is 0, Undeploy 31 and Struggle 42. Inserting or moving
// a row renumbers the actions after it and breaks the literal 31 used below.
constexpr std::array<ActionRow, 43> kActions{{
    {"Ready", K::Stand, true, 0},
    {"Guard", std::nullopt, true, 0},
    {"Prone", K::Prone, true, 6},
    {"Walk", K::Walk, true, 3},
    {"FireUp", K::Attack, true, 1},
    {"Down", K::Down, false, 1},
    {"Crawl", K::Crawl, true, 1},
    {"Up", K::Up, false, 1},
    {"FireProne", K::FireProne, true, 1},
    {"Idle1", K::Idle1, true, 3},
    {"Idle2", K::Idle2, true, 3},
    {"Die1", K::Die1, false, 1},
    {"Die2", K::Die2, false, 1},
    {"Die3", K::Die3, false, 1},
    {"Die4", K::Die4, false, 1},
    {"Die5", K::Die5, false, 1},
    {"Tread", K::Tread, true, 3},
    {"Swim", K::Swim, true, 1},
    {"WetIdle1", K::WetIdle1, true, 3},
    {"WetIdle2", K::WetIdle2, true, 3},
    {"WetDie1", std::nullopt, false, 1},
    {"WetDie2", std::nullopt, false, 1},
    {"WetAttack", K::WetAttack, true, 1},
    {"Hover", K::Hover, true, 2},
    {"Fly", K::Fly, true, 1},
    {"Tumble", std::nullopt, true, 1},
    {"FireFly", K::FireFly, true, 1},
    {"Deploy", K::Deploy, false, 1},
    {"Deployed", K::Deployed, true, 1},
    {"DeployedFire", K::DeployedFire, true, 1},
    {"DeployedIdle", K::DeployedIdle, true, 1},
    {"Undeploy", K::Undeploy, false, 1},
    {"Cheer", K::Cheer, false, 3},
    {"Paradrop", K::Paradrop, true, 1},
    {"AirDeathStart", K::AirDeathStart, false, 3},
    {"AirDeathFalling", K::AirDeathFalling, false, 1},
    {"AirDeathFinish", K::AirDeathFinish, false, 3},
    {"Panic", K::Panic, true, 4},
    {"Shovel", K::Shovel, true, 6},
    {"Carry", std::nullopt, true, 3},
    {"SecondaryFire", K::SecondaryFire, true, 1},
    {"SecondaryProne", K::SecondaryProne, true, 1},
    {"Struggle", std::nullopt, false, 3},
}};

constexpr std::array<std::string_view, 8> kHints = {"N", "NE", "E", "SE", "S", "SW", "W", "NW"};
constexpr std::size_t kValueBuffer = 32;

// The scanner's white space: tab, line feed, vertical tab, form feed,
// carriage return and space.
bool is_white(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

// A signed decimal after optional white space, in 32-bit wrapping
// arithmetic; nothing without a digit. Advances `at` past the digits.
std::optional<std::int32_t> scan_number(std::string_view text, std::size_t& at) {
  // Works on a copy of the position, so `at` stays put when no digit follows, even if white space
  // or a sign was passed.
  std::size_t i = at;
  while (i < text.size() && is_white(text[i])) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  const std::size_t digits = i;
  // Unsigned arithmetic makes overflow wrap instead of being undefined: "4294967297" gives 1.
  std::uint32_t value = 0;
  while (i < text.size() && text[i] >= '0' && text[i] <= '9')
    value = value * 10u + static_cast<std::uint32_t>(text[i++] - '0');
  if (i == digits) return std::nullopt;
  at = i;
  return static_cast<std::int32_t>(negative ? 0u - value : value);
}

// The lenient frame number of a sound cue: no digits give 0.
std::int32_t lenient_frame(std::string_view piece) {
  // Text after the digits is ignored: "12abc" gives 12.
  std::size_t at = 0;
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(scan_number(piece, at).value_or(0)));
}

// Reads pairs of frame and sound name, such as "5,StepA 9,StepB"; commas, spaces and tabs all
// separate, and empty pieces are dropped. Cues are added to those already there, so the earliest
// ones keep their places across passes.
void read_sounds(const ini_parser::IniSection& section, std::string_view key,
                 const std::vector<std::string>& sound_names, std::vector<SequenceSoundIndex>& cues) {
  const std::string value = section.read_string(std::string(key) + "Sounds", "", kValueBuffer);
  std::vector<std::string_view> pieces;
  std::size_t start = 0;
  // Runs one step past the end so that the last piece is closed without a separator after it.
  for (std::size_t i = 0; i <= value.size(); ++i) {
    if (i == value.size() || value[i] == ',' || value[i] == ' ' || value[i] == '\t') {
      if (i > start) pieces.push_back(std::string_view(value).substr(start, i - start));
      start = i + 1;
    }
  }
  // A frame left without a name at the end is ignored.
  for (std::size_t p = 0; p + 1 < pieces.size(); p += 2) {
    for (std::size_t n = 0; n < sound_names.size(); ++n) {
      if (!util::ascii::equals_ignore_case(sound_names[n], pieces[p + 1])) continue;
      // An action holds at most two cues; further pairs are dropped. An unknown sound name takes
      // no place, since its pair never gets here.
      if (cues.size() < 2) cues.push_back({lenient_frame(pieces[p]), static_cast<std::int32_t>(n)});
      break;
    }
  }
}

}  // namespace

std::string_view action_key(std::size_t action) { return action < kActions.size() ? kActions[action].key : ""; }

std::optional<SequenceKind> action_kind(std::int32_t action) {
  if (action < 0 || action >= static_cast<std::int32_t>(kSequenceKindCount)) return std::nullopt;
  return kActions[static_cast<std::size_t>(action)].kind;
}

std::int32_t action_id(SequenceKind kind) {
  for (std::size_t a = 0; a < kSequenceKindCount; ++a) {
    // An empty kind never equals a real one, so rows without a kind are passed over.
    if (kActions[a].kind == kind) return static_cast<std::int32_t>(a);
  }
  return 0;  // every kind has its action; Stand's is 0
}

std::optional<InfantryActionRecord> action_record(std::int32_t action) {
  if (action < 0 || action > kStruggleAction) return std::nullopt;
  const ActionRow& row = kActions[static_cast<std::size_t>(action)];
  return InfantryActionRecord{row.interruptible, row.rate};
}

std::optional<SequenceKind> sequence_kind_from_ini_key(std::string_view key) {
  // Guard's own row has no kind, so the table would give nothing; it has to be caught first to
  // count as Stand.
  if (util::ascii::equals_ignore_case(key, "Guard")) return SequenceKind::Stand;
  for (std::size_t a = 0; a < kSequenceKindCount; ++a) {
    if (util::ascii::equals_ignore_case(key, kActions[a].key)) return kActions[a].kind;
  }
  return std::nullopt;
}

std::optional<std::uint8_t> completion_facing(std::int32_t hint) {
  if (hint < 0 || hint > 7) return std::nullopt;
  // Eight hints split a 256-step circle: SE is 3 and gives 96, NW is 7 and gives 224, so the
  // result fits a byte.
  return static_cast<std::uint8_t>(hint * 32);
}

std::optional<FacingHint> parse_facing_hint(std::string_view word) {
  for (std::size_t h = 0; h < kHints.size(); ++h) {
    // Unlike the action keys, the match is case-sensitive: "ne" is no hint. The position in kHints
    // becomes the enum value, so both orders must agree.
    if (word == kHints[h]) return static_cast<FacingHint>(h);
  }
  return std::nullopt;
}

std::optional<bool> scatter_allowed_by_doing(std::int32_t action) {
  // -1 would fail the range check below, and 31 is Undeploy, whose row says it can't be
  // interrupted; both must be answered before the table is asked.
  if (action == -1 || action == 31) return true;
  if (action == kStruggleAction) return false;
  if (action < 0 || action > kStruggleAction) return std::nullopt;
  return kActions[static_cast<std::size_t>(action)].interruptible;
}

// Fields are start frame, frames per facing, facings and hint. Reading stops at the first one
// missing and the rest keep their values from `start`: "8,6" changes two fields, "8,6,6,SE" all
// four.
InfantrySequenceEntry InfantrySequenceEntry::read_sequence(std::string_view text, InfantrySequenceEntry start) {
  InfantrySequenceEntry entry = start;
  std::size_t at = 0;
  const auto first = scan_number(text, at);
  if (!first) return start;
  entry.start_frame = *first;
  const auto comma = [&] {
    // The comma must follow the digits directly: "8 ,6" ends after the 8.
    if (at >= text.size() || text[at] != ',') return false;
    ++at;
    return true;
  };
  if (!comma()) return entry;
  const auto second = scan_number(text, at);
  if (!second) return entry;
  entry.frames_per_facing = *second;
  if (!comma()) return entry;
  const auto third = scan_number(text, at);
  if (!third) return entry;
  entry.facings = *third;
  if (!comma()) return entry;
  while (at < text.size() && is_white(text[at])) ++at;
  std::size_t end = at;
  while (end < text.size() && !is_white(text[end])) ++end;
  // The word runs to the next white space, so "S,1" is no hint and the earlier one stays.
  if (const auto hint = parse_facing_hint(text.substr(at, end - at))) entry.facing_hint = hint;
  return entry;
}

void InfantrySequenceBank::read_pass(const ini_parser::IniFile& art, std::string_view section_name,
                                     const std::vector<std::string>& sound_names) {
  const std::string name = art.section_or_empty(section_name).read_string("Sequence", "", kValueBuffer);
  // Without a Sequence= name the bank is left as it was.
  if (name.empty()) return;
  const ini_parser::IniSection& sequence = art.section_or_empty(name);
  const auto read_entry = [&](std::string_view key, const InfantrySequenceEntry& current) {
    return sequence.read_string_with(key, kValueBuffer, current,
                                     [](InfantrySequenceEntry running, std::string_view text) {
                                       return InfantrySequenceEntry::read_sequence(text, running);
                                     });
  };
  // records and sounds are indexed unchecked, so both must already hold kSequenceKindCount
  // elements.
  for (std::size_t a = 0; a < kSequenceKindCount; ++a) {
    records[a] = read_entry(kActions[a].key, records[a]);
    read_sounds(sequence, kActions[a].key, sound_names, sounds[a]);
  }
  struggle = read_entry("Struggle", struggle);
}

std::vector<SequenceSound> InfantrySequenceBank::bound_sounds(const sound_ini::SoundRegistry& registry) const {
  std::vector<SequenceSound> bound;
  for (std::size_t a = 0; a < sounds.size() && a < kSequenceKindCount; ++a) {
    for (const SequenceSoundIndex& cue : sounds[a]) {
      // The index was a position in read_pass's sound_names, so the registry must number its
      // sounds the same way; cues it doesn't know are skipped.
      const sound_ini::SoundEntry* entry = registry.entry_by_index(static_cast<std::int32_t>(cue.index));
      if (entry == nullptr) continue;
      bound.push_back({entry->name, static_cast<std::int32_t>(cue.frame), static_cast<std::uint8_t>(a)});
    }
  }
  return bound;
}

animation_sequence::SequenceSet InfantrySequenceBank::sequence_set() const {
  std::vector<InfantrySequenceEntry> actions = records;
  // Struggle goes after the last record, so its position is records.size(). Being set, it alone is
  // enough to keep the default sequences away.
  if (struggle.is_set()) actions.push_back(struggle);
  if (std::ranges::none_of(actions, &InfantrySequenceEntry::is_set))
    return animation_sequence::default_infantry_sequences();
  return animation_sequence::build_sequence_set_from_records(actions);
}

}  // namespace rules::infantry_sequence
