// The saved forms of the movement records: their layout lines, their bytes
// and their refusals of crafted input.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "sim/bounce/bounce_state.h"
#include "sim/components/door.h"
#include "sim/components/object_fall.h"
#include "sim/game_entity/motion/facing_class.h"
#include "sim/game_entity/motion/ground_pose.h"
#include "sim/game_entity/motion/locomotor.h"
#include "sim/game_entity/motion/movement_bridge.h"
#include "sim/game_entity/motion/navcom.h"
#include "sim/game_entity/motion/tube_movement.h"
#include "sim/locomotion/drive_locomotion.h"
#include "sim/locomotion/fly_height.h"
#include "sim/locomotion/jumpjet_movement.h"
#include "sim/locomotion/rocket_movement.h"
#include "sim/locomotion/runtime_payload.h"
#include "sim/locomotion/slope_transition.h"
#include "sim/locomotion/teleport_movement.h"
#include "sim/locomotion/track_process.h"
#include "sim/locomotion/tunnel_movement.h"
#include "sim/movement/path_batch.h"
#include "sim/occupancy/air_slot_grid.h"
#include "sim/occupancy/cell_reservations.h"
#include "sim/occupancy/occupancy_grid.h"
#include "sim/occupancy/raw_occupation.h"
#include "sim/pathfinding/zone_grid.h"
#include "sim/pathfinding/zone_hierarchy.h"
#include "sim/rocking/rocking.h"
#include "sim/subsystem_records/building_entry.h"
#include "sim/subsystem_records/gate_runtime.h"
#include "sim/subsystem_records/locomotor_lift.h"
#include "sim/subsystem_records/onyx_tunnel.h"
#include "sim/terrain/bridge_state.h"
#include "util/save_codec/entry_points.h"
#include "util/save_codec/layout_describer.h"

