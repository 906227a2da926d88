// The dialect at a glance: small INI texts and what each reader answers for
// one key. Rows read through the retail loader unless they say Onyx.

#include <gtest/gtest.h>

#include <bit>
#include <functional>
#include <string>

#include <fmt/format.h>

#include "rules/ini_parser.h"

namespace {

using rules::ini_parser::IniFile;
using rules::ini_parser::IniSection;
namespace onyx_switch = rules::onyx_switch;

using Reader = std::function<std::string(const IniSection&, std::string_view key)>;

// The marker keeps an absent key apart from one whose value is empty.
std::string optional_text(std::optional<std::string_view> value) { return value ? std::string(*value) : "<absent>"; }

const Reader kGet = [](const IniSection& s, std::string_view k) { return optional_text(s.get(k)); };
// No integer row spells 77, so seeing it in a result means the reader kept its default.
const Reader kInt = [](const IniSection& s, std::string_view k) { return std::to_string(s.read_int(k, 77)); };
const Reader kOnyxInt = [](const IniSection& s, std::string_view k) { return std::to_string(s.read_onyx_int(k, 77)); };
// With false as the default, "true" proves that the text decided, while "false" may also mean
// undecided, as in the row for "on".
const Reader kBool = [](const IniSection& s, std::string_view k) { return s.read_bool(k, false) ? "true" : "false"; };
// Prints the bit pattern, so the comparison is exact. 0.1 held as a single and widened gives
// 3fb99999a0000000, where a plain double would give 3fb999999999999a. The default -2.0 prints as
// c000000000000000, which sets a missing key apart from text without a number, which reads as 0.
const Reader kDouble = [](const IniSection& s, std::string_view k) {
  return fmt::format("{:016x}", std::bit_cast<std::uint64_t>(s.read_double(k, -2.0)));
};
// The quotes make stray blanks at either end visible. Size 8 leaves room for seven characters, so
// "abcdefghij" comes back as "abcdefg".
const Reader kString = [](const IniSection& s, std::string_view k) { return "'" + s.read_string(k, "dflt", 8) + "'"; };
const Reader kName = [](const IniSection& s, std::string_view k) { return optional_text(s.read_name(k, 32)); };
// A range is scaled by 256, so 1.5 gives 384; -1 leaves the default 0 in place.
const Reader kRange = [](const IniSection& s, std::string_view k) { return std::to_string(s.read_range(k, 0)); };

struct Row {
  std::string_view what;
  std::string_view text;
  std::string_view section;
  std::string_view key;
  // Points at one of the namespace constants above, which live as long as the table.
  const Reader* reader;
  std::string_view expected;
  // Stands last with a default, so that rows for the stock way can leave it out.
  bool onyx = false;
};

// Some answers look like slips and are not. A key given twice answers its first value, but given
// three times it answers the last. Trimming removes one trailing blank, so three blanks after "a"
// leave two. "0x10" is decimal and stops at the x, giving 0, while the closing h makes "0x1Fh"
// hexadecimal, 31. 4294967297 is 2^32 + 1 and wraps to 1. 1e39 is above the largest single and
// becomes infinity.
const Row kSheet[] = {
    // Keys and sections.
    {"repeated key, two lines", "[A]\nk=1\nk=2\n", "A", "k", &kGet, "1"},
    {"repeated key, three lines", "[A]\nk=1\nk=2\nk=3\n", "A", "k", &kGet, "3"},
    {"repeated key, Onyx put", "[A]\nk=1\nk=2\nk=3\n", "A", "k", &kGet, "3", true},
    {"repeated section, two", "[A]\nk=1\n[A]\nk=2\n", "A", "k", &kGet, "1"},
    {"repeated section, three", "[A]\nk=1\n[A]\nk=2\n[A]\nk=3\n", "A", "k", &kGet, "3"},
    {"key case matters", "[A]\nKey=1\n", "A", "key", &kGet, "<absent>"},
    {"section case matters", "[A]\nk=1\n", "a", "k", &kGet, "<absent>"},
    {"comment after value", "[A]\nk=v ; note\n", "A", "k", &kGet, "v"},
    {"comment inside header", "[A;B]\nk=1\n", "A;B", "k", &kGet, "1"},
    {"comment line", "[A]\n;k=1\nk=2\n", "A", "k", &kGet, "2"},
    {"hash is no comment", "[A]\n# k=1\n", "A", "# k", &kGet, "1"},
    {"blank value dropped", "[A]\nk=\nk=2\n", "A", "k", &kGet, "2"},
    {"blank key dropped", "[A]\n=1\nk=2\n", "A", "", &kGet, "<absent>"},
    {"value keeps later equals", "[A]\nk=a=b\n", "A", "k", &kGet, "a=b"},
    {"trim keeps trailing blanks", "[A]\nk=   a   \n", "A", "k", &kGet, "a  "},
    {"carriage return inside", "[A]\nk\r2=1\n", "A", "k2", &kGet, "1"},
    {"orphan key before header", "k=1\n[A]\nj=1\n", "A", "k", &kGet, "<absent>"},
    {"header with space", "[ A ]\nk=1\n", " A ", "k", &kGet, "1"},
    {"unclosed header is an entry", "[A]\n[B=1\n", "A", "[B", &kGet, "1"},
    // Retail integers.
    {"decimal", "[A]\nk=12abc\n", "A", "k", &kInt, "12"},
    {"dollar hexadecimal", "[A]\nk=$ff\n", "A", "k", &kInt, "255"},
    {"h hexadecimal", "[A]\nk=0x1Fh\n", "A", "k", &kInt, "31"},
    {"failed hexadecimal keeps", "[A]\nk=$zz\n", "A", "k", &kInt, "77"},
    {"lone h keeps", "[A]\nk=h\n", "A", "k", &kInt, "77"},
    {"0x is decimal 0", "[A]\nk=0x10\n", "A", "k", &kInt, "0"},
    {"wraps at 32 bits", "[A]\nk=4294967297\n", "A", "k", &kInt, "1"},
    {"missing key", "[A]\nj=1\n", "A", "k", &kInt, "77"},
    {"Onyx dollar is decimal", "[A]\nk=$12\n", "A", "k", &kOnyxInt, "12"},
    {"retail dollar is hexadecimal", "[A]\nk=$12\n", "A", "k", &kInt, "18"},
    // Booleans.
    {"yes", "[A]\nk=yes\n", "A", "k", &kBool, "true"},
    {"the lexer trims before the boolean", "[A]\nk= yes\n", "A", "k", &kBool, "true"},
    {"on undecided", "[A]\nk=on\n", "A", "k", &kBool, "false"},
    {"True", "[A]\nk=True\n", "A", "k", &kBool, "true"},
    // Doubles in single precision.
    {"0.1 as a single", "[A]\nk=0.1\n", "A", "k", &kDouble, "3fb99999a0000000"},
    {"percent", "[A]\nk=50%\n", "A", "k", &kDouble, "3fe0000000000000"},
    {"no number", "[A]\nk=abc\n", "A", "k", &kDouble, "0000000000000000"},
    {"missing double", "[A]\nj=1\n", "A", "k", &kDouble, "c000000000000000"},
    {"overflow", "[A]\nk=1e39\n", "A", "k", &kDouble, "7ff0000000000000"},
    {"range in leptons", "[A]\nk=1.5\n", "A", "k", &kRange, "384"},
    {"range -1 keeps", "[A]\nk=-1\n", "A", "k", &kRange, "0"},
    // Buffers.
    {"string cut to size - 1", "[A]\nk=abcdefghij\n", "A", "k", &kString, "'abcdefg'"},
    {"string default", "[A]\nj=1\n", "A", "k", &kString, "'dflt'"},
    {"name", "[A]\nk=  Tank  \n", "A", "k", &kName, "Tank"},
};

TEST(IniDialectSheet, EveryRowAnswersAsWritten) {
  for (const Row& row : kSheet) {
    // Must come before the parse, because the way governs how repeated keys are stored as well as
    // how values are read. It lasts to the end of the iteration, so both forms of the file are
    // read under it.
    const onyx_switch::OnyxWay way(row.onyx ? onyx_switch::kOnyxWay : onyx_switch::kStockWay);
    // Held in a named local because the section taken next refers into it.
    const IniFile file = IniFile::from_str(row.text).value();
    // Gives an empty section when the name is not found, so the row for section "a" reads as an
    // absent key and needs no null check.
    const IniSection& section = file.section_or_empty(row.section);
    EXPECT_EQ((*row.reader)(section, row.key), row.expected) << row.what;
    // The bytes form answers the same for text of whole lines.
    const IniFile from_bytes = IniFile::from_bytes(row.text).value();
    EXPECT_EQ((*row.reader)(from_bytes.section_or_empty(row.section), row.key), row.expected) << row.what << " (bytes)";
  }
}

}  // namespace
