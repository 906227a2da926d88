/*
 * Pins how INI text becomes sections and how names are then found, including the odd results that
 * have to stay as they are. Text is cut into lines, each line is lexed as a header, an entry or
 * nothing, and the entries are stored in file order. Lookups go through a sorted CRC index while
 * there is one and compare names otherwise, so many tests check the same name both ways. Repeated
 * names matter most, since the sort decides which occurrence the index answers. Tests of warnings
 * share one log capture and empty it before they load.
 */
#include "rules/ini_parser.h"

#include <gtest/gtest.h>

#include <string>

#include "assets/mix_hash.h"
#include "crc_forge.h"
#include "log_capture.h"

namespace {

using rules::ini_parser::IniFile;
using rules::ini_parser::IniSection;
using rules::ini_parser::LexedLine;
using rules::ini_parser::PhysicalEntry;

IniFile parse(std::string_view text) { return IniFile::load_plain(text); }

// Every line has the same key and its own number as the value, so the value a lookup returns tells
// which occurrence it found.
std::string repeated_key_text(int n) {
  std::string text = "[A]\n";
  for (int i = 1; i <= n; ++i) text += "A=" + std::to_string(i) + "\n";
  return text;
}

TEST(IniLexer, LinesLexTheRetailWay) {
  using Kind = LexedLine::Kind;
  // For a header the second part is whatever follows the closing bracket, which is where a parent
  // clause ends up; for an entry it is the value.
  struct Case {
    std::string_view line;
    Kind kind;
    std::string_view first;
    std::string_view second;
  };
  // A closed bracket makes a header even with a semicolon inside, while an unclosed one with an
  // equals sign is an ordinary entry. An empty key or value drops the line, also when the value is
  // only a comment. Leading spaces of a value all go, but of the three trailing ones in the Key
  // case two stay.
  const Case cases[] = {
      {"[Sec;tion]", Kind::Section, "Sec;tion", ""},
      {"[A] ; comment", Kind::Section, "A", " ; comment"},
      {"[ A ]", Kind::Section, " A ", ""},
      {"  [B]:[A]  ", Kind::Section, "B", ":[A]"},
      {"[]", Kind::Section, "", ""},
      {"[A", Kind::Ignored, "", ""},
      {"[A=B", Kind::Entry, "[A", "B"},
      {"key = a=b ; c", Kind::Entry, "key", "a=b"},
      {"Key=   a   ", Kind::Entry, "Key", "a  "},
      {"Key=  a", Kind::Entry, "Key", "a"},
      {"=value", Kind::Ignored, "", ""},
      {"key=", Kind::Ignored, "", ""},
      {"key= ;x", Kind::Ignored, "", ""},
      {"; x=1", Kind::Ignored, "", ""},
      {"# x=1", Kind::Entry, "# x", "1"},
      {"no equals", Kind::Ignored, "", ""},
      {"   ", Kind::Ignored, "", ""},
  };
  for (const Case& c : cases) {
    const LexedLine lexed = rules::ini_parser::lex_line(c.line);
    EXPECT_EQ(lexed.kind, c.kind) << c.line;
    // The parts of an ignored line are not compared, as nothing is promised about them.
    if (c.kind != Kind::Ignored) {
      EXPECT_EQ(lexed.first, c.first) << c.line;
      EXPECT_EQ(lexed.second, c.second) << c.line;
    }
  }
}

TEST(IniLexer, LineCutterRemovesCarriageReturnsAndCuts) {
  std::string scratch;
  // Carriage returns go wherever they stand, so the two halves of the key close up.
  EXPECT_EQ(rules::ini_parser::cut_line("a\rb=1\r", scratch), "ab=1");
  // A line with nothing left gives no value at all, not an empty one.
  EXPECT_EQ(rules::ini_parser::cut_line("\r", scratch), std::nullopt);
  EXPECT_EQ(rules::ini_parser::cut_line("", scratch), std::nullopt);
  // The length is given because a view made from the bare literal would end at the NUL and test
  // nothing.
  EXPECT_EQ(rules::ini_parser::cut_line(std::string_view("x=1\0yz", 6), scratch), "x=1");
  const std::string wide(600, 'k');
  EXPECT_EQ(rules::ini_parser::cut_line(wide, scratch)->size(), 511u);
  // 511 characters of two bytes each.
  std::string accented;
  for (int i = 0; i < 600; ++i) accented += "\xC3\xA9";
  // The limit counts characters, not bytes: 511 characters of two bytes make 1022.
  EXPECT_EQ(rules::ini_parser::cut_line(accented, scratch)->size(), 1022u);
  // Bytes widen after the cut at 511 bytes.
  const std::string high(600, '\xE9');
  EXPECT_EQ(rules::ini_parser::cut_byte_line(high, scratch)->size(), 1022u);
}

TEST(IniFileLoading, BytesAreKeptUpToTheLastLineFeed) {
  // The bytes after the last line feed are dropped, here x=1. That leaves [A] without entries, so
  // the section disappears too. The same text through load_plain keeps its last line.
  EXPECT_EQ(IniFile::from_bytes(std::string_view("[A]\nx=1"))->section_count(), 0u);
  const IniFile text = IniFile::load_plain("[A]\nx=1");
  ASSERT_EQ(text.section_count(), 1u);
  EXPECT_EQ(text.section("A")->get("x"), "1");
  EXPECT_EQ(IniFile::from_bytes(std::string_view("[A]\nx=1\n"))->section("A")->get("x"), "1");
  EXPECT_EQ(IniFile::from_bytes(std::string_view("no line feed at all"))->section_count(), 0u);
}

TEST(IniFileLoading, CarriageReturnsNulsAndLongLines) {
  const IniFile crlf = parse("[A]\r\nx=1\r\ny=2\r\n");
  EXPECT_EQ(crlf.section("A")->get("x"), "1");
  EXPECT_EQ(crlf.section("A")->get("y"), "2");
  EXPECT_EQ(parse("[A]\na\rb=1\n").section("A")->get("ab"), "1");
  // The line x=1 ends at its NUL, and the line that starts with one has nothing left, so a single
  // entry remains. Taking one off the array size drops the literal's own terminator but keeps the
  // NULs inside.
  constexpr char kNuls[] = "[A]\nx=1\0rest\n\0y=2\n";
  EXPECT_EQ(parse(std::string_view(kNuls, sizeof kNuls - 1)).section("A")->entry_count(), 1u);
  const std::string long_value = "[A]\nk=" + std::string(600, 'v') + "\n";
  // The cut applies to the whole line, so k= uses up 2 of the 511 characters.
  EXPECT_EQ(parse(long_value).section("A")->get("k")->size(), 511u - 2u);
}

TEST(IniFileLoading, CutsKeepTheRetailResultAndWarn) {
  // Empties the capture, so that warnings of earlier tests are not counted here.
  rules_test::capture_logs().take();
  const IniFile file = parse("[A]\nk=" + std::string(600, 'v') + "\nshort=1\nn=1" + std::string(1, '\0') + "x\n");
  EXPECT_EQ(file.section("A")->get("k")->size(), 509u);
  EXPECT_EQ(file.section("A")->get("n"), "1");
  std::vector<std::string> warnings;
  for (const auto& line : rules_test::capture_logs().take()) {
    if (line.target == rules::ini_parser::kLogTarget) warnings.push_back(line.message);
  }
  EXPECT_EQ(warnings,
            (std::vector<std::string>{"INI line 2 is longer than 511 characters; the text after them is dropped",
                                      "INI line 4 holds a NUL character; the text after it is dropped"}));
}

TEST(IniFileLoading, OrphanKeysAndEmptySectionsDisappear) {
  // An entry before the first header belongs to no section and is dropped, and a comment does not
  // keep [Empty] alive.
  const IniFile file = parse("x=1\n[Empty]\n; only a comment\n[A]\ny=2\n");
  EXPECT_EQ(file.section_names(), (std::vector<std::string_view>{"A"}));
  EXPECT_EQ(file.section("Empty"), nullptr);
  // Compares addresses: a missing section is answered with the one shared empty section, not with
  // a new object.
  EXPECT_EQ(&file.section_or_empty("Empty"), &IniSection::empty());
  EXPECT_EQ(IniSection::empty().name(), "");
  EXPECT_EQ(IniSection::empty().entry_count(), 0u);
}

TEST(IniFileLookups, RepeatedKeysAnswerByTheRetailSort) {
  // The value of the occurrence a lookup finds, for n occurrences.
  const int expected[] = {1, 1, 3, 4, 4, 5, 5, 6};
  for (int n = 1; n <= 8; ++n) {
    const IniFile file = parse(repeated_key_text(n));
    const IniSection& section = *file.section("A");
    EXPECT_EQ(section.get("A"), std::to_string(expected[n - 1])) << n;
    // Unlike get, entry returns the first line however often the key is repeated.
    EXPECT_EQ(section.entry("A"), "1");
    // Counts different keys, while the physical entries count every line.
    EXPECT_EQ(section.entry_count(), 1u);
    EXPECT_EQ(section.physical_entries().size(), static_cast<std::size_t>(n));
  }
  const IniFile two = parse(repeated_key_text(2));
  EXPECT_EQ(two.section("A")->raw_entries().to_vector()[0].second, "1");
  EXPECT_EQ(two.section("A")->registry_ids().to_vector(), (std::vector<std::string_view>{"1"}));
}

TEST(IniFileLookups, SetAnswersByNameAndKeepsLaterLines) {
  IniFile file = parse(repeated_key_text(3));
  IniSection& section = *file.section_mut("A");
  // Rewrites the first line named A and drops the index. Lookups then compare names and find that
  // line, whereas the index of three equal keys would have answered the third.
  section.set("A", "9");
  EXPECT_FALSE(section.is_indexed());
  EXPECT_EQ(section.get("A"), "9");
  EXPECT_EQ(section.physical_entries(),
            (std::vector<std::pair<std::string_view, std::string_view>>{{"A", "9"}, {"A", "2"}, {"A", "3"}}));
  // The index does not come back by itself after a change; it has to be built again.
  section.build_fresh_index();
  EXPECT_TRUE(section.is_indexed());
}

TEST(IniFileLookups, RepeatedSectionsAnswerByTheRetailSort) {
  const IniFile two = parse("[A]\nk=1\n[A]\nk=2\n");
  // Sections follow the same sort as keys: of two the first answers, of three the third.
  EXPECT_EQ(two.section("A")->get("k"), "1");
  const IniFile three = parse("[A]\nk=1\n[A]\nk=2\n[A]\nk=3\n");
  EXPECT_EQ(three.section("A")->get("k"), "3");
  EXPECT_EQ(three.section_names(), (std::vector<std::string_view>{"A", "A", "A"}));
  // By name (a file read back from a save) the first one answers.
  std::vector<IniSection> sections(three.sections().begin(), three.sections().end());
  EXPECT_EQ(IniFile::from_saved(std::move(sections)).section("A")->get("k"), "1");
}

TEST(IniFileLookups, NamesAreCaseSensitiveAndComparedAsBytes) {
  // Loaded from bytes, so that the single byte E9 is widened to a character of two bytes in the
  // stored key.
  const IniFile file = IniFile::from_bytes(std::string_view("[A]\nA=1\n\xE9=2\n")).value();
  const IniSection& section = *file.section("A");
  EXPECT_EQ(section.get("a"), std::nullopt);
  EXPECT_EQ(file.section("a"), nullptr);
  // The key holds the character U+00E9; its CRC is that of the single byte.
  EXPECT_EQ(section.get("\xC3\xA9"), "2");
  const std::uint8_t byte = 0xE9;
  EXPECT_EQ(rules::ini_parser::ini_name_crc("\xC3\xA9"),
            static_cast<std::int32_t>(assets::mix_hash::crc_engine(std::span(&byte, 1))));
  // The CRC ends at a NUL, so the c behind it has no effect.
  EXPECT_EQ(rules::ini_parser::ini_name_crc(std::string_view("ab\0c", 4)), rules::ini_parser::ini_name_crc("ab"));
  EXPECT_NE(rules::ini_parser::ini_name_crc("Name"), rules::ini_parser::ini_name_crc("NAME"));
}

TEST(IniFileLookups, CrcCollisionsAreNotToldApartWhileIndexed) {
  const auto [first, second] = rules_test::colliding_ascii_names();
  ASSERT_NE(first, second);
  ASSERT_EQ(rules::ini_parser::ini_name_crc(first), rules::ini_parser::ini_name_crc(second));
  IniFile file = parse("[A]\n" + first + "=1\n");
  // The index holds only CRCs, so the second name gets the value of the first. Without the index
  // the names themselves are compared and the same lookup finds nothing.
  EXPECT_EQ(file.section("A")->get(second), "1");
  file.section_mut("A")->drop_crc_index();
  EXPECT_EQ(file.section("A")->get(second), std::nullopt);
}

TEST(IniFileLookups, NoneTypeNames) {
  // Case is ignored, but the whole name has to match: spaces are not trimmed, and the angle
  // brackets must come as a pair.
  for (std::string_view yes : {"none", "NONE", "<none>", "<NoNe>"}) {
    EXPECT_TRUE(rules::ini_parser::is_native_none_type_name(yes)) << yes;
  }
  for (std::string_view no : {" none", "none ", "<none", ""}) {
    EXPECT_FALSE(rules::ini_parser::is_native_none_type_name(no)) << no;
  }
}

TEST(IniSectionModel, PhysicalOrderInterleavesDuplicates) {
  const IniFile file = parse("[S]\na=1\nb=2\na=3\nc=4\nb=5\n");
  const IniSection& s = *file.section("S");
  EXPECT_EQ(s.keys().to_vector(), (std::vector<std::string_view>{"a", "b", "c"}));
  EXPECT_EQ(s.physical_keys(), (std::vector<std::string_view>{"a", "b", "a", "c", "b"}));
  EXPECT_EQ(s.duplicate(0).slot, 2u);
  EXPECT_EQ(s.duplicate(1).slot, 4u);
  // Duplicates and keys are numbered separately, so duplicate 1 is b=5 while key 2 is c=4.
  EXPECT_EQ(s.physical_entry(PhysicalEntry::duplicate(1)).second, "5");
  EXPECT_EQ(s.physical_entry(PhysicalEntry::key(2)).second, "4");
  const std::string_view skip[] = {"a"};
  const auto kept = s.kept_entries(skip);
  EXPECT_TRUE(kept.had_entries);
  // Leaving out a removes both of its lines; b=2, c=4 and b=5 stay.
  EXPECT_EQ(kept.entries.size(), 3u);
  // The flag tells a section that never had entries from one whose entries were all left out.
  EXPECT_FALSE(IniSection("X").kept_entries({}).had_entries);
}

TEST(IniSectionModel, ReadsAreNotedOnlyWhenFound) {
  const IniFile file = parse("[S]\na=1\n");
  const IniSection& s = *file.section("S");
  // Runs the function and returns its result together with the reads noted meanwhile. The key that
  // is missing must not show up among them.
  auto [found, reads] = rules::onyx_switch::record([&] { return std::pair(s.value("a"), s.is_present("missing")); });
  EXPECT_EQ(found.first, "1");
  EXPECT_FALSE(found.second);
  EXPECT_EQ(reads.keys(rules::onyx_switch::ReadKind::Plain), (rules::onyx_switch::KeyPairs{{"S", "a"}}));
  EXPECT_EQ(s.get("a"), "1");
}

TEST(IniSectionSavedForm, RoundTripsAndChecksTheKeyOrder) {
  IniSection section("S");
  section.set("b", "2");
  section.set("a", "1");
  IniSection pass("S");
  pass.set("a", "3");
  // The overlay gives a a projected value of 3, which has to survive the round trip along with the
  // plain entries.
  section.overlay_rules_pass(pass);
  auto restored =
      IniSection::from_saved("S", section.saved_entries(), section.saved_key_order(), section.saved_projected_values());
  ASSERT_TRUE(restored.has_value());
  // The order b, a is not the alphabetical one, so it can only come from the saved key order.
  EXPECT_EQ(restored->keys().to_vector(), (std::vector<std::string_view>{"b", "a"}));
  EXPECT_EQ(restored->projected_values("a")->to_vector(), (std::vector<std::string_view>{"3"}));
  EXPECT_FALSE(restored->is_indexed());

  const std::map<std::string, std::string> entries = {{"a", "1"}, {"b", "2"}};
  // Counts as refused only with this exact message, so a failure for another reason would not
  // pass.
  auto refused = [&](std::vector<std::string> order, std::map<std::string, std::vector<std::string>> projected) {
    auto result = IniSection::from_saved("S", entries, order, projected);
    return !result && result.error().message() == "invalid saved INI key order";
  };
  // The order must name each entry exactly once. Refused in turn are a repeated key, a missing
  // one, an unknown one in place of b and one too many, then a projected value for a key that does
  // not exist.
  EXPECT_TRUE(refused({"a", "a"}, {}));
  EXPECT_TRUE(refused({"a"}, {}));
  EXPECT_TRUE(refused({"a", "c"}, {}));
  EXPECT_TRUE(refused({"a", "b", "c"}, {}));
  EXPECT_TRUE(refused({"a", "b"}, {{"z", {"1"}}}));
  // The counterpart that must load: a reversed order is valid, and so is a projected value for an
  // existing key.
  EXPECT_FALSE(refused({"b", "a"}, {{"a", {"1"}}}));
}

}  // namespace

