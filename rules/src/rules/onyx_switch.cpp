/*
 * Records, per thread, which ini keys were found under which kind of reading, and decides from
 * such records whether Onyx plays in a game. Markers raise and lower depth counters, the counters
 * select a kind, and note_found files a key under that kind while a recording is on.
 * begin_recording hands back the outer recording, which must be given to end_recording to be
 * restored. OnyxInputs then weighs the settings against the keys found by Onyx reads alone.
 */
#include "rules/onyx_switch.h"

#include "util/log.h"
#include "util/onyx_launch.h"
#include "util/panic.h"

namespace rules::onyx_switch {
namespace {

struct Recorder {
  // Empty while nothing is being recorded.
  std::optional<KeyReads> reads;
  // The depths are counters and not flags, so markers of the same kind can nest and the kind stays
  // open until the last one closes.
  std::uint32_t onyx_depth = 0;
  std::uint32_t not_onyx_depth = 0;
  std::uint32_t zavido_depth = 0;
  std::uint32_t helios_depth = 0;
  std::uint32_t npatch_depth = 0;
  std::uint8_t way = kLaunchWay;
  bool borrowed = false;
};

// Trivially destructible, so it stays readable while the thread's other
// storage is torn down; set once the recorder itself is gone.
thread_local bool RECORDER_GONE = false;

struct RecorderCell {
  Recorder recorder;
  // The destructor body runs before the recorder member is destroyed, so the flag is already set
  // when its storage goes.
  ~RecorderCell() { RECORDER_GONE = true; }
};

thread_local RecorderCell RECORDER;

// The thread's recorder for one operation; a second use while one is active
// is a broken invariant.
class Borrow {
 public:
  Borrow() {
    // Checked first, because the next line already touches RECORDER.
    util::check_invariant(!RECORDER_GONE, "the extension-key recorder is used after its thread's storage is gone");
    util::check_invariant(!RECORDER.recorder.borrowed, "the extension-key recorder is not borrowed twice");
    RECORDER.recorder.borrowed = true;
  }
  ~Borrow() { RECORDER.recorder.borrowed = false; }
  Borrow(const Borrow&) = delete;
  Borrow& operator=(const Borrow&) = delete;
  Recorder* operator->() const { return &RECORDER.recorder; }
  Recorder& operator*() const { return RECORDER.recorder; }
};

// The order is the precedence between markers open at once. A NotOnyx marker overrides everything,
// and Onyx comes last, so with Onyx and Helios both open the kind is Helios.
ReadKind kind_of(const Recorder& r) {
  if (r.not_onyx_depth > 0) return ReadKind::Plain;
  if (r.zavido_depth > 0) return ReadKind::Zavido;
  if (r.helios_depth > 0) return ReadKind::Helios;
  if (r.npatch_depth > 0) return ReadKind::NPatch;
  if (r.onyx_depth > 0) return ReadKind::Onyx;
  return ReadKind::Plain;
}

std::uint32_t& depth_of(Recorder& r, detail::Marker marker) {
  switch (marker) {
    case detail::Marker::Onyx:
      return r.onyx_depth;
    case detail::Marker::NotOnyx:
      return r.not_onyx_depth;
    case detail::Marker::Helios:
      return r.helios_depth;
    case detail::Marker::NPatch:
      return r.npatch_depth;
    case detail::Marker::Zavido:
      return r.zavido_depth;
  }
  util::invariant_failed("a read marker is one of the five kinds");
}

bool map_contains(const SectionKeys& map, std::string_view section, std::string_view key) {
  auto found = map.find(section);
  return found != map.end() && found->second.contains(key);
}

}  // namespace

// ---------------------------------------------------------------------------
// KeyReads

SectionKeys& KeyReads::map_mut(ReadKind kind) {
  switch (kind) {
    case ReadKind::Plain:
      return plain_;
    case ReadKind::Onyx:
      return onyx_;
    case ReadKind::Helios:
      return helios_;
    case ReadKind::Zavido:
      return zavido_;
    case ReadKind::NPatch:
      return npatch_;
  }
  util::invariant_failed("a read kind is one of the five kinds");
}

// The cast only shares the switch: map_mut picks a member without changing it, and the result goes
// out as const.
const SectionKeys& KeyReads::map(ReadKind kind) const { return const_cast<KeyReads*>(this)->map_mut(kind); }

void KeyReads::note(ReadKind kind, std::string_view section, std::string_view key) {
  SectionKeys& target = map_mut(kind);
  auto found = target.find(section);
  // The strings are built only for a section or key not yet held; repeated notes of the same pair
  // leave the maps unchanged.
  if (found == target.end()) found = target.emplace(std::string(section), std::set<std::string, std::less<>>{}).first;
  if (!found->second.contains(key)) found->second.emplace(key);
}

// Takes its argument by value so that the key sets can be moved out of it instead of copied.
void KeyReads::absorb(KeyReads other) {
  for (ReadKind kind : {ReadKind::Onyx, ReadKind::Helios, ReadKind::Zavido, ReadKind::NPatch, ReadKind::Plain}) {
    SectionKeys& target = map_mut(kind);
    for (auto& [section, keys] : other.map_mut(kind)) {
      auto found = target.find(section);
      if (found == target.end()) {
        target.emplace(section, std::move(keys));
      } else {
        // Moves over the keys the target lacks; duplicates stay behind in the argument and vanish
        // with it.
        found->second.merge(keys);
      }
    }
  }
}

KeyPairs KeyReads::keys(ReadKind kind) const {
  KeyPairs out;
  for (const auto& [section, keys] : map(kind)) {
    // Sections and keys both come in ascending order, so each new pair belongs at the end, which
    // makes the hint exact.
    for (const std::string& key : keys) out.emplace_hint(out.end(), section, key);
  }
  return out;
}

bool KeyReads::contains(ReadKind kind, std::string_view section, std::string_view key) const {
  return map_contains(map(kind), section, key);
}

bool KeyReads::read_outside_onyx(std::string_view section, std::string_view key) const {
  return map_contains(plain_, section, key) || map_contains(helios_, section, key) ||
         map_contains(zavido_, section, key) || map_contains(npatch_, section, key);
}

// The kind asked about is skipped, as a key would otherwise always be found in its own map.
bool KeyReads::held_elsewhere(ReadKind kind, std::string_view section, std::string_view key) const {
  for (ReadKind other : {ReadKind::Onyx, ReadKind::Helios, ReadKind::Zavido, ReadKind::NPatch, ReadKind::Plain}) {
    if (other != kind && contains(other, section, key)) return true;
  }
  return false;
}

KeyPairs KeyReads::only(ReadKind kind) const {
  KeyPairs out;
  for (const auto& [section, keys] : map(kind)) {
    for (const std::string& key : keys) {
      if (!held_elsewhere(kind, section, key)) out.emplace_hint(out.end(), section, key);
    }
  }
  return out;
}

std::optional<KeyPair> KeyReads::smallest_only(ReadKind kind) const {
  // The map is ordered, so the first pair that qualifies is the smallest.
  for (const auto& [section, keys] : map(kind)) {
    for (const std::string& key : keys) {
      if (!held_elsewhere(kind, section, key)) return KeyPair{section, key};
    }
  }
  return std::nullopt;
}

// An empty side loses to a filled one, and two empties give nothing. Pairs compare by section
// first, then by key.
std::optional<KeyPair> smaller(std::optional<KeyPair> a, std::optional<KeyPair> b) {
  if (!a) return b;
  if (!b) return a;
  return *b < *a ? std::move(b) : std::move(a);
}

KeyPairs KeyReads::onyx_only() const { return only(ReadKind::Onyx); }
KeyPairs KeyReads::helios_only() const { return only(ReadKind::Helios); }
KeyPairs KeyReads::zavido_only() const { return only(ReadKind::Zavido); }
KeyPairs KeyReads::npatch_only() const { return only(ReadKind::NPatch); }

bool KeyReads::empty() const {
  return onyx_.empty() && helios_.empty() && zavido_.empty() && npatch_.empty() && plain_.empty();
}

// ---------------------------------------------------------------------------
// The recorder

RecorderState recorder_state() {
  Borrow r;
  return RecorderState{r->reads.has_value(), r->onyx_depth, r->not_onyx_depth, r->zavido_depth, r->helios_depth,
                       r->npatch_depth,      r->way};
}

bool onyx_way() {
  std::uint8_t way;
  {
    // The borrow ends with this block, before game_ships_onyx is called, so that call would not
    // trip the double-borrow check if it came back to the recorder.
    Borrow r;
    way = r->way;
  }
  // kLaunchWay defers to what was found at launch; for other values the lowest bit alone decides,
  // odd meaning on.
  if (way == kLaunchWay) return util::onyx_launch::game_ships_onyx();
  return (way & 1) != 0;
}

// Returns the former value so that the caller can put it back.
std::uint8_t read_onyx_way(std::uint8_t mode) {
  Borrow r;
  const std::uint8_t previous = r->way;
  r->way = mode;
  return previous;
}

namespace detail {

// Depths count without any other check; they wrap rather than trap.
void open_marker(Marker marker) {
  Borrow r;
  std::uint32_t& depth = depth_of(*r, marker);
  depth = depth + 1u;
}

void close_marker(Marker marker) {
  Borrow r;
  std::uint32_t& depth = depth_of(*r, marker);
  // From 0 this goes to 4294967295, which kind_of takes for an open marker, so each close has to
  // pair with an earlier open.
  depth = depth - 1u;
}

std::optional<KeyReads> begin_recording() {
  Borrow r;
  std::optional<KeyReads> outer = std::move(r->reads);
  // Moving from an optional leaves it engaged, so emplace is what guarantees a fresh, empty
  // recording.
  r->reads.emplace();
  return outer;
}

KeyReads end_recording(std::optional<KeyReads> outer) {
  Borrow r;
  std::optional<KeyReads> collected = std::move(r->reads);
  // An empty outer switches recording off again. The collected keys are not added to the outer
  // recording; a caller who wants them there has to absorb them.
  r->reads = std::move(outer);
  return collected ? std::move(*collected) : KeyReads{};
}

}  // namespace detail

ReadKind current_kind() {
  Borrow r;
  return kind_of(*r);
}

void note_found(std::string_view section, std::string_view key) {
  Borrow r;
  if (!r->reads) return;
  // The kind is taken from the markers open at this moment, so the marker must be opened before
  // the key is looked up.
  r->reads->note(kind_of(*r), section, key);
}

// ---------------------------------------------------------------------------
// OnyxInputs

OnyxInputs OnyxInputs::from_passes(const KeyReads& reads, bool stack_sample, bool setting_off) {
  // stack_sample wins over setting_off: with both true, the off setting is dropped.
  return OnyxInputs{reads.onyx_only(), stack_sample, setting_off && !stack_sample};
}

// Finds the smallest key that speaks for Onyx across the stored pairs and the projection. A stored
// pair no longer counts once the projection has it under another kind, and the result is empty
// when neither source has a candidate.
std::optional<KeyPair> OnyxInputs::deciding_key(const KeyReads& projection) const {
  std::optional<KeyPair> stored;
  // The stored pairs are ordered, so the first qualifying one is the
  // smallest.
  for (const KeyPair& pair : keys) {
    if (!projection.read_outside_onyx(pair.first, pair.second)) {
      stored = pair;
      break;
    }
  }
  return smaller(std::move(stored), projection.smallest_only(ReadKind::Onyx));
}

// The checks run from strongest to weakest: ships_onyx, the Off setting, the [General] value, then
// the presence of a deciding key. Off therefore beats [General] Onyx=yes, and keys matter only
// when nothing above them has settled the matter.
bool OnyxInputs::decide(std::uint8_t general_onyx, const KeyReads& projection) const {
  if (ships_onyx) {
    util::log::info(kLogTarget, "Onyx plays in this game: onyx.mix is installed or the Onyx setting is On");
    return true;
  }
  // Computed before the off branches because they name the key in their log lines.
  const std::optional<KeyPair> key = deciding_key(projection);
  if (keys_off) {
    if (key) {
      util::log::info(kLogTarget, "Onyx stays off in this game, as the Onyx setting Off says: [{}] {} is an Onyx key",
                      key->first, key->second);
    }
    return false;
  }
  if (general_onyx == kGeneralYes) {
    util::log::info(kLogTarget, "Onyx plays in this game: [General] Onyx=yes");
    return true;
  }
  if (general_onyx == kGeneralNo) {
    if (key) {
      util::log::info(kLogTarget, "Onyx stays off in this game, as [General] Onyx=no says: [{}] {} is an Onyx key",
                      key->first, key->second);
    }
    return false;
  }
  if (key) {
    util::log::info(kLogTarget, "Onyx plays in this game: [{}] {} is an Onyx key", key->first, key->second);
    return true;
  }
  return false;
}

// True exactly when the Off setting alone changes the outcome, meaning decide would return true
// for the same arguments if keys_off were false. The order of checks has to stay in step with
// decide.
bool OnyxInputs::onyx_kept_off(std::uint8_t general_onyx, const KeyReads& projection) const {
  if (!keys_off || ships_onyx) return false;
  if (general_onyx == kGeneralYes) return true;
  if (general_onyx == kGeneralNo) return false;
  return deciding_key(projection).has_value();
}

}  // namespace rules::onyx_switch