namespace {

namespace layout = util::save_codec::layout;
using rules::locomotor_type::LocomotorKind;
using sim::locomotion::runtime_payload::LocomotorRuntimePayload;
using sim::movement::locomotor::LocomotorState;

// Bytes are written as two uppercase digits with one space between them and none at the ends, so
// byte n starts at character 3n and a run of n bytes takes 3n - 1 characters. The substr calls in
// the tests below count on this: byte 24 is found at character 72.
std::string hex(const std::vector<std::uint8_t>& bytes) {
  std::string out;
  for (const std::uint8_t b : bytes) {
    // Room for a space, two digits and the terminating zero, the longest text written here.
    char text[4];
    // The test on out being empty leaves the space off the first byte, so the result can be
    // compared directly with a plain literal.
    std::snprintf(text, sizeof text, out.empty() ? "%02X" : " %02X", b);
    out += text;
  }
  return out;
}

// Inverse of hex for text in the same form. It steps three characters at a time and parses the two
// digits at each stop without looking at the separator, so "02 01" gives the bytes 2 and 1.
std::vector<std::uint8_t> bytes_of(const std::string& text) {
  std::vector<std::uint8_t> out;
  // Adding to the index instead of subtracting from size() keeps an empty text from wrapping the
  // unsigned size; it gives no bytes. A lone digit at the end is dropped.
  for (std::size_t at = 0; at + 1 < text.size(); at += 3) out.push_back(std::stoul(text.substr(at, 2), nullptr, 16));
  return out;
}

template <class T>
std::string saved_hex(const T& value) {
  auto bytes = util::save_codec::serialize(value);
  // A failed save is returned as text, so the comparison in the caller fails and shows the codec's
  // message in place of the bytes.
  return bytes ? hex(*bytes) : "error: " + bytes.error().message();
}

// The line of `name` in the layout description of T.
template <class T>
std::string layout_line(std::string_view name) {
  // The description of T also holds lines for types nested in it, which is why T and the wanted
  // name can differ: PathBatch is described to reach the line of WaitingRequest.
  auto text = layout::describe<T>();
  if (!text) return "error: " + text.error().message();
  std::size_t at = 0;
  while (at < text->size()) {
    const std::size_t end = text->find('\n', at);
    const std::string line = text->substr(at, end - at);
    // The space after the name makes the match cover the whole type name, so a longer name that
    // merely begins the same way is passed over.
    if (line.starts_with(std::string(name) + " ")) return line;
    at = end + 1;
  }
  // The whole description goes into the answer, so a failed comparison shows which names were
  // there to choose from.
  return "no line for " + std::string(name) + " in\n" + *text;
}

// What reading the bytes as T answers: "read" and the rest's size, or the error.
template <class T>
std::string read_answer(const std::string& text) {
  // The text is decoded first, so the cases can spell their input in the same form that saved_hex
  // prints.
  const auto bytes = bytes_of(text);
  auto read = util::save_codec::deserialize<T>(bytes);
  if (!read) return read.error().message();
  // Leftover bytes do not count as an error here. They are reported in the answer, so input that
  // was expected to be refused but was read shows up as a mismatch with the count.
  return "read, " + std::to_string(read->rest.size()) + " left";
}

template <class T>
T round_trip(const T& value) {
  auto bytes = util::save_codec::serialize(value);
  // The message after << is evaluated only when the check fails, so error() is not called on a
  // good result. EXPECT is used because the ASSERT macros return without a value and cannot stand
  // in a function that returns T.
  EXPECT_TRUE(bytes) << bytes.error().message();
  auto read = util::save_codec::deserialize<T>(*bytes);
  EXPECT_TRUE(read) << read.error().message();
  // The reader has to use up exactly what the writer produced; a remainder means that the two
  // disagree about the fields.
  EXPECT_TRUE(read->rest.empty());
  return std::move(read->value);
}

// Compares field names, their order and their types as one string, so renaming, reordering or
// retyping a described field fails here even when the saved size stays the same.
TEST(MovementSavedRecords, LayoutLinesFollowTheSavedFields) {
  // The line is held as a function because every case names its own template type; std::function
  // gives the lambdas one common type, and the description is built when the loop calls it.
  struct Case {
    std::function<std::string()> line;
    std::string expected;
  };
  using namespace sim;
  // Nested types are reached through a record that contains them: LocomotorState serves for its
  // stash, the payload enum and the runtimes of the single locomotors. The order of the
  // alternatives inside an enum line matters too, since a variant is saved as its index.
  const std::vector<Case> cases = {
      {[] { return layout_line<movement::ground_pose::Position>("Position"); },
       "Position struct{rx:u16,ry:u16,z:u8,exact_z_leptons:option<i32>,sub_x:FixedI32,sub_y:FixedI32}"},
      {[] { return layout_line<movement::ground_pose::Position>("FixedI32"); }, "FixedI32 struct(i32)"},
      {[] { return layout_line<movement::locomotor::FlightAttitude>("FlightAttitude"); },
       "FlightAttitude struct{pitch:FixedI32}"},
      {[] { return layout_line<locomotion::track_process::TrackProgress>("TrackProgress"); },
       "TrackProgress struct{turn_index:i32,cursor:i32,reversed:bool,residual:i32}"},
      {[] { return layout_line<movement::navcom::NavigationState>("NavigationState"); },
       "NavigationState struct{neighbor_state:FootNeighborState,path_runtime:FootPathRuntime,"
       "path_replay:FootPathQueue,nav_com_aux:option<NavTargetRef>,nav_com:option<NavTargetRef>,"
       "suspended_nav_com:option<NavTargetRef>,nav_queue:seq<NavTargetRef>,nav_list:seq<NavTargetRef>,"
       "nav_list_loops:bool,pending_destination_setter:bool,threat_avoidance_coefficient:NativeF64Bits}"},
      {[] { return layout_line<movement::tube_movement::LowBridgeTubeMovementState>("LowBridgeTubeMovementState"); },
       "LowBridgeTubeMovementState struct{tube_id:TubeId,cursor:u8,target:DriveCoord}"},
      {[] { return layout_line<LocomotorState>("LocomotorState"); },
       "LocomotorState struct{kind:LocomotorKind,powered:bool,piggyback:option<StashedLocomotor>,"
       "runtime_payload:LocomotorRuntimePayload,layer:MovementLayer,balloon_hover:bool,speed_type:SpeedType,"
       "movement_zone:MovementZone}"},
      {[] { return layout_line<LocomotorState>("StashedLocomotor"); }, "StashedLocomotor struct(LocomotorState)"},
      {[] { return layout_line<LocomotorState>("LocomotorRuntimePayload"); },
       "LocomotorRuntimePayload enum{Drive(DriveRuntime),Walk(WalkRuntime),Teleport(TeleportRuntime),"
       "Rocket(RocketRuntime),Hover(HoverRuntime),Ship(ShipRuntime),Fly(FlyRuntime),Jumpjet(JumpjetRuntime),"
       "Tunnel(TunnelRuntime)}"},
      {[] { return layout_line<LocomotorState>("FlyRuntime"); },
       "FlyRuntime struct{target_height:i32,taking_off:bool,landing:bool,destination:(i32,i32,i32),"
       "cruise_mode:bool,moving:bool,landing_effect_latched:bool,airport_bound:bool,fall_counter:i32,"
       "spinning:bool,spin_rate:i32,target_speed_bits:NativeF64Bits,current_speed_bits:NativeF64Bits}"},
      {[] { return layout_line<LocomotorState>("RocketRuntime"); },
       "RocketRuntime struct{destination:DriveCoord,mission_timer:CdTimer,mission_timer_rate:i32,"
       "trailer_timer:CdTimer,mission_state:i32,current_speed:NativeF64Bits,resubmit_latch:bool,"
       "spawner_is_elite:bool,current_pitch:NativeF32Bits,cruise_start_distance:i32}"},
      {[] { return layout_line<LocomotorState>("JumpjetRuntime"); },
       "JumpjetRuntime struct{destination:DriveCoord,moving:bool,phase:i32,params:JumpjetFlightParams,"
       "flight:JumpjetFlight,landing_latched:bool}"},
      {[] { return layout_line<movement::path_batch::PathBatch>("PathBatch"); },
       "PathBatch struct{pending:seq<(u64,WaitingRequest)>,left_out_code2:map<u64,u8>,"
       "left_out_recursions:map<u64,WaitingRequest>,next_turn:u64,next_repath:(u64,u64)}"},
      {[] { return layout_line<movement::path_batch::PathBatch>("WaitingRequest"); },
       "WaitingRequest enum{NoQueue,Code2Ladder{urgency:u8},RetryRecursion,StraightReentry{allow_retry:bool}}"},
      {[] { return layout_line<occupancy::OccupancyGrid>("OccupancyGrid"); },
       "OccupancyGrid struct{cells:map<(u16,u16),CellOccupancy>}"},
      {[] { return layout_line<occupancy::OccupancyGrid>("CellOccupant"); },
       "CellOccupant struct{entity_id:u64,layer:MovementLayer}"},
      {[] { return layout_line<occupancy::CellReservationGrid>("CellReservationGrid"); },
       "CellReservationGrid struct{masks:map<(u16,u16),u32>}"},
      {[] { return layout_line<object_fall::ObjectFallState>("ObjectFallState"); },
       "ObjectFallState struct{rate:i32,parachuted:bool,parachute_animation:option<u64>,falling:bool,"
       "was_falling:bool,dropped_as_bomb:bool}"},
      {[] { return layout_line<rocking::RockingState>("RockingState"); },
       "RockingState struct{angle_sideways:NativeF32Bits,angle_forwards:NativeF32Bits,vel_sideways:NativeF32Bits,"
       "vel_forwards:NativeF32Bits}"},
      {[] { return layout_line<bounce::BounceState>("BounceState"); },
       "BounceState struct{elasticity:NativeF64Bits,gravity:NativeF64Bits,angular_velocity_magnitude:NativeF64Bits,"
       "position:(NativeF32Bits,NativeF32Bits,NativeF32Bits),velocity:(NativeF32Bits,NativeF32Bits,NativeF32Bits),"
       "orientation:(NativeF32Bits,NativeF32Bits,NativeF32Bits,NativeF32Bits),"
       "rotation:(NativeF32Bits,NativeF32Bits,NativeF32Bits,NativeF32Bits)}"},
      {[] { return layout_line<bridge_state::BridgeRuntimeState>("BridgeRuntimeState"); },
       "BridgeRuntimeState struct{bridge_strength:i32,endpoint_records:seq<BridgeEndpointRecord>,"
       "native_zone_source_size:option<(i32,i32)>,bridge_destroyable_flag:bool}"},
      {[] { return layout_line<bridge_state::BridgeRuntimeState>("BridgeEndpointRecord"); },
       "BridgeEndpointRecord struct{endpoint_a:(u16,u16),endpoint_b:(u16,u16),active:bool,"
       "bridge_kind:BridgeRecordKind}"},
      {[] { return layout_line<gate_runtime::BuildingGateRuntime>("BuildingGateRuntime"); },
       "BuildingGateRuntime struct{hold_timer:MissionTimer}"},
      {[] { return layout_line<gate_runtime::BuildingGateRuntime>("MissionTimer"); },
       "MissionTimer struct{start_frame:u32,duration:u32}"},
      {[] { return layout_line<building_entry::BuildingEntryLatches>("BuildingEntryLatches"); },
       "BuildingEntryLatches struct{should_enter_absorber:bool,should_enter_occupiable:bool,"
       "should_enter_nearest_occupiable:bool}"},
      {[] { return layout_line<onyx_tunnel::OnyxTunnels>("OnyxTunnels"); },
       "OnyxTunnels struct{networks:seq<TunnelNetwork>}"},
      {[] { return layout_line<onyx_tunnel::OnyxTunnels>("TunnelNetwork"); },
       "TunnelNetwork struct{house:InternedId,tunnel:u64,members:seq<u64>}"},
      {[] { return layout_line<door::DoorClass>("DoorClass"); },
       "DoorClass struct{timer:CdTimer,total_ticks:i32,phase:DoorPhase}"},
  };
  // EXPECT lets the loop go on after a mismatch, so one run lists all the lines that differ.
  for (const Case& c : cases) EXPECT_EQ(c.line(), c.expected);
}

// Pins the exact bytes: fields in layout order without padding, numbers with the low byte first, a
// bool as one byte, an option as a tag byte followed by its value when present, a list as an
// eight-byte count and then its elements, and a variant as a four-byte index.
TEST(MovementSavedRecords, BytesOfSmallRecords) {
  using namespace sim;
  object_fall::ObjectFallState fall;
  fall.rate = -1;
  // A present option costs its tag and its value: 01 and then 07 with seven zero bytes. That makes
  // this record 17 bytes long, against 9 for the default one, whose option is a lone 00.
  fall.parachute_animation = 7;
  fall.dropped_as_bomb = true;
  // The pitch is given in raw bits with 16 fraction bits: -0x18000 / 0x10000 is -1.5, saved as
  // FFFE8000 with the low byte first, and 0x4000 is 0.25.
  movement::locomotor::FlightAttitude nose_down{.pitch = -0x18000};
  movement::locomotor::FlightAttitude nose_up{.pitch = 0x4000};
  // The two bytes of the id differ so that their order is visible: 0x0102 must come out as 02 01.
  // The -1 in the target checks a negative coordinate as FF FF FF FF.
  movement::tube_movement::LowBridgeTubeMovementState tube{.tube_id = 0x0102, .cursor = 3, .target = {1, -1, 2}};
  // The layout gives turn_index as i32 while the value is set as an unsigned number; all bits set
  // must be saved as FF FF FF FF and come back equal.
  locomotion::track_process::TrackProgress track{
      .turn_index = 0xFFFFFFFFu, .cursor = 2, .reversed = true, .residual = 5};
  gate_runtime::BuildingGateRuntime gate{.hold_timer = {.start_frame = 5, .duration = 0xFFFFFFFFu}};
  building_entry::BuildingEntryLatches latches{.should_enter_absorber = true, .should_enter_nearest_occupiable = true};
  bridge_state::BridgeRuntimeState bridges;
  bridges.bridge_strength = 3;
  bridges.bridge_destroyable_flag = true;
  // Copied before the endpoint and the zone size are added, so bridges keeps the empty forms:
  // eight zero bytes for the list's count and a single 00 for the option.
  bridge_state::BridgeRuntimeState low_bridge = bridges;
  // This record takes 13 bytes: four u16 numbers, the active flag and a four-byte kind. In the
  // second cell 0x0105 becomes 05 01, and Low is saved as index 1.
  low_bridge.endpoint_records.push_back({.endpoint_a = {1, 2},
                                         .endpoint_b = {1, 0x0105},
                                         .active = true,
                                         .bridge_kind = bridge_state::BridgeRecordKind::Low});
  low_bridge.native_zone_source_size = std::pair{-1, 2};
  movement::ground_pose::Position position;
  position.rx = 1;
  position.sub_x.bits = 0x7F;
  position.sub_y.bits = -1;
  // The two positions differ in the optional height alone. Filling it turns the tag at byte 5 into
  // 01 and inserts FE FF FF FF after it, which moves sub_x from byte 6 to byte 10.
  movement::ground_pose::Position raised = position;
  raised.exact_z_leptons = -2;
  movement::path_batch::PathBatch batch;
  // One waiting entry: the count 1, the id 42 as 2A in eight bytes, index 1 for Code2Ladder and
  // its urgency 03 make 21 bytes. The 40 zero bytes after them are the counts of two empty maps,
  // next_turn and the pair in next_repath.
  batch.pending = {{42, movement::path_batch::Code2Ladder{3}}};

  struct Case {
    std::string name;
    std::string saved;
    std::string expected;
  };
  const std::vector<Case> cases = {
      {"position", saved_hex(position), "01 00 00 00 00 00 7F 00 00 00 FF FF FF FF"},
      {"raised position", saved_hex(raised), "01 00 00 00 00 01 FE FF FF FF 7F 00 00 00 FF FF FF FF"},
      {"fall", saved_hex(fall), "FF FF FF FF 00 01 07 00 00 00 00 00 00 00 00 00 01"},
      {"default fall", saved_hex(object_fall::ObjectFallState{}), "00 00 00 00 00 00 00 00 00"},
      {"pitch -1.5", saved_hex(nose_down), "00 80 FE FF"},
      {"pitch 0.25", saved_hex(nose_up), "00 40 00 00"},
      {"tube", saved_hex(tube), "02 01 03 01 00 00 00 FF FF FF FF 02 00 00 00"},
      {"track", saved_hex(track), "FF FF FF FF 02 00 00 00 01 05 00 00 00"},
      {"gate", saved_hex(gate), "05 00 00 00 FF FF FF FF"},
      {"latches", saved_hex(latches), "01 00 01"},
      {"bridges", saved_hex(bridges), "03 00 00 00 00 00 00 00 00 00 00 00 00 01"},
      {"low bridge", saved_hex(low_bridge),
       "03 00 00 00 01 00 00 00 00 00 00 00 01 00 02 00 01 00 05 01 01 01 00 00 00 01 FF FF FF FF 02 00 00 00 01"},
      {"ladder", saved_hex(batch),
       "01 00 00 00 00 00 00 00 2A 00 00 00 00 00 00 00 01 00 00 00 03 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 "
       "00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00"},
  };
  // The records were already saved while the table was built; the name tells which one differs.
  for (const Case& c : cases) EXPECT_EQ(c.saved, c.expected) << c.name;

  // The table above covers writing, these lines cover reading. The raised position and the low
  // bridge are used because their options and list are filled, so the reader has to go through
  // those branches as well.
  EXPECT_EQ(round_trip(raised), raised);
  EXPECT_EQ(round_trip(fall), fall);
  EXPECT_EQ(round_trip(nose_down), nose_down);
  EXPECT_EQ(round_trip(tube), tube);
  EXPECT_EQ(round_trip(track), track);
  EXPECT_EQ(round_trip(gate), gate);
  EXPECT_EQ(round_trip(latches), latches);
  EXPECT_EQ(round_trip(low_bridge), low_bridge);
}

// Checks the sizes of the locomotor runtimes, empty and filled. An absent option still costs its
// tag byte, so filling one adds just the size of its value.
TEST(MovementSavedRecords, RuntimeSizesFollowTheirOptionalParts) {
  using namespace sim::locomotion;
  const auto size_of = [](const auto& value) { return util::save_codec::serialize(value)->size(); };
  fly_height::FlyRuntime fly;
  // The three numbers start at byte 6, after a four-byte height and two flags, which is character
  // 18 of the hex text; their 12 bytes take 35 characters. The first has four different bytes to
  // show their order, and -6 must read FA FF FF FF.
  fly.destination = {0x01020304, 5, -6};
  EXPECT_EQ(size_of(fly), 47u);
  // The destination's three numbers follow the height and the two flags.
  EXPECT_EQ(hex(*util::save_codec::serialize(fly)).substr(18, 35), "04 03 02 01 05 00 00 00 FA FF FF FF");
  // Compares the destination alone, as it is the one field set here.
  EXPECT_EQ(round_trip(fly).destination, fly.destination);
  EXPECT_EQ(size_of(rocket_movement::RocketRuntime{}), 54u);

  jumpjet_movement::JumpjetRuntime jumpjet;
  EXPECT_EQ(size_of(jumpjet), 88u);
  // The facing's start frame is optional and its tag is already part of the 88 bytes, so setting
  // it adds the four bytes of the frame.
  jumpjet.flight.facing.start_frame = 9;
  // The phase is saved in four bytes whatever its value, so this leaves the size alone; the round
  // trip below checks that all bits set survive.
  jumpjet.phase = 0xFFFFFFFFu;
  EXPECT_EQ(size_of(jumpjet), 92u);
  EXPECT_EQ(round_trip(jumpjet), jumpjet);

  runtime_payload::HoverRuntime hover;
  EXPECT_EQ(size_of(hover), 49u);
  // The three values filled here add 12 + 12 + 4 = 28 bytes to the empty 49, which gives 77.
  hover.destination = sim::components::DriveCoord{1, 2, 3};
  hover.head = sim::components::DriveCoord{4, 5, 6};
  hover.facing.start_frame = 1;
  EXPECT_EQ(size_of(hover), 77u);

  teleport_movement::TeleportRuntime teleport;
  EXPECT_EQ(size_of(teleport), 4u);
  // The resolved coordinate accounts for 12 of the 62 added bytes; the warp with its destination
  // and the chrono part make up the other 50. Zero coordinates will do, because presence sets the
  // size, not the value.
  teleport.resolved = sim::components::DriveCoord{};
  teleport.warp.emplace().destination = sim::components::DriveCoord{};
  teleport.chrono = teleport_movement::ChronoWarp{};
  EXPECT_EQ(size_of(teleport), 66u);
  EXPECT_EQ(size_of(tunnel_movement::TunnelRuntime{}), 28u);

  // A walker without a stash or coordinates: 27 bytes, 28 as an optional field.
  LocomotorState walker{.kind = LocomotorKind::Walk,
                        .runtime_payload = LocomotorRuntimePayload::for_kind(LocomotorKind::Walk, 0)};
  EXPECT_EQ(size_of(walker), 27u);
  EXPECT_EQ(size_of(std::optional<LocomotorState>(walker)), 28u);
  // An empty option is its tag 0 and nothing else.
  EXPECT_EQ(size_of(std::optional<LocomotorState>()), 1u);
}

// Reading a rocket deliberately does not give back an equal value: the trailer timer keeps its
// start frame but its duration becomes 0, while the mission timer comes back unchanged. That is
// why the timers are compared separately and not the whole record.
TEST(MovementSavedRecords, ARocketsTrailerTimerLoadsRunOut) {
  sim::locomotion::rocket_movement::RocketRuntime rocket;
  rocket.mission_timer = sim::timer::CdTimer::started(100, 24);
  rocket.trailer_timer = sim::timer::CdTimer::started(100, 24);
  // Both timers start with the same values, so a difference after loading comes from how the
  // reader treats each of them. In the bytes 100 is 64 and 24 is 18.
  const std::string saved = saved_hex(rocket);
  // destination (12), mission_timer (8), its rate (4), then the trailer timer.
  EXPECT_EQ(saved.substr(72, 23), "64 00 00 00 18 00 00 00");
  // The duration is still 24 in the saved bytes checked above, so it is the load that clears it,
  // not the save.
  const auto loaded = round_trip(rocket);
  EXPECT_EQ(loaded.trailer_timer, sim::timer::CdTimer::started(100, 0));
  EXPECT_EQ(loaded.mission_timer, rocket.mission_timer);
  // Saving a loaded rocket again can therefore give other bytes than the save it came from: the 18
  // has become 00.
  EXPECT_EQ(saved_hex(loaded).substr(72, 23), "64 00 00 00 00 00 00 00");
}

// Each begin_piggyback puts the current state into the stash and makes the given kind the active
// one, so the last kind begun is outermost and the first state lies deepest. The saved form nests
// the same way.
TEST(MovementSavedRecords, APiggybackChainReadsBackInOrder) {
  LocomotorState drive{.kind = LocomotorKind::Drive,
                       .runtime_payload = LocomotorRuntimePayload::for_kind(LocomotorKind::Drive, 3)};
  LocomotorState state = drive;
  // ASSERT, because the later lines look through two stashes; if either step were refused there
  // would be nothing there to look at.
  ASSERT_TRUE(state.begin_piggyback(LocomotorKind::Teleport, 4));
  ASSERT_TRUE(state.begin_piggyback(LocomotorKind::Fly, 5));
  const LocomotorState loaded = round_trip(state);
  EXPECT_EQ(loaded, state);
  // The stashes must be known to exist before they are dereferenced below, and ASSERT ends the
  // test if one is missing.
  ASSERT_TRUE(loaded.piggyback);
  ASSERT_TRUE(loaded.piggyback->piggyback);
  EXPECT_EQ(loaded.kind, LocomotorKind::Fly);
  EXPECT_EQ(loaded.piggyback->kind, LocomotorKind::Teleport);
  EXPECT_EQ(loaded.piggyback->piggyback->kind, LocomotorKind::Drive);
  // The state that began the chain has no stash of its own, which is what ends the nesting.
  EXPECT_FALSE(loaded.piggyback->piggyback->piggyback);

  // Each state opens with its kind (4 bytes), powered and its piggyback's
  // tag: the innermost state's tag 0 is byte 17; a tag 2 there is refused.
  auto bytes = *util::save_codec::serialize(state);
  // A stashed state starts right after its tag, ahead of the outer state's payload. Six bytes per
  // level put the tags at 5, 11 and 17. Checking them first makes sure that the byte changed next
  // really is the innermost tag.
  ASSERT_EQ(bytes[5], 1);
  ASSERT_EQ(bytes[11], 1);
  ASSERT_EQ(bytes[17], 0);
  bytes[17] = 2;
  auto refused = util::save_codec::deserialize<LocomotorState>(bytes);
  // error() may be asked for only when the read has failed, so the test stops here if the bytes
  // were accepted. The message shows that a refusal two levels down reaches the outermost caller.
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().message(), "invalid Option tag 2");
}

