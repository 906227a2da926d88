#pragma once

// The per-thread extension key-read recorder and the Onyx switch.
//
// Every INI reader reports each key it actually finds to note_found, which
// classifies it by the read markers open around the read (an Onyx, not-Onyx,
// Helios, Zavido or NPatch read) and, while a recording runs on the thread,
// collects the pair. The recorder also carries the thread's reading mode,
// which tells readers whether to read the Onyx way at all (Onyx keys and the
// Onyx INI syntax). Whether Onyx then plays in a game is decided once per
// rule set from the collected keys (OnyxInputs::decide).
//
// All state is per thread: nothing is shared and nothing is locked. Every
// guard restores what it changed when it ends, also on unwinding.

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>

namespace rules::onyx_switch {

// The kind byte of a found key.
enum class ReadKind : std::uint8_t { Plain = 0, Onyx = 1, Helios = 2, Zavido = 3, NPatch = 4 };

// Reading modes.
inline constexpr std::uint8_t kStockWay = 0;
inline constexpr std::uint8_t kOnyxWay = 1;
inline constexpr std::uint8_t kLaunchWay = 2;  // the Onyx way exactly when the launch ships Onyx

// Section name to the set of key names, both compared byte by byte (a prefix
// sorts first, so "A" < "B" < "a" and "Key" < "Key2").
using SectionKeys = std::map<std::string, std::set<std::string, std::less<>>, std::less<>>;
// (section, key) pairs in the same order: by section, then key.
using KeyPair = std::pair<std::string, std::string>;
using KeyPairs = std::set<KeyPair>;

// The keys found during a recording, one map per read kind.
class KeyReads {
 public:
  // Inserts the pair into the map of `kind`; a pair already there stays.
  void note(ReadKind kind, std::string_view section, std::string_view key);
  // Merges every map of `other` into the same map here.
  void absorb(KeyReads other);

  const SectionKeys& map(ReadKind kind) const;
  // Every pair of one map, by section and then key.
  KeyPairs keys(ReadKind kind) const;
  bool contains(ReadKind kind, std::string_view section, std::string_view key) const;
  // The pair is in the plain, Helios, Zavido or NPatch map.
  bool read_outside_onyx(std::string_view section, std::string_view key) const;

  // The pairs of one map that no other map holds.
  KeyPairs onyx_only() const;
  KeyPairs helios_only() const;
  KeyPairs zavido_only() const;
  KeyPairs npatch_only() const;
  // The smallest pair of one map that no other map holds, found in one walk.
  std::optional<KeyPair> smallest_only(ReadKind kind) const;

  bool empty() const;

  friend bool operator==(const KeyReads&, const KeyReads&) = default;

 private:
  SectionKeys& map_mut(ReadKind kind);
  KeyPairs only(ReadKind kind) const;
  bool held_elsewhere(ReadKind kind, std::string_view section, std::string_view key) const;

  // In declaration order: onyx, helios, zavido, npatch, plain.
  SectionKeys onyx_;
  SectionKeys helios_;
  SectionKeys zavido_;
  SectionKeys npatch_;
  SectionKeys plain_;
};

// The smaller of two candidate pairs, by section and then key; either may
// be absent.
std::optional<KeyPair> smaller(std::optional<KeyPair> a, std::optional<KeyPair> b);

// What the thread's recorder holds, as a copy (for checks and tests).
struct RecorderState {
  bool recording = false;
  std::uint32_t onyx_depth = 0;
  std::uint32_t not_onyx_depth = 0;
  std::uint32_t zavido_depth = 0;
  std::uint32_t helios_depth = 0;
  std::uint32_t npatch_depth = 0;
  std::uint8_t way = kLaunchWay;

  friend bool operator==(const RecorderState&, const RecorderState&) = default;
};
RecorderState recorder_state();

// ---------------------------------------------------------------------------
// Reading mode.

// Whether this thread reads rules the Onyx way: mode 0 no, 1 yes, 2 the
// launch's answer (util::onyx_launch::game_ships_onyx). Changes nothing.
bool onyx_way();
// Stores the mode and returns the previous one.
std::uint8_t read_onyx_way(std::uint8_t mode);

// Sets the reading mode for its scope and puts the previous one back.
class OnyxWay {
 public:
  explicit OnyxWay(std::uint8_t mode) : previous_(read_onyx_way(mode)) {}
  // The mode of a boolean: the Onyx way or the stock way.
  static std::uint8_t mode_of(bool onyx) { return onyx ? kOnyxWay : kStockWay; }
  ~OnyxWay() { read_onyx_way(previous_); }
  OnyxWay(const OnyxWay&) = delete;
  OnyxWay& operator=(const OnyxWay&) = delete;

  std::uint8_t previous() const { return previous_; }

