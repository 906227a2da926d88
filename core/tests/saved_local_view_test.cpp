// The saved local view with its cursor modes, power bar and radar records:
// their bytes, their errors and their layout description.

#include "sim/snapshot/saved_local_view.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "saved_bytes_support.h"
#include "util/save_codec/entry_points.h"
#include "util/save_codec/layout_describer.h"

namespace {

using namespace sim::snapshot::saved_local_view;
using namespace sim::snapshot::saved_radar;
namespace save_codec = util::save_codec;
using saved_bytes::Bytes;

using saved_bytes::bytes_of;

template <class T>
std::string read_error(const Bytes& bytes) {
  // Success gives an empty string, so a case that wrongly loads shows up as a missing message
  // instead of stopping the test.
  auto read = save_codec::deserialize<T>(bytes);
  return read ? "" : read.error().message();
}

Bytes concat(std::initializer_list<Bytes> parts) {
  Bytes all;
  for (const Bytes& p : parts) all.insert(all.end(), p.begin(), p.end());
  return all;
}

const Bytes kZeros8(8, 0);

// A new marker: rotation the single nearest pi/4, expanding and to be drawn.
SavedRadarEvent marker() {
  // fade and phase_started_frame keep their defaults. The unset frame is written as a single zero
  // tag, which makes a new marker 47 bytes long.
  SavedRadarEvent e;
  e.event_type = RadarEventType::UnitLost;
  e.cell = {12, 40};
  e.radar_pixel = {-3, 77};
  e.created_frame = 900;
  e.radius = 0x42480000;  // 50.0
  e.rotation = 0x3F490FDB;
  e.rotation_speed = 0x3D4CCCCD;
  e.fade_speed = 0x3C23D70A;
  e.expanding = true;
  e.needs_draw = true;
  return e;
}

SavedLocalView full_view() {
  // Sets every optional part of the view, so a round trip passes through each nested record and
  // not just through zero tags.
  SavedLocalView v;
  v.view_bookmarks[2] = {300, 41};
  // Deliberately unsorted: a reader or writer that put the ids in order would change this list.
  v.selection_order = {256, 1, 70};
  v.selection_order_pending = true;
  v.follow_target = 70;
  v.modes.sell = true;
  v.modes.targeting = BuildingPlacement{"PLANTX", 5, "Player"};
  v.modes.foundation = std::pair{std::pair<std::uint16_t, std::uint16_t>{3, 260}, true};
  v.power_bar = SavedPowerBar{};
  SavedRadarEvents events;
  events.events = {marker(), marker()};
  // Only the second marker has a phase start, so the list holds both the 47-byte and the 55-byte
  // form, and the reader must find where each one ends.
  events.events[1].phase_started_frame = 930;
  // The field holds raw bits in an integer. As a float this value would not equal itself, and the
  // comparison after a round trip would fail.
  events.events[1].fade = 0x7FC00000;  // a quiet not-a-number is carried as it is
  events.last_advanced_frame = 940;
  v.radar_events = events;
  SavedRadarHousing housing;
  housing.phase = SavedRadarPhase::MovieOpening;
  housing.frame.value = 12;
  housing.movie = SavedRadarMovie::WaitStreams;
  v.radar_housing = housing;
  v.credits_counter = -1;
  v.lighting = map::lighting::SavedCellLighting{{{{2, 3}, 1000, -4, 70}, {{2, 9}, 5, 6, 7}}};
  return v;
}

// The lines of a layout description.
std::set<std::string> lines_of(const std::string& text) {
  std::set<std::string> lines;
  std::size_t at = 0;
  while (at <= text.size()) {
    // Without a further newline find gives npos, which min cuts to the text size. The last line is
    // then still stored, and at becomes size + 1, which ends the loop. A set is enough because the
    // order of lines is not compared.
    const std::size_t end = std::min(text.find('\n', at), text.size());
    lines.insert(text.substr(at, end - at));
    at = end + 1;
  }
  return lines;
}

TEST(SavedLocalView, EmptyViewAndItsBookmarks) {
  SavedLocalView v;
  const Bytes empty = bytes_of(v);
  // Bookmarks 16, selection count 8, pending, follow tag, modes 6, five tags.
  EXPECT_EQ(empty, Bytes(37, 0));
  v.view_bookmarks[2] = {300, 41};
  const Bytes marked = bytes_of(v);
  // Each bookmark takes two 16-bit numbers, 4 bytes, so bookmark 2 starts at byte 8. 300 is 0x012C
  // and is stored low byte first as 2C 01; 41 follows as 29 00.
  EXPECT_EQ(Bytes(marked.begin() + 8, marked.begin() + 12), (Bytes{0x2C, 0x01, 0x29, 0x00}));
  v = {};
  v.credits_counter = -1;
  const Bytes credits = bytes_of(v);
  // The last six bytes are the credits tag 1, the four bytes of -1, and the zero tag of the absent
  // lighting. A counter of -1 is therefore distinct from no counter at all.
  EXPECT_EQ(Bytes(credits.end() - 6, credits.end()), (Bytes{1, 0xFF, 0xFF, 0xFF, 0xFF, 0}));
}

TEST(SavedLocalView, WriteReadWriteIsIdentical) {
  const SavedLocalView v = full_view();
  const Bytes first = bytes_of(v);
  auto read = save_codec::deserialize<SavedLocalView>(first);
  ASSERT_TRUE(read) << read.error().message();
  EXPECT_EQ(read->value, v);
  EXPECT_EQ(read->value.selection_order, (std::vector<std::uint64_t>{256, 1, 70}));
  // Writing the loaded value again also catches a difference that the equality operator might not
  // look at.
  EXPECT_EQ(bytes_of(read->value), first);
}

TEST(SavedLocalView, RecordBytes) {
  struct Case {
    const char* name;
    Bytes written;
    Bytes expected;
  };
  SavedCursorModes preview;
  // The six bytes of switched-off modes end in the foundation tag. Set, it is 1 and is followed by
  // 3 and 260 (0x0104, stored 04 01) and the flag byte, 11 bytes in all.
  preview.foundation = std::pair{std::pair<std::uint16_t, std::uint16_t>{3, 260}, true};
  SavedRadarHousing online;
  online.phase = SavedRadarPhase::Online;
  online.frame.value = 32;
  online.available = true;
  // Differs from the housing above only in its movie, so the two expected byte lists show the
  // movie tag at byte 13 turning to 1 and four bytes of variant index going in before the
  // available flag.
  SavedRadarHousing playing = online;
  playing.movie = SavedRadarMovie::Playback;
  SavedRadarEvent later = marker();
  later.phase_started_frame = 7;
  const Bytes fresh = bytes_of(marker());
  // The rules behind the expected bytes: enum variants are 32-bit indexes, strings and lists start
  // with a 64-bit count, an option is a tag byte with its value only when the tag is 1, and
  // numbers are stored low byte first. A changed expectation here means that existing saves no
  // longer load the same way.
  const std::vector<Case> cases{
      {"cursor modes off", bytes_of(SavedCursorModes{}), Bytes(6, 0)},
      {"placement preview", bytes_of(preview), {0, 0, 0, 0, 0, 1, 0x03, 0x00, 0x04, 0x01, 0x01}},
      {"power bar never updated", bytes_of(SavedPowerBar{}),
       concat({Bytes(12, 0), {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}, Bytes(13, 0)})},
      {"superweapon", bytes_of(SavedTargeting{std::string("StormCenter")}),
       concat({{1, 0, 0, 0, 11, 0, 0, 0, 0, 0, 0, 0}, Bytes{'S', 't', 'o', 'r', 'm', 'C', 'e', 'n', 't', 'e', 'r'}})},
      {"placement without product", bytes_of(SavedTargeting{BuildingPlacement{"PLANTX", std::nullopt, "Player12"}}),
       concat({{0, 0, 0, 0, 6, 0, 0, 0, 0, 0, 0, 0},
               Bytes{'P', 'L', 'A', 'N', 'T', 'X'},
               {0, 8, 0, 0, 0, 0, 0, 0, 0},
               Bytes{'P', 'l', 'a', 'y', 'e', 'r', '1', '2'}})},
      {"no minimap", bytes_of(SavedRadarEvents{}), Bytes(9, 0)},
      {"housing open", bytes_of(online), {2, 0, 0, 0, 0x20, 0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0, 0, 1}},
      {"housing with movie",
       bytes_of(playing),
       {2, 0, 0, 0, 0x20, 0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0, 1, 2, 0, 0, 0, 1}},
      {"new marker rotation and flags", Bytes(fresh.begin() + 28, fresh.begin() + 32), {0xDB, 0x0F, 0x49, 0x3F}},
      {"new marker flags", Bytes(fresh.begin() + 44, fresh.end()), {1, 1, 0}},
  };
  for (const Case& c : cases) EXPECT_EQ(c.written, c.expected) << c.name;
  // Type 4, cell 4, pixel 8, created frame 8, five 32-bit values 20, two flags and the phase tag
  // make 47. Rotation therefore starts at 28 and the flags at 44; a set phase frame adds 8.
  EXPECT_EQ(fresh.size(), 47u);
  EXPECT_EQ(bytes_of(later).size(), 55u);
  // Variant 4, type name 8 + 6, product tag and id 1 + 8, owner 8 + 8: 43 bytes.
  EXPECT_EQ(bytes_of(SavedTargeting{BuildingPlacement{"PLANTX", 9, "Player12"}}).size(), 43u);
}

TEST(SavedLocalView, CraftedBytesAreRefused) {
  const Bytes modes_off(6, 0);
  Bytes housing = bytes_of(SavedRadarHousing{});
  struct Case {
    const char* name;
    std::string error;
    std::string expected;
  };
  Bytes phase6 = housing;
  // The phase comes first as a 32-bit index, so its low byte is byte 0. Six phases make 5 the
  // highest valid index.
  phase6[0] = 6;
  Bytes movie3 = housing;
  // Sets the movie tag and inserts the index it announces. Without those four bytes the reader
  // would run out of input before it could refuse index 3.
  movie3[13] = 1;
  movie3.insert(movie3.begin() + 14, {3, 0, 0, 0});
  Bytes frame33 = housing;
  // The frame is the single byte after the four of the phase; 32 is the last one accepted.
  frame33[4] = 33;
  Bytes event17 = bytes_of(marker());
  event17[0] = 17;
  Bytes targeting2 = {2, 0, 0, 0};
  Bytes view = bytes_of(SavedLocalView{});
  Bytes follow2 = view;
  // Bookmarks take bytes 0 to 15 and the selection count 16 to 23, which puts the pending flag at
  // 24 and the follow tag at 25. A new field ahead of them moves both offsets.
  follow2[25] = 2;
  Bytes pending2 = view;
  pending2[24] = 2;
  // A count of 16777215 markers with none behind it. The count is only a claim, and the read must
  // end with an ordinary error when the input runs out.
  Bytes many_markers = {0xFF, 0xFF, 0xFF, 0, 0, 0, 0, 0};
  const std::vector<Case> cases{
      {"phase 6", read_error<SavedRadarHousing>(phase6),
       "invalid value: integer `6`, expected variant index 0 <= i < 6"},
      {"movie 3", read_error<SavedRadarHousing>(movie3),
       "invalid value: integer `3`, expected variant index 0 <= i < 3"},
      {"frame 33", read_error<SavedRadarHousing>(frame33), "radar housing frame 33 is past the open frame 32"},
      {"event 17", read_error<SavedRadarEvent>(event17),
       "invalid value: integer `17`, expected variant index 0 <= i < 17"},
      {"targeting 2", read_error<SavedTargeting>(targeting2),
       "invalid value: integer `2`, expected variant index 0 <= i < 2"},
      {"follow tag 2", read_error<SavedLocalView>(follow2), "invalid Option tag 2"},
      {"pending byte 2", read_error<SavedLocalView>(pending2), "invalid bool byte 2"},
      {"markers beyond the input", read_error<SavedRadarEvents>(many_markers), "unexpected end of input"},
      {"view cut short", read_error<SavedLocalView>(Bytes(view.begin(), view.end() - 1)), "unexpected end of input"},
  };
  for (const Case& c : cases) {
    // Searches for the text instead of comparing all of it, so context added around the message
    // does not break the case.
    EXPECT_NE(c.error.find(c.expected), std::string::npos) << c.name << ": " << c.error;
  }
  // A frame the reader refuses is never written either.
  SavedRadarHousing past;
  // The writer applies the same bound as the reader, so a save that could not be loaded again
  // fails while it is being made. 32 is tried afterwards to show that the limit itself is allowed.
  past.frame.value = 33;
  auto written = save_codec::serialize(past);
  ASSERT_FALSE(written);
  EXPECT_NE(written.error().message().find("radar housing frame 33 is past the open frame 32"), std::string::npos);
  past.frame.value = 32;
  EXPECT_TRUE(save_codec::serialize(past));
}

TEST(SavedLocalView, LayoutDescription) {
  auto described = save_codec::layout::describe<SavedLocalView>();
  ASSERT_TRUE(described) << described.error().message();
  // Field names, types and their order all count: renaming or moving a field changes its line and
  // fails the test even where the byte count stays the same.
  const std::vector<std::string> entries{
      "SavedLocalView struct{view_bookmarks:((u16,u16),(u16,u16),(u16,u16),(u16,u16)),selection_order:seq<u64>,"
      "selection_order_pending:bool,follow_target:option<u64>,modes:SavedCursorModes,power_bar:option<SavedPowerBar>,"
      "radar_events:option<SavedRadarEvents>,radar_housing:option<SavedRadarHousing>,credits_counter:option<i32>,"
      "lighting:option<SavedCellLighting>}",
      "SavedCursorModes struct{repair:bool,sell:bool,planning:bool,targeting:option<SavedTargeting>,"
      "command_bar_closed:bool,foundation:option<((u16,u16),bool)>}",
      "SavedTargeting enum{BuildingPlacement{type_id:str,product_id:option<u64>,owner:str},SuperWeapon(str)}",
      "SavedPowerBar struct{counts_surplus_output_drain:(i32,i32,i32),cached_output:i32,cached_drain:i32,"
      "flashes_remaining:i32,flash_timer:(i32,i32),animating:bool}",
      "SavedRadarEvents struct{events:seq<SavedRadarEvent>,last_advanced_frame:option<u64>}",
      "SavedRadarEvent struct{event_type:RadarEventType,cell:(u16,u16),radar_pixel:(i32,i32),created_frame:u64,"
      "radius:u32,rotation:u32,rotation_speed:u32,fade:u32,fade_speed:u32,expanding:bool,needs_draw:bool,"
      "phase_started_frame:option<u64>}",
      "SavedRadarHousing struct{phase:SavedRadarPhase,frame:u8,timer:(i32,i32),movie:option<SavedRadarMovie>,"
      "available:bool}",
      "SavedRadarPhase enum{Offline,Opening,Online,Closing,MovieOpening,MovieRestoring}",
      "SavedRadarMovie enum{WaitAnnouncement,WaitStreams,Playback}",
      "RadarEventType enum{Combat,Noncombat,Dropzone,BaseUnderAttack,HarvesterUnderAttack,EnemyObjectSensed,"
      "UnitReady,UnitLost,UnitRepaired,SpyInfiltration,BuildingCaptured,BeaconPlaced,ConstructionComplete,"
      "ImpactSilent,BridgeRepaired,StructureAbandoned,AllyUnderAttack}",
      "SavedCellLighting struct{cells:seq<((u16,u16),i32,i32,i32)>}",
  };
  const auto lines = lines_of(*described);
  // Each entry must match one whole line. Extra lines are tolerated, so a newly reachable type has
  // to be added to the list by hand to be covered.
  for (const std::string& entry : entries) EXPECT_TRUE(lines.contains(entry)) << entry << "\n" << *described;
}

}  // namespace