// Checks the exact message for bad bool bytes, option tags and variant indexes, and for input that
// ends too early. The expected text also tells the causes apart, so a case cannot pass by failing
// for another reason.
TEST(MovementSavedRecords, CraftedBytesAreRefused) {
  using namespace sim;
  // The answer is worked out while the table is built, as the bytes are read there; the loop at
  // the end just compares strings.
  struct Case {
    std::string name;
    std::string answer;
    std::string expected;
  };
  // Each bad byte sits at a fixed offset: reversed is byte 8 after two four-byte numbers, the
  // bridge kind is bytes 9 to 12, and the zone size's tag is byte 12 after the strength and an
  // empty list's count. The tunnel input announces two members but holds one. A whole FlyRuntime
  // takes 47 bytes; 31 come before its two speeds, so a cut after 40 falls one byte into the
  // second speed.
  const std::vector<Case> cases = {
      {"reversed 2", read_answer<locomotion::track_process::TrackProgress>("00 00 00 00 00 00 00 00 02 00 00 00 00"),
       "invalid bool byte 2"},
      {"track cut short", read_answer<locomotion::track_process::TrackProgress>("00 00 00 00 00 00 00 00 00"),
       "unexpected end of input"},
      {"gate cut short", read_answer<gate_runtime::BuildingGateRuntime>("00 00 00 00 00 00 00"),
       "unexpected end of input"},
      {"latch 2", read_answer<building_entry::BuildingEntryLatches>("00 02 00"), "invalid bool byte 2"},
      {"bridge kind 2", read_answer<bridge_state::BridgeEndpointRecord>("00 00 00 00 00 00 00 00 00 02 00 00 00"),
       "invalid value: integer `2`, expected variant index 0 <= i < 2"},
      {"bridge size tag 2", read_answer<bridge_state::BridgeRuntimeState>("00 00 00 00 00 00 00 00 00 00 00 00 02"),
       "invalid Option tag 2"},
      {"tunnel members cut short",
       read_answer<onyx_tunnel::OnyxTunnels>(
           "01 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 02 00 00 00 00 00 00 00 07 00 00 00 00 00 00 "
           "00"),
       "unexpected end of input"},
      {"fall parachuted 2", read_answer<object_fall::ObjectFallState>("00 00 00 00 02 00 00 00 00"),
       "invalid bool byte 2"},
      {"fall animation tag 2", read_answer<object_fall::ObjectFallState>("00 00 00 00 00 02 00 00 00"),
       "invalid Option tag 2"},
      {"tube cut short", read_answer<movement::tube_movement::LowBridgeTubeMovementState>("00 00 00 00 00 00"),
       "unexpected end of input"},
      {"fly landing 2",
       read_answer<locomotion::fly_height::FlyRuntime>(
           "00 00 00 00 00 02 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 "
           "00 00 00 00 00 00 00 00 00 00 00 00"),
       "invalid bool byte 2"},
      {"fly cut after 40",
       read_answer<locomotion::fly_height::FlyRuntime>(
           "00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 "
           "00 00 00 00 00"),
       "unexpected end of input"},
  };
  for (const Case& c : cases) EXPECT_EQ(c.answer, c.expected) << c.name;
}

