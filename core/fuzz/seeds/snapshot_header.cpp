// Seeds for the saved game header target: a current header followed by body
// bytes, one of another rules capability, and a legacy header, written by the
// system's own writers.

#include <cstdint>
#include <vector>

#include "sim/snapshot/header.h"
#include "test_support/fuzz_seeds.h"
#include "util/save_codec/entry_points.h"

namespace {

using test_support::fuzz_seeds::Register;
using test_support::fuzz_seeds::Seed;
namespace header = sim::snapshot::header;

std::vector<Seed> snapshot_header_seeds() {
  header::GameSnapshotHeader current;
  current.layout = 0x9ABCDEF1;
  current.description = "Evening";
  current.map_hash = 0x11;
  current.rules_hash = 0x22;
  current.tick = 900;
  current.save_timestamp = 1234;
  current.map_name = "Ridge";
  std::vector<Seed> seeds;
  if (auto bytes = header::write_header(current)) {
    bytes->insert(bytes->end(), {1, 2, 3});
    seeds.push_back({"current.sav", *bytes});
  }
  current.compatibility = header::RulesCompatibility::Onyx;
  if (auto bytes = header::write_header(current)) seeds.push_back({"onyx.sav", *bytes});
  header::LegacyGameSnapshotHeader legacy;
  legacy.version = 458;
  legacy.description = "Old";
  legacy.tick = 5;
  if (auto bytes = util::save_codec::serialize(legacy)) seeds.push_back({"legacy.sav", *bytes});
  return seeds;
}

const Register kSnapshotHeader("snapshot_header_fuzz", snapshot_header_seeds);

}  // namespace
