/*
 * Builds a small game folder out of text constants and generated bytes, then plays a scripted
 * skirmish in it and records the replay. The folder has to be written before record() runs, since
 * record() opens it, reads the duel map from it, starts the match that launch() describes and
 * steps it with the script's commands. The rules, the map, the launch and the script are tied
 * together only by matching values: the house names and their order, the order of the authored
 * units, and cells shifted by inset(). A change to one of them usually needs a change in the
 * others.
 */
#include "demo_game.h"

#include <fmt/format.h>

#include <fstream>

#include "assets/tests/csf_test_writer.h"
#include "assets/tests/mix_test_writer.h"
#include "assets/tests/shp_test_writer.h"
#include "assets/tests/tmp_test_writer.h"
#include "map/tests/map_file_test_writer.h"
#include "sim/match/match.h"
#include "sim/replay/replay_runner.h"
#include "sim/session/launch_descriptor.h"
#include "sim/world/simulation.h"
#include "util/panic.h"

namespace demo_game {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;
using sim::command::CommandEnvelope;

Bytes text(std::string_view s) { return Bytes(s.begin(), s.end()); }

// The result is itself plain bytes, so an archive can be a file inside another archive, as the
// theater archive is below.
Bytes mix(const std::vector<mix_test::File>& files) { return mix_test::write(mix_test::pack(files)); }

// A palette whose entry i has the levels (i + shift) mod 64.
Bytes palette(std::uint8_t shift) {
  // 768 bytes are 256 entries of three channels. i / 3 is the entry number, so the three channels
  // of an entry are equal and the colours are greys. With shift 4, entry 62 gets (62 + 4) % 64 =
  // 2.
  Bytes out(768);
  for (std::size_t i = 0; i < out.size(); ++i) out[i] = static_cast<std::uint8_t>((i / 3 + shift) % 64);
  return out;
}

// A one-frame 8 x 8 sprite of one colour.
Bytes sprite(std::uint8_t colour) {
  shp_test::FrameLayout frame{.width = 8, .height = 8, .data = Bytes(64, colour)};
  return shp_test::write_shp(8, 8, {frame});
}

// A failed open leaves the stream in a failed state and the write then does nothing, so the one
// check after the write covers both.
util::Result<void> write_file(const fs::path& path, const Bytes& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  if (!out) return util::fail("cannot write {}", path.string());
  return {};
}

// The sections refer to each other by name: a unit's Primary names a weapon section, whose
// Projectile and Warhead name further sections. The order under [Countries] matters too, because
// launch() picks the countries by index.
constexpr std::string_view kRules = R"([General]
Name=Demo rules

[Clear]
Foot=100%
Track=100%
Wheel=100%
Buildable=yes

[Sides]
Eastern=Azure
Western=Crimson

[Countries]
0=Azure
1=Crimson

[Azure]
UIName=Azure
Side=Eastern
Multiplay=yes

[Crimson]
UIName=Crimson
Side=Western
Multiplay=yes

[InfantryTypes]
0=TROOPER

[VehicleTypes]
0=ROVER
1=HAULER

[TROOPER]
Name=Trooper
Strength=125
Armor=none
Speed=4
Sight=5
Primary=CARBINE
Locomotor={4A582744-9839-11d1-B709-00A024DDAFD1}
Owner=Azure,Crimson
Cost=100

[ROVER]
Name=Rover
Strength=300
Armor=light
Speed=8
Sight=6
Primary=AUTOCANNON
Locomotor={4A582741-9839-11d1-B709-00A024DDAFD1}
Owner=Azure,Crimson
Cost=600

[HAULER]
Name=Hauler
Strength=450
Armor=heavy
Speed=5
Sight=5
Primary=MORTAR
Locomotor={4A582741-9839-11d1-B709-00A024DDAFD1}
Owner=Azure,Crimson
Cost=900

[CARBINE]
Damage=15
ROF=20
Range=5
Speed=100
Projectile=BOLT
Warhead=BLAST

[AUTOCANNON]
Damage=30
ROF=35
Range=6
Speed=40
Projectile=BOLT
Warhead=BLAST

[MORTAR]
Damage=450
ROF=80
Range=8
Speed=20
Projectile=BOLT
Warhead=BLAST

[BOLT]
Image=none
Arcing=no
ROT=20

[Warheads]
0=BLAST

[BLAST]
Verses=100%,90%,80%,70%,60%,50%,40%,30%,20%,10%,0%
CellSpread=0.5
PercentAtMax=1.0
)";

