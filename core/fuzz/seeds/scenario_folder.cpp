// Seeds for the headless scenario target: a game folder whose "du2.mix" holds
// a temperate theater of one clear tile, with a small map of clear cells, as
// the tests' theater, tile and map writers make them.

#include <cstdint>
#include <string>
#include <vector>

#include "assets/tests/mix_test_writer.h"
#include "assets/tests/tmp_test_writer.h"
#include "map/tests/map_file_test_writer.h"
#include "map/tests/packed_test_writer.h"
#include "test_support/fuzz_folder.h"
#include "test_support/fuzz_seeds.h"

namespace {

using test_support::fuzz_seeds::Register;
using test_support::fuzz_seeds::Seed;
namespace folder = test_support::fuzz_folder;
using folder::text;
using Bytes = std::vector<std::uint8_t>;

Bytes mix(const std::vector<mix_test::File>& files) { return mix_test::write(mix_test::pack(files)); }

// Fills 768 bytes as 256 entries of three equal bytes, since i / 3 stays the same across an entry.
// The remainder keeps each byte in 0 to 63: with shift 1, entry 62 holds 63 and entry 63 wraps to
// 0.
Bytes pal(std::uint8_t shift) {
  Bytes out(768);
  for (std::size_t i = 0; i < out.size(); ++i) out[i] = static_cast<std::uint8_t>((i / 3 + shift) % 64);
  return out;
}

// Both coordinates run from 1 to side - 1, so side 32 gives 31 * 31 = 961 records, and a side of 1
// or less packs an empty list.
std::string clear_cells(int side) {
  std::vector<std::vector<std::uint8_t>> records;
  for (int y = 1; y < side; ++y) {
    for (int x = 1; x < side; ++x) {
      records.push_back(packed_test::cell_record(static_cast<std::int16_t>(x), static_cast<std::int16_t>(y), 0));
    }
  }
  return map_file_test::iso_pack(records);
}

std::vector<Seed> headless_scenario_seeds() {
  const Bytes clear = tmp_test::write_tmp(1, 1, 8, 4, {tmp_test::Cell{}});
  // The ini text declares one tile with the file name clear, and clear01.tem in the same archive
  // is its image, so the two must change together.
  const Bytes theater =
      mix({{"temperatmd.ini", text("[General]\n[TileSet0000]\nTilesInSet=1\nFileName=clear\nSetName=Clear\n")},
           {"clear01.tem", clear},
           {"isotem.pal", pal(1)},
           {"unittem.pal", pal(2)}});
  const Bytes du2 = mix({{"du2.mix.txt", text("du2.mix")}, {"temperat.mix", theater}});
  const std::string lit =
      "[Map]\nSize=0,0,16,16\nLocalSize=0,0,16,16\nTheater=TEMPERATE\n[Basic]\nTimerInherit=yes\n"
      "[Lighting]\nAmbient=0.5\nRed=0.8\nNukeAmbientChangeRate=3\n" +
      clear_cells(32);
  // The second folder has no du2.mix, and its map names a theater for which the folder holds no
  // files.
  return {{"clear-field", folder::pack({{"du2.mix", du2}, {"scenario.map", text(lit)}})},
          {"no-theater", folder::pack({{"scenario.map", text("[Map]\nSize=0,0,8,8\nTheater=SNOW\n")}})}};
}

const Register kHeadlessScenario("headless_scenario_fuzz", headless_scenario_seeds);

}  // namespace
