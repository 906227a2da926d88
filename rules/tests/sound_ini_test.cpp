/*
 * Checks how sound and EVA definitions are read from INI text and how names or indexes are then
 * resolved against the resulting registries. Test text goes through ini() into a registry, and the
 * assertions look at the entries that come back. Reading has a stock and an onyx way with
 * different results, so sounds() and eva() put a switch object in place before they read. The one
 * test that checks log lines empties the shared capture buffer first, since it looks at the last
 * line captured.
 */
#include "rules/sound_ini.h"

#include <gtest/gtest.h>

#include <bit>
#include <string>
#include <vector>

#include "assets/audio_bag.h"
#include "layered_section.h"
#include "log_capture.h"
#include "rules/ini_value.h"
#include "rules/onyx_switch.h"

namespace {

using rules::ini_parser::IniFile;
using namespace rules::sound_ini;

// Unwraps the parse result directly, so the text passed in has to be parseable INI.
IniFile ini(std::string_view text) { return IniFile::from_str(text).value(); }

// Reinterprets the stored 32 bits as a float, with no numeric conversion, so that expectations can
// be written as ordinary float literals.
float as_float(NativeF32Bits bits) { return std::bit_cast<float>(bits.bits()); }

// The switch object stays in scope until the registry is built, so this helper reads in the stock
// way. A test that wants the onyx way has to call from_ini_admitting itself. A null index means
// that samples are not checked against an audio bag.
SoundRegistry sounds(std::string_view text, const assets::audio_bag::AudioIndex* index = nullptr) {
  rules::onyx_switch::OnyxWay stock(rules::onyx_switch::kStockWay);
  return SoundRegistry::from_ini_admitting(ini(text), index);
}

// Wraps the body in a one-sound list and returns that sound's entry. The static vector keeps the
// registry alive after the return. Finish with one entry before asking for the next, as the
// callers here do, because push_back may relocate the registries already held.
const SoundEntry& entry_of(std::string_view body) {
  static std::vector<SoundRegistry> kept;
  kept.push_back(sounds("[SoundList]\n0=Snd\n[Snd]\n" + std::string(body)));
  return *kept.back().get("snd");
}

// The scale factor is the float nearest 0.01, slightly below it, and the product is truncated: 100
// * 0.00999999978 * 16384 is just under 16384 and gives 16383. 150 is clamped to full volume first
// and so reaches 16384 exactly. The separate percent is rounded, which turns 62.5 into 63, and
// clamped to 0 through 100.
TEST(SoundRegistry, VolumesScaleByTheSinglePrecisionPercent) {
  struct Case {
    std::string body;
    std::int32_t volume;
    std::uint8_t percent;
  } cases[] = {
      {"Volume=100\n", 16383, 100}, {"Volume=50\n", 8191, 50},    {"Volume=150\n", 16384, 100},
      {"Volume=-5\n", 0, 0},        {"Volume=62.5\n", 10239, 63},
  };
  for (const Case& c : cases) {
    const SoundEntry& entry = entry_of(c.body);
    EXPECT_EQ(entry.volume, c.volume) << c.body;
    EXPECT_EQ(entry.volume_percent, c.percent) << c.body;
  }
  // A listed sound without a section gets the fixed entry.
  const SoundRegistry bare = sounds("[SoundList]\n0=Lonely\n");
  const SoundEntry& lonely = *bare.get("LONELY");
  EXPECT_EQ(lonely.volume, 16384);
  EXPECT_EQ(lonely.limit, 3);
  EXPECT_EQ(lonely.type_flags, kTypeScreen);
  EXPECT_EQ(as_float(lonely.min_volume), 0.2f);
}

// Screen (0x20) and local (0x40) replace each other, so the later word wins, while global adds
// 0x10 to the starting 0x20. Shroud, unshroud and player together leave just two bits on top of
// 0x20. Control words are combined by OR, and an unknown one adds nothing. Priority is trimmed
// before matching, and an unknown word gives 2.
TEST(SoundRegistry, TypeControlAndPriorityWords) {
  struct Case {
    std::string body;
    std::uint32_t type;
    std::uint32_t control;
    std::uint8_t priority;
  } cases[] = {
      {"Type=local screen\n", 0x20, 0, 2},
      {"Type=screen local\n", 0x40, 0, 2},
      {"Type=global\n", 0x30, 0, 2},
      {"Type=normal\n", 0x20, 0, 2},
      {"Type=shroud unshroud player\n", 0x4A0, 0, 2},
      {"Control=unknown\n", 0x20, 0, 2},
      {"Control=loop random attack\n", 0x20, 0x23, 2},
      {"Priority=lowest\n", 0x20, 0, 0},
      {"Priority=  high \n", 0x20, 0, 3},
      {"Priority=loudest\n", 0x20, 0, 2},
  };
  for (const Case& c : cases) {
    const SoundEntry& entry = entry_of(c.body);
    EXPECT_EQ(entry.type_flags, c.type) << c.body;
    EXPECT_EQ(entry.control, c.control) << c.body;
    EXPECT_EQ(entry.priority, c.priority) << c.body;
  }
}

// A has a Type line without a known word and B has no Type line at all. Only B takes the type from
// [Defaults]; A falls back to the fixed starting type instead.
TEST(SoundRegistry, DefaultsFeedEntriesExceptPriorityAndUnknownTypes) {
  const SoundRegistry registry = sounds(
      "[Defaults]\nVolume=60\nMinVolume=10\nType=local\nControl=loop\nLimit=7\nRange=4\nPriority=high\n"
      "[SoundList]\n0=A\n1=B\n[A]\nType=bogus\n[B]\nRange=2\n");
  EXPECT_EQ(registry.defaults().type_flags, kTypeLocal);
  EXPECT_EQ(registry.defaults().priority, 3);
  EXPECT_EQ(as_float(registry.defaults().volume), 60.0f);
  // The factor is the single-precision 0.01 widened to double; the product is formed in double and
  // narrowed to float at the end. Multiplying by a plain 0.01 could differ in the last bit.
  EXPECT_EQ(as_float(registry.defaults().min_volume_fraction()), static_cast<float>(10.0 * 0.009999999776482582));

  const SoundEntry& a = *registry.get("a");
  EXPECT_EQ(a.type_flags, 0x20u);  // a list without a known word starts from SCREEN
  EXPECT_EQ(a.control, kControlLoop);
  EXPECT_EQ(a.limit, 7);
  EXPECT_EQ(a.range, 4);
  EXPECT_EQ(a.priority, 2);  // not the defaults' priority
  // 60 percent of 16384 is about 9830.4, and the cast drops the fraction to give 9830.
  EXPECT_EQ(a.volume, static_cast<std::int32_t>(60.0 * 0.009999999776482582 * 16384.0));
  EXPECT_EQ(registry.get("b")->type_flags, kTypeLocal);
  EXPECT_EQ(registry.get("b")->range, 2);

  const SoundRegistry plain = sounds("[SoundList]\n");
  EXPECT_EQ(plain.defaults(), SoundDefaults{});
}

TEST(SoundRegistry, AttackDecayPairsAndBody) {
  // With the attack word present, Attack=0 is raised to 1. One attack sample and two decay samples
  // out of four leave a body that starts at index 1 and ends before 4 - 2 = 2, which is the single
  // sample b.
  const SoundEntry& with = entry_of("Control=attack decay\nAttack=0\nDecay=2\nSounds=a b c d\n");
  EXPECT_EQ(with.attack, 1);
  EXPECT_EQ(with.decay, 2);
  EXPECT_EQ(with.body_range(), (std::pair<std::size_t, std::size_t>{1, 2}));
  // Attack=5 has no effect here because the Control line that would switch the attack on is
  // absent.
  const SoundEntry& without = entry_of("Attack=5\n");
  EXPECT_EQ(without.attack, 0);

  // One number fills both ends, signs are accepted, and a word that is not a number reads as 0.
  // 4294967297 is 2^32 + 1 and wraps to 1 in 32 bits; a third number is ignored.
  struct Case {
    std::string body;
    std::pair<std::int32_t, std::int32_t> delay;
  } cases[] = {{"Delay=5\n", {5, 5}},
               {"Delay=-3 +4\n", {-3, 4}},
               {"Delay=3 x\n", {3, 0}},
               {"\n", {0, 0}},
               {"Delay=4294967297 1 9\n", {1, 1}}};
  for (const Case& c : cases) EXPECT_EQ(entry_of(c.body).delay, c.delay) << c.body;
}

TEST(SoundRegistry, ListingOrderCaseAndRepeats) {
  // Drops lines left by earlier tests, so that the lines taken below come from this read.
  rules_test::capture_logs().take();
  const SoundRegistry registry = sounds(
      "[SoundList]\n0=First\n1=Second\n2=FIRST\n3=\n4=ThisNameIsLongerThanThirtyOneCharacters\n"
      "[First]\nSounds=a b\n[ThisNameIsLongerThanThirtyOneCh]\nVolume=0\n");
  // The repeat FIRST and the empty value take no index. The long name is cut to 31 characters
  // before it is registered, and the cut form is also what finds its section.
  EXPECT_EQ(registry.names(), (std::vector<std::string>{"FIRST", "SECOND", "THISNAMEISLONGERTHANTHIRTYONECH"}));
  EXPECT_EQ(registry.len(), 3u);
  EXPECT_EQ(registry.index_of("first"), 0);
  EXPECT_EQ(registry.index_of("second"), 1);
  EXPECT_FALSE(registry.index_of("third"));
  const SoundEntry& first = *registry.entry_by_index(0);
  EXPECT_EQ(first.name, "First");  // the first written form
  // The second listing reads the section again into the same entry, so its samples are appended a
  // second time.
  EXPECT_EQ(first.samples, (std::vector<std::string>{"a", "b", "a", "b"}));
  EXPECT_EQ(registry.get("thisnameislongerthanthirtyonech")->volume, 0);
  EXPECT_EQ(registry.entry_by_index(-1), nullptr);
  EXPECT_EQ(registry.entry_by_index(3), nullptr);

  const auto lines = rules_test::capture_logs().take();
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines.back().target, "rules::sound_ini");
  EXPECT_EQ(lines.back().message, "SoundRegistry: loaded 3 sound definitions");

