/*
 * Exercises the string table through bytes built in memory by the `csf_test` writer, so no test
 * reads a file. The tests go from header checks and record reading, through text decoding and
 * lookup, to overrides, fallbacks and supplements. A table starts in the hashed kind, and
 * `make_ordered` turns it into the sorted kind that the supplement and `NOSTR:` tests need. Error
 * texts, offsets and the log line are compared exactly, so a change of wording in the parser shows
 * up here.
 */
#include "assets/csf_file.h"

#include <algorithm>
#include <map>
#include <random>

#include <gtest/gtest.h>

#include "csf_test_writer.h"
#include "test_support/capture_log.h"

namespace {

using assets::AssetError;
using assets::csf_file::CsfFile;
using csf_test::Label;

// `ADD_FAILURE` is used because the `ASSERT_` macros return without a value and so work only in
// functions returning void.
CsfFile parse(const csf_test::Bytes& bytes) {
  auto file = CsfFile::from_bytes(bytes);
  if (!file) ADD_FAILURE() << file.error().message();
  return std::move(*file);
}

// Turns the result of `text` into a string of its own, so a comparison does not depend on whether
// the lookup lent out stored text or built a new one.
std::string text_of(const CsfFile& file, std::string_view label) { return file.text(label).into_string(); }

TEST(CsfFile, HeaderFailures) {
  struct Case {
    csf_test::Bytes bytes;
    std::string message;
  };
  csf_test::Bytes bad_magic = csf_test::header(3, 0);
  // The magic is read as a little-endian number, so the first byte is the lowest: `X` (0x58) in
  // place of the space (0x20) turns 0x43534620 into 0x43534658.
  bad_magic[0] = 'X';
  // 23 bytes is one short of the header: a 4-byte tag and five 4-byte numbers. The last two cases
  // zero one count at a time, as either alone must fail.
  const Case cases[] = {
      {csf_test::Bytes(23, 0), "Parse error in CSF file: file too small: 23 bytes (minimum 24)"},
      {bad_magic, "Parse error in CSF file: bad header magic: 0x43534658 (expected 0x43534620)"},
      {csf_test::header(3, 0, 0, 1), "Parse error in CSF file: header label and string counts must both be nonzero"},
      {csf_test::header(3, 0, 1, 0), "Parse error in CSF file: header label and string counts must both be nonzero"},
  };
  for (const Case& c : cases) {
    auto file = CsfFile::from_bytes(c.bytes);
    ASSERT_FALSE(file);
    EXPECT_EQ(file.error().message(), c.message);
  }
}

TEST(CsfFile, LanguageIsReadFromVersionTwo) {
  // Version 1 reports language 0 although the field holds 5. The header also announces one label
  // that never follows, which gives an empty table and no error.
  const CsfFile old = parse(csf_test::header(1, 5));
  EXPECT_EQ(old.language(), 0u);
  EXPECT_TRUE(old.entries().empty());
  EXPECT_EQ(parse(csf_test::header(2, 5)).language(), 5u);
}

TEST(CsfFile, LabelsAreReadWhileTagsFollowAndLogged) {
  // Drops lines logged by earlier tests, so that the count of one below covers this parse alone.
  test_log::capture().take();
  // The header announces one label but three follow, and all three are read: the label tags decide
  // where the table ends, not the count.
  csf_test::Bytes bytes = csf_test::header(3, 0, 1);
  for (const char* name : {"GUI:OK", "GUI:Cancel", "TXT_Three"}) csf_test::add_label(bytes, {name, {{u"text"}}});
  const CsfFile file = parse(bytes);
  EXPECT_EQ(file.entries().size(), 3u);
  EXPECT_EQ(text_of(file, "gui:cancel"), "text");
  const auto lines = test_log::capture().take();
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].level, util::log::Level::Info);
  EXPECT_EQ(lines[0].message, "CSF: parsed 3 entries (version=3, language=0)");

  // The opposite case: five labels are announced and two exist.
  csf_test::Bytes fewer = csf_test::header(3, 0, 5);
  csf_test::add_label(fewer, {"A", {{u"a"}}});
  csf_test::add_label(fewer, {"B", {{u"b"}}});
  fewer.insert(fewer.end(), {'J', 'U', 'N', 'K', 1, 2});  // another tag ends the labels
  EXPECT_EQ(parse(fewer).entries().size(), 2u);
}