// The image names of the units match the .shp files that write_game_folder packs into conqmd.mix.
constexpr std::string_view kArt = R"([TROOPER]
Image=TROOPER
Sequence=InfantrySequence

[InfantrySequence]
Ready=0,1,1

[ROVER]
Voxel=no
Image=ROVER

[HAULER]
Voxel=no
Image=HAULER

[BOLT]
Image=BOLT
)";

// The map: clear ground, two start positions in opposite corners and three
// authored units of each house.
// The head of a square map of clear ground: its basic and map sections.
std::string map_head(std::string_view name, int side) {
  return fmt::format(
      "[Basic]\nName={1}\nNewINIFormat=4\nMultiplayerOnly=1\n\n"
      "[Map]\nSize=0,0,{0},{0}\nLocalSize=0,0,{0},{0}\nTheater=TEMPERATE\n\n",
      side, name);
}

// The packed cells of a square map of clear ground.
std::string clear_cells(int side) {
  // Coordinates start at 1, so row 0 and column 0 get no record: a side of 72 gives 71 * 71 = 5041
  // records.
  std::vector<Bytes> records;
  for (int y = 1; y < side; ++y) {
    for (int x = 1; x < side; ++x) {
      records.push_back(packed_test::cell_record(static_cast<std::int16_t>(x), static_cast<std::int16_t>(y), 0));
    }
  }
  return map_file_test::iso_pack(records);
}

std::string map_text() {
  std::string out = map_head("Duel field", kSide);
  // A waypoint packs both coordinates into one number, one of them times 1000. The starts are
  // cells (48, 48) and (64, 64), written as 48048 and 64064.
  out += fmt::format("[Waypoints]\n0={}\n1={}\n\n", inset(8) * 1000 + inset(8), inset(24) * 1000 + inset(24));
  // One authored object a line: owner, type, health, cell, facing, mission,
  // and the format's other fields as every line of the demo has them.
  const auto unit = [](int index, std::string_view owner, std::string_view type, int x, int y, int facing) {
    // The layout coordinates are shifted here, so callers pass unshifted ones: the first rover, at
    // 8, 8, is written at 48,48.
    return fmt::format("{}={},{},256,{},{},{},Guard,None,0,-1,0,-1,0,1\n", index, owner, type, inset(x), inset(y),
                       facing);
  };
  const auto trooper = [](int index, std::string_view owner, int x, int y, int facing) {
    // The fields are ordered differently from a vehicle's line: here the facing comes after the
    // mission, with a 0 in its place before it.
    return fmt::format("{}={},TROOPER,256,{},{},0,Guard,{},None,0,-1,0,0,1\n", index, owner, inset(x), inset(y),
                       facing);
  };
  // The script addresses these vehicles as 1 to 4 in this order, one more than their index, so
  // reordering the lines would send its orders to other units. The armies mirror each other: the
  // layout coordinates of a matching pair add up to 32 on both axes, as 9, 10 and 23, 22 do, and
  // their facings differ by 128.
  out += "[Units]\n" + unit(0, "Azure", "ROVER", 8, 8, 64) + unit(1, "Azure", "HAULER", 9, 10, 64) +
         unit(2, "Crimson", "ROVER", 24, 24, 192) + unit(3, "Crimson", "HAULER", 23, 22, 192) + "\n";
  out += "[Infantry]\n" + trooper(0, "Azure", 10, 8, 64) + trooper(1, "Crimson", 22, 24, 192) + "\n";
  out += clear_cells(kSide);
  return out;
}

}  // namespace

