// Seeds for the launch and replay record targets, written by the system's
// own writers: a launch session in JSON and in its saved form, a saved
// command envelope, a network timing, native records, and a replay document
// of a header and two ticks (no world behind it, so its bytes move only with
// the format).

#include <cstdint>
#include <string>
#include <vector>

#include "sim/command/command.h"
#include "sim/command/native_records.h"
#include "sim/command_queue/timing.h"
#include "sim/replay/replay_log.h"
#include "sim/session/launch_session.h"
#include "test_support/fuzz_seeds.h"

namespace {

using test_support::fuzz_seeds::Register;
using test_support::fuzz_seeds::Seed;
using test_support::fuzz_seeds::text;

sim::session::SkirmishLaunchSession two_humans() {
  std::vector<sim::session::SkirmishHumanSlot> humans(2);
  for (std::uint8_t row = 0; row < 2; ++row) {
    humans[row].raw_slot_index = row;
    humans[row].name = row == 0 ? "ann" : "bea";
    humans[row].slot.color_index = row;
  }
  return sim::session::SkirmishLaunchSession::from_rows({}, std::nullopt, humans, 0, {}, {});
}

std::vector<Seed> launch_record_seeds() {
  namespace command = sim::command;
  std::vector<Seed> seeds;
  const auto session = two_humans();
  if (auto json = sim::session::launch_session_to_json(session)) seeds.push_back({"session.json", text(*json)});
  if (auto bytes = sim::session::launch_session_to_bytes(session)) seeds.push_back({"session.bin", *bytes});
  seeds.push_back({"move.envelope", command::encode({3, 40, command::Move{9, 12, 30}})});
  seeds.push_back({"attack.envelope", command::encode({2, 41, command::Attack{9, 17}})});
  seeds.push_back({"select.envelope", command::encode({2, 42, command::Select{{9, 17}, false}})});
  seeds.push_back({"module-message.envelope", command::encode({2, 43, command::ModuleMessage{1, {4, 5, 6}}})});
  seeds.push_back({"paid-super.envelope", command::encode({2, 44, command::CompletePaidSuperWeapon{{1, 2, 3}, 4, 5}})});
  const std::int8_t houses[] = {0, 1};
  seeds.push_back({"timing.json", text(sim::command_queue::timing::timing_to_json(
                                      sim::command_queue::timing::NetworkCommandTiming::create(0, 4, 30, houses)))});
  command::RecordBytes move{};
  command::MegaMissionRecord::write_into({command::TargetNull{}, command::OrderMove{34, 12}, 77, 9, 3, 0}, move);
  seeds.push_back({"megamission.record", {move.begin(), move.end()}});
  if (auto paid = command::PaidSuperRecord::encode({5, 9, 1, 2, 40, 50, 0, command::PaidSuperRecord::Stage::Begin})) {
    seeds.push_back({"paid-super.record", {paid->begin(), paid->end()}});
  }
  return seeds;
}

std::vector<Seed> replay_log_seeds() {
  sim::replay::replay_log::ReplayHeader header;
  header.map_name = "field.map";
  sim::replay::replay_log::ReplayLog log(header);
  log.record_tick(1, {}, 0x1234);
  log.record_tick(2, {{3, 2, sim::command::Move{9, 12, 30}}}, 0x5678);
  std::vector<Seed> seeds = {{"two-ticks.json", text(log.json_text())}};
  // One command of every kind, each at its defaults.
  sim::replay::replay_log::ReplayLog every(header);
  std::vector<sim::command::CommandEnvelope> kinds;
  for (std::uint32_t kind = 0; kind < sim::command::kKindCount; ++kind) {
    kinds.push_back({3, 2, sim::command::default_command(kind)});
  }
  every.record_tick(2, kinds, 0x5678);
  seeds.push_back({"every-kind.json", text(every.json_text())});
  return seeds;
}

const Register kLaunchRecords("launch_records_fuzz", launch_record_seeds);
const Register kReplayLog("replay_log_fuzz", replay_log_seeds);

}  // namespace
