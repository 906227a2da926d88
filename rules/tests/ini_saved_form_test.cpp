// The saved forms of INI sections and files and of the Onyx inputs.

#include <gtest/gtest.h>

#include "rules/ini_parser.h"
#include "rules/onyx_switch.h"
#include "util/save_codec/save_codec.h"

namespace {

using rules::ini_parser::IniFile;
using rules::ini_parser::IniSection;
namespace codec = util::save_codec;

// Lays out a 64-bit number low byte first, so 3 becomes 03 and seven zero bytes. The saved forms
// write counts and string lengths this way. Building the bytes by hand keeps the expected data
// independent of the codec under test.
std::vector<std::uint8_t> u64_bytes(std::uint64_t v) {
  std::vector<std::uint8_t> out;
  for (int i = 0; i < 8; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
  return out;
}
// A saved string is its eight-byte length followed by the raw bytes with no terminator, so "A"
// takes nine bytes.
void put_str(std::vector<std::uint8_t>& out, std::string_view s) {
  const auto length = u64_bytes(s.size());
  out.insert(out.end(), length.begin(), length.end());
  out.insert(out.end(), s.begin(), s.end());
}

TEST(IniSavedForm, EmptySectionIsFourCounts) {
  const IniSection section("Empty");
  const auto saved = codec::serialize(section);
  ASSERT_TRUE(saved);
  std::vector<std::uint8_t> expected;
  put_str(expected, "Empty");
  // The four zeros are the counts of entries, key order, projected values and duplicates, in that
  // order. With the name, the whole section takes 8 + 5 + 32 = 45 bytes.
  for (int i = 0; i < 4; ++i) {
    const auto zero = u64_bytes(0);
    expected.insert(expected.end(), zero.begin(), zero.end());
  }
  EXPECT_EQ(*saved, expected);
  const auto back = codec::deserialize<IniSection>(*saved);
  ASSERT_TRUE(back);
  EXPECT_EQ(back->value.name(), "Empty");
  EXPECT_EQ(back->value.entry_count(), 0u);
}

TEST(IniSavedForm, EntriesAreWrittenInEncodedKeyOrder) {
  // The keys are deliberately not in sorted order here, so the sorted entries and the key order
  // list come out different.
  const IniFile file = IniFile::load_plain("[A]\nStrength=1\nName=n\nCost=5\n");
  const auto saved = codec::serialize(file.section_at(0));
  ASSERT_TRUE(saved);
  std::vector<std::uint8_t> expected;
  put_str(expected, "A");
  const auto three = u64_bytes(3);
  expected.insert(expected.end(), three.begin(), three.end());
  for (auto [key, value] : {std::pair{"Cost", "5"}, {"Name", "n"}, {"Strength", "1"}}) {
    put_str(expected, key);
    put_str(expected, value);
  }
  // The key order is a second counted list and keeps the order of the lines. Without it the sorted
  // entries would lose that Strength came first.
  expected.insert(expected.end(), three.begin(), three.end());
  for (const char* key : {"Strength", "Name", "Cost"}) put_str(expected, key);
  // No projected values and no repeated lines leave two zero counts at the end.
  const auto zero = u64_bytes(0);
  expected.insert(expected.end(), zero.begin(), zero.end());
  expected.insert(expected.end(), zero.begin(), zero.end());
  EXPECT_EQ(*saved, expected);
}

TEST(IniSavedForm, FilesRoundTripByName) {
  // Three sections, two of them named A, with x repeated in the first. Names alone cannot tell the
  // two A sections apart, so the checks below use both section("A") and section_at(2).
  IniFile file = IniFile::load_plain("[A]\nx=1\nx=2\ny=3\n[B]\nz=4\n[A]\nw=5\n");
  IniFile pass = IniFile::load_plain("[B]\nz=6\n");
  file.merge_rules_projection(pass);
  const auto saved = codec::serialize(file);
  ASSERT_TRUE(saved);
  const auto back = codec::deserialize<IniFile>(*saved);
  ASSERT_TRUE(back);
  const IniFile& read = back->value;
  EXPECT_TRUE(back->rest.empty());
  // A file read back reports no index, yet the lookups by name that follow must still answer.
  EXPECT_FALSE(read.is_indexed());
  EXPECT_EQ(read.section_names(), file.section_names());
  EXPECT_EQ(read.section("A")->get("x"), "1");  // the first of two sections, the first value
  // The repeated line keeps its value and its place.
  ASSERT_EQ(read.section("A")->duplicate_count(), 1u);
  // Slots count the lines of the section from zero: x=1 is 0, x=2 is 1 and y=3 is 2.
  EXPECT_EQ(read.section("A")->duplicate(0).slot, 1u);
  EXPECT_EQ(read.section("A")->duplicate(0).value, "2");
  EXPECT_EQ(read.section("A")->physical_entries(), file.section("A")->physical_entries());
  // Writing the copy again must give the same bytes, which also covers fields that have no check
  // of their own here.
  EXPECT_EQ(codec::serialize(read), saved);
  // w belongs to the second [A], which a lookup by name does not reach. It is found by position
  // further down.
  EXPECT_FALSE(read.section("A")->get("w"));
  EXPECT_EQ(read.section("B")->projected_values("z")->to_vector(),
            file.section("B")->projected_values("z")->to_vector());
  EXPECT_EQ(read.section_at(2).get("w"), "5");

  const auto json = codec::to_json_text(file);
  ASSERT_TRUE(json);
  // The 52 characters end right after the entries map. That map holds the first value of x alone;
  // the repeated "2" is not part of it.
  EXPECT_EQ(json->substr(0, 52), "{\"sections\":[{\"name\":\"A\",\"entries\":{\"x\":\"1\",\"y\":\"3\"}");
  const auto from_json = codec::from_json_text<IniFile>(*json);
  ASSERT_TRUE(from_json) << from_json.error().message();
  EXPECT_EQ(from_json->section_names(), file.section_names());
}

TEST(IniSavedForm, ReadAndDescribedThroughTheSavedRecords) {
  // The text names the saved records, not IniFile, and lists their fields in the order they are
  // written. Renaming, reordering or retyping a saved field changes this string, and reordering or
  // retyping changes the bytes too. A duplicate is a tuple of slot, key and value.
  EXPECT_EQ(
      *codec::layout::describe<IniFile>(),
      "SavedIni\n"
      "SavedIni struct{sections:seq<SavedSection>}\n"
      "SavedSection "
      "struct{name:str,entries:map<str,str>,key_order:seq<str>,projected_values:map<str,seq<str>>,duplicates:seq<(u64,"
      "str,str)>}\n");
}

TEST(IniSavedForm, KeyOrdersThatDisagreeWithTheEntriesAreRefused) {
  using Form = codec::ProxyForm<IniSection>;
  struct Case {
    std::map<std::string, std::string> entries;
    std::vector<std::string> key_order;
    std::map<std::string, std::vector<std::string>> projected;
    bool accepted;
    std::vector<IniSection::SavedDuplicate> duplicates = {};
  };
  // The key order must name each entry once, and projected values must belong to an entry. A
  // repeated line needs a place below the number of entries plus repeated lines: with two of each,
  // places 0 and 3 fit, but with a single repeated line there are three places and 3 is too high.
  // Places 3 then 1 fail because they descend, and z fails because it is no key.
  const Case cases[] = {
      {{{"a", "1"}, {"b", "2"}}, {"b", "a"}, {{"a", {"1"}}}, true, {}},
      {{{"a", "1"}}, {"a", "a"}, {}, false, {}},
      {{{"a", "1"}}, {"a"}, {{"z", {"1"}}}, false, {}},
      // Repeated lines: inside the section, in ascending places, of its keys.
      {{{"a", "1"}, {"b", "2"}}, {"b", "a"}, {}, true, {{0, "a", "0"}, {3, "b", "3"}}},
      {{{"a", "1"}, {"b", "2"}}, {"b", "a"}, {}, false, {{3, "a", "3"}, {1, "a", "1"}}},
      {{{"a", "1"}, {"b", "2"}}, {"b", "a"}, {}, false, {{3, "a", "3"}}},
      {{{"a", "1"}, {"b", "2"}}, {"b", "a"}, {}, false, {{1, "z", "3"}}},
  };
  for (const Case& c : cases) {
    IniSection section;
    // Calling from_proxy directly tests the check on its own, before the codec is involved.
    const auto result = Form::from_proxy(section, Form::Proxy{"S", c.entries, c.key_order, c.projected, c.duplicates});
    EXPECT_EQ(result.has_value(), c.accepted);
    if (!result) {
      EXPECT_EQ(result.error().message(), "invalid saved INI key order");
    } else {
      // Both accepted cases use the order b, a, so one expected list serves them.
      EXPECT_EQ(section.keys().to_vector(), (std::vector<std::string_view>{"b", "a"}));
      EXPECT_EQ(section.saved_duplicates(), c.duplicates);
    }
  }
}

TEST(IniSavedForm, TheCodecRefusesAKeyOrderThatDisagreesWithTheEntries) {
  namespace saved = rules::ini_parser::saved;
  // WrittenSection takes its fields as given and is serialized without the check, which makes it
  // possible to produce bytes with a bad key order. The refusal has to come on reading.
  const saved::WrittenSection agreeing{"S", {{"a", "1"}, {"b", "2"}}, {"b", "a"}, {}, {}};
  const saved::WrittenSection repeated{"S", {{"a", "1"}, {"b", "2"}}, {"a", "a"}, {}, {}};
  const auto good = codec::serialize(agreeing);
  const auto bad = codec::serialize(repeated);
  ASSERT_TRUE(good && bad);
  const auto read = codec::deserialize<IniSection>(*good);
  ASSERT_TRUE(read) << read.error().message();
  EXPECT_EQ(read->value.keys().to_vector(), (std::vector<std::string_view>{"b", "a"}));
  const auto refused = codec::deserialize<IniSection>(*bad);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().message(), "invalid saved INI key order");

  // Inside a file, and in the JSON form.
  std::vector<std::uint8_t> file = u64_bytes(1);
  file.insert(file.end(), bad->begin(), bad->end());
  const auto in_file = codec::deserialize<IniFile>(file);
  ASSERT_FALSE(in_file);
  EXPECT_EQ(in_file.error().message(), "invalid saved INI key order");
  const auto json = codec::to_json_text(repeated);
  ASSERT_TRUE(json);
  const auto from_json = codec::from_json_text<IniFile>("{\"sections\":[" + *json + "]}");
  ASSERT_FALSE(from_json);
  // The JSON error has to contain the message but may say more around it, unlike the binary one,
  // which must equal it.
  EXPECT_NE(from_json.error().message().find("invalid saved INI key order"), std::string::npos)
      << from_json.error().message();
}

TEST(OnyxInputsSavedForm, KeysAndFlags) {
  const rules::onyx_switch::OnyxInputs empty;
  const auto zero = codec::serialize(empty);
  ASSERT_TRUE(zero);
  // Eight bytes for the empty key count and one for each of the two flags.
  EXPECT_EQ(zero->size(), 10u);
  rules::onyx_switch::OnyxInputs inputs;
  // The pairs are given out of order, and the JSON below lists A before General, so the order of
  // insertion does not reach the saved form.
  inputs.keys = {{"General", "Onyx"}, {"A", "B"}};
  inputs.ships_onyx = true;
  const auto saved = codec::serialize(inputs);
  ASSERT_TRUE(saved);
  EXPECT_EQ(codec::deserialize<rules::onyx_switch::OnyxInputs>(*saved)->value, inputs);
  EXPECT_EQ(*codec::layout::describe<rules::onyx_switch::OnyxInputs>(),
            "OnyxInputs\nOnyxInputs struct{keys:seq<(str,str)>,ships_onyx:bool,keys_off:bool}\n");
  const auto json = codec::to_json_text(inputs);
  EXPECT_EQ(*json, "{\"keys\":[[\"A\",\"B\"],[\"General\",\"Onyx\"]],\"ships_onyx\":true,\"keys_off\":false}");
}

}  // namespace
