// The smudge type registry read from [SmudgeTypes].

#include <gtest/gtest.h>

#include <string>

#include "rules/ini_parser.h"
#include "rules/smudge_type.h"

namespace {

using rules::ini_parser::IniFile;
using rules::smudge_type::SmudgeTypeDef;
using rules::smudge_type::SmudgeTypeRegistry;

TEST(SmudgeTypeRegistry, ReadsListedTypesOnceEach) {
  // The 30-character image value is longer than the registry keeps, and the [cr1] section differs
  // from [CR1] only in case, so both limits show up in the checks on type 0.
  const SmudgeTypeRegistry registry =
      SmudgeTypeRegistry::from_rules_ini(IniFile::load_plain("[SmudgeTypes]\n0=CR1\n1=cr1\n2=Bib1\n3=Lonely\n"
                                                             "[CR1]\nCrater=yes\nImage=" +
                                                             std::string(30, 'c') +
                                                             "\nAlphaImage=alpha\n"
                                                             "[cr1]\nBurn=yes\n[Bib1]\nWidth=4\nHeight=3\nBurn=yes\n"));
  // Four list lines give three types: cr1 folds to the CR1 already registered and takes no id,
  // which moves Bib1 up to id 1 and Lonely to id 2.
  ASSERT_EQ(registry.len(), 3u);
  const SmudgeTypeDef* crater = registry.get(0);
  EXPECT_EQ(crater->name, "CR1");
  EXPECT_TRUE(crater->crater);
  // Burn=yes stands under [cr1], and the flag stays off because the type reads its section by the
  // spelling first listed.
  EXPECT_FALSE(crater->burn);
  EXPECT_EQ(crater->image, std::string(24, 'c'));
  EXPECT_EQ(crater->alpha_image, "alpha");
  EXPECT_EQ(registry.get(1)->name, "BIB1");
  EXPECT_EQ(registry.get(1)->width, 4);
  EXPECT_TRUE(registry.get(1)->burn);
  // Without its own section: 1 by 1, no image, no flags.
  EXPECT_EQ(*registry.get(2), (SmudgeTypeDef{"LONELY", "", std::nullopt, 1, 1, false, false}));
  EXPECT_EQ(registry.get(3), nullptr);

  EXPECT_EQ(registry.find_by_name("bib1"), 1);
  EXPECT_EQ(registry.find_by_name("crater01"), std::nullopt);
  const auto all = registry.iter_with_id();
  ASSERT_EQ(all.size(), 3u);
  EXPECT_EQ(all[2].first, 2);
  EXPECT_EQ(all[2].second->name, "LONELY");

  // A section alone registers nothing; a type has to be named in [SmudgeTypes].
  EXPECT_EQ(SmudgeTypeRegistry::from_rules_ini(IniFile::load_plain("[CR1]\nCrater=yes\n")).len(), 0u);
}

TEST(SmudgeTypeDef, CellOffsetsWithinTheBlock) {
  SmudgeTypeDef bib;
  bib.width = 4;
  bib.height = 3;
  using Offset = std::optional<std::pair<std::int32_t, std::int32_t>>;
  // The column is the index modulo the width and the row is the quotient: 5 in a block 4 wide
  // gives 5 % 4 = 1 and 5 / 4 = 1. Index 11 is the last cell of the 4 by 3 block.
  EXPECT_EQ(bib.encoded_cell_offset(5), Offset({1, 1}));
  EXPECT_EQ(bib.encoded_cell_offset(11), Offset({3, 2}));
  EXPECT_EQ(bib.encoded_cell_offset(0), Offset({0, 0}));
  // With no width there is nothing to divide by, so the result is empty.
  bib.width = 0;
  EXPECT_EQ(bib.encoded_cell_offset(5), std::nullopt);
}

}  // namespace