 private:
  std::uint8_t previous_;
};

// ---------------------------------------------------------------------------
// Read markers: each counts one more open read of its kind for its scope.

namespace detail {
enum class Marker : std::uint8_t { Onyx, NotOnyx, Helios, NPatch, Zavido };
void open_marker(Marker marker);
void close_marker(Marker marker);

template <Marker M>
class MarkerGuard {
 public:
  MarkerGuard() { open_marker(M); }
  ~MarkerGuard() { close_marker(M); }
  MarkerGuard(const MarkerGuard&) = delete;
  MarkerGuard& operator=(const MarkerGuard&) = delete;
};
}  // namespace detail

using OnyxReads = detail::MarkerGuard<detail::Marker::Onyx>;
using NotOnyxReads = detail::MarkerGuard<detail::Marker::NotOnyx>;
using HeliosReads = detail::MarkerGuard<detail::Marker::Helios>;
using NpatchReads = detail::MarkerGuard<detail::Marker::NPatch>;
using ZavidoReads = detail::MarkerGuard<detail::Marker::Zavido>;

// Read wrappers: run one reading operation under a marker and return its
// result unchanged.
template <class Read>
decltype(auto) onyx_read(Read&& read) {
  OnyxReads marker;
  return std::invoke(std::forward<Read>(read));
}
template <class Read>
decltype(auto) not_onyx_read(Read&& read) {
  NotOnyxReads marker;
  return std::invoke(std::forward<Read>(read));
}
template <class Read>
decltype(auto) helios_read(Read&& read) {
  HeliosReads marker;
  return std::invoke(std::forward<Read>(read));
}
template <class Read>
decltype(auto) npatch_read(Read&& read) {
  NpatchReads marker;
  return std::invoke(std::forward<Read>(read));
}
template <class Read>
decltype(auto) zavido_read(Read&& read) {
  ZavidoReads marker;
  return std::invoke(std::forward<Read>(read));
}

// ---------------------------------------------------------------------------
// Recording.

// The kind a key found now is of, by the open markers: not-Onyx first, then
// Zavido, Helios, NPatch, Onyx, otherwise plain.
ReadKind current_kind();

// Called by every INI reader right after it finds `key` in `section`.
void note_found(std::string_view section, std::string_view key);

namespace detail {
// Installs a fresh collection and returns what was there (absent or not).
std::optional<KeyReads> begin_recording();
// Puts `outer` back and returns the collection of the step that ends.
KeyReads end_recording(std::optional<KeyReads> outer);

class RecordingScope {
 public:
  RecordingScope() : outer_(begin_recording()) {}
  ~RecordingScope() {
    if (!finished_) end_recording(std::move(outer_));
  }
  RecordingScope(const RecordingScope&) = delete;
  RecordingScope& operator=(const RecordingScope&) = delete;
  KeyReads finish() {
    finished_ = true;
    return end_recording(std::move(outer_));
  }

 private:
  std::optional<KeyReads> outer_;
  bool finished_ = false;
};
}  // namespace detail

// Runs one reading step under a fresh recording and returns the step's result
// (success or error alike) with the keys it found; a nested recording keeps
// its keys to itself, and the outer one continues unchanged afterwards.
template <class Step>
auto record(Step&& step) {
  using Result = std::invoke_result_t<Step>;
  detail::RecordingScope scope;
  if constexpr (std::is_void_v<Result>) {
    std::invoke(std::forward<Step>(step));
    return scope.finish();
  } else {
    Result result = std::invoke(std::forward<Step>(step));
    KeyReads reads = scope.finish();
    return std::pair<Result, KeyReads>(std::move(result), std::move(reads));
  }
}

// ---------------------------------------------------------------------------
// The Onyx switch.

// The [General] Onyx= value as the general rules read it.
inline constexpr std::uint8_t kGeneralNo = 0;
inline constexpr std::uint8_t kGeneralYes = 1;
inline constexpr std::uint8_t kGeneralNotGiven = 2;

// The inputs of the Onyx decision, gathered while the rules are processed and
// kept with the processed rules, so a saved game decides the same way again.
struct OnyxInputs {
  KeyPairs keys;            // the Onyx keys found by the passes
  bool ships_onyx = false;  // the layer stack's sample of onyx_way
  bool keys_off = false;    // the Onyx setting is Off and ships_onyx is false

  // From the pass processor's running reads, the stack's onyx_way sample and
  // whether the launch's Onyx setting is Off.
  static OnyxInputs from_passes(const KeyReads& reads, bool stack_sample, bool setting_off);

  // The smallest pair among the stored keys the projection did not read
  // outside Onyx and the projection's own Onyx-only keys.
  std::optional<KeyPair> deciding_key(const KeyReads& projection) const;
  // Whether Onyx plays; logs why in one line.
  bool decide(std::uint8_t general_onyx, const KeyReads& projection) const;
  // The Onyx setting Off kept Onyx off although the data asks for it.
  bool onyx_kept_off(std::uint8_t general_onyx, const KeyReads& projection) const;

  static constexpr std::string_view kSavedName = "OnyxInputs";
  template <class V>
  void fields(V& v) {
    v.field("keys", keys);
    v.field("ships_onyx", ships_onyx);
    v.field("keys_off", keys_off);
  }

  friend bool operator==(const OnyxInputs&, const OnyxInputs&) = default;
};

inline constexpr std::string_view kLogTarget = "tilmark_rules::rules::onyx_switch";

}  // namespace rules::onyx_switch