TEST(CsfFile, ValueIsTheFirstNonEmptyString) {
  // "Spaces" shows that emptiness is judged after normalising, since its first string holds only
  // blanks. "Extra" is followed by "After" to prove that the extra bytes are stepped over exactly;
  // otherwise the next label tag would not be found.
  const CsfFile file = parse(csf_test::table(3, 0,
                                             {
                                                 {"Spaces", {{u"   "}, {u"Hello"}}},
                                                 {"TwoTexts", {{u"A"}, {u"B"}}},
                                                 {"AllEmpty", {{u" "}, {u""}}},
                                                 {"NoStrings", {}},
                                                 {"Extra", {{u"with extra", std::string("xyz")}}},
                                                 {"After", {{u"after extra"}}},
                                                 {"Name", {{u"first"}}},
                                                 {"NAME", {{u"second"}}},
                                             }));
  EXPECT_EQ(text_of(file, "Spaces"), "Hello");
  EXPECT_EQ(text_of(file, "TwoTexts"), "A");
  EXPECT_EQ(text_of(file, "AllEmpty"), "");
  // A label without strings is still found, with empty text, which differs from the empty optional
  // of an unknown label.
  EXPECT_EQ(file.get("NoStrings"), std::optional<std::string_view>(""));
  EXPECT_EQ(text_of(file, "Extra"), "with extra");
  EXPECT_EQ(text_of(file, "After"), "after extra");
  EXPECT_EQ(text_of(file, "name"), "second");
  // Eight labels give seven entries: "Name" and "NAME" share one key, and the later text replaces
  // the earlier.
  EXPECT_EQ(file.entries().size(), 7u);
}

TEST(CsfFile, StringsAreNormalisedAndDecoded) {
  struct Case {
    std::u16string stored;
    std::string text;
  };
  // Runs of spaces shrink to one, and spaces at either end, around a line feed or after a tab go
  // away. A carriage return or U+00A0 has no such effect, so the space after it stays. A surrogate
  // pair becomes one four-byte character, while a lone high or low half becomes U+FFFD.
  const Case cases[] = {
      {u"  Hello   big\t  world  ", "Hello big\tworld"},
      {u"Line one \n two", "Line one\ntwo"},
      {u"a\r b", "a\r b"},
      {u"\u00A0 x", "\xC2\xA0 x"},
      {u"\U0001F600", "\xF0\x9F\x98\x80"},
      {std::u16string(1, char16_t(0xD800)) + u"x", "\xEF\xBF\xBDx"},
      {u"x" + std::u16string(1, char16_t(0xDC00)), "x\xEF\xBF\xBD"},
  };
  for (const Case& c : cases) {
    csf_test::Bytes stored;
    for (char16_t u : c.stored) {
      // Text is stored as little-endian UTF-16 with every bit inverted, so `x` (0x0078) becomes
      // the bytes 0x87 0xFF.
      stored.push_back(static_cast<std::uint8_t>(~u));
      stored.push_back(static_cast<std::uint8_t>(~(u >> 8)));
    }
    EXPECT_EQ(assets::csf_file::decode_csf_string(stored), c.text);
  }
}

TEST(CsfFile, DamagedRecordsAreErrorsWithTheirOffset) {
  csf_test::Bytes truncated = csf_test::table(3, 0, {{"A", {{u"a"}}}, {"B", {{u"bbbb"}}}});
  // Cuts into the last string: its length field still announces four units, or 8 bytes, but only 5
  // remain.
  truncated.resize(truncated.size() - 3);
  auto failed = CsfFile::from_bytes(truncated);
  ASSERT_FALSE(failed);
  // Label A takes 13 + 10 bytes from 24; label B's string starts at 47 + 13.
  EXPECT_EQ(failed.error().message(),
            "Parse error in CSF file: damaged string record at offset 60 (label at offset 47)");

  csf_test::Bytes wrong_count = csf_test::table(3, 0, {{"A", {{u"a"}}}, {"B", {{u"b"}}}});
  // Offset 28 is the low byte of the first label's string count, after the 24-byte header and the
  // 4-byte label tag. A wrong string count is an error, unlike a wrong label count in the header.
  wrong_count[28] = 2;  // label A announces two strings; the second is label B
  EXPECT_FALSE(CsfFile::from_bytes(wrong_count));

  csf_test::Bytes long_label = csf_test::table(3, 0, {{"A", {}}});
  long_label[32] = 200;  // label length past the end
  auto label_failed = CsfFile::from_bytes(long_label);
  ASSERT_FALSE(label_failed);
  EXPECT_EQ(label_failed.error().message(), "Parse error in CSF file: damaged label record at offset 24");
}

