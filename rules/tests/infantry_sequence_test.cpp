// Infantry sequences: the record grammar, sound cues, passes over one bank,
// the action tables and the saved form.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "rules/infantry_sequence.h"
#include "rules/ini_parser.h"
#include "rules/onyx_switch.h"
#include "rules/sound_ini.h"
#include "saved_bytes.h"
#include "util/save_codec/save_codec.h"

namespace {

using namespace rules::infantry_sequence;
using rules::ini_parser::IniFile;
namespace sc = util::save_codec;

// A cue stores a sound as its position in this list, so StepA is 0, StepB is 1 and StepC is 2.
// Reordering the names changes the expected cue values below.
const std::vector<std::string> kSounds = {"StepA", "StepB", "StepC"};

// Wraps the body in the smallest art text that reaches it: GI's Sequence key names GISeq, and the
// body becomes that section. The bank comes in by value, so a test can lay a second pass over the
// result of an earlier one without touching its own copy.
InfantrySequenceBank read(std::string_view sequence_body, InfantrySequenceBank bank = {}) {
  const IniFile art = IniFile::load_plain("[GI]\nSequence=GISeq\n[GISeq]\n" + std::string(sequence_body));
  bank.read_pass(art, "GI", kSounds);
  return bank;
}

TEST(InfantrySequenceEntry, RecordGrammar) {
  struct Case {
    std::string_view text;
    InfantrySequenceEntry expected;
  };
  const InfantrySequenceEntry start{9, 9, 9, FacingHint::W};
  // The start value shows which fields a text leaves alone. Numbers are taken left to right until
  // one fails: in "86 ,15" the blank before the comma ends the scan after 86, so both later fields
  // keep 9. The hint must match whole and in upper case, so "e" and "NE,x" keep W although their
  // three numbers are taken.
  for (const Case& c : std::vector<Case>{{"0,1,1", {0, 1, 1, FacingHint::W}},
                                         {"86, 15, 0, E", {86, 15, 0, FacingHint::E}},
                                         {"86 ,15", {86, 9, 9, FacingHint::W}},
                                         {"86,15,0,e", {86, 15, 0, FacingHint::W}},
                                         {"86,15,0,NE,x", {86, 15, 0, FacingHint::W}},
                                         {"-3,x,4", {-3, 9, 9, FacingHint::W}},
                                         {"x,1,1", start},
                                         {"", start}}) {
    EXPECT_EQ(InfantrySequenceEntry::read_sequence(c.text, start), c.expected) << c.text;
  }
}

TEST(InfantrySequenceBank, PassesAndSoundCues) {
  EXPECT_EQ(read(""), InfantrySequenceBank{});
  // GI has no Sequence key here, so the GISeq section is not looked up even though it exists.
  const IniFile no_sequence = IniFile::load_plain("[GI]\n[GISeq]\nReady=1,1,1\n");
  InfantrySequenceBank untouched;
  untouched.read_pass(no_sequence, "GI", kSounds);
  EXPECT_EQ(untouched, InfantrySequenceBank{});

  // WalkSounds is a list of number and name pairs. StepA gives {3, 0}, the unknown Nope is
  // dropped, stepb matches without regard to case as {6, 1}, and StepC is a third cue where two
  // fit. Die1Sounds has a number without a name, so it adds nothing. In Crawl, "7,1," and 27
  // blanks fill 31 bytes, which puts the 3 just past the cut.
  InfantrySequenceBank bank = read(
      "Ready=0,1,1\nWalkSounds=3,StepA,5,Nope,6,stepb,7,StepC\nDie1Sounds=4\n"
      "Struggle=8,2,0,S\nCrawl=7,1," +
      std::string(27, ' ') + "3\n");
  EXPECT_EQ(bank.records[0], (InfantrySequenceEntry{0, 1, 1, std::nullopt}));
  EXPECT_EQ(bank.sounds[3], (std::vector<SequenceSoundIndex>{{3, 0}, {6, 1}}));
  EXPECT_TRUE(bank.sounds[11].empty());
  EXPECT_EQ(bank.struggle, (InfantrySequenceEntry{8, 2, 0, FacingHint::S}));
  // Cut to 31 bytes before the scan, so the third number is gone.
  EXPECT_EQ(bank.records[6], (InfantrySequenceEntry{7, 1, 0, std::nullopt}));

  // Ready=5 replaces the first number and keeps both ones from the pass before.
  bank = read("Ready=5\nWalkSounds=9,StepC\n", bank);
  EXPECT_EQ(bank.records[0], (InfantrySequenceEntry{5, 1, 1, std::nullopt}));
  EXPECT_EQ(bank.sounds[3].size(), 2u);  // cues of earlier passes count toward the two

  auto back = sc::deserialize<InfantrySequenceBank>(saved_test::bytes_of(bank));
  ASSERT_TRUE(back);
  EXPECT_EQ(back->value, bank);
  EXPECT_TRUE(InfantrySequenceBank::valid_saved_state(bank));
  // Three cues exceed the two a list may hold, so the state is refused although each cue is valid
  // by itself.
  bank.sounds[0] = {{0, 0}, {0, 0}, {0, 0}};
  EXPECT_FALSE(InfantrySequenceBank::valid_saved_state(bank));
  // A single cue fits the list, but its sound index is negative.
  bank.sounds[0] = {{0, -1}};
  EXPECT_FALSE(InfantrySequenceBank::valid_saved_state(bank));
}

TEST(InfantrySequenceBank, SavedHintRefusesAnIndexOutOfRange) {
  InfantrySequenceEntry entry{1, 2, 3, FacingHint::NW};
  std::vector<std::uint8_t> bytes = saved_test::bytes_of(entry);
  // Guards the subtraction below, which would wrap on a shorter buffer.
  ASSERT_GE(bytes.size(), 4u);
  bytes[bytes.size() - 4] = 8;  // the hint's variant index
  const auto refused = sc::deserialize<InfantrySequenceEntry>(bytes);
  ASSERT_FALSE(refused);
  EXPECT_NE(refused.error().message().find("variant index 0 <= i < 8"), std::string::npos);
}

TEST(InfantrySequenceBank, BoundSoundsSkipUnknownIndexes) {
  const rules::onyx_switch::OnyxWay stock(rules::onyx_switch::kStockWay);
  const auto registry = rules::sound_ini::SoundRegistry::from_ini_admitting(
      IniFile::load_plain("[SoundList]\n0=StepA\n1=StepB\n[StepA]\n[StepB]\n"), nullptr);
  ASSERT_EQ(registry.names().size(), 2u);
  InfantrySequenceBank bank;
  // Index 9 lies beyond the two registered sounds, so that cue is left out. The result runs in
  // order of kind, which puts the cue of list 0 ahead of list 3's.
  bank.sounds[3] = {{4, 1}, {6, 9}};
  bank.sounds[0] = {{2, 0}};
  EXPECT_EQ(bank.bound_sounds(registry), (std::vector<SequenceSound>{{registry.entry_by_index(0)->name, 2, 0},
                                                                     {registry.entry_by_index(1)->name, 4, 3}}));
}

TEST(InfantryActions, Tables) {
  EXPECT_EQ(action_record(42), (InfantryActionRecord{false, 3}));
  EXPECT_EQ(action_record(-1), std::nullopt);
  EXPECT_EQ(action_record(2), (InfantryActionRecord{true, 6}));
  // The answer has three states. -1 is allowed here although it has no action record, and 43 gives
  // no answer at all, so a caller must not treat nullopt as false.
  EXPECT_EQ(scatter_allowed_by_doing(31), true);
  EXPECT_EQ(scatter_allowed_by_doing(-1), true);
  EXPECT_EQ(scatter_allowed_by_doing(5), false);
  EXPECT_EQ(scatter_allowed_by_doing(42), false);
  EXPECT_EQ(scatter_allowed_by_doing(43), std::nullopt);
  EXPECT_EQ(sequence_kind_from_ini_key("fireup"), SequenceKind::Attack);
  EXPECT_EQ(sequence_kind_from_ini_key("Guard"), SequenceKind::Stand);
  EXPECT_EQ(sequence_kind_from_ini_key("Tumble"), std::nullopt);
  // Struggle has its own field in the bank and no sequence kind, so the key lookup does not find
  // it.
  EXPECT_EQ(sequence_kind_from_ini_key("Struggle"), std::nullopt);
  // These ids map back to no kind, so action_kind cannot be assumed to answer for an arbitrary
  // action. The loop below checks the other direction: each kind's id leads back to that kind.
  for (std::int32_t a : {1, 20, 21, 25, 39, 42}) EXPECT_EQ(action_kind(a), std::nullopt) << a;
  for (std::size_t k = 0; k < kKindCount; ++k) {
    const auto kind = static_cast<SequenceKind>(k);
    EXPECT_EQ(action_kind(action_id(kind)), kind) << k;
  }
  EXPECT_EQ(action_id(SequenceKind::Panic), 37);
  EXPECT_EQ(completion_facing(3), 96);
  EXPECT_EQ(completion_facing(8), std::nullopt);
  EXPECT_EQ(parse_facing_hint("ne"), std::nullopt);
  EXPECT_EQ(parse_facing_hint("SW"), FacingHint::SW);
}

}  // namespace