  const SoundRegistry none = sounds("[Other]\n");
  EXPECT_EQ(none.len(), 0u);
  EXPECT_EQ(rules_test::capture_logs().take_messages().back(),
            "SoundRegistry: no [SoundList] section, 0 sound definitions");
}

TEST(SoundRegistry, SamplesAreStrippedCappedAndAdmitted) {
  // Leading # and $ marks are removed from a sample; a lone $ has nothing left after that and is
  // dropped when no index is given.
  EXPECT_EQ(entry_of("Sounds=#$abc $ def\n").samples, (std::vector<std::string>{"abc", "def"}));
  std::string many = "Sounds=";
  for (int i = 0; i < 40; ++i) many += "s" + std::to_string(i) + " ";
  EXPECT_EQ(entry_of(many + "\n").samples.size(), kMaxSamples);

  // A minimal index with one entry, ABC, that belongs to bag 0. The entry and its bag number sit
  // in parallel lists, so they must stay the same length.
  assets::audio_bag::AudioIndexParts parts;
  parts.entries.push_back({"ABC"});
  parts.entry_bags = {0};
  parts.bags.resize(1);
  const auto index = assets::audio_bag::AudioIndex::from_parts(std::move(parts));
  const SoundRegistry checked = sounds("[SoundList]\n0=S\n1=T\n[S]\nSounds=$abc missing\n[T]\nSounds=abc $\n", &index);
  // The lookup ignores case, so abc matches ABC. The missing sample is dropped, and its absence
  // also marks the whole sound as not admitted.
  EXPECT_EQ(checked.get("S")->samples, (std::vector<std::string>{"abc"}));
  EXPECT_FALSE(checked.get("S")->admitted);
  EXPECT_FALSE(checked.get("T")->admitted);  // a lone $ is looked up as an empty name

  // In the onyx way the same index is passed but not consulted: the missing sample stays and the
  // sound is admitted.
  rules::onyx_switch::OnyxWay onyx(rules::onyx_switch::kOnyxWay);
  const SoundRegistry unchecked =
      SoundRegistry::from_ini_admitting(ini("[SoundList]\n0=S\n[S]\nSounds=abc missing\n"), &index);
  EXPECT_TRUE(unchecked.get("S")->admitted);
  EXPECT_EQ(unchecked.get("S")->samples.size(), 2u);
}

