/*
 * Fills processed rules layers by hand, builds a tiberium registry from them and checks what the
 * types received. A type's id is its place in the processed list, so the order of the add calls
 * decides which id a check must ask for. Names, amounts and growth come from the type's INI
 * section, while colour scheme, debris and image come from the processed type. Lookup by get
 * returns unusable types too; live leaves them out.
 */
#include "rules/tiberium_type_registry.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "rules/native_processing/processed_layers.h"
#include "rules/onyx_switch.h"

namespace {

using rules::native_processing::processed_layers::ProcessedRulesLayers;
using rules::native_processing::processed_type::ProcessedType;
using rules::tiberium_type::TiberiumImageState;
using rules::tiberium_type_registry::TiberiumTypeRegistry;
using util::native_x87::NativeF64Bits;

ProcessedRulesLayers layers_of(std::string_view text) {
  ProcessedRulesLayers layers;
  layers.ini_ = rules::ini_parser::IniFile::from_str(text).value();
  return layers;
}

// The returned reference leads into the list itself, so what a test writes through it reaches the
// layers. The callers finish with it before adding the next type.
ProcessedType& add(ProcessedRulesLayers& layers, std::string_view name, std::optional<std::uint32_t> base = 102) {
  ProcessedType& type = layers.registry().tiberiums.emplace_back();
  type.native_stored_id = std::string(name);
  if (base) type.tiberium_image = TiberiumImageState{*base, 12, 12, 8};
  return type;
}

TEST(TiberiumTypeRegistry, TypesTakeTheirSectionAndTheProcessedValues) {
  ProcessedRulesLayers layers = layers_of(
      "[Riparius]\nName=Ore Field\nValue=25\nPower=3\nGrowth=2\nGrowthPercentage=0.5\nSpread=4\n"
      "SpreadPercentage=0.25\n");
  ProcessedType& ore = add(layers, "Riparius");
  ore.tiberium_color_scheme = 7;
  ore.tiberium_debris = {"Chunk", "Chunk"};
  add(layers, "Vinifera");
  const TiberiumTypeRegistry registry = TiberiumTypeRegistry::from_processed_rules(layers);

  ASSERT_EQ(registry.len(), 2u);
  const auto* first = registry.get(0);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->name, "Riparius");
  EXPECT_EQ(first->ui_name, "Ore Field");
  EXPECT_EQ(first->value, 25);
  EXPECT_EQ(first->power, 3);
  EXPECT_EQ(first->growth, 2);
  EXPECT_EQ(first->spread, 4);
  EXPECT_EQ(first->growth_percentage, NativeF64Bits::from_bits(0x3FE0000000000000ull));
  EXPECT_EQ(first->spread_percentage, NativeF64Bits::from_bits(0x3FD0000000000000ull));
  EXPECT_EQ(first->color_scheme, 7);
  // Debris names are a list, not a set: the repeated Chunk is kept.
  EXPECT_EQ(first->debris, (std::vector<std::string>{"Chunk", "Chunk"}));
  EXPECT_EQ(first->image, (TiberiumImageState{102, 12, 12, 8}));
  EXPECT_FALSE(first->unusable);
  // A type without a section keeps every default.
  const auto* second = registry.get(1);
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(second->id.value, 1);
  // The display name stays unset here and does not fall back to the type's name.
  EXPECT_EQ(second->ui_name, std::nullopt);
  EXPECT_EQ(second->value, 0);
  // This is the double nearest 0.1, the default without a GrowthPercentage key.
  EXPECT_EQ(second->growth_percentage, NativeF64Bits::from_bits(0x3FB999999999999Aull));
  EXPECT_EQ(registry.get(2), nullptr);
}

TEST(TiberiumTypeRegistry, TypesWithoutAUsableImageStayInPlaceButAreNotLive) {
  struct Case {
    std::string_view what;
    TiberiumImageState image;
    bool unusable;
  };
  // A usable image needs a base overlay and density and variant counts above zero; lacking one of
  // them is enough to fail, and -1 fails like 0.
  const std::vector<Case> cases = {
      {"bound", {102, 12, 12, 8}, false},          {"no base", {std::nullopt, 12, 12, 0}, true},
      {"no density", {102, 0, 12, 8}, true},       {"no variants", {102, 12, 0, 8}, true},
      {"negative counts", {102, -1, 12, 8}, true},
  };
  ProcessedRulesLayers layers = layers_of("");
  for (const Case& c : cases) add(layers, c.what).tiberium_image = c.image;
  const TiberiumTypeRegistry registry = TiberiumTypeRegistry::from_processed_rules(layers);
  for (std::size_t i = 0; i < cases.size(); ++i) {
    const auto id = static_cast<std::uint8_t>(i);
    // An unusable type still holds its slot. Dropping it would shift the ids of the types behind
    // it.
    ASSERT_NE(registry.get(id), nullptr) << cases[i].what;
    EXPECT_EQ(registry.get(id)->unusable, cases[i].unusable) << cases[i].what;
    EXPECT_EQ(registry.live(id) == nullptr, cases[i].unusable) << cases[i].what;
  }
}

TEST(TiberiumTypeRegistry, StopsAtTheByteIdsAndCopiesOnyxRulesOnlyTheOnyxWay) {
  ProcessedRulesLayers layers = layers_of("");
  // Ids are single bytes, 0 to 255, so of these 257 types the last, Ore256, finds no place and is
  // left out.
  for (int i = 0; i < 257; ++i) add(layers, "Ore" + std::to_string(i)).tiberium_ext.damage_ = 5;
  {
    // Held in a named variable so that it lasts while the registry is built; the block ends it
    // before the other way is chosen.
    const rules::onyx_switch::OnyxWay stock(rules::onyx_switch::kStockWay);
    const TiberiumTypeRegistry registry = TiberiumTypeRegistry::from_processed_rules(layers);
    EXPECT_EQ(registry.len(), 256u);
    EXPECT_EQ(registry.types().back().name, "Ore255");
    // The layers hold 5 for this type, but the stock way leaves the value out of the registry.
    EXPECT_EQ(registry.get(0)->onyx.damage_, std::nullopt);
  }
  const rules::onyx_switch::OnyxWay onyx(rules::onyx_switch::kOnyxWay);
  // The registry is a temporary, so the pointer from get may be used just within this statement.
  EXPECT_EQ(TiberiumTypeRegistry::from_processed_rules(layers).get(255)->onyx.damage_, 5);
}

}  // namespace
