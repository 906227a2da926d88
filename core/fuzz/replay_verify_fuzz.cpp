// The replay verification tool's whole road over a folder unpacked from the
// input: the replay file "replay.json" is loaded, then verified against the
// folder as its game data with the folder as the place of the map beside
// it. Missing archives are added, so the store opens. Any answer is fine;
// the road must end in one without a crash.

#include <cstddef>
#include <cstdint>
#include <span>

#include "assets/tests/store_folder.h"
#include "sim/replay/replay_log.h"
#include "sim/replay/replay_runner.h"
#include "test_support/fuzz_folder.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  namespace folder = test_support::fuzz_folder;
  const std::filesystem::path root = folder::scratch() / "game";
  folder::write(root, std::span(data, size));
  store_folder::add_required_archives(root);
  auto log = sim::replay::replay_log::ReplayLog::load(root / "replay.json");
  if (!log) {
    static_cast<void>(log.error().message());
    return 0;
  }
  auto verified = sim::replay::replay_runner::verify(root, *log, root);
  if (verified) {
    static_cast<void>(verified->to_json());
  } else {
    static_cast<void>(verified.error().message());
  }
  return 0;
}