TEST(SoundRegistry, RulesReferencesKeepOnlyListedNames) {
  const SoundRegistry registry = sounds("[SoundList]\n0=BigBoom\n");
  const auto section = ini_test::layered("Sound", {"bigboom", "Unlisted", ""});
  // The unlisted and empty values do not displace the listed one before them, and the result has
  // the spelling from [SoundList].
  EXPECT_EQ(registry.read_rules_reference(section, "Sound", 128, std::nullopt), "BigBoom");
  EXPECT_EQ(registry.read_rules_reference(section, "Other", 128, "Kept"), "Kept");
  // Cut to buffer - 1 characters before the lookup.
  EXPECT_EQ(registry.read_rules_reference(ini_test::layered("Sound", {"BigBoomX"}), "Sound", 8, std::nullopt),
            "BigBoom");

  using Onyx = std::optional<std::optional<std::string>>;
  // The nested optional has three outcomes: a listed name, an explicit <None> as an inner empty
  // value, and an outer empty value when nothing usable was given. A caller needs the last two
  // apart to know whether to clear a sound or keep it.
  EXPECT_EQ(registry.read_onyx_reference(section, "Sound"), Onyx(std::optional<std::string>("BigBoom")));
  EXPECT_EQ(registry.read_onyx_reference(ini_test::layered("Sound", {"BIGBOOM", "<None>"}), "Sound"),
            Onyx(std::optional<std::string>()));
  EXPECT_EQ(registry.read_onyx_reference(ini_test::layered("Sound", {"what"}), "Sound"), Onyx());
}