// Stops at the first failure and returns it; files written before that stay in the folder. A
// folder that already exists is not an error.
util::Result<void> write_game_folder(const fs::path& folder) {
  std::error_code ec;
  fs::create_directories(folder, ec);
  if (ec) return util::fail("cannot create {}: {}", folder.string(), ec.message());
  // The archives a game folder opens with; each holds at least one file.
  for (const std::string_view name : {"du2md.mix", "cachemd.mix", "cache.mix", "localmd.mix", "local.mix",
                                      "conquer.mix", "cameomd.mix", "cameo.mix"}) {
    if (auto w = write_file(folder / name, mix({{std::string(name) + ".txt", text(name)}})); !w) return w;
  }
  const Bytes clear = tmp_test::write_tmp(1, 1, 8, 4, {tmp_test::Cell{}});
  // The theater is packed as temperat.mix inside du2.mix. Its tile set has one tile with the file
  // name "clear", which is the file clear01.tem: the name, a two-digit number and the theater's
  // extension.
  const Bytes theater = mix({{"temperatmd.ini", text("[General]\n[TileSet0000]\nTilesInSet=1\n"
                                                     "FileName=clear\nSetName=Clear\n")},
                             {"clear01.tem", clear},
                             {"isotem.pal", palette(1)},
                             {"unittem.pal", palette(2)}});
  if (auto w = write_file(folder / "du2.mix", mix({{"du2.mix.txt", text("du2.mix")}, {"temperat.mix", theater}})); !w) {
    return w;
  }
  const Bytes sprites = mix({{"conqmd.mix.txt", text("conqmd.mix")},
                             {"trooper.shp", sprite(3)},
                             {"rover.shp", sprite(5)},
                             {"hauler.shp", sprite(7)},
                             {"bolt.shp", sprite(9)},
                             {"unit.pal", palette(4)}});
  if (auto w = write_file(folder / "conqmd.mix", sprites); !w) return w;
  if (auto w = write_file(folder / "rulesmd.ini", text(kRules)); !w) return w;
  if (auto w = write_file(folder / "aimd.ini", text("[General]\n")); !w) return w;
  // The string table: language 0, one label.
  const Bytes strings = csf_test::table(3, 0, {{"GUI:DEMO", {u"Duel field"}}});
  if (auto w = write_file(folder / "du2md.csf", strings); !w) return w;
  if (auto w = write_file(folder / "artmd.ini", text(kArt)); !w) return w;
  return write_file(folder / kMapName, text(map_text()));
}

util::Result<void> write_crowd_map(const fs::path& folder, int side, int per_house, std::string_view mission) {
  // Each house's block is a square of rovers a cell apart, a quarter of the
  // map's side in from its corner.
  int columns = 1;
  while (columns * columns < per_house) ++columns;
  // A tenth of the side, rounded down. This local hides the layout function inset() for the rest
  // of the function.
  const int inset = side / 10;
  // A side of at most 1000 keeps coordinates below 1000, as the waypoint packing needs. The last
  // condition keeps each block within its own half on both axes, so the two cannot overlap: side
  // 100 with 100 rovers gives 2 * (10 + 10) = 40, which fits.
  if (side > 1000 || per_house < 1 || inset < 1 || 2 * (inset + columns) > side) {
    return util::fail("{} rovers a house do not fit on a map of side {}", per_house, side);
  }
  std::string out = map_head("Crowd field", side);
  out += fmt::format("[Waypoints]\n0={}\n1={}\n\n", inset * 1000 + inset, (side - inset) * 1000 + (side - inset));
  out += "[Units]\n";
  int index = 0;
  for (int house = 0; house < 2; ++house) {
    for (int k = 0; k < per_house; ++k) {
      const int x = inset + k % columns;
      const int y = inset + k / columns;
      const bool azure = house == 0;
      // The index runs on across both houses, so keys in the section stay unique. Crimson's cells
      // are Azure's mirrored through the map's centre: on side 100, x = 10 becomes 89.
      out += fmt::format("{}={},ROVER,256,{},{},{},{},None,0,-1,0,-1,0,1\n", index++, azure ? "Azure" : "Crimson",
                         azure ? x : side - 1 - x, azure ? y : side - 1 - y, azure ? 64 : 192, mission);
    }
  }
  out += "\n" + clear_cells(side);
  // The folder must already exist, as nothing here creates it.
  return write_file(folder / kCrowdMapName, text(out));
}

