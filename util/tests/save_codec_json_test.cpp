// The JSON form that the field lists give: writing in declaration order,
// reading in any order, the array form, and the refusals.

#include <gtest/gtest.h>

#include <fmt/format.h>

#include "save_codec_test_support.h"

namespace {

using namespace codec_test;

// Has no saved name of its own: it appears only inside Role, and messages call it Role::Player
// from the names in VariantForm.
struct Player {
  std::uint32_t group = 0;
  template <class V>
  void fields(V& v) {
    v.field("group", group);
  }
  friend bool operator==(const Player&, const Player&) = default;
};

// Observer, or Player { group }.
using Role = std::variant<std::monostate, Player>;

// raw_slot_index carries no skip rule, so an empty one is written as null, yet an object without
// the key still reads. The array form has no such freedom and needs all three elements.
struct Slot {
  std::optional<std::uint8_t> raw_slot_index;
  std::string name;
  Role role;
  static constexpr std::string_view kSavedName = "Slot";
  template <class V>
  void fields(V& v) {
    v.field("raw_slot_index", raw_slot_index);
    v.field("name", name);
    v.field("role", role);
  }
  friend bool operator==(const Slot&, const Slot&) = default;
};

struct Options {
  std::int32_t credits = 0;
  bool no_auto_attack = false;
  std::optional<std::int32_t> teams;
  std::vector<std::string> queue;
  bool auto_balance = false;
  static constexpr std::string_view kSavedName = "Options";
  template <class V>
  void fields(V& v) {
    v.field("credits", credits);
    // The two options act on different sides: kJsonDefault lets the key be missing when reading,
    // and the skip rule leaves it out when writing. A skipped field that is neither optional nor
    // defaulted would give text that cannot be read back.
    v.field("no_auto_attack", no_auto_attack, sc::kJsonDefault, sc::json_skip_if([](bool b) { return !b; }));
    // Needs no kJsonDefault because an optional may be missing from an object. In the array form
    // this makes teams a required position, unlike its neighbours.
    v.field("teams", teams, sc::json_skip_if([](const auto& t) { return !t.has_value(); }));
    v.field("queue", queue, sc::kJsonDefault, sc::json_skip_if([](const auto& q) { return q.empty(); }));
    // The rule holds for any value, so the switch is never written to JSON, but a document that
    // contains the key is still obeyed.
    v.field("auto_balance", auto_balance, sc::kJsonDefault, sc::json_skip_if([](bool) { return true; }));
  }
  friend bool operator==(const Options&, const Options&) = default;
};

// The example of docs/ARCHITECTURE.md, "Saved records".
struct DocumentedUnit {
  std::uint32_t id = 0;
  Cell at;
  std::optional<std::int16_t> hp;
  std::map<std::uint64_t, std::string> tags;
  bool elite = false;
  // Layout descriptions and absent-field lists go by this name and not by the C++ type name, so
  // changing it would stop entries for "Unit" from matching.
  static constexpr std::string_view kSavedName = "Unit";
  template <class V>
  void fields(V& v) {
    v.field("id", id);
    v.field("at", at);
    v.field("hp", hp);
    v.field("tags", tags);
    v.field("elite", elite, sc::kJsonDefault, sc::json_skip_if([](bool b) { return !b; }));
  }
};

struct Lenient {
  std::int32_t a = 0;
  static constexpr std::string_view kSavedName = "Lenient";
  // Makes the reader pass over keys that are not in the field list; without it an unknown key is
  // an error, as the Options and Doc cases show.
  static constexpr bool kJsonSkipUnknownKeys = true;
  template <class V>
  void fields(V& v) {
    v.field("a", a);
  }
};

// Combines most of the shapes the JSON layer handles, so that one document can exercise them. The
// declaration order of the fields fixes the order of the written keys, of the array form and of
// the names in the unknown-field message, so the expected texts depend on it.
struct Doc {
  std::string name;
  Speed speed = Speed::Slow;
  std::vector<Slot> slots;
  std::map<std::uint32_t, Cell> cells;
  std::array<std::uint8_t, 3> rgb{};
  std::pair<std::int16_t, std::int16_t> at{};
  Options options;
  // Written to JSON as the integer value of its bits and not as a decimal fraction: 0x3F800000
  // appears as 1065353216.
  util::native_x87::NativeF32Bits factor;
  static constexpr std::string_view kSavedName = "Doc";
  template <class V>
  void fields(V& v) {
    v.field("name", name);
    v.field("speed", speed);
    v.field("slots", slots);
    v.field("cells", cells);
    v.field("rgb", rgb);
    v.field("at", at);
    v.field("options", options);
    v.field("factor", factor);
  }
  friend bool operator==(const Doc&, const Doc&) = default;
};

}  // namespace

