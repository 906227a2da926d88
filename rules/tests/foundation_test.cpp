// Building foundations: the cell order of stock and custom foundations, the
// stock table, text, saved and JSON forms, the extension comparison, the
// geometric queries, validity and the stock read.

#include "rules/foundation.h"

#include <gtest/gtest.h>

#include "rules/ini_parser.h"
#include "saved_bytes.h"
#include "util/save_codec/save_codec.h"

namespace {

namespace sc = util::save_codec;
using namespace rules::foundation;
using Bytes = std::vector<std::uint8_t>;
using Cells = std::vector<FoundationPoint>;

// Walks the offsets through their iterators and copies them out, so that the tests compare the
// order of the cells as well as their set.
Cells cells_of(const Foundation& foundation) {
  Cells cells;
  for (FoundationPoint cell : cell_offsets(foundation)) cells.push_back(cell);
  return cells;
}

// foundation_def gives an index, which becomes the stock alternative of the variant. A name that
// is not in the table gives index 0, so a misspelt name here would test another foundation without
// an error.
Foundation stock(std::string_view name) { return foundation_def(name); }

// Builds a custom foundation with the least outline that valid accepts: ten slots and then the end
// mark, eleven points in all. The cells are stored as given, neither sorted nor checked, so that
// tests can also build invalid shapes.
CustomFoundation custom(Cells cells, std::int32_t width = 2, std::int32_t height = 2) {
  CustomFoundation foundation{.width = width, .height = height, .cells = std::move(cells), .outline = {}};
  foundation.outline.assign(10, FoundationPoint{-1, -1});
  foundation.outline.push_back(kOutlineEnd);
  return foundation;
}

TEST(FoundationCells, StockRectanglesRunRowByRow) {
  struct Case {
    std::string_view name;
    Cells cells;
  };
  const Case cases[] = {
      {"2x1", {{0, 0}, {1, 0}}},
      {"1x2", {{0, 0}, {0, 1}}},
      {"3x2", {{0, 0}, {1, 0}, {2, 0}, {0, 1}, {1, 1}, {2, 1}}},
      {"2x2", {{0, 0}, {1, 0}, {0, 1}, {1, 1}}},
      {"3x3", {{0, 0}, {1, 0}, {2, 0}, {0, 1}, {1, 1}, {2, 1}, {0, 2}, {1, 2}, {2, 2}}},
      {"3X3REFINERY", {{0, 0}, {1, 0}, {2, 0}, {0, 1}, {1, 1}, {0, 2}, {1, 2}, {2, 2}}},
  };
  // The refinery row is written in capitals and still finds its entry, so the lookup ignores case.
  // Its shape is a 3 by 3 block without the cell (2, 1), eight cells in all.
  for (const Case& c : cases) EXPECT_EQ(cells_of(stock(c.name)), c.cells) << c.name;
  EXPECT_EQ(cell_offsets(stock("6x4")).size(), 24u);
  // Index 21 is the last one that is accepted and it covers no cells; index 22 stops the program
  // in the death test below.
  EXPECT_TRUE(cell_offsets(Foundation{std::uint8_t{21}}).empty());
  // The offsets are kept in a variable so that begin and end come from the same object.
  const CellOffsets none = cell_offsets(Foundation{std::uint8_t{21}});
  EXPECT_TRUE(std::all_of(none.begin(), none.end(), [](FoundationPoint) { return false; }));
  EXPECT_FALSE(std::any_of(none.begin(), none.end(), [](FoundationPoint) { return true; }));
}

TEST(FoundationCells, CustomCellsKeepTheirStoredOrder) {
  const Cells block{{0, 0}, {0, 1}, {1, 0}, {1, 1}};
  EXPECT_EQ(cells_of(custom(block)), block);
  // Both hold the same four cells, but the custom block runs column by column and the stock one
  // row by row. Code that depends on the order must not swap one for the other.
  EXPECT_NE(cells_of(custom(block)), cells_of(stock("2x2")));
  const Cells negative{{-1, 0}, {0, 0}};
  EXPECT_EQ(cells_of(custom(negative)), negative);
}

TEST(FoundationCellsDeathTest, InvalidFoundationsStop) {
  // Asking for the cells of an invalid foundation ends the process instead of giving an empty
  // list, so callers have to rule out this state first.
  EXPECT_DEATH(cell_offsets(Foundation{InvalidCustomFoundation{}}), "invalid foundation rejected before projection");
  EXPECT_DEATH(cell_offsets(Foundation{std::uint8_t{22}}), "stock foundation index");
}

TEST(FoundationTable, NamesSizesAndFallBack) {
  EXPECT_EQ(foundation_def("4x3"), 12);
  EXPECT_EQ(kStockFoundations[12].width, 4);
  EXPECT_EQ(kStockFoundations[12].height, 3);
  EXPECT_EQ(foundation_def("2x6"), 15);
  EXPECT_EQ(kStockFoundationNames[9], "3x3Refinery");
  // Custom is no stock name, so the lookup falls back to index 0; the custom shape comes from a
  // read of its own.
  EXPECT_EQ(foundation_def("Custom"), 0);
  EXPECT_EQ(dimensions(stock("5x3")), (std::pair<std::uint16_t, std::uint16_t>{5, 3}));
  EXPECT_EQ(dimensions(custom({}, 7, 9)), (std::pair<std::uint16_t, std::uint16_t>{7, 9}));
  // A stock foundation has no outline list and gives an empty one, while a custom one gives its
  // ten slots together with the end mark.
  EXPECT_EQ(custom_outline(stock("1x1")).size(), 0u);
  EXPECT_EQ(custom_outline(custom({})).size(), 11u);
}

TEST(FoundationForms, TextSavedAndJson) {
  EXPECT_EQ(name(stock("3x3Refinery")), "3x3Refinery");
  EXPECT_EQ(name(custom({})), "Custom");
  EXPECT_EQ(name(Foundation{InvalidCustomFoundation{}}), "Custom");

  // Four bytes hold the variant index and a single byte the stock index. The invalid state below
  // has no content, so its index 2 is all that is saved.
  EXPECT_EQ(saved_test::bytes_of(stock("3x3Refinery")), (Bytes{0, 0, 0, 0, 9}));
  EXPECT_EQ(saved_test::bytes_of(Foundation{InvalidCustomFoundation{}}), (Bytes{2, 0, 0, 0}));
  const Foundation shaped = custom({{-1, 2}}, 1, 1);
  // One cell takes 4 bytes, two 16-bit coordinates, and each list starts with an 8-byte count. The
  // sum is 4 + 4 + 4 + 8 + 4 + 8 + 44 = 76 bytes.
  const Bytes written = saved_test::bytes_of(shaped);
  // Index, width, height, one cell with its count, eleven outline cells.
  EXPECT_EQ(written.size(), 4u + 4u + 4u + 8u + 4u + 8u + 11u * 4u);
  auto read = sc::deserialize<Foundation>(written);
  ASSERT_TRUE(read) << read.error().message();
  EXPECT_EQ(read->value, shaped);
  auto refused = sc::deserialize<Foundation>(Bytes{3, 0, 0, 0});
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().message(), "invalid value: integer `3`, expected variant index 0 <= i < 3");
  // Without its last byte the data ends inside the last outline point, after both counts have been
  // read without trouble.
  const Bytes cut(written.begin(), written.end() - 1);
  EXPECT_EQ(sc::deserialize<Foundation>(cut).error().message(), "unexpected end of input");

