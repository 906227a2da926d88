// The per-thread key-read recorder, the reading mode and the Onyx decision.

#include "rules/onyx_switch.h"

#include <gtest/gtest.h>

#include <thread>

#include "log_capture.h"
#include "util/onyx_launch.h"

namespace {

using namespace rules::onyx_switch;

// Exercises the recorder that files each found key under the read kind in force, the reading way
// held per thread, and the decision whether Onyx plays. That decision weighs the recorded keys,
// two setup flags and the [General] Onyx answer. Here a KeyReads is built by hand, while record
// fills one from the note_found calls made inside its lambda. The decision tests also check
// wording through the shared log capture, which has to be drained first so that earlier lines do
// not mix in.
KeyReads noted(std::initializer_list<std::tuple<ReadKind, std::string, std::string>> pairs) {
  KeyReads reads;
  for (const auto& [kind, section, key] : pairs) reads.note(kind, section, key);
  return reads;
}

TEST(KeyRecorder, MarkersClassifyFoundKeys) {
  auto [kinds, reads] = record([] {
    std::vector<ReadKind> seen;
    seen.push_back(current_kind());
    onyx_read([&] { seen.push_back(current_kind()); });
    // The outermost marker wins: an onyx_read inside not_onyx_read still counts as Plain, and
    // inside helios_read as Helios.
    not_onyx_read([&] { onyx_read([&] { seen.push_back(current_kind()); }); });
    helios_read([&] { onyx_read([&] { seen.push_back(current_kind()); }); });
    zavido_read([&] { helios_read([&] { seen.push_back(current_kind()); }); });
    npatch_read([&] { seen.push_back(current_kind()); });
    npatch_read([&] { onyx_read([&] { note_found("S", "k"); }); });
    return seen;
  });
  EXPECT_EQ(kinds, (std::vector<ReadKind>{ReadKind::Plain, ReadKind::Onyx, ReadKind::Plain, ReadKind::Helios,
                                          ReadKind::Zavido, ReadKind::NPatch}));
  EXPECT_EQ(reads.keys(ReadKind::NPatch), (KeyPairs{{"S", "k"}}));
  // Once record returns, the thread's recorder is back in its default state, so later reads do not
  // inherit a marker.
  EXPECT_EQ(recorder_state(), RecorderState{});
}

TEST(KeyRecorder, NestedRecordingsKeepTheirKeys) {
  auto [inner, outer] = record([] {
    note_found("A", "outer1");
    // The nested recording takes over until it returns, then the outer one resumes. Its key
    // "inner" is therefore missing from the outer result, while "outer2" lands there.
    auto [unused, nested] = record([] {
      note_found("A", "inner");
      return 0;
    });
    (void)unused;
    note_found("A", "outer2");
    return nested;
  });
  EXPECT_EQ(inner.keys(ReadKind::Plain), (KeyPairs{{"A", "inner"}}));
  EXPECT_EQ(outer.keys(ReadKind::Plain), (KeyPairs{{"A", "outer1"}, {"A", "outer2"}}));
  // Noting a key with no recording active must be harmless and must not start one.
  note_found("A", "unrecorded");
  EXPECT_FALSE(recorder_state().recording);
}

TEST(KeyRecorder, PairsOrderAsBytesAndFiltersAreExclusive) {
  const KeyReads reads = noted({{ReadKind::Onyx, "a", "k"},
                                {ReadKind::Onyx, "Z", "k"},
                                {ReadKind::Onyx, "General", "Key2"},
                                {ReadKind::Onyx, "General", "Key"},
                                {ReadKind::Onyx, "general", "Key"},
                                {ReadKind::Plain, "Z", "k"},
                                {ReadKind::Helios, "H", "h"}});
  // Byte order puts capitals before small letters, so Z comes before a, and General and general
  // are different sections. Key precedes Key2 because it is its prefix.
  EXPECT_EQ(reads.keys(ReadKind::Onyx),
            (KeyPairs{{"General", "Key"}, {"General", "Key2"}, {"Z", "k"}, {"a", "k"}, {"general", "Key"}}));
  // [Z] k drops out because a Plain read found it too; one read outside Onyx is enough to
  // disqualify a pair.
  EXPECT_EQ(reads.onyx_only(), (KeyPairs{{"General", "Key"}, {"General", "Key2"}, {"a", "k"}, {"general", "Key"}}));
  EXPECT_EQ(reads.helios_only(), (KeyPairs{{"H", "h"}}));
  EXPECT_TRUE(reads.read_outside_onyx("Z", "k"));
  EXPECT_FALSE(reads.read_outside_onyx("a", "k"));
  KeyReads merged = noted({{ReadKind::Onyx, "a", "k"}});
  // Absorbing is a set union, so the repeated [a] k appears once.
  merged.absorb(noted({{ReadKind::Onyx, "a", "k"}, {ReadKind::Onyx, "a", "j"}}));
  EXPECT_EQ(merged.keys(ReadKind::Onyx), (KeyPairs{{"a", "j"}, {"a", "k"}}));
}

TEST(ReadingMode, LaunchWayFollowsTheLaunch) {
  EXPECT_EQ(recorder_state().way, kLaunchWay);
  util::onyx_launch::open_for_play(true);
  EXPECT_TRUE(onyx_way());
  {
    const OnyxWay stock(kStockWay);
    EXPECT_FALSE(onyx_way());
  }
  util::onyx_launch::open_for_play(false);
  EXPECT_FALSE(onyx_way());
  // The launch now says false, so a true answer can come only from this override.
  const OnyxWay onyx(OnyxWay::mode_of(true));
  EXPECT_TRUE(onyx_way());
  // Another thread starts in the launch way.
  bool other = true;
  // The join makes it valid to read other. The override above belongs to this thread, so the new
  // one follows the launch and gets false.
  std::thread([&] { other = onyx_way(); }).join();
  EXPECT_FALSE(other);
}

// Taking the captured lines empties the capture, so each call returns the decisions logged since
// the last one. Lines of other log targets are discarded along the way.
std::vector<std::string> decisions() {
  std::vector<std::string> out;
  for (auto& line : rules_test::capture_logs().take()) {
    if (line.target == kLogTarget) out.push_back(line.message);
  }
  return out;
}

TEST(OnyxDecision, InputsDecideInOrder) {
  rules_test::capture_logs().take();
  const KeyReads none;
  OnyxInputs ships{{{"General", "X"}}, true, false};
  // The first flag outranks everything else: even [General] Onyx=no does not stop it.
  EXPECT_TRUE(ships.decide(kGeneralNo, none));
  EXPECT_EQ(decisions(),
            (std::vector<std::string>{"Onyx plays in this game: onyx.mix is installed or the Onyx setting is On"}));

  // The second flag is the Onyx setting Off. The keys are kept sorted, so the message names [A] Z
  // although [Weapon] IsMagBeam is listed first.
  const OnyxInputs off{{{"Weapon", "IsMagBeam"}, {"A", "Z"}}, false, true};
  EXPECT_FALSE(off.decide(kGeneralNotGiven, none));
  EXPECT_EQ(
      decisions(),
      (std::vector<std::string>{"Onyx stays off in this game, as the Onyx setting Off says: [A] Z is an Onyx key"}));
  EXPECT_TRUE(off.onyx_kept_off(kGeneralYes, none));
  EXPECT_TRUE(off.onyx_kept_off(kGeneralNotGiven, none));
  // With [General] Onyx=no the game is off by its own word, so the setting is not what keeps it
  // off.
  EXPECT_FALSE(off.onyx_kept_off(kGeneralNo, none));

  const OnyxInputs keys{{{"Weapon", "IsMagBeam"}}, false, false};
  EXPECT_TRUE(keys.decide(kGeneralNotGiven, none));
  EXPECT_EQ(decisions(), (std::vector<std::string>{"Onyx plays in this game: [Weapon] IsMagBeam is an Onyx key"}));
  EXPECT_FALSE(keys.decide(kGeneralNo, none));
  EXPECT_EQ(decisions(),
            (std::vector<std::string>{
                "Onyx stays off in this game, as [General] Onyx=no says: [Weapon] IsMagBeam is an Onyx key"}));
  EXPECT_TRUE(OnyxInputs{}.decide(kGeneralYes, none));
  EXPECT_EQ(decisions(), (std::vector<std::string>{"Onyx plays in this game: [General] Onyx=yes"}));
  EXPECT_FALSE(OnyxInputs{}.decide(kGeneralNo, none));
  EXPECT_FALSE(OnyxInputs{}.decide(kGeneralNotGiven, none));
  // Without any Onyx key there is nothing to explain, so both refusals above log nothing.
  EXPECT_TRUE(decisions().empty());
  EXPECT_FALSE(keys.onyx_kept_off(kGeneralYes, none));
}

TEST(OnyxDecision, ProjectionReadsDecideToo) {
  const OnyxInputs keys{{{"Weapon", "IsMagBeam"}}, false, false};
  const KeyReads plain = noted({{ReadKind::Plain, "Weapon", "IsMagBeam"}});
  // A Plain read of the same pair removes it from the deciding keys, so the stored key no longer
  // counts.
  EXPECT_EQ(keys.deciding_key(plain), std::nullopt);
  EXPECT_FALSE(keys.decide(kGeneralNotGiven, plain));
  const KeyReads own = noted({{ReadKind::Onyx, "A", "k"}, {ReadKind::Onyx, "B", "k"}, {ReadKind::Plain, "B", "k"}});
  // Stored and newly read keys compete in one order: [A] k comes before [Weapon] IsMagBeam, and
  // [B] k is out because it was also read as Plain.
  EXPECT_EQ(keys.deciding_key(own), (KeyPair{"A", "k"}));
  EXPECT_EQ(OnyxInputs{}.deciding_key(own), (KeyPair{"A", "k"}));
  const OnyxInputs built = OnyxInputs::from_passes(own, false, true);
  EXPECT_EQ(built.keys, (KeyPairs{{"A", "k"}}));
  EXPECT_TRUE(built.keys_off);
  // When the first flag is set, the Off flag is cleared, so the two are not both true in a built
  // record.
  EXPECT_FALSE(OnyxInputs::from_passes(own, true, true).keys_off);
}

}  // namespace
