// Seeds for the theater and scenario listing targets, whose inputs are
// folders packed into one input: a theater archive inside "du2.mix" as the
// tests build it, and a game folder of maps, catalogs and a mission archive.

#include <cstdint>
#include <string>
#include <vector>

#include "assets/tests/mix_test_writer.h"
#include "map_file_test_writer.h"
#include "test_support/fuzz_folder.h"
#include "test_support/fuzz_seeds.h"

namespace {

using test_support::fuzz_seeds::Register;
using test_support::fuzz_seeds::Seed;
namespace folder = test_support::fuzz_folder;
using folder::text;
using Bytes = std::vector<std::uint8_t>;

Bytes mix(const std::vector<mix_test::File>& files) { return mix_test::write(mix_test::pack(files)); }

// Fills 256 colours of three bytes each. i / 3 is the same for all three bytes, so each colour is
// a grey, and % 64 keeps it in 0 to 63: with shift 1, colour 0 is 1 and colour 63 wraps to 0.
// Different shifts make palettes that can be told apart.
Bytes pal(std::uint8_t shift) {
  Bytes out(768);
  for (std::size_t i = 0; i < out.size(); ++i) out[i] = static_cast<std::uint8_t>((i / 3 + shift) % 64);
  return out;
}

// The theater target takes its first byte as flags and unpacks the folder from the second, so the
// flags go before the packed files.
Bytes with_flags(std::uint8_t flags, const std::vector<folder::File>& files) {
  Bytes out{flags};
  const Bytes packed = folder::pack(files);
  out.insert(out.end(), packed.begin(), packed.end());
  return out;
}

std::vector<Seed> theater_seeds() {
  // BridgeSet=1 points at [TileSet0001], which has a tile count but no FileName. [TileSet0000]
  // counts two tiles, answered by clear01.tem and clear02.tem in the archive below; clear01a.tem
  // is a further file for the first.
  const std::string ini =
      "[General]\nBridgeSet=1\nTunnels=0\nBridgeMiddle2=3\n"
      "[TileSet0000]\nTilesInSet=2\nFileName=clear\nSetName=Clear\n"
      "[TileSet0001]\nTilesInSet=16\nSetName=Bridges\n";
  const Bytes theater = mix({{"temperatmd.ini", text(ini)},
                             {"clear01.tem", text("retail 1")},
                             {"clear01a.tem", text("retail 1a")},
                             {"clear02.tem", text("retail 2")},
                             {"isotem.pal", pal(1)},
                             {"unittem.pal", pal(2)}});
  // The theater archive is nested as a member of du2.mix, so its tiles are reached only by opening
  // one archive inside another.
  const Bytes du2 = mix({{"du2.mix.txt", text("du2.mix")}, {"temperat.mix", theater}});
  const std::string snow_ini = "[General]\n[TileSet0000]\nTilesInSet=1\nFileName=ice\nSetName=Ice\n";
  const Bytes ice = mix({{"ice01.sno", text("ice 1")}});
  // In the flags the low four bits pick the theater, 0x80 chooses the scenario load, and otherwise
  // the high four bits modulo 3 give the load mode. So 0x00 is temperate in mode 0, 0x10 temperate
  // in mode 1, and 0x81 snow through the scenario load, which can ask for ice.mix and ice.ini.
  return {{"installed-temperate", with_flags(0x00, {{"temperatmd.ini", text(ini)}, {"du2.mix", du2}})},
          {"loose-tiles", with_flags(0x10, {{"du2.mix", du2}, {"clear01.tem", text("loose 1")}})},
          {"ice-snow", with_flags(0x81, {{"snowmd.ini", text(snow_ini)},
                                         {"isosno.pal", pal(3)},
                                         {"unitsno.pal", pal(4)},
                                         {"ice.mix", ice},
                                         {"ice.ini", text("[IceTiles]\n")}})}};
}

// The maps differ only in their [Basic] name, so the name tells which copy of a map was read.
std::string named_map(const std::string& name) {
  return map_file_test::map_text("0,0,50,40", "[Basic]\nName=" + name + "\n");
}

std::vector<Seed> scenario_sources_seeds() {
  // A mission archive with its own catalog: the entry PACKED names both the section with the
  // player limits and the member PACKED.MAP.
  const Bytes pack =
      mix({{"PACK.PKT", text("[MultiMaps]\n1=PACKED\n[PACKED]\nMinPlayers=2\nMaxPlayers=6\nDescriptionText=Packed\n")},
           {"PACKED.MAP", text(named_map("Inside"))}});
  // The target lists "game/" and takes "downloaded/" beside it as the downloaded maps, so these
  // prefixes decide where a file counts. MapA.mpr and mapa.mpr differ only in case across the two
  // folders, and the catalog entry ../OUTSIDE has no file here.
  return {{"every-place", folder::pack({{"game/missionsmd.pkt", text("[MultiMaps]\n1=CAT\n")},
                                        {"game/CAT.MAP", text(named_map("Catalogued"))},
                                        {"game/extra.pkt", text("[MultiMaps]\n1=LOOSE\n2=../OUTSIDE\n")},
                                        {"game/LOOSE.MAP", text(named_map("From the game"))},
                                        {"game/pack.mdo", pack},
                                        {"game/MapA.mpr", text(named_map("Game copy"))},
                                        {"downloaded/mapa.mpr", text(named_map("Downloaded copy"))},
                                        {"downloaded/other.map", text(named_map("Other"))}})},
          {"plain-maps",
           folder::pack({{"game/a.map", text(named_map("Lake"))}, {"game/b.mmx", text(named_map("Hills"))}})}};
}

const Register kTheater("theater_fuzz", theater_seeds);
// These seeds carry no flags byte, because this target unpacks its whole input as a folder.
const Register kScenarioSources("scenario_sources_fuzz", scenario_sources_seeds);

}  // namespace
