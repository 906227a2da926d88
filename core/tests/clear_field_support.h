#pragma once

// A store whose game archive holds a temperate theater of one clear tile,
// and the packed cells of a clear square map, for tests that build a match
// on open ground.

#include <cstdint>
#include <string>
#include <vector>

#include "assets/tests/mix_test_writer.h"
#include "assets/tests/tmp_test_writer.h"
#include "map/tests/map_file_test_writer.h"
#include "map/tests/packed_test_writer.h"
#include "map/tests/theater_test_support.h"

namespace clear_field {

class ClearFieldTest : public theater_test::TheaterStoreTest {
 protected:
  // "du2.mix" with its temperate theater of the one clear tile.
  void write_clear_theater() {
    const std::vector<std::uint8_t> clear = tmp_test::write_tmp(1, 1, 8, 4, {tmp_test::Cell{}});
    archive("du2.mix", {{"du2.mix.txt", store_test::text("du2.mix")},
                        {"temperat.mix",
                         store_test::mix({{"temperatmd.ini", store_test::text("[General]\n[TileSet0000]\nTilesInSet=1\n"
                                                                              "FileName=clear\nSetName=Clear\n")},
                                          {"clear01.tem", clear},
                                          {"isotem.pal", theater_test::pal(1)},
                                          {"unittem.pal", theater_test::pal(2)}})}});
  }

  // The packed map section of clear cells (1..side-1, 1..side-1).
  static std::string clear_cells(int side) {
    std::vector<std::vector<std::uint8_t>> records;
    for (int y = 1; y < side; ++y) {
      for (int x = 1; x < side; ++x) {
        records.push_back(packed_test::cell_record(static_cast<std::int16_t>(x), static_cast<std::int16_t>(y), 0));
      }
    }
    return map_file_test::iso_pack(records);
  }
};

}  // namespace clear_field