// Matches the alternatives of Role by position. A Unit entry is written as its bare name,
// "Observer", and a Struct entry as an object with one key, {"Player":{...}}.
template <>
struct util::save_codec::VariantForm<Role> {
  static constexpr std::string_view kName = "Role";
  static constexpr std::array<VariantInfo, 2> kVariants = {{
      {"Observer", VariantKind::Unit},
      {"Player", VariantKind::Struct},
  }};
};

namespace {

Doc sample() {
  Doc doc;
  doc.name = "duel";
  doc.speed = Speed::Fast;
  // One slot has an index and a Player role, the other has neither, so both forms of the optional
  // and of the variant show up in the text.
  doc.slots = {{3, "ann", Role{Player{2}}}, {std::nullopt, "bob", Role{}}};
  // Entered with 10 before 9 so that the order of the output is visible: the map sorts by number
  // and gives "9" first, while sorting the keys as text would put "10" first.
  doc.cells = {{10, {1, 2}}, {9, {-3, 4}}};
  doc.rgb = {1, 2, 3};
  doc.at = {-1, 5};
  doc.options.credits = 10000;
  // Never reaches the text, so a sample that is written and read back returns with this switch
  // off.
  doc.options.auto_balance = true;
  doc.factor = util::native_x87::NativeF32Bits::from_bits(0x3F800000);
  return doc;
}

TEST(SaveCodecJson, DocumentedExample) {
  DocumentedUnit unit;
  unit.id = 1;
  unit.elite = true;
  // Four bytes for id, four for at, one tag for hp, eight for the empty tags count and one for
  // elite make 18. Skip rules belong to JSON only; the byte form writes elite whatever its value.
  EXPECT_EQ(encoded(unit), "01 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 01");
  EXPECT_EQ(*sc::to_json_text(unit), R"({"id":1,"at":{"x":0,"y":0},"hp":null,"tags":{},"elite":true})");
  // The description starts with the name of the root record, then gives each record a line with
  // its field names and types. Cell is spelled out once and only named inside Unit.
  EXPECT_EQ(
      *sc::layout::describe<DocumentedUnit>(),
      "Unit\nCell struct{x:i16,y:i16}\nUnit struct{id:u32,at:Cell,hp:option<i16>,tags:map<u64,str>,elite:bool}\n");
  static constexpr std::string_view kTags[] = {"tags"};
  static constexpr sc::FieldList kLacking[] = {{"Unit", kTags}};
  // Leaves out the eight-byte count of tags, so ten bytes remain: nine for id, at and hp, then the
  // elite byte.
  const auto older = *sc::serialize_older(unit, kLacking);
  std::vector<sc::Insertion> insertions;
  std::vector<sc::Removal> removals;
  auto read =
      sc::deserialize_previous_with_removals<DocumentedUnit>(older, {.lacking_fields = kLacking}, insertions, removals);
  ASSERT_TRUE(read);
  // Elite follows the missing field, so a true value shows that the reader skipped tags without
  // using up any input.
  EXPECT_TRUE(read->value.elite);
  ASSERT_EQ(insertions.size(), 1u);
  // Position 9 is the offset where the bytes of tags would have stood, after 4 + 4 + 1 bytes.
  EXPECT_EQ(insertions[0].position, 9u);
}

TEST(SaveCodecJson, WritesCompactlyInDeclarationOrder) {
  // Only credits is left in options: no_auto_attack is false, teams and queue are empty, and
  // auto_balance is never written.
  auto text = sc::to_json_text(sample());
  ASSERT_TRUE(text);
  EXPECT_EQ(
      *text,
      R"({"name":"duel","speed":"Fast","slots":[{"raw_slot_index":3,"name":"ann","role":{"Player":{"group":2}}},)"
      R"({"raw_slot_index":null,"name":"bob","role":"Observer"}],"cells":{"9":{"x":-3,"y":4},"10":{"x":1,"y":2}},)"
      R"("rgb":[1,2,3],"at":[-1,5],"options":{"credits":10000},"factor":1065353216})");
  Options options;
  options.no_auto_attack = true;
  // Zero is still written, because the skip rule asks whether a value is present and not whether
  // it is zero.
  options.teams = 0;
  options.queue = {"a"};
  EXPECT_EQ(*sc::to_json_text(options), R"({"credits":0,"no_auto_attack":true,"teams":0,"queue":["a"]})");
}

}  // namespace