  EXPECT_EQ(sc::to_json_text(stock("3x3Refinery")).value(), R"({"Stock":9})");
  EXPECT_EQ(sc::to_json_text(Foundation{InvalidCustomFoundation{}}).value(), R"("InvalidCustom")");
  const std::string json = sc::to_json_text(Foundation{custom({{0, 1}}, 1, 2)}).value();
  // The first 48 characters reach just past the cells, so the long outline list stays out of the
  // comparison.
  EXPECT_EQ(json.substr(0, 48), R"({"Custom":{"width":1,"height":2,"cells":[[0,1]],)");
}

TEST(FoundationCopy, CustomListsAreOwned) {
  const Foundation source = custom({{0, 0}});
  Foundation copy = source;
  // The copy grows to two cells while the source must keep its one, which would fail if both
  // shared a list.
  std::get<CustomFoundation>(copy).cells.push_back({1, 1});
  EXPECT_EQ(std::get<CustomFoundation>(source).cells.size(), 1u);
}

TEST(FoundationEqual, ComparesSelectorsSizesAndCells) {
  const Cells block{{0, 0}, {0, 1}, {1, 0}, {1, 1}};
  CustomFoundation a = custom(block);
  CustomFoundation b = custom(block);
  // The outlines now differ and the two still compare equal, so the outline takes no part in this
  // comparison. Use the plain == of the type where the outline matters.
  b.outline.front() = {5, 5};
  EXPECT_TRUE(foundation_equal(a, b));
  // A custom 2 by 2 block is not equal to the stock 2x2 although both cover the same cells,
  // because the selectors differ.
  EXPECT_FALSE(foundation_equal(a, stock("2x2")));
  EXPECT_FALSE(foundation_equal(a, custom(block, 2, 3)));
  EXPECT_FALSE(foundation_equal(a, custom({{0, 0}, {0, 1}, {1, 0}})));
  EXPECT_TRUE(foundation_equal(stock("3x2"), stock("3x2")));
  EXPECT_FALSE(foundation_equal(stock("3x2"), stock("2x3")));
}

