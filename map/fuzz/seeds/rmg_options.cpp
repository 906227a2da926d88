// Seeds for the random-map targets: share codes of plain and extended
// options, a code of an older build, and seed files.

#include <string>
#include <vector>

#include "test_support/fuzz_seeds.h"

namespace {

using test_support::fuzz_seeds::Register;
using test_support::fuzz_seeds::Seed;
using test_support::fuzz_seeds::text;

std::vector<Seed> share_code_seeds() {
  return {{"defaults.txt", text("QR1-0020G-00104-0G400-00000-20000-00000-00001-0")},
          {"extended.txt", text("QR1-0020G-0G308-00818-65053-E50Y1-WY4C6-ZFQR1-G00G0-00000-00000-00218-60W40-J2KC")},
          {"older.txt", text("qr1 0020g 00104 0g4oo 00000 20000 00002 00005 187h8 68ydy")}};
}

std::vector<Seed> seed_file_seeds() {
  return {{"plain.sed", text("[RandomMap]\r\nDescription=4c,61,6b,65,\r\nWidth=2\r\nHeight=3\r\nNumPlayers=4\r\n"
                             "Seed=77\r\nMapType=3\r\nTheater=1\r\nTime=2\r\nTiberium=40\r\n")},
          {"extras.sed", text("[RandomMap]\nTilmUrban=yes\nTilmFair=1\nTilmMood=-1\nTilmRoads=3\nTilmWild=400\n"
                              "UrbanAreas=no\nSeed=-9\n")}};
}

const Register kShareCodes("rmg_share_code_fuzz", share_code_seeds);
const Register kSeedFiles("rmg_seed_file_fuzz", seed_file_seeds);

}  // namespace
