// The recorded extension inputs of processed rules: their saved forms with
// the launch setting, and the NPatch fixes decided before any pass.

#include <gtest/gtest.h>

#include "rules/helios_switch.h"
#include "rules/npatch_switch.h"
#include "rules/zavido_switch.h"
#include "saved_bytes.h"
#include "util/save_codec/save_codec.h"

namespace {

namespace sc = util::save_codec;
using rules::ini_parser::IniFile;
using util::extension_setting::ExtensionSetting;
using Bytes = std::vector<std::uint8_t>;
using saved_test::bytes_of;

// Takes one inputs type through the binary form, a refused read, JSON, the layout description and
// a read of an older layout. The record text must be the name under which the save code knows the
// type, since both the description search and the list of lacking fields go by it.
template <class Inputs>
void expect_keys_then_setting(std::string_view record) {
  SCOPED_TRACE(std::string(record));
  Inputs inputs;
  inputs.keys = {{"A", "B"}};
  inputs.setting = ExtensionSetting::Off;
  // One pair (count, two counted texts), then the setting's variant index.
  const Bytes expected = {1, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 'A', 1, 0, 0, 0, 0, 0, 0, 0, 'B', 2, 0, 0, 0};
  const Bytes written = bytes_of(inputs);
  EXPECT_EQ(written, expected);
  auto read = sc::deserialize<Inputs>(written);
  ASSERT_TRUE(read) << read.error().message();
  EXPECT_EQ(read->value, inputs);

  Bytes bad = written;
  // The setting takes the last four bytes, low byte first, so size minus 4 is its low byte.
  // Changing 2 to 3 gives the first index past the three variants.
  bad[bad.size() - 4] = 3;
  auto refused = sc::deserialize<Inputs>(bad);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().message(), "invalid value: integer `3`, expected variant index 0 <= i < 3");

  auto json = sc::to_json_text(inputs);
  ASSERT_TRUE(json);
  EXPECT_EQ(*json, "{\"keys\":[[\"A\",\"B\"]],\"setting\":\"Off\"}");
  auto from_json = sc::from_json_text<Inputs>(*json);
  ASSERT_TRUE(from_json) << from_json.error().message();
  EXPECT_EQ(*from_json, inputs);

  auto description = sc::layout::describe<Inputs>();
  ASSERT_TRUE(description) << description.error().message();
  EXPECT_NE(description->find(std::string(record) + " struct{keys:seq<(str,str)>,setting:ExtensionSetting}"),
            std::string::npos)
      << *description;

  // A layout written before the setting was saved reads it as Auto.
  static constexpr std::string_view kSetting[] = {"setting"};
  // The same list goes to the older write and to the read back, so both agree on which field the
  // bytes lack.
  const sc::FieldList lacking[] = {{record, kSetting}};
  auto older = sc::serialize_older(inputs, lacking);
  ASSERT_TRUE(older);
  // Only the four-byte variant index is gone; the keys take the same room as before.
  EXPECT_EQ(older->size() + 4, written.size());
  std::vector<sc::Insertion> insertions;
  std::vector<sc::Removal> removals;
  auto reread =
      sc::deserialize_previous_with_removals<Inputs>(*older, {.lacking_fields = lacking}, insertions, removals);
  ASSERT_TRUE(reread) << reread.error().message();
  EXPECT_EQ(reread->value.keys, inputs.keys);
  // The inputs were written with Off, so Auto can only come from the value filled in for the
  // lacking field.
  EXPECT_EQ(reread->value.setting, ExtensionSetting::Auto);
}

TEST(ExtensionInputs, SavedWithTheirSetting) {
  expect_keys_then_setting<rules::zavido_switch::ZavidoInputs>("ZavidoInputs");
  expect_keys_then_setting<rules::npatch_switch::NPatchInputs>("NPatchInputs");
  expect_keys_then_setting<rules::helios_switch::HeliosInputs>("HeliosInputs");
}

TEST(NPatchFixes, FromTheLayersBeforeAnyPass) {
  using rules::npatch_switch::NPatchInputs;
  const IniFile yes = IniFile::load_plain("[General]\nNPatch=yes\n");
  const IniFile no = IniFile::load_plain("[General]\nNPatch=no\n");
  // The key stands under another section here, so this layer has no say. The Name key gives
  // [General] something to hold.
  const IniFile unset = IniFile::load_plain("[General]\nName=x\n[Other]\nNPatch=yes\n");
  struct Case {
    ExtensionSetting setting;
    std::vector<const IniFile*> layers;
    bool fixes;
  };
  // With Auto the last layer that sets the key in [General] decides: no, yes, unset gives true
  // because unset is passed over. On and Off win over the layers, and 7, a value outside the enum,
  // gives false even over a layer that says yes.
  const Case cases[] = {
      {ExtensionSetting::Auto, {}, false},
      {ExtensionSetting::Auto, {&unset}, false},
      {ExtensionSetting::Auto, {&yes}, true},
      {ExtensionSetting::Auto, {&yes, &no}, false},
      {ExtensionSetting::Auto, {&no, &yes, &unset}, true},
      {ExtensionSetting::On, {&no}, true},
      {ExtensionSetting::Off, {&yes}, false},
      {static_cast<ExtensionSetting>(7), {&yes}, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(NPatchInputs::fixes_from_layers(c.setting, c.layers), c.fixes)
        << static_cast<int>(c.setting) << " over " << c.layers.size();
  }
}

}  // namespace