TEST(SoundRegistry, RulesSoundListKeepsRegisteredTokensWithRepeats) {
  const SoundRegistry registry = sounds("[SoundList]\n0=BigBoom\n");
  const std::string_view tokens[] = {"<NONE>", "BigBoom", "Unlisted", "bigboom"};
  // Unlisted tokens and <NONE> drop out, while repeats stay, so the result may be longer than the
  // set of distinct names.
  EXPECT_EQ(registry.read_rules_sound_list(tokens), (std::vector<std::string>{"BigBoom", "BigBoom"}));
  // The caller's split drops the empty token between two commas.
  const std::vector<std::string_view> split =
      rules::ini_value::strtok("<none>,BigBoom,,Unlisted,bigboom", ",").collect_borrowed();
  EXPECT_EQ(registry.read_rules_sound_list(split), (std::vector<std::string>{"BigBoom", "BigBoom"}));
}

// Same pattern as sounds(), but the caller picks the way; the switch object must outlive the
// from_ini call.
EvaRegistry eva(std::string_view text, bool onyx) {
  rules::onyx_switch::OnyxWay way(rules::onyx_switch::OnyxWay::mode_of(onyx));
  return EvaRegistry::from_ini(ini(text));
}

TEST(EvaRegistry, EventsVoicesAndColumns) {
  const std::string text =
      "[EVATypes]\n0=Zudo\n1=Soviet\n2=soviet\n3=\n"
      "[DialogList]\n0=EVA_Ready\n1=eva_ready\n2=EVA_Lost\n"
      "[EVA_Ready]\nAllied=ceva001extra\nZudo=zeva001\nSoviet=seva001\nType= queue \nPriority=critical\nVolume=0.5\n";
  const EvaRegistry stock = eva(text, false);
  // The stock way reads no extra voices from [EVATypes] and stays at three.
  EXPECT_TRUE(stock.voice_tags().empty());
  EXPECT_EQ(stock.voice_count(), 3);
  EXPECT_EQ(stock.len(), 2u);
  const EvaEntry& ready = *stock.entry("EVA_READY");
  EXPECT_EQ(ready.name, "EVA_Ready");
  // Column values are cut to eight characters, so ceva001extra loses its last four.
  EXPECT_EQ(ready.allied, "ceva001e");
  EXPECT_EQ(ready.kind, EvaKind::Queue);
  EXPECT_EQ(ready.priority, EvaPriority::Critical);
  EXPECT_EQ(list_index(ready.priority), 3u);
  EXPECT_EQ(as_float(ready.volume), 0.5f);
  EXPECT_FALSE(ready.extra_columns);
  // In the stock way an index outside the voices, too high or negative, falls back to the Zudo
  // column.
  EXPECT_EQ(ready.column_by_voice(5), "zeva001");
  EXPECT_EQ(ready.column_by_voice(-1), "zeva001");
  EXPECT_EQ(stock.index_of("eva_lost"), 1);
  const EvaEntry& lost = *stock.entry_by_index(1);
  EXPECT_EQ(lost.kind, EvaKind::Standard);
  EXPECT_EQ(lost.priority, EvaPriority::Normal);

  const EvaRegistry onyx = eva(text, true);
  EXPECT_EQ(onyx.voice_tags(), (std::vector<std::string>{"Soviet"}));
  // Extra tags are numbered after the three fixed voices, so the first one is 3. Zudo already is
  // voice 2 and is not added again, and the repeat and the empty value are skipped too.
  EXPECT_EQ(onyx.voice_index_for_tag("SOVIET"), 3);
  EXPECT_EQ(onyx.voice_index_for_tag("zudo"), 2);
  EXPECT_FALSE(onyx.voice_index_for_tag("Other"));
  EXPECT_EQ(onyx.voice_count(), 4);
  const EvaEntry& onyx_ready = *onyx.entry("eva_ready");
  EXPECT_EQ(onyx_ready.column_by_voice(3), "seva001");
  // Unlike the stock way, an index without a column gives no value here instead of the Zudo sound.
  EXPECT_EQ(onyx_ready.column_by_voice(4), std::nullopt);
  EXPECT_EQ(onyx_ready.column_by_voice(-1), std::nullopt);
  ASSERT_TRUE(onyx.entry("eva_lost")->extra_columns);
  // An event without a value for an extra voice still gets an empty slot, so that slot positions
  // match the tag list.
  EXPECT_EQ(*onyx.entry("eva_lost")->extra_columns, (std::vector<std::optional<std::string>>{std::nullopt}));

  const EvaRegistry no_tags = eva("[DialogList]\n0=E\n", true);
  EXPECT_EQ(no_tags.entry("E")->column_by_voice(5), std::nullopt);
  EXPECT_EQ(no_tags.entry("E")->column_by_voice(-1), std::nullopt);
}

