// The saved sidebar order and tactical view: bytes, errors and the checks a
// load makes of them.

#include "sim/snapshot/saved_sidebar.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cstdint>
#include <limits>
#include <set>
#include <string>
#include <vector>

#include "saved_bytes_support.h"
#include "util/save_codec/entry_points.h"
#include "util/save_codec/layout_describer.h"

namespace {

using namespace sim::snapshot;
namespace save_codec = util::save_codec;
using saved_bytes::Bytes;

using saved_bytes::bytes_of;

// The alternative is picked by index because both hold an InternedId, so the type alone could not
// tell an object from a superweapon.
SavedCameoId object(std::uint32_t name) { return SavedCameoId(std::in_place_index<kObjectCameo>, InternedId{name}); }
SavedCameoId super_weapon(std::uint32_t name) {
  return SavedCameoId(std::in_place_index<kSuperWeaponCameo>, InternedId{name});
}

SavedSidebarOrder order_of(std::vector<SavedCameoId> strip0, std::vector<SavedCameoId> strip3 = {}) {
  // Strips 1 and 2 stay empty. with_strips also sizes the flash, request and link lists to the
  // strips, which the tests rely on when they change single entries afterwards.
  return SavedSidebarOrder::with_strips(InternedId{1}, {std::move(strip0), {}, {}, std::move(strip3)});
}

// Success becomes an empty string, so one table column can hold both accepted and refused cases.
std::string error_of(const util::Result<>& r) { return r ? "" : r.error().message(); }

// The lines of a layout description.
std::set<std::string> lines_of(const std::string& text) {
  std::set<std::string> lines;
  std::size_t at = 0;
  while (at <= text.size()) {
    // When no newline is left, min turns npos into the text size. The final line is stored and at
    // moves past the end, which stops the loop.
    const std::size_t end = std::min(text.find('\n', at), text.size());
    lines.insert(text.substr(at, end - at));
    at = end + 1;
  }
  return lines;
}

TEST(SavedSidebar, Bytes) {
  // Owner 4, four groups of four empty lists at 8 bytes per count 128, redraw 4, category count 8
  // and active tab 1 make 145.
  EXPECT_EQ(bytes_of(SavedSidebarOrder{}).size(), 145u);
  EXPECT_EQ(bytes_of(object(5)), (Bytes{0, 0, 0, 0, 5, 0, 0, 0}));
  EXPECT_EQ(bytes_of(super_weapon(5)), (Bytes{1, 0, 0, 0, 5, 0, 0, 0}));
  // Centre 8, zoom 4, focus start 8, focus target 8, rate 4, progress 4 and last frame 4 make 40.
  EXPECT_EQ(bytes_of(SavedTacticalView{}).size(), 40u);

  SavedSidebarOrder order = order_of({object(3), super_weapon(4)}, {object(9)});
  // Can be assigned directly because strip 0 already has a link slot for each of its two cameos.
  // The second slot stays empty, so the round trip covers a set and an unset link.
  order.factory_links[0][0] = ProductionFactoryVisit{InternedId{3}, ProductionCategory::Ship, 12};
  order.prediction_categories = {ProductionCategory::Infantry, ProductionCategory::Aircraft};
  order.active_tab = 3;
  order.redraw_until = 400;
  const Bytes first = bytes_of(order);
  auto read = save_codec::deserialize<SavedSidebarOrder>(first);
  ASSERT_TRUE(read) << read.error().message();
  EXPECT_EQ(read->value, order);
  EXPECT_EQ(bytes_of(read->value), first);

  SavedTacticalView view;
  // Built from bit patterns so that the expected bytes can be read off directly: 0x44800000 is
  // stored low byte first as 00 00 80 44.
  view.view_center_world_pixels = {std::bit_cast<float>(0x44800000U), std::bit_cast<float>(0xC1200000U)};
  view.focus_rate_bits = 0x3CF5C28F;
  const Bytes view_bytes = bytes_of(view);
  EXPECT_EQ(Bytes(view_bytes.begin(), view_bytes.begin() + 4), (Bytes{0x00, 0x00, 0x80, 0x44}));
  auto view_read = save_codec::deserialize<SavedTacticalView>(view_bytes);
  ASSERT_TRUE(view_read);
  // Compares bytes, which holds the floats to their exact bits.
  EXPECT_EQ(bytes_of(view_read->value), view_bytes);
}

TEST(SavedSidebar, CraftedBytesAreRefused) {
  Bytes cameo2 = bytes_of(object(5));
  // The low byte of the 32-bit variant index; only 0 and 1 exist.
  cameo2[0] = 2;
  auto bad_cameo = save_codec::deserialize<SavedCameoId>(cameo2);
  ASSERT_FALSE(bad_cameo);
  EXPECT_EQ(bad_cameo.error().message(), "invalid value: integer `2`, expected variant index 0 <= i < 2");
  SavedSidebarOrder order;
  order.prediction_categories = {ProductionCategory::Vehicle};
  Bytes category6 = bytes_of(order);
  // The record ends with the four bytes of the one category and the single byte of the active tab,
  // so the category starts five bytes from the end.
  category6[category6.size() - 5] = 6;
  auto bad_category = save_codec::deserialize<SavedSidebarOrder>(category6);
  ASSERT_FALSE(bad_category);
  EXPECT_NE(bad_category.error().message().find("invalid value: integer `6`, expected variant index 0 <= i < 6"),
            std::string::npos)
      << bad_category.error().message();
  Bytes link_tag = bytes_of(order_of({object(3)}));
  // Owner 4, strips 8 + 8 + 3 x 8, flashes 8 + 4 + 3 x 8, redraw 4,
  // requests 8 + 1 + 3 x 8, then strip 0's link count and its tag.
  link_tag[4 + 40 + 36 + 4 + 33 + 8] = 2;
  auto bad_tag = save_codec::deserialize<SavedSidebarOrder>(link_tag);
  ASSERT_FALSE(bad_tag);
  EXPECT_NE(bad_tag.error().message().find("invalid Option tag 2"), std::string::npos) << bad_tag.error().message();
  const Bytes whole = bytes_of(SavedTacticalView{});
  // One byte short, which cuts into the last field; a partly read view must not be returned.
  EXPECT_FALSE(save_codec::deserialize<SavedTacticalView>(Bytes(whole.begin(), whole.end() - 1)));
}

TEST(SavedSidebar, OrderChecks) {
  struct Case {
    const char* name;
    SavedSidebarOrder order;
    bool lifted;
    std::string error;
  };
  // Takes the order by value, so each case changes its own copy and three stays valid for the next
  // one.
  auto with = [](SavedSidebarOrder o, auto change) {
    change(o);
    return o;
  };
  // Object 1 and superweapon 1 share a name, yet this order is the accepted baseline: the kind is
  // part of a cameo's identity.
  const auto three = order_of({object(1), object(2), super_weapon(1)});
  // 76 cameos are the most a strip may hold unless the limit is lifted. The names 100 to 175 and
  // then 999 are all different, so the 77th can only fail on capacity and not as a duplicate.
  std::vector<SavedCameoId> crowd76;
  for (std::uint32_t i = 0; i < 76; ++i) crowd76.push_back(object(100 + i));
  auto crowd77 = crowd76;
  crowd77.push_back(object(999));
  // Each case breaks one rule, except the tab case, which also empties a request list to show that
  // the tab is checked first. Requests and links must match their strip's length, but a flash list
  // may be longer: for three cameos, two entries are refused, 75 accepted and 76 refused.
  // Identities are compared across strips as well, as object 1 in strips 0 and 3 shows. The last
  // column is empty where the order must pass.
  const std::vector<Case> cases{
      {"fresh", three, false, ""},
      {"tab 4 first",
       with(three,
            [](auto& o) {
              o.active_tab = 4;
              o.request_states[0].clear();
            }),
       false, "saved sidebar has an invalid active tab"},
      {"categories twice",
       with(three,
            [](auto& o) {
              o.prediction_categories = {ProductionCategory::Defense, ProductionCategory::Defense};
            }),
       false, "saved sidebar has duplicate prediction categories"},
      {"flash list short", with(three, [](auto& o) { o.flash_deadlines[0].pop_back(); }), false,
       "saved sidebar strip 0 has mismatched flash deadlines"},
      {"flash list of 75", with(three, [](auto& o) { o.flash_deadlines[0].resize(75); }), false, ""},
      {"flash list of 76", with(three, [](auto& o) { o.flash_deadlines[0].resize(76); }), false,
       "saved sidebar strip 0 has mismatched flash deadlines"},
      {"requests short", with(three, [](auto& o) { o.request_states[0].pop_back(); }), false,
       "saved sidebar strip 0 has mismatched request states"},
      {"links long", with(three, [](auto& o) { o.factory_links[0].emplace_back(); }), false,
       "saved sidebar strip 0 has mismatched Factory links"},
      {"request 3", with(three, [](auto& o) { o.request_states[0][1] = 3; }), false,
       "saved sidebar strip 0 has an invalid request state"},
      {"76 cameos", order_of({}, crowd76), false, ""},
      {"77 cameos", order_of({}, crowd77), false, "saved sidebar strip 3 exceeds native admission capacity"},
      {"77 cameos lifted", order_of({}, crowd77), true, ""},
      {"superweapon request", with(three, [](auto& o) { o.request_states[0][2] = 1; }), false,
       "saved SuperWeapon cameo has a production request"},
      {"identity twice", order_of({object(1)}, {object(1)}), false, "duplicate saved sidebar identity Object(1)"},
      {"same name, other kind", order_of({object(1), super_weapon(1)}), false, ""},
      {"superweapon link", with(three, [](auto& o) { o.factory_links[0][2] = ProductionFactoryVisit{}; }), false,
       "saved SuperWeapon cameo has a Factory link"},
  };
  // The whole message is compared, including the strip number, so rewording an error means
  // changing this table too.
  for (const Case& c : cases) EXPECT_EQ(error_of(check_saved_order(c.order, c.lifted)), c.error) << c.name;
}

TEST(SavedSidebar, TacticalViewChecks) {
  constexpr float kInf = std::numeric_limits<float>::infinity();
  struct Case {
    const char* name;
    float x;
    float zoom;
    std::uint32_t rate;
    std::uint32_t progress;
    std::string error;
  };
  // Zoom must be above 0 and at most 4.0. The rate has to be one of the known bit patterns, so an
  // ordinary number such as 0.002 is still refused. Progress includes both ends: 0x3F800000 is
  // exactly 1.0 and passes, while the next pattern, 0x3F800001, fails, as do negative values and
  // not-a-number. The progress cases use accepted rates, so the rate check cannot hide the error
  // they expect.
  const std::vector<Case> cases{
      {"plain", 100.0F, 1.0F, 0, 0, ""},
      {"zoom 4.0", 100.0F, 4.0F, 0x3D75C28F, 0x3F800000, ""},
      {"zoom 0", 100.0F, 0.0F, 0, 0, "nonfinite view or unsupported zoom"},
      {"negative zoom", 100.0F, -1.0F, 0, 0, "nonfinite view or unsupported zoom"},
      {"zoom 4.5", 100.0F, 4.5F, 0, 0, "nonfinite view or unsupported zoom"},
      {"infinite centre", kInf, 1.0F, 0, 0, "nonfinite view or unsupported zoom"},
      {"rate 0.002", 100.0F, 1.0F, 0x3B03126F, 0, "unknown focus rate"},
      {"progress above 1", 100.0F, 1.0F, 0x3AC49BA6, 0x3F800001, "focus progress outside zero through one"},
      {"progress negative", 100.0F, 1.0F, 0, 0xBF000000, "focus progress outside zero through one"},
      {"progress not a number", 100.0F, 1.0F, 0, 0x7FC00000, "focus progress outside zero through one"},
  };
  for (const Case& c : cases) {
    SavedTacticalView view;
    view.view_center_world_pixels = {c.x, 20.0F};
    view.zoom = c.zoom;
    // Rate and progress are stored as raw bits, which lets a case hand over an exact pattern, even
    // one that is not a number.
    view.focus_rate_bits = c.rate;
    view.focus_progress_bits = c.progress;
    EXPECT_EQ(error_of(check_saved_tactical_view(view)), c.error) << c.name;
  }
}

TEST(SavedSidebar, LayoutDescription) {
  auto order = save_codec::layout::describe<SavedSidebarOrder>();
  ASSERT_TRUE(order) << order.error().message();
  // Described separately because the view is not a field of the order, so the order's description
  // would not include it.
  auto view = save_codec::layout::describe<SavedTacticalView>();
  ASSERT_TRUE(view) << view.error().message();
  const std::vector<std::string> entries{
      "SavedSidebarOrder struct{owner:InternedId,strips:(seq<SavedCameoId>,seq<SavedCameoId>,seq<SavedCameoId>,"
      "seq<SavedCameoId>),flash_deadlines:(seq<i32>,seq<i32>,seq<i32>,seq<i32>),redraw_until:i32,"
      "request_states:(seq<u8>,seq<u8>,seq<u8>,seq<u8>),factory_links:(seq<option<ProductionFactoryVisit>>,"
      "seq<option<ProductionFactoryVisit>>,seq<option<ProductionFactoryVisit>>,seq<option<ProductionFactoryVisit>>),"
      "prediction_categories:seq<ProductionCategory>,active_tab:u8}",
      "SavedCameoId enum{Object(InternedId),SuperWeapon(InternedId)}",
      "ProductionFactoryVisit struct{type_id:InternedId,category:ProductionCategory,construction_order:u64}",
      "ProductionCategory enum{Building,Defense,Infantry,Vehicle,Aircraft,Ship}",
      "InternedId struct(u32)",
  };
  const auto lines = lines_of(*order);
  // The lookup needs an identical whole line, so a reordered field or variant fails here. Variant
  // order matters most, because saves store the variant's index and not its name.
  for (const std::string& entry : entries) EXPECT_TRUE(lines.contains(entry)) << entry << "\n" << *order;
  EXPECT_TRUE(lines_of(*view).contains(
      "SavedTacticalView struct{view_center_world_pixels:(f32,f32),zoom:f32,focus_start:(i32,i32),"
      "focus_target:(i32,i32),focus_rate_bits:u32,focus_progress_bits:u32,last_ai_frame:u32}"))
      << *view;
}

}  // namespace