namespace {

TEST(IniNameCrc, MatchesTheEngineCrcAtEveryLength) {
  std::string name;
  // The name grows by one character after each check, so lengths 0 to 39 are covered, the empty
  // name included.
  for (int length = 0; length < 40; ++length) {
    EXPECT_EQ(rules::ini_parser::ini_name_crc(name),
              static_cast<std::int32_t>(assets::mix_hash::crc_engine(
                  std::span(reinterpret_cast<const std::uint8_t*>(name.data()), name.size()))))
        << length;
    // Yields characters from A to r, all ASCII, so the bytes of the name are the bytes the CRC
    // runs over.
    name.push_back(static_cast<char>('A' + (length * 7) % 50));
  }
}

}  // namespace

namespace {

TEST(IniIndexSearch, FastSearchAnswersAsTheEngineSearch) {
  using Pair = rules::ini_parser::CrcPair<std::uint32_t>;
  // A fixed seed and a hand-written generator give the same 300 tables on every run.
  std::uint32_t seed = 12345;
  auto next = [&seed] {
    seed = seed * 1103515245u + 12345u;
    // The upper half is used because the low bits of such a generator repeat after short cycles.
    return seed >> 16;
  };
  for (int round = 0; round < 300; ++round) {
    std::vector<Pair> index;
    const std::uint32_t size = next() % 40;
    // Up to 39 entries share 20 possible CRCs from -10 to 9, so most tables hold runs of equal
    // ones, where two searches could stop at different places.
    for (std::uint32_t i = 0; i < size; ++i) index.push_back({static_cast<std::int32_t>(next() % 20) - 10, i});
    // Both searches rely on the sorted order.
    rules::ini_parser::sort_section_index(index);
    // Goes past the stored range on both sides, so lookups that find nothing are compared as well.
    for (std::int32_t crc = -12; crc <= 12; ++crc) {
      EXPECT_EQ(rules::ini_parser::find_crc(std::span<const Pair>(index), crc),
                rules::ini_parser::find_crc_retail(std::span<const Pair>(index), crc));
    }
  }
}

}  // namespace