// Networks are saved in the order they were first asked for, and members in the order they were
// added; neither is sorted.
TEST(MovementSavedRecords, TunnelNetworksKeepCreationAndEntryOrder) {
  sim::onyx_tunnel::OnyxTunnels tunnels;
  // network() creates the entry for a house and tunnel on first use and finds it again later, so
  // these three calls make two networks. Tunnel 1 comes before tunnel 0 to show that the number
  // does not decide the place.
  tunnels.network(sim::intern::InternedId{2}, 1).members.push_back(7);
  tunnels.network(sim::intern::InternedId{2}, 0).members.push_back(4);
  // Goes back to the first network after the second was made: 9 must land behind 7 and not start a
  // third entry.
  tunnels.network(sim::intern::InternedId{2}, 1).members.push_back(9);
  ASSERT_EQ(tunnels.networks.size(), 2u);
  // House 2 in four bytes, tunnel 1 in eight, the member count 2 in eight, then 7 and 9 in eight
  // bytes each: 36 bytes in all.
  EXPECT_EQ(saved_hex(tunnels.networks[0]),
            "02 00 00 00 01 00 00 00 00 00 00 00 02 00 00 00 00 00 00 00 07 00 00 00 00 00 00 00 09 00 00 00 00 00 00 "
            "00");
  const auto loaded = round_trip(tunnels);
  EXPECT_EQ(loaded, tunnels);
  // The positions are checked after loading as well, so a reader that reordered the networks by
  // tunnel number would fail here.
  EXPECT_EQ(loaded.networks[0].tunnel, 1u);
  EXPECT_EQ(loaded.networks[0].members.back(), 9u);
  EXPECT_EQ(loaded.networks[1].tunnel, 0u);
  // Without networks just the list's eight-byte count of zero is left.
  EXPECT_EQ(saved_hex(sim::onyx_tunnel::OnyxTunnels{}), "00 00 00 00 00 00 00 00");
}

}  // namespace