TEST(CsfFile, LookupsFoldAsciiCaseOnly) {
  // Names are stored as ISO 8859-1 but asked for in UTF-8, so the stored single byte 0xE9 has to
  // match the two bytes 0xC3 0xA9.
  CsfFile file = parse(csf_test::table(3, 0, {{"GUI:OK", {{u"OK"}}}, {"caf\xE9", {{u"cafe"}}}}));
  EXPECT_EQ(file.get("gui:ok"), std::optional<std::string_view>("OK"));
  EXPECT_EQ(file.get("CAF\xC3\xA9"), std::optional<std::string_view>("cafe"));  // stored byte 0xE9 is U+00E9
  EXPECT_FALSE(file.get("CAF\xC3\x89"));                                        // U+00C9 is another label
  EXPECT_EQ(text_of(file, "Foo"), "MISSING:'Foo'");
  // A label that is found gives a view of the stored text, not a new string.
  EXPECT_FALSE(file.text("gui:ok").owned());
  const std::string long_label(70, 'g');
  EXPECT_EQ(text_of(file, long_label), "MISSING:'" + long_label + "'");
}

// In a hashed table an override comes first, then the table's own entry, then the fallback, and
// last the `MISSING:` text. All layers ignore ASCII case.
TEST(CsfFile, OverridesAndFallbacksLayerOverTheTable) {
  CsfFile file = parse(csf_test::table(3, 0, {{"GUI:OK", {{u"OK"}}}, {"GUI:Empty", {}}}));
  file.set_override("gui:ok", "D'accord");
  file.set_fallback("GUI:OK", "unused");
  file.set_fallback("gui:new", "Neu");
  // The label exists without strings, and in the hashed kind that is enough to hide the fallback;
  // the ordered kind behaves differently once a supplement has emptied a label.
  file.set_fallback("gui:empty", "unused");
  file.set_override("GUI:ONLY", "only");
  EXPECT_EQ(text_of(file, "GUI:OK"), "D'accord");
  EXPECT_EQ(text_of(file, "GUI:New"), "Neu");
  EXPECT_EQ(text_of(file, "GUI:Empty"), "");
  EXPECT_EQ(text_of(file, "gui:only"), "only");
  file.set_override("gui:ok", "Oui");
  EXPECT_EQ(text_of(file, "GUI:OK"), "Oui");
  EXPECT_EQ(file.entries().size(), 2u);  // overrides and fallbacks are not entries
  // Clears both layers at once: the table's own "OK" shows again, and the label known only as a
  // fallback is missing.
  file.clear_localization();
  EXPECT_EQ(text_of(file, "GUI:OK"), "OK");
  EXPECT_EQ(text_of(file, "GUI:New"), "MISSING:'GUI:New'");
}

// Folds three outcomes into one string: an error gives its message, and a value tells whether the
// supplement was taken. `!r` tests for the error, not for a false value, so a refusal is no error.
std::string applied(const std::expected<bool, AssetError>& r) {
  if (!r) return r.error().message();
  return *r ? "applied" : "refused";
}

csf_test::Bytes supplement(std::uint32_t version, std::uint32_t language, const std::vector<Label>& labels) {
  return csf_test::table(version, language, labels);
}