namespace {

// The whole-text scan that picks the plain route: a NUL or a byte from 0x80
// anywhere, in a full block or the tail, sends the text down the full cut.
TEST(IniLexer, PlainTextScanFindsEveryByteThatNeedsTheFullCut) {
  using rules::ini_parser::detail::plain_text_kind;
  using rules::ini_parser::detail::PlainText;
  const std::string base(150, 'a');
  EXPECT_EQ(plain_text_kind(base), PlainText::WithoutCarriageReturns);
  EXPECT_EQ(plain_text_kind(""), PlainText::WithoutCarriageReturns);
  // The offsets lie on both sides of multiples of 8 and 64, and at the first and last byte, where
  // a scan that works in blocks could miss one.
  for (std::size_t at : {0u, 7u, 8u, 63u, 64u, 127u, 128u, 149u}) {
    // The byte 7F is the highest that still counts as plain, and 80 is the first that does not.
    for (char byte : {'\0', '\x80', '\xff', '\r', '\x7f'}) {
      std::string text = base;
      text[at] = byte;
      const PlainText expected = byte == '\r'     ? PlainText::WithCarriageReturns
                                 : byte == '\x7f' ? PlainText::WithoutCarriageReturns
                                                  : PlainText::No;
      EXPECT_EQ(plain_text_kind(text), expected) << "byte " << int(static_cast<unsigned char>(byte)) << " at " << at;
    }
  }
  std::string both = base;
  // The carriage return comes first but must not settle the answer: the byte 81 at offset 100
  // still rules out the plain route.
  both[3] = '\r';
  both[100] = '\x81';
  EXPECT_EQ(plain_text_kind(both), PlainText::No);
}

}  // namespace