// A record whose own namespace has a `write` and a `read` that the JSON
// layer's calls must not pick up in place of its own.
namespace lookalike {
struct Resources {
  std::uint32_t count = 0;
  static constexpr std::string_view kSavedName = "Resources";
  template <class V>
  void fields(V& v) {
    v.field("count", count);
  }
  friend bool operator==(const Resources&, const Resources&) = default;
};
// Argument-dependent lookup would find this for an unqualified write call on a Resources value, as
// it lives in the same namespace as the type.
inline std::vector<std::uint8_t> write(const Resources&) { return {0xFF}; }
// Reports success with 99, so choosing this function by mistake would show up as a wrong count and
// not as a compile error or a failed read.
inline bool read(const util::save_codec::Json&, Resources& value, std::size_t) {
  value.count = 99;
  return true;
}
// Puts Resources one level down, so the calls at stake are those the JSON layer makes for a field
// and not only the outermost one.
struct Holder {
  Resources resources;
  static constexpr std::string_view kSavedName = "Holder";
  template <class V>
  void fields(V& v) {
    v.field("resources", resources);
  }
  friend bool operator==(const Holder&, const Holder&) = default;
};
}  // namespace lookalike

namespace {

TEST(SaveCodecJson, ARecordsOwnWriteAndReadAreNotTakenForTheJsonLayers) {
  const lookalike::Holder holder{{7}};
  const auto text = sc::to_json_text(holder);
  ASSERT_TRUE(text);
  EXPECT_EQ(*text, R"({"resources":{"count":7}})");
  const auto back = sc::from_json_text<lookalike::Holder>(*text);
  ASSERT_TRUE(back);
  EXPECT_EQ(*back, holder);
}

TEST(SaveCodecJson, RoundTripDropsOnlyTheNeverWrittenSwitch) {
  Doc doc = sample();
  auto back = sc::from_json_text<Doc>(*sc::to_json_text(doc));
  ASSERT_TRUE(back) << back.error().text;
  // Adjusts the expected value for the one field that is not written; everything else has to come
  // back equal.
  doc.options.auto_balance = false;
  EXPECT_EQ(*back, doc);
}

TEST(SaveCodecJson, DocumentTable) {
  // Holds every field except name, without the outer braces, so a case can put its own version of
  // name in front or leave it out.
  const std::string rest =
      R"("speed":"Slow","slots":[],"cells":{},"rgb":[0,0,0],"at":[0,0],"options":{"credits":1},"factor":0)";
  struct Case {
    std::string document;
    std::string expected;  // "ok" or the error text
  };
  // Fields are checked in declaration order whatever the order of the keys, so {"name":"a"}
  // reports speed, the first one lacking, and a bad speed is reported although slots is missing
  // too. In the array form, [1] for Options gives length 2: no_auto_attack at position 1 has a
  // default, so the first position that cannot be filled is teams. A unit variant may also be an
  // object with a null value, {"Fast":null}. In the last case the text has 11 characters, so the
  // parser stops at column 12.
  const Case cases[] = {
      {"{\"name\":\"a\"," + rest + "}", "ok"},
      // Keys in any order.
      {R"({"factor":0,"options":{"credits":1},"at":[0,0],"rgb":[0,0,0],"cells":{},"slots":[],"speed":"Slow","name":"a"})",
       "ok"},
      // The array form, with and without trailing defaults.
      {R"(["a","Slow",[],{},[0,0,0],[0,0],[1,false,null],0])", "ok"},
      {R"(["a","Slow",[],{},[0,0,0],[0,0],[1,true,null,["q"],true],0])", "ok"},
      {R"(["a","Slow",[],{},[0,0,0],[0,0],[1],0])", "invalid length 2, expected struct Options with 5 elements"},
      {R"(["a","Slow",[],{},[0,0,0],[0,0]])", "invalid length 6, expected struct Doc with 8 elements"},
      {R"(["a","Slow",[],{},[0,0,0],[0,0],[1,false,null],0,9])", "invalid length 9, expected fewer elements in array"},
      {"{\"name\":\"a\",\"name\":\"b\"," + rest + "}", "duplicate field `name`"},
      {"{\"nam\":\"a\"," + rest + "}",
       "unknown field `nam`, expected one of `name`, `speed`, `slots`, `cells`, `rgb`, `at`, `options`, `factor`"},
      {"{" + rest + "}", "missing field `name`"},
      {R"({"name":"a"})", "missing field `speed`"},
      {"5", "invalid type: integer `5`, expected struct Doc"},
      {"null", "invalid type: null, expected struct Doc"},
      {"\"doc\"", "invalid type: string \"doc\", expected struct Doc"},
      {"{\"name\":7," + rest + "}", "invalid type: integer `7`, expected a string"},
      {R"({"name":"a","speed":"Medium"})", "unknown variant `Medium`, expected one of `Slow`, `Normal`, `Fast`"},
      {R"({"name":"a","speed":{"Fast":null},"slots":[],"cells":{},"rgb":[0,0,0],"at":[0,0],"options":[1,false,null],"factor":0})",
       "ok"},
      {R"({"name":"a","speed":{"Fast":1}})", "invalid type: integer `1`, expected unit"},
      {R"({"name":"a","speed":3})", "invalid type: integer `3`, expected string or map"},
      {R"({"name":"a","speed":"Slow","slots":[],"cells":{},"rgb":[0,0],"at":[0,0]})",
       "invalid length 2, expected an array of length 3"},
      {R"({"name":"a","speed":"Slow","slots":[],"cells":{},"rgb":[0,0,0,0]})",
       "invalid length 4, expected fewer elements in array"},
      {R"({"name":"a","speed":"Slow","slots":[],"cells":{},"rgb":[0,0,256]})",
       "invalid value: integer `256`, expected u8"},
      {R"({"name":"a","speed":"Slow","slots":[],"cells":{},"rgb":[0,0,-1]})",
       "invalid value: integer `-1`, expected u8"},
      {R"({"name":"a","speed":"Slow","slots":[],"cells":{},"rgb":[0,0,1.5]})",
       "invalid type: floating point `1.5`, expected u8"},
      {R"({"name":"a","speed":"Slow","slots":[],"cells":{},"rgb":[0,0,0],"at":[0]})",
       "invalid length 1, expected a tuple of size 2"},
      {R"({"name":"a","speed":"Slow","slots":[],"cells":{"x":{"x":0,"y":0}}})",
       "invalid type: string \"x\", expected u32"},
      {R"({"name":"a","speed":"Slow","slots":[],"cells":[]})", "invalid type: sequence, expected a map"},
      {R"({"name":"a","speed":"Slow","slots":{}})", "invalid type: map, expected a sequence"},
      // Nested records, roles and optional keys.
      {R"({"name":"a","speed":"Slow","slots":[{"name":"x","role":"Observer"}],"cells":{},"rgb":[0,0,0],"at":[0,0],"options":{"credits":1},"factor":0})",
       "ok"},
      {R"({"name":"a","speed":"Slow","slots":[{"name":"x","role":"Player"}]})",
       "invalid type: unit variant, expected struct variant"},
      {R"({"name":"a","speed":"Slow","slots":[{"name":"x","role":{"Player":{}}}]})", "missing field `group`"},
      {R"({"name":"a","speed":"Slow","slots":[{"name":"x","role":{"Player":[]}}]})",
       "invalid length 0, expected struct variant Role::Player with 1 element"},
      {R"({"name":"a","speed":"Slow","slots":[{"name":"x","role":{"Player":7}}]})",
       "invalid type: integer `7`, expected struct variant Role::Player"},
      {R"({"name":"a","speed":"Slow","slots":[{"name":"x","role":{"Player":[1],"Observer":null}}]})",
       "invalid value: map, expected map with a single key"},
      {R"({"name":"a","speed":"Slow","slots":[{"name":"x","role":"Boss"}]})",
       "unknown variant `Boss`, expected `Observer` or `Player`"},
      {R"({"name":"a","speed":"Slow","slots":[["x"]]})", "invalid type: string \"x\", expected u8"},
      {R"({"name":"a","speed":"Slow","slots":[[null,"x"]]})", "invalid length 2, expected struct Slot with 3 elements"},
      {R"({"name":"a","speed":"Slow","slots":[],"cells":{},"rgb":[0,0,0],"at":[0,0],"options":{"credits":1,"extra":1}})",
       "unknown field `extra`, expected one of `credits`, `no_auto_attack`, `teams`, `queue`, `auto_balance`"},
      {R"({"name":"a","speed":"Slow","slots":[],"cells":{},"rgb":[0,0,0],"at":[0,0],"options":{"credits":1},"factor":-1})",
       "invalid value: integer `-1`, expected u32"},
      {"{\"name\":\"a\"",
       "parse error at line 1, column 12: syntax error while parsing object - unexpected end of input; expected '}'"},
  };
  for (const Case& c : cases) {
    auto doc = sc::from_json_text<Doc>(c.document);
    // Folds both outcomes into one string, so that accepted and refused documents can share the
    // table.
    EXPECT_EQ(doc ? std::string("ok") : doc.error().text, c.expected) << c.document;
  }
}

TEST(SaveCodecJson, DefaultsAndOptionalKeys) {
  // The keys left out must leave their fields as in a freshly made Options.
  auto options = sc::from_json_text<Options>(R"({"credits":5})");
  ASSERT_TRUE(options);
  Options expected;
  expected.credits = 5;
  EXPECT_EQ(*options, expected);
  // An explicit null means the same as a missing key for teams. The auto_balance key is honoured
  // on reading although writing drops it again, so text and value do not match in both directions.
  options = sc::from_json_text<Options>(R"({"credits":5,"teams":null,"auto_balance":true})");
  ASSERT_TRUE(options);
  EXPECT_FALSE(options->teams);
  EXPECT_TRUE(options->auto_balance);
  EXPECT_EQ(*sc::to_json_text(*options), R"({"credits":5})");
  // An optional field may be left out of an object, not out of an array.
  EXPECT_EQ(sc::from_json_text<Slot>(R"([null,"x"])").error().text,
            "invalid length 2, expected struct Slot with 3 elements");
  // The unknown key comes first and holds nested containers, so the reader has to pass over its
  // whole value and still find a.
  auto lenient = sc::from_json_text<Lenient>(R"({"b":[1,{"c":2}],"a":4})");
  ASSERT_TRUE(lenient);
  EXPECT_EQ(lenient->a, 4);
}

TEST(SaveCodecJson, MapsAndSets) {
  // The hash map has no order of its own, so the text can only be predicted because the writer
  // sorts the keys; the inner sets become arrays in ascending order.
  std::unordered_map<std::string, std::set<std::uint32_t>> map{{"b", {2, 1}}, {"a", {}}};
  EXPECT_EQ(*sc::to_json_text(map), R"({"a":[],"b":[1,2]})");
  // JSON keys must be strings, so numbers are written as text and turned back when reading, in
  // numeric order: -1 before 3. An empty value stays in the map as null and is not dropped.
  std::map<std::int8_t, std::optional<std::uint16_t>> timing{{3, 5}, {-1, std::nullopt}};
  EXPECT_EQ(*sc::to_json_text(timing), R"({"-1":null,"3":5})");
  auto back = sc::from_json_text<decltype(timing)>(R"({"3":5,"-1":null})");
  EXPECT_EQ(*back, timing);
  // The key is parsed as a number first and then checked against the key type, so the message
  // speaks of an integer and not of a string.
  EXPECT_EQ(sc::from_json_text<decltype(timing)>(R"({"300":5})").error().text,
            "invalid value: integer `300`, expected i8");
  // Enum keys use the variant's name, as enum values do.
  std::map<Speed, bool> by_speed{{Speed::Fast, true}};
  EXPECT_EQ(*sc::to_json_text(by_speed), R"({"Fast":true})");
  EXPECT_EQ(sc::from_json_text<decltype(by_speed)>(R"({"Fast":true})")->at(Speed::Fast), true);
}

TEST(SaveCodecJson, WideIntegersAreDecimalStrings) {
  // All 128 bits set is 2^128 - 1, the largest value the type can hold.
  const sc::u128 top = ~sc::u128{0};
  const std::pair<sc::u128, std::string_view> written[] = {
      {0, R"("0")"},
      {255, R"("255")"},
      {sc::u128{1} << 64, R"("18446744073709551616")"},
      {top, R"("340282366920938463463374607431768211455")"},
  };
  for (const auto& [value, text] : written) {
    EXPECT_EQ(*sc::to_json_text(value), text);
    EXPECT_TRUE(sc::from_json_text<sc::u128>(text) == value) << text;
  }
  // Only one spelling of each number is accepted: no sign, space, prefix or leading zero, and a
  // bare JSON number is refused even when it would fit. The text ending in 456 is 2^128, one more
  // than the largest value, so it checks that the overflow is noticed and does not wrap around to
  // 0.
  const std::pair<std::string_view, std::string_view> refused[] = {
      {"5", "invalid type: integer `5`, expected a u128 as a string of decimal digits"},
      {"null", "invalid type: null, expected a u128 as a string of decimal digits"},
      {R"("")", R"(invalid value: string "", expected a u128 as a string of decimal digits)"},
      {R"("007")", R"(invalid value: string "007", expected a u128 as a string of decimal digits)"},
      {R"("-1")", R"(invalid value: string "-1", expected a u128 as a string of decimal digits)"},
      {R"("+1")", R"(invalid value: string "+1", expected a u128 as a string of decimal digits)"},
      {R"(" 1")", R"(invalid value: string " 1", expected a u128 as a string of decimal digits)"},
      {R"("0x10")", R"(invalid value: string "0x10", expected a u128 as a string of decimal digits)"},
      {R"("340282366920938463463374607431768211456")",
       R"(invalid value: string "340282366920938463463374607431768211456", expected a u128 as a string of decimal digits)"},
      {R"("1000000000000000000000000000000000000000")",
       R"(invalid value: string "1000000000000000000000000000000000000000", expected a u128 as a string of decimal digits)"},
  };
  for (const auto& [text, error] : refused) {
    auto read = sc::from_json_text<sc::u128>(text);
    EXPECT_EQ(read ? std::string("ok") : read.error().text, error) << text;
  }
}

TEST(SaveCodecJson, MapsKeyedByCellsArePairArraysAndBitVectorsAreBooleanArrays) {
  using CellKey = std::pair<std::uint16_t, std::uint16_t>;
  using Cells = std::map<CellKey, std::int32_t>;
  // A pair cannot be a JSON object key, so the map becomes an array of [key, value] pairs. Keys
  // compare by their first number and then by their second, which puts {1,65535} before {256,0}.
  const Cells cells{{{256, 0}, 7}, {{1, 0}, 5}, {{1, 65535}, -2}};
  const std::string text = R"([[[1,0],5],[[1,65535],-2],[[256,0],7]])";
  EXPECT_EQ(*sc::to_json_text(cells), text);
  EXPECT_EQ(*sc::from_json_text<Cells>(text), cells);
  // A hash map keyed by cells is written in ascending key order too.
  struct CellKeyHash {
    // Gives each pair of 16-bit numbers its own value, as the second is always below 65536: {9,1}
    // becomes 589825 and {2,3} becomes 131075.
    std::size_t operator()(const CellKey& key) const { return key.first * 65536u + key.second; }
  };
  using Hashed = std::unordered_map<CellKey, Cell, CellKeyHash>;
  const Hashed hashed{{{9, 1}, {1, 2}}, {{2, 3}, {-1, 0}}};
  EXPECT_EQ(*sc::to_json_text(hashed), R"([[[2,3],{"x":-1,"y":0}],[[9,1],{"x":1,"y":2}]])");
  EXPECT_EQ(*sc::from_json_text<Hashed>(*sc::to_json_text(hashed)), hashed);

  // Keys and values are checked by the same rules as ordinary tuples and numbers. The last case
  // repeats its first key with another entry in between, so comparing only neighbours would miss
  // it; the reader refuses the repeat and does not let the later value win.
  const std::pair<std::string_view, std::string_view> refused[] = {
      {R"({"1,0":5})", "invalid type: map, expected a sequence of key and value pairs"},
      {R"([5])", "invalid type: integer `5`, expected a tuple of size 2"},
      {R"([[[1,0]]])", "invalid length 1, expected a tuple of size 2"},
      {R"([[[1,0],5,6]])", "invalid length 3, expected fewer elements in array"},
      {R"([[[1],5]])", "invalid length 1, expected a tuple of size 2"},
      {R"([[[70000,0],5]])", "invalid value: integer `70000`, expected u16"},
      {R"([[[1,0],"5"]])", R"(invalid type: string "5", expected i32)"},
      {R"([[[1,0],5],[[2,0],6],[[1,0],7]])", "duplicate map key `[1,0]`"},
  };
  for (const auto& [json, error] : refused) {
    auto read = sc::from_json_text<Cells>(json);
    EXPECT_EQ(read ? std::string("ok") : read.error().text, error) << json;
  }

  // The elements of vector<bool> are packed bits reached through proxy objects and not real bool
  // references, so this list needs a check of its own. A number is not taken for a boolean when
  // reading.
  const std::vector<bool> bits{true, false, false, true};
  EXPECT_EQ(*sc::to_json_text(bits), "[true,false,false,true]");
  EXPECT_EQ(*sc::from_json_text<std::vector<bool>>("[true,false,false,true]"), bits);
  EXPECT_EQ(sc::from_json_text<std::vector<bool>>("[true,1]").error().text,
            "invalid type: integer `1`, expected a boolean");
  EXPECT_EQ(sc::from_json_text<std::vector<bool>>(R"("1001")").error().text,
            R"(invalid type: string "1001", expected a sequence)");
}

TEST(SaveCodecJson, RepeatedKeysAnywhereInTextAreRefused) {
  // The repeat sits in an inner object, and parse_json refuses it without knowing any record type.
  // The next line shows that keys are compared within one object only: two siblings may both have
  // a b.
  EXPECT_EQ(sc::parse_json(R"({"a":{"b":1,"b":2}})").error().text, "duplicate field `b`");
  EXPECT_TRUE(sc::parse_json(R"({"a":{"b":1},"c":{"b":2}})"));
}

TEST(SaveCodecJson, ManyRecordsAndKeysParseInOnePass) {
  // 300,000 empty records, and an object of 300,000 keys: the callback
  // parser rescanned the list after every record, and a plain search of the
  // object's keys for each new one is quadratic too.
  std::string records = "[{}";
  for (int i = 1; i < 300'000; ++i) records += ",{}";
  records += "]";
  const auto list = sc::parse_json(records);
  ASSERT_TRUE(list);
  EXPECT_EQ(list->size(), 300'000u);
  std::string keys = R"({"k0":0)";
  for (int i = 1; i < 300'000; ++i) keys += fmt::format(R"(,"k{}":{})", i, i);
  keys += "}";
  const auto object = sc::parse_json(keys);
  ASSERT_TRUE(object);
  ASSERT_EQ(object->size(), 300'000u);
  EXPECT_EQ(object->begin().key(), "k0");
  EXPECT_EQ(object->at("k299999"), 299'999);
  // Cuts off the closing brace and appends a key seen near the start, so the repeat has to be
  // found among all 300,000 earlier keys.
  EXPECT_EQ(sc::parse_json(keys.substr(0, keys.size() - 1) + R"(,"k7":1})").error().text, "duplicate field `k7`");
}

TEST(SaveCodecJson, FloatsWithoutAJsonFormFailToWrite) {
  for (const double v : {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity()}) {
    // The value 1.5 could be written, but one bad element fails the whole list; nothing such as
    // null is put in its place.
    EXPECT_EQ(sc::to_json_text(std::vector<double>{1.5, v}).error().message(),
              "a non-finite float cannot be written as JSON");
  }
  // Negative zero keeps its sign in the text.
  EXPECT_EQ(*sc::to_json_text(std::vector<float>{1.5f, -0.0f}), "[1.5,-0.0]");
}

TEST(SaveCodecJson, NestingPastTheDepthLimitIsRefusedWhileParsing) {
  const auto nested = [](std::size_t depth, char open, char close) {
    return std::string(depth, open) + std::string(depth, close);
  };
  // Exactly the limit is still accepted, so the refusal begins at one container more, which the
  // next check tries.
  EXPECT_TRUE(sc::parse_json(nested(sc::kMaxJsonDepth, '[', ']')));
  const std::string refused = "JSON nests more than 1024 containers deep";
  EXPECT_EQ(sc::parse_json(nested(sc::kMaxJsonDepth + 1, '[', ']')).error().text, refused);
  std::string objects;
  // The loop includes its upper bound and so opens one object more than the limit, matching the
  // number of closing braces added below. Objects count towards the depth just as arrays do.
  for (std::size_t i = 0; i <= sc::kMaxJsonDepth; ++i) objects += R"({"a":)";
  EXPECT_EQ(sc::parse_json(objects + "1" + std::string(sc::kMaxJsonDepth + 1, '}')).error().text, refused);
  // Refused at the limit, before the rest is read: built in full, a million
  // brackets take some 75 MB and end in another error.
  EXPECT_EQ(sc::parse_json(std::string(1000000, '[')).error().text, refused);
}

TEST(SaveCodecJson, UnwritableVariantsFailToWriteAndAreNeverRead) {
  auto written = sc::to_json_text(Continuation{TriggerMovie{}});
  ASSERT_FALSE(written);
  EXPECT_EQ(written.error().message(), "the enum variant Continuation::TriggerMovie cannot be serialized");
  // An alternative with a plain value is written as an object whose one key is the variant's name.
  EXPECT_EQ(*sc::to_json_text(Continuation{std::uint8_t{4}}), R"({"Checksum":4})");
  // The unwritable name is treated as unknown and left out of the expected names, so the message
  // does not offer something that could not be read.
  EXPECT_EQ(sc::from_json_text<Continuation>(R"("TriggerMovie")").error().text,
            "unknown variant `TriggerMovie`, expected `Checksum`");
}

}  // namespace