TEST(EvaRegistry, ListedNameLengthFollowsTheReadingWay) {
  const std::string name(45, 'N');
  const std::string text = "[DialogList]\n0=" + name + "\n";
  // 45 characters are cut to 39 in the onyx way and kept whole in the stock way.
  EXPECT_EQ(eva(text, true).entry_by_index(0)->name, name.substr(0, 39));
  EXPECT_EQ(eva(text, false).entry_by_index(0)->name, name);
}

TEST(EvaRegistry, RulesReferenceAndSoundReferences) {
  const EvaRegistry registry = eva("[DialogList]\n0=EVA_Ready\n1=EVA_Lost\n", false);
  // Without a section the fallback itself is looked up, so it comes back in its listed spelling,
  // or as nothing when unlisted.
  EXPECT_EQ(registry.read_rules_reference(nullptr, "EVA", "eva_ready"), "EVA_Ready");
  EXPECT_EQ(registry.read_rules_reference(nullptr, "EVA", "unlisted"), std::nullopt);
  // The word none clears the reference, while an unknown or empty value leaves what was there: the
  // fallback, or eva_lost from the value before bogus.
  struct Case {
    std::vector<std::string> values;
    std::optional<std::string> expected;
  } cases[] = {
      {{"none"}, std::nullopt},
      {{"Unlisted"}, "EVA_Ready"},
      {{""}, "EVA_Ready"},
      {{"eva_lost", "bogus"}, "EVA_Lost"},
  };
  for (const Case& c : cases) {
    const auto section = ini_test::layered("EVA", c.values);
    EXPECT_EQ(registry.read_rules_reference(&section, "EVA", "EVA_Ready"), c.expected);
  }

  const SoundRegistry sound_registry = sounds("[SoundList]\n0=Boom\n");
  // A reference holds a name or an index and is resolved against whichever registry is passed.
  // Indexes are range-checked at both ends, so -1 and the list length give no value.
  EXPECT_EQ(SoundReference::by_name("boom").sound(sound_registry), "Boom");
  EXPECT_EQ(SoundReference::by_index(0).sound(sound_registry), "Boom");
  EXPECT_EQ(SoundReference::by_index(-1).sound(sound_registry), std::nullopt);
  EXPECT_EQ(SoundReference::by_index(1).sound(sound_registry), std::nullopt);
  EXPECT_EQ(SoundReference::by_name("EVA_LOST").eva_index(registry), 1);
  EXPECT_EQ(SoundReference::by_index(1).eva_index(registry), 1);
  EXPECT_EQ(SoundReference::by_index(2).eva_index(registry), std::nullopt);
  EXPECT_EQ(SoundReference::by_index(-1).eva_index(registry), std::nullopt);
}

}  // namespace
