#pragma once

// The layout id a saved game's header carries: a digest of the layout
// description of its root record. The description is traced once per
// process, on a thread of its own with a deep stack (record routines nest
// deeply, each holding a placeholder of its record), and only the id is
// kept.

#include <cstdint>
#include <expected>
#include <functional>
#include <string>
#include <string_view>

#include "util/save_codec/layout.h"
#include "util/save_codec/layout_describer.h"

namespace util::save_codec::layout {

// The first four bytes of the description's SHA-256 digest as a
// little-endian u32, with bit 31 set.
std::uint32_t layout_id(std::string_view description);

// The name and stack size of the thread a traced description runs on.
inline constexpr std::string_view kTraceThreadName = "snapshot layout";
inline constexpr std::size_t kTraceStackBytes = std::size_t{8} << 20;

using DescriptionRun = std::function<std::expected<std::string, Error>()>;

// The layout id of the description `run` gives. A description that fails
// is a fault of the build, never of any input: it stops the program with
// "cannot describe the snapshot layout: {}".
std::uint32_t traced_snapshot_layout(const DescriptionRun& run);

// traced_snapshot_layout on a new thread named "snapshot layout" with an
// 8 MiB stack, waited for; when that thread cannot be started, or its run
// ends by an exception, it runs again on the calling thread.
std::uint32_t traced_on_a_game_stack(const DescriptionRun& run);

// The layout id of Root, traced on first use (concurrent first users wait
// for one computation) and kept for the rest of the run.
template <class Root>
std::uint32_t kept_layout_id() {
  static const std::uint32_t id = traced_on_a_game_stack([] { return describe<Root>(); });
  return id;
}

}  // namespace util::save_codec::layout