TEST(FoundationGeometry, BoundsMembershipAndPlacement) {
  struct Case {
    Foundation foundation;
    CellBounds bounds;
    FoundationPoint origin;  // for the cursor (10, 10)
  };
  // The expected origin is the cursor minus half the span of the bounds, with the fraction
  // dropped. For 4x2 the spans are 3 and 1, so (10, 10) gives (9, 10). The lowest cell is not
  // taken into account: bounds from -1 to 3 have a span of 4 and move the origin by 2. In the last
  // row the spans are 88 and 188, which gives 10 - 44 = -34 and 10 - 94 = -84.
  const Case cases[] = {
      {stock("0x0"), {0, 0, 0, 0}, {10, 10}},
      {stock("1x1"), {0, 0, 0, 0}, {10, 10}},
      {stock("3x3"), {0, 0, 2, 2}, {9, 9}},
      {stock("4x2"), {0, 0, 3, 1}, {9, 10}},
      {stock("6x4"), {0, 0, 5, 3}, {8, 9}},
      {stock("3x3Refinery"), {0, 0, 2, 2}, {9, 9}},
      {custom({{-1, 0}, {0, 0}, {3, 2}}), {-1, 0, 3, 2}, {8, 9}},
      {custom({}), {0, 0, 0, 0}, {10, 10}},
      // The running extremes start at 512 and -512, as the retail scan does.
      {custom({{600, 700}}), {512, 512, 600, 700}, {-34, -84}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(cell_bounds(c.foundation), c.bounds) << name(c.foundation);
    EXPECT_EQ(placement_origin_at_cursor(c.foundation, 10, 10), c.origin) << name(c.foundation);
  }
  // The origin wraps at 16 bits.
  EXPECT_EQ(placement_origin_at_cursor(stock("3x3"), -32768, 0), (FoundationPoint{32767, -1}));

  EXPECT_TRUE(contains_cell_offset(stock("3x2"), 2, 1));
  EXPECT_FALSE(contains_cell_offset(stock("3x2"), 3, 1));
  EXPECT_FALSE(contains_cell_offset(stock("3x2"), -1, 0));
  EXPECT_FALSE(contains_cell_offset(stock("0x0"), 0, 0));
  // The point lies within the 3 by 3 bounds but is the refinery's open cell, so membership goes by
  // the cells and not by the bounds.
  EXPECT_FALSE(contains_cell_offset(stock("3x3Refinery"), 2, 1));
  EXPECT_TRUE(contains_cell_offset(stock("3x3Refinery"), 2, 2));
  const Foundation shaped = custom({{-1, 0}, {0, 0}, {3, 2}});
  EXPECT_TRUE(contains_cell_offset(shaped, 3, 2));
  EXPECT_TRUE(contains_cell_offset(shaped, -1, 0));
  // (1, 1) is inside the bounds of this shape, yet it is not in the list of cells.
  EXPECT_FALSE(contains_cell_offset(shaped, 1, 1));
  EXPECT_FALSE(contains_cell_offset(custom({}), 0, 0));

  // A cell is 256 leptons wide: 5 * 256 = 1280 and 3 * 256 = 768.
  EXPECT_EQ(dimensions_leptons(stock("5x3")), (std::pair<std::int32_t, std::int32_t>{1280, 768}));
  // The bib adds one row when both flags are set; with the second one false the height stays at 2.
  EXPECT_EQ(height_with_bib(stock("3x2"), true, true), 3);
  EXPECT_EQ(height_with_bib(stock("3x2"), true, false), 2);
  // The result must be wider than 16 bits, since 65535 plus the bib row is 65536 and would
  // otherwise come out as 0.
  EXPECT_EQ(height_with_bib(custom({}, 1, 65535), true, true), 65536);
}

TEST(FoundationGeometryDeathTest, InvalidFoundationsStop) {
  const Foundation invalid{InvalidCustomFoundation{}};
  // The geometric queries stop with the same message as cell_offsets, so an invalid foundation
  // cannot pass for an empty one.
  EXPECT_DEATH(cell_bounds(invalid), "invalid foundation rejected before projection");
  EXPECT_DEATH(contains_cell_offset(invalid, 0, 0), "invalid foundation rejected before projection");
}

TEST(FoundationValidity, SelectorsAndInvariants) {
  // The selector of a stock foundation is its index. The custom and the invalid state have values
  // of their own, so that the three stay apart in one number.
  EXPECT_EQ(selector(stock("3x3Refinery")), 9);
  EXPECT_EQ(selector(custom({})), kCustomSelector);
  EXPECT_EQ(selector(Foundation{InvalidCustomFoundation{}}), 127);

  // Taking away one slot leaves ten points, the end mark among them, which is one fewer than the
  // least that is accepted.
  CustomFoundation short_outline = custom({});
  short_outline.outline.erase(short_outline.outline.begin());
  // This outline has the full length, but its last point is no longer the end mark.
  CustomFoundation open_outline = custom({});
  open_outline.outline.back() = {0, 0};
  struct Case {
    Foundation foundation;
    bool valid;
  };
  // The cells must rise strictly, by x and then by y, so both a wrong order and a repeated cell
  // are refused, as is the end mark used as a cell. The area has to fit a signed 32-bit number:
  // 65535 * 32768 = 2147450880 fits, while 65535 * 65535 = 4294836225 does not.
  const Case cases[] = {
      {stock("0x0"), true},
      {Foundation{std::uint8_t{22}}, false},
      {Foundation{InvalidCustomFoundation{}}, false},
      {custom({{0, 0}, {0, 1}, {1, 0}}), true},
      {custom({{0, 1}, {0, 0}}), false},
      {custom({{0, 0}, {0, 0}}), false},
      {custom({{0, 0}, kOutlineEnd}), false},
      {custom({}, -1, 1), false},
      {custom({}, 65535, 65535), false},
      {custom({}, 65535, 32768), true},
      {short_outline, false},
      {open_outline, false},
  };
  // The row number is the failure text, because many rows share the name Custom.
  for (std::size_t i = 0; i < std::size(cases); ++i) EXPECT_EQ(valid(cases[i].foundation), cases[i].valid) << i;
}

TEST(FoundationRead, StockNamesFromTheFoundationKey) {
  struct Case {
    std::string_view body;
    std::uint8_t index;
  };
  const Case cases[] = {
      {"Foundation=3X3REFINERY\n", 9},
      {"Foundation=  2x6  \n", 15},
      {"Foundation=3x3 Refinery\n", 0},
      {"Foundation=Custom\n", 0},
      // Only 31 characters count, trimmed after the cut.
      {"Foundation=3x3Refinery                    x\n", 9},
      {"", 12},
  };
  for (const Case& c : cases) {
    // The Unused key keeps the section in the file when the body is empty; without it the pointer
    // followed on the next line could be null.
    const auto art = rules::ini_parser::IniFile::load_plain("[Art]\nUnused=1\n" + std::string(c.body));
    // The 12 passed in is what an absent key gives back. A key with an unknown name does not keep
    // it but gives index 0.
    EXPECT_EQ(read_foundation(*art.section("Art"), 12), c.index) << c.body;
  }
}

// The pass changes the foundation in place, so start plays the part of what earlier passes have
// left. Stock index 3 is the default start, which lets a test tell an untouched foundation from a
// changed one.
Foundation read_custom(std::string_view body, Foundation start = Foundation{std::uint8_t{3}}) {
  const rules::ini_parser::IniFile art = rules::ini_parser::IniFile::load_plain("[Art]\n" + std::string(body));
  const rules::ini_parser::IniSection* section = art.section("Art");
  // An empty body leaves [Art] without keys and so out of the file. An empty section then takes
  // its place, since the pass needs a section to read from.
  read_custom_pass(start, section != nullptr ? *section : rules::ini_parser::IniSection("Art"));
  return start;
}

TEST(FoundationCustomRead, CellsSortedAndCutOutlinePaddedToTenSlots) {
  // The four cells hold (1, 0) twice, so three are left after sorting. In the outline 65537 is cut
  // to 16 bits and gives 1, and x gives 0. The length asks for three points but key 2 is absent,
  // so the slots from there on are filled with the end mark.
  const Foundation read = read_custom(
      "Foundation=custom\nFoundation.X=2\nFoundation.Y=2\nFoundation.0=1,0\nFoundation.1=0,1\nFoundation.2=1,0\n"
      "Foundation.3=0,0\nFoundationOutline.Length=3\nFoundationOutline.0=-1,-1\nFoundationOutline.1=65537,x\n");
  const auto* custom = std::get_if<CustomFoundation>(&read);
  ASSERT_NE(custom, nullptr);
  EXPECT_EQ(custom->width, 2);
  EXPECT_EQ(custom->height, 2);
  EXPECT_EQ(custom->cells, (Cells{{0, 0}, {0, 1}, {1, 0}}));
  Cells outline{{-1, -1}, {1, 0}};
  outline.resize(10, kOutlineEnd);
  outline.push_back(kOutlineEnd);
  EXPECT_EQ(custom->outline, outline);
}

TEST(FoundationCustomRead, ReadingStopsAtTheFirstAbsentKey) {
  // Foundation.1 and FoundationOutline.1 are absent, so the entries numbered 2 are not reached.
  // The outline length here is the largest that is accepted, yet the list ends up with 11 points
  // and not a million.
  const Foundation read = read_custom(
      "Foundation=Custom\nFoundation.X=3\nFoundation.Y=1\nFoundation.0=0,0\nFoundation.2=2,0\n"
      "FoundationOutline.Length=1048576\nFoundationOutline.0=5,5\nFoundationOutline.2=6,6\n");
  const auto* custom = std::get_if<CustomFoundation>(&read);
  ASSERT_NE(custom, nullptr);
  EXPECT_EQ(custom->cells, (Cells{{0, 0}}));
  ASSERT_EQ(custom->outline.size(), 11u);
  EXPECT_EQ(custom->outline[0], (FoundationPoint{5, 5}));
  EXPECT_EQ(custom->outline[1], kOutlineEnd);
}

TEST(FoundationCustomRead, OutOfRangeSizesAreInvalidAndOtherValuesLeaveItAlone) {
  // Each body breaks one limit: a negative width, a height above 65535, an area too large for 32
  // signed bits, and an outline length one above 1048576.
  for (std::string_view body : {"Foundation=Custom\nFoundation.X=-1", "Foundation=Custom\nFoundation.Y=65536",
                                "Foundation=Custom\nFoundation.X=65535\nFoundation.Y=65535",
                                "Foundation=Custom\nFoundationOutline.Length=1048577"}) {
    EXPECT_TRUE(std::holds_alternative<InvalidCustomFoundation>(read_custom(body))) << body;
  }
  // The size keys count only once Foundation itself says Custom; otherwise the pass leaves the
  // foundation as it was.
  EXPECT_EQ(read_custom("Foundation=3x3\nFoundation.X=2"), Foundation{std::uint8_t{3}});
  EXPECT_EQ(read_custom(""), Foundation{std::uint8_t{3}});
  const Foundation invalid{InvalidCustomFoundation{}};
  // Once invalid, a foundation stays so: a later pass with good values does not repair it.
  EXPECT_EQ(read_custom("Foundation=Custom\nFoundation.X=1\nFoundation.Y=1", invalid), invalid);
  // 65535 is still in range for one side, so the second and third bodies above fail by a step of
  // one and by the area.
  EXPECT_TRUE(std::holds_alternative<CustomFoundation>(read_custom("Foundation=Custom\nFoundation.X=65535")));
}

}  // namespace
