#pragma once

// The fatal messages: a crash, a start-up failure or a lost graphics device
// is told to the player once per run as a title and a text from the
// interface texts, with the log file's path; on this platform the message is
// written to standard error as the title, a blank line, the text and a line
// end. Nothing is shown until the entry enables the messages.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "util/error.h"
#include "util/panic.h"

namespace app::system_dialog {

struct GraphicsLost {
  std::string message;
  std::optional<std::string> saved_as;
  // An index into the API names; 255 for none.
  std::uint8_t next_api = 255;
};

// "noop", "Vulkan", "Metal", "DirectX 12", "OpenGL", "webgpu"; nothing
// past them.
std::optional<std::string_view> api_name(std::uint8_t index);

// Records the calling thread as the main thread and enables the messages.
void enable_fatal_messages();

// The panic hook's report: shown at once on the main thread, kept for the
// re-raise on any other.
void report_panic(const util::PanicInfo& info);
// A failure caught on a worker and raised again on the main thread.
void report_reraised_panic(std::string_view payload);
void show_crash(std::string_view message);
void report_startup_failure(const util::Error& error);
void report_graphics_lost(const GraphicsLost& lost);

struct Message {
  std::string title;
  std::string text;
  friend bool operator==(const Message&, const Message&) = default;
};
Message crash_message(std::string_view panic);
Message graphics_lost_message(const GraphicsLost& lost);

// Where messages go (standard error unless replaced), and the state of one
// run again; for tests.
void set_output(std::function<void(std::string_view)> output);
void reset_for_test();

}  // namespace app::system_dialog
