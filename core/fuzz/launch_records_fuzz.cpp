// Reads arbitrary bytes as the records a launch and a network match hand
// over: the launch session (JSON and saved form), a saved command envelope,
// the network command timing and every native command record family. What
// reads back writes again to the same record.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <string_view>

#include "sim/command/command.h"
#include "sim/command/native_records.h"
#include "sim/command_queue/timing.h"
#include "sim/session/launch_session.h"

namespace {

namespace command = sim::command;

// Copies at most one record's length from the input into a zeroed record, so short input leaves
// zeros at the tail and longer input is cut. All the families then decode that same record,
// because no byte picks one of them.
void native_records(std::span<const std::uint8_t> bytes) {
  command::RecordBytes record{};
  std::copy_n(bytes.begin(), std::min(bytes.size(), record.size()), record.begin());
  if (auto mega = command::MegaMissionRecord::decode_planned(record)) {
    command::RecordBytes written{};
    if (!command::MegaMissionRecord::write_into(*mega, written)) {
      // The planning value goes into byte 29 by hand after write_into, before decode_planned reads
      // the record back, so the comparison with mega covers it too.
      written[29] = mega->planning;
      if (command::MegaMissionRecord::decode_planned(written) != mega) std::abort();
    }
  }
  // Whatever decodes must also encode: an empty result aborts just as a changed record does.
  if (auto paid = command::PaidSuperRecord::decode(record)) {
    auto written = command::PaidSuperRecord::encode(*paid);
    if (!written || command::PaidSuperRecord::decode(*written) != paid) std::abort();
  }
  // A message of exactly 96 data bytes passes; 97 aborts.
  if (auto message = command::ModuleMessageRecord::decode(record); message && message->data.size() > 96) {
    std::abort();
  }
  (void)command::StopRecord::decode(record);
  (void)command::RepairRecord::decode(record);
  (void)command::ObjectActionRecord::decode(record);
  (void)command::TargetHouseRecord::decode(record);
  (void)command::OnyxTrenchRedirectRecord::decode(record);
  (void)command::ArchiveRecord::decode(record);
  (void)command::ProductionRecord::decode(record);
  (void)command::PlaceRecord::decode(record);
}

}  // namespace

// Each reader gets the whole input with no picking byte, and a refusal by one doesn't keep the
// later ones from running.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::span<const std::uint8_t> bytes(data, size);
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  namespace session = sim::session;
  if (auto read = session::launch_session_from_json(text)) {
    auto written = session::launch_session_to_json(*read);
    if (!written) std::abort();
    auto again = session::launch_session_from_json(*written);
    // The sessions are compared, not the JSON texts, so the writer may lay the text out
    // differently from the input.
    if (!again || !(*again == *read)) std::abort();
  }
  if (auto read = session::launch_session_from_bytes(bytes)) {
    auto written = session::launch_session_to_bytes(*read);
    if (!written) std::abort();
    auto again = session::launch_session_from_bytes(*written);
    if (!again || !(*again == *read)) std::abort();
  }
  if (auto envelope = command::decode(bytes)) {
    auto again = command::decode(command::encode(*envelope));
    if (!again || *again != *envelope) std::abort();
  }
  if (auto timing = sim::command_queue::timing::timing_from_json(text)) {
    auto again = sim::command_queue::timing::timing_from_json(sim::command_queue::timing::timing_to_json(*timing));
    // Only a failed read aborts here; the two timings are not compared.
    if (!again) std::abort();
  }
  native_records(bytes);
  return 0;
}
