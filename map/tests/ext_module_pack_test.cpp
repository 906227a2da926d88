/*
 * Builds maps that carry compressed binary modules in base64 sections and checks that the reader
 * returns the same bytes, nothing, or an exact error message. The helpers make the module bytes,
 * pack them and write the section that declares the API version and sizes. A pack is what triggers
 * the checks: without one the declared values are not looked at. With one, the API is checked
 * first, then the size, then the base64 text and last the decompressed length.
 */
#include "map/ext_module_pack.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "packed_test_writer.h"
#include "util/lzo.h"

namespace {

using packed_test::Bytes;

// The i / 256 term shifts the pattern from one 256-byte block to the next, so misplaced blocks
// show up: index 0 holds 0, while index 256 holds 1793 modulo 256, which is 1.
Bytes module_bytes(std::size_t size) {
  Bytes out(size);
  for (std::size_t i = 0; i < size; ++i) out[i] = static_cast<std::uint8_t>(i * 7 + i / 256);
  return out;
}

// At 8192 bytes a chunk, the 20000-byte module in the first test needs three chunks, so joining
// them is covered too.
std::string pack(const Bytes& module) { return util::base64::base64_encode(util::lzo::compress_chunks(module, 8192)); }

std::string info(std::string_view api, std::string_view sizes) {
  return "[TilmWasm]\nApi=" + std::string(api) + "\n" + std::string(sizes);
}

TEST(ExtModulePack, ReadsBothModules) {
  const Bytes rules = module_bytes(20000);
  const Bytes ui = module_bytes(5);
  const auto ini = packed_test::ini(info("1.0", "RulesSize=20000\nUISize=5\n") +
                                    packed_test::packed_section("TilmWasmRulesPack", pack(rules)) +
                                    packed_test::packed_section("TilmWasmUIPack", pack(ui)));
  EXPECT_EQ(map::ext_module_pack::rules_module(ini).value(), rules);
  EXPECT_EQ(map::ext_module_pack::ui_module(ini).value(), ui);
}

TEST(ExtModulePack, AbsentPacks) {
  // The second text has an unsupported API and a negative size, yet reads as absent because it has
  // no pack section.
  for (const std::string& text : {std::string("[Basic]\nName=x\n"), info("9.9", "RulesSize=-4\n")}) {
    const auto ini = packed_test::ini(text);
    EXPECT_EQ(map::ext_module_pack::rules_module(ini), std::nullopt);
    EXPECT_EQ(map::ext_module_pack::ui_module(ini), std::nullopt);
  }
}

TEST(ExtModulePack, Failures) {
  const std::string ok_pack = pack(module_bytes(10));
  struct Case {
    std::string ini;
    std::string message;
  };
  const auto ui = [](std::string_view text) { return packed_test::packed_section("TilmWasmUIPack", text); };
  // Each case breaks one step, except the 2.0 one, where size and base64 are bad as well and only
  // the API is reported. A missing size reads as -1, and 0 and 8388609 sit just outside the
  // accepted range.
  const std::vector<Case> cases = {
      {ui(ok_pack), "the map has [TilmWasmUIPack] but no [TilmWasm]"},
      {info("1.1", "UISize=10\n") + ui(ok_pack), "needs module API 1.1; this game supports 1.0"},
      {info("2.0", "UISize=x\n") + ui("*"), "needs module API 2.0; this game supports 1.0"},
      {info("", "UISize=10\n") + ui(ok_pack), "[TilmWasm] Api= is not major.minor"},
      {info("1", "UISize=10\n") + ui(ok_pack), "[TilmWasm] Api=1 is not major.minor"},
      {info("1.0.0", "UISize=10\n") + ui(ok_pack), "[TilmWasm] Api=1.0.0 is not major.minor"},
      {info("1.", "UISize=10\n") + ui(ok_pack), "[TilmWasm] Api=1. is not major.minor"},
      {info("1.0", "") + ui(ok_pack), "[TilmWasm] UISize=-1 is not 1..=8388608"},
      {info("1.0", "UISize=0\n") + ui(ok_pack), "[TilmWasm] UISize=0 is not 1..=8388608"},
      {info("1.0", "UISize=8388609\n") + ui(ok_pack), "[TilmWasm] UISize=8388609 is not 1..=8388608"},
      {info("1.0", "UISize=10\n") + ui("AB*D"), "[TilmWasmUIPack] is not base64: Invalid base64 character: '*'"},
      {info("1.0", "UISize=11\n") + ui(ok_pack), "[TilmWasmUIPack] holds 10 bytes, [TilmWasm] UISize=11"},
      {info("1.0", "UISize=9\n") + ui(ok_pack), "[TilmWasmUIPack] does not decompress: OutputOverflow"},
      {info("1.0", "UISize=10\n") + ui(util::base64::base64_encode(Bytes{3, 0, 10, 0, 0xFF, 0xFF, 0xFF})),
       "[TilmWasmUIPack] does not decompress: InputTruncated"},
  };
  for (const Case& c : cases) {
    const auto module = map::ext_module_pack::ui_module(packed_test::ini(c.ini));
    ASSERT_FALSE(module) << c.message;
    EXPECT_EQ(module.error().message(), c.message);
  }
}

TEST(ExtModulePack, ApiTexts) {
  for (const char* accepted : {"1.0", "  1.0 ", "+1.+0", "01.00"})
    EXPECT_TRUE(map::ext_module_pack::check_api(accepted)) << accepted;
  struct Case {
    const char* text;
    const char* message;
  };
  // A well-formed version is printed from its parsed numbers, so the blanks around 1.1 vanish,
  // while a malformed one is quoted as written. 4294967296 is 2 to the power 32, one more than 32
  // unsigned bits can hold.
  for (const Case& c : std::vector<Case>{
           {" 1.1 ", "needs module API 1.1; this game supports 1.0"},
           {"4294967296.0", "[TilmWasm] Api=4294967296.0 is not major.minor"},
           {"+.0", "[TilmWasm] Api=+.0 is not major.minor"},
           {"1.-0", "[TilmWasm] Api=1.-0 is not major.minor"},
           {" 1 .0", "[TilmWasm] Api= 1 .0 is not major.minor"},
       }) {
    const auto checked = map::ext_module_pack::check_api(c.text);
    ASSERT_FALSE(checked) << c.text;
    EXPECT_EQ(checked.error().message(), c.message);
  }
}

TEST(ExtModulePack, TheLargestModule) {
  // Exactly the largest accepted size; one byte more is refused in the failure cases above.
  const Bytes module(8'388'608, 0x5A);
  const auto ini = packed_test::ini(info("1.0", "RulesSize=8388608\n") +
                                    packed_test::packed_section("TilmWasmRulesPack", pack(module)));
  EXPECT_EQ(map::ext_module_pack::rules_module(ini).value(), module);
}

}  // namespace
