// Seeds for the map file target: map text, a map written by the system's
// own writer, and MIX archives holding a map INI with its description or
// an included member.

#include <string>
#include <vector>

#include "assets/tests/mix_test_writer.h"
#include "map/map_export.h"
#include "map_file_test_writer.h"
#include "test_support/fuzz_seeds.h"

namespace {

using map_file_test::bytes;
using test_support::fuzz_seeds::Register;
using test_support::fuzz_seeds::Seed;

std::vector<Seed> map_file_seeds() {
  const std::string text = map_file_test::map_text(
      "0,0,50,40",
      "[Basic]\nName=Seed\nNewINIFormat=4\n[Waypoints]\n0=12034\n[Smudge]\n0=CR1,3,4\n[Terrain]\n12034=TREE01\n");
  map::map_file::MapFile map;
  map.header.width = 30;
  map.header.height = 20;
  map.cells = {{7, 3, 4, 0, 0, 0}, {-1, 5, 6, 1, 2, 0}};
  map.overlay_entries = {{3, 4, 1, 2}};
  map.waypoints[0] = {0, 3, 4};
  const std::string written = map::map_export::multiplayer_map_text(map, "Seed", 2, 2, nullptr, nullptr);
  return {
      {"text.map", bytes(text)},
      {"written.map", bytes(written)},
      {"described.mmx",
       mix_test::write(mix_test::pack(
           {{"SEED.MAP", bytes(text)}, {"SEED.INI", bytes("[MultiMaps]\n0=Seed\n[Seed]\nDescription=x\n")}}))},
      {"included.mmx", mix_test::write(mix_test::pack({{"SEED.MAP", bytes(text + "[#include]\n1=EXTRA.INI\n")},
                                                       {"EXTRA.INI", bytes("[Basic]\nName=Included\n")}}))},
  };
}

const Register kMapFile("map_file_fuzz", map_file_seeds);

}  // namespace