TEST(CsfFile, OrderedTablesTakeSupplements) {
  CsfFile file = parse(csf_test::table(3, 3, {{"B", {{u"b"}}}, {"A", {{u"a"}}}, {"C", {{u"c"}}}}));
  // Sorts the entries by key, so the file order B, A, C becomes A, B, C.
  file.make_ordered();
  const auto entries = file.entries();
  ASSERT_EQ(entries.size(), 3u);
  EXPECT_EQ(entries[0].first, "A");
  EXPECT_EQ(entries[2].first, "C");

  // One supplement does three things: "b" replaces the text of the existing "B", "D" is added, and
  // "C" without strings loses its entry.
  EXPECT_EQ(applied(file.append_onyx(supplement(2, 3, {{"b", {{u"new b"}}}, {"D", {{u"d"}}}, {"C", {}}}), false)),
            "applied");
  EXPECT_EQ(text_of(file, "B"), "new b");
  EXPECT_EQ(text_of(file, "d"), "d");
  file.set_fallback("C", "fallback c");
  EXPECT_EQ(text_of(file, "C"), "fallback c");  // an emptied label lets the fallback through
  std::vector<std::string_view> keys;
  for (const auto& [key, text] : file.entries()) keys.push_back(key);
  // The key stays "B" although the supplement spelled it "b", and "D" takes its sorted place.
  EXPECT_EQ(keys, (std::vector<std::string_view>{"A", "B", "D"}));

  // Language rules: another language needs force or the any-language value.
  EXPECT_EQ(applied(file.append_onyx(supplement(2, 4, {{"E", {{u"e"}}}}), false)), "refused");
  EXPECT_EQ(applied(file.append_onyx(supplement(2, 4, {{"E", {{u"e"}}}}), true)), "applied");
  EXPECT_EQ(applied(file.append_onyx(supplement(2, 0xFFFFFFFF, {{"F", {{u"f"}}}}), false)), "applied");
  // Force lifts only the language rule. Version 1 is refused even with the right language, and so
  // is 0x80000000 on the next line, though as an unsigned number it is far above 2.
  EXPECT_EQ(applied(file.append_onyx(supplement(1, 3, {{"G", {{u"g"}}}}), true)), "refused");
  EXPECT_EQ(applied(file.append_onyx(supplement(0x80000000, 3, {{"G", {{u"g"}}}}), true)), "refused");
  // Too few bytes for a header count as a refusal here, while `from_bytes` reports the same 23
  // bytes as an error.
  EXPECT_EQ(applied(file.append_onyx(csf_test::Bytes(23, 0), true)), "refused");
  EXPECT_EQ(text_of(file, "E"), "e");
  EXPECT_EQ(text_of(file, "F"), "f");
  // The refused supplements left nothing behind.
  EXPECT_EQ(text_of(file, "G"), "MISSING:'G'");
}

TEST(CsfFile, SupplementDetails) {
  CsfFile file = parse(csf_test::table(3, 0, {{"OLD", {{u"old"}}}}));
  file.make_ordered();
  // An existing label named twice: the second record's first string wins;
  // the first string is taken even when empty.
  ASSERT_TRUE(file.append_onyx(supplement(2, 0, {{"OLD", {{u"one"}}}, {"OLD", {{u"two"}, {u"three"}}}}), false));
  EXPECT_EQ(text_of(file, "OLD"), "two");
  // The blank string normalises to empty and is still taken; "x" is not tried. A first parse would
  // have chosen "x".
  ASSERT_TRUE(file.append_onyx(supplement(2, 0, {{"OLD", {{u" "}, {u"x"}}}}), false));
  EXPECT_EQ(text_of(file, "OLD"), "");

  // A damaged supplement changes nothing.
  csf_test::Bytes damaged = supplement(2, 0, {{"OLD", {{u"changed"}}}, {"NEW", {{u"new"}}}});
  // The missing byte belongs to the last string, after the complete "OLD" record. The text of
  // "OLD" must therefore not change until the whole supplement has been read.
  damaged.resize(damaged.size() - 1);
  auto refused = file.append_onyx(damaged, false);
  ASSERT_FALSE(refused);
  EXPECT_NE(refused.error().message().find("damaged string record at offset"), std::string::npos);
  EXPECT_EQ(text_of(file, "OLD"), "");
  // "OLD" still counts as an entry with its empty text; a label emptied by a record without
  // strings does not.
  EXPECT_EQ(file.entries().size(), 1u);
}