// The returned function keeps no state: its orders depend only on the world's tick and the
// interned house names, so the same script can be used for several recordings.
Script skirmish_script() {
  return [](const sim::world::Simulation& world) {
    std::vector<CommandEnvelope> out;
    // The world still stands at the last computed frame, so orders for the coming one carry the
    // next tick.
    const std::uint64_t tick = world.session.tick + 1;
    const auto house = [&](std::string_view name) {
      // A name the interner does not know gives the default id instead of an error.
      return world.interner.get(name).value_or(sim::intern::InternedId{}).value;
    };
    const std::uint32_t azure = house("Azure");
    const std::uint32_t crimson = house("Crimson");
    const auto move = [&](std::uint32_t owner, std::uint64_t id, int x, int y) {
      out.push_back({owner, tick, sim::command::Move{id, inset(x), inset(y)}});
    };
    // An attack on the way: the target taken while the rover keeps going
    // where it was sent.
    const auto attack = [&](std::uint32_t owner, std::uint64_t id, std::uint64_t target, int x, int y) {
      out.push_back({owner, tick,
                     sim::command::AttackMove{id, sim::combat::attack_target::EntityTarget{target},
                                              sim::combat::attack_target::CellTarget{inset(x), inset(y)}}});
    };
    switch (tick) {
      case 5:
        move(azure, 1, 18, 16);
        move(azure, 2, 15, 19);
        break;
      case 9:
        move(crimson, 3, 13, 14);
        move(crimson, 4, 16, 12);
        break;
      case 100:
        // Handed over twenty frames before it is due.
        out.push_back({crimson, 120, sim::command::Move{4, inset(15), inset(13)}});
        break;
      case 140:
        // The destinations repeat those of the rovers' earlier moves, so the attack adds a target
        // without changing their route's end. The orders at 180 do the same for the haulers'
        // latest cells.
        attack(azure, 1, 3, 18, 16);
        attack(crimson, 3, 1, 13, 14);
        break;
      case 180:
        // The haulers' heavy shells finish the rovers the autocannons hurt.
        attack(azure, 2, 3, 15, 19);
        attack(crimson, 4, 1, 15, 13);
        break;
      // On other ticks the list stays empty and the world steps without orders.
      default:
        break;
    }
    return out;
  };
}

sim::match::LaunchDescription launch() {
  // Two houses on the map's two starts, Azure on the first: no team, so
  // enemies; no base and no extra units, so the map's authored units are
  // the whole armies.
  std::vector<sim::session::SkirmishHumanSlot> humans(2);
  for (std::uint8_t i = 0; i < 2; ++i) {
    humans[i].raw_slot_index = i;
    humans[i].name = i == 0 ? "Azure" : "Crimson";
    // Index 0 is Azure and 1 is Crimson in kRules. The slot names above must follow the same
    // order, and the script looks the houses up by these names.
    humans[i].slot.country = {i};
    humans[i].slot.color_index = static_cast<std::uint8_t>(1 + 2 * i);
    humans[i].slot.start_position = i;
  }
  sim::session::SkirmishLaunchOptions options;
  // Bases off ends the short game, as on the launch screen: a house then
  // lives by its units, not by buildings it never has.
  options.game.bases = false;
  options.game.short_game = false;
  options.game.unit_count = 0;
  auto session =
      sim::session::SkirmishLaunchSession::from_rows({}, std::string(kMapName), std::move(humans), 0, {}, options);
  auto record = sim::session::MatchLaunchDescriptor::from_resolved(std::move(session));
  // Countries, colours and starts are all fixed above, so a failure here means this function is
  // wrong. It is treated as a broken invariant because launch() has no error to return.
  if (!record) util::invariant_failed("the demo launch holds no random choice");
  return {.seed = kSeed,
          .game_mode = sim::scenario_session::ScenarioGameMode::Skirmish,
          .record = std::make_shared<const sim::session::MatchLaunchDescriptor>(std::move(*record))};
}

util::Result<sim::replay::replay_log::ReplayLog> record(const fs::path& folder, const Script& script,
                                                        std::uint32_t frames) {
  namespace runner = sim::replay::replay_runner;
  auto data = runner::open_game_data(folder);
  if (!data) return std::unexpected(std::move(data.error()));
  auto map = runner::read_map(*data, kMapName);
  if (!map) return std::unexpected(std::move(map.error()));
  // Loading the match and starting the recorder take the same description, so the replay describes
  // the match that is really played.
  const sim::match::LaunchDescription start = launch();
  auto match = runner::load_start(*data, *map, start);
  if (!match) return std::unexpected(std::move(match.error()));
  // Recording begins before the first step. The recorder works on the match, which is declared
  // earlier and therefore outlives it.
  auto recorder = runner::ReplayRecorder::begin(**match, *map, kSeed, start);
  if (!recorder) return std::unexpected(std::move(recorder.error()));
  for (std::uint32_t frame = 0; frame < frames; ++frame) {
    // The script sees the world as the previous step left it. An error is returned with its frame
    // number, counted from 0, and no partial replay is handed out.
    if (auto stepped = recorder->step(script((*match)->world())); !stepped) {
      return std::unexpected(std::move(stepped.error()).context(fmt::format("demo frame {}", frame)));
    }
  }
  // Finishing consumes the recorder, so no step can follow. With frames at 0 the loop is skipped
  // and the recording is finished at once.
  return std::move(*recorder).finish();
}

}  // namespace demo_game