// The `NOSTR:` prefix returns the rest of the label as text, but only in the ordered kind and only
// in capitals, though labels themselves ignore case.
TEST(CsfFile, NostrAndDynamicTextApplyToOrderedTables) {
  CsfFile hashed = parse(csf_test::table(3, 0, {{"X", {{u"x"}}}}));
  EXPECT_EQ(text_of(hashed, "NOSTR:Hello"), "MISSING:'NOSTR:Hello'");
  CsfFile ordered = parse(csf_test::table(3, 0, {{"X", {{u"x"}}}}));
  ordered.make_ordered();
  EXPECT_EQ(text_of(ordered, "NOSTR:Hello"), "Hello");
  EXPECT_EQ(ordered.get("NOSTR:Hello"), std::optional<std::string_view>("Hello"));
  EXPECT_EQ(text_of(ordered, "nostr:Hello"), "MISSING:'nostr:Hello'");
  const std::string long_label(200, 'y');
  const std::string missing = text_of(ordered, long_label);
  // The ordered kind caps built text at 101 characters: 9 for `MISSING:'` and 92 of the 200
  // letters, so the closing quote is cut off too.
  EXPECT_EQ(missing.size(), 101u);
  EXPECT_TRUE(missing.starts_with("MISSING:'yyy"));
  std::string accents;
  for (int i = 0; i < 150; ++i) accents += "\xC3\xA9";
  // The cap counts characters and not bytes, so a two-byte letter is never split.
  EXPECT_EQ(ordered.get("NOSTR:" + accents)->size(), 202u);  // 101 characters of two bytes
}

TEST(CsfFile, CandidatesAndNames) {
  CsfFile german = parse(csf_test::header(2, 2));
  const auto names = german.onyx_candidates();
  // One general name, one for the language and a hundred numbered ones, in that order. Only the
  // first of the two onyx names carries force.
  ASSERT_EQ(names.size(), 102u);
  EXPECT_EQ(names[0].name, "onyx.csf");
  EXPECT_TRUE(names[0].force);
  EXPECT_EQ(names[1].name, "onyx_ge.csf");
  EXPECT_FALSE(names[1].force);
  EXPECT_EQ(names[2].name, "stringtable00.csf");
  EXPECT_EQ(names[101].name, "stringtable99.csf");
  // Languages 12 and 0 both lead to the `us` name, while 2 gives `ge`.
  EXPECT_EQ(parse(csf_test::header(2, 12)).onyx_candidates()[1].name, "onyx_us.csf");
  EXPECT_EQ(parse(csf_test::header(2, 0)).onyx_candidates()[1].name, "onyx_us.csf");

  EXPECT_EQ(CsfFile::active_csf_name(true), "du2.csf");
  EXPECT_EQ(CsfFile::active_csf_name(false), "du2md.csf");

  // Without a name the result is empty even with a table at hand; without a table the name itself
  // is returned; with both, the name is looked up as a label.
  EXPECT_EQ(assets::csf_file::type_ui_name(std::nullopt, &german), "");
  EXPECT_EQ(assets::csf_file::type_ui_name("Foo", nullptr), "Foo");
  EXPECT_EQ(assets::csf_file::type_ui_name("Foo", &german), "MISSING:'Foo'");
}

// Lookups in the ordered kind agree with a map for random tables.
TEST(CsfFile, OrderedLookupMatchesAMap) {
  // The fixed seed makes each run use the same table, so a failure can be repeated.
  std::mt19937 random(7);
  std::map<std::string, std::string> expected;
  std::vector<Label> labels;
  for (int i = 0; i < 500; ++i) {
    std::string name = "L" + std::to_string(random() % 100000);
    // Adds a byte above ASCII to some names, so that sorting and searching must agree on how such
    // bytes compare.
    if (random() % 3 == 0) name += "\xE9";
    const std::u16string text = u"t" + std::u16string(1, char16_t(u'a' + i % 26));
    labels.push_back({name, {{text}}});
    // Assignment keeps the last text for a repeated name, the same rule the parser follows, so
    // both sides agree on duplicates.
    expected[name] = "t" + std::string(1, char('a' + i % 26));
  }
  CsfFile file = parse(csf_test::table(3, 0, labels));
  file.make_ordered();
  EXPECT_EQ(file.entries().size(), expected.size());
  for (const auto& [name, text] : expected) {
    std::string key;
    // The unsigned type matters: where plain `char` is signed, 0xE9 would be negative, pass the
    // test below and be copied as a lone byte.
    for (unsigned char c : name) {
      if (c < 0x80) {
        key += static_cast<char>(c);
      } else {
        key += "\xC3\xA9";
      }
    }
    EXPECT_EQ(text_of(file, key), text) << key;
  }
}

}  // namespace
