/*
 * Turns a panic, a start-up error or a lost graphics device into a titled text and sends it
 * through one gate that lets a single message out. A panic on the main thread goes straight there;
 * one on another thread is stored until the failure is raised again, when the stored description
 * can stand in for the bare payload. One mutex guards the recorded thread, the stored panic and
 * the output function, while the two flags are atomics.
 */
#include "app/system_dialog.h"

#include <array>
#include <atomic>
#include <cstdio>
#include <mutex>
#include <thread>

#include "i18n/catalog.h"
#include "util/logging.h"

namespace app::system_dialog {
namespace {

// Limits the panic text alone: the log line is filled in beside it and keeps its full length.
constexpr std::size_t kMostPanicCharacters = 600;

std::atomic<bool> g_enabled = false;
std::atomic<bool> g_shown = false;
std::mutex g_mutex;
std::optional<std::thread::id> g_main_thread;
std::optional<std::string> g_worker_panic;
std::function<void(std::string_view)> g_output;

bool on_main_thread() {
  // False for every caller until a main thread is recorded, so an earlier panic is stored, not
  // shown.
  std::lock_guard lock(g_mutex);
  return g_main_thread && *g_main_thread == std::this_thread::get_id();
}

std::string log_line() {
  if (auto path = util::logging::log_file()) return i18n::tr_fill("TILM:LogFileDetails", {{"path", path->string()}});
  return i18n::tr("TILM:NoLogFile");
}

// The first `most` characters (code points) of a UTF-8 text, with "…" when
// cut.
std::string cut(std::string_view text, std::size_t most) {
  std::size_t characters = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    // Bytes of the form 10xxxxxx continue a code point and are not counted, so the cut falls
    // between characters. With a limit of 2, "aéb" is cut at byte 3 and gives "aé…", while "aé"
    // comes back whole.
    if ((static_cast<unsigned char>(text[i]) & 0xC0) == 0x80) continue;
    if (characters == most) return std::string(text.substr(0, i)) + "\u2026";
    ++characters;
  }
  return std::string(text);
}

void write(const Message& message) {
  const std::string whole = message.title + "\n\n" + message.text + "\n";
  std::function<void(std::string_view)> output;
  {
    // The function is copied under the lock and called after it, so an output that calls back into
    // set_output does not deadlock.
    std::lock_guard lock(g_mutex);
    output = g_output;
  }
  if (output) {
    output(whole);
  } else {
    std::fwrite(whole.data(), 1, whole.size(), stderr);
  }
}

// Crash, graphics-loss and start-up messages: the first one only.
void show_once(const Message& message) {
  // The enabled flag is tested first, so a message dropped before enabling does not use up the one
  // showing. The exchange lets one thread through when several arrive together.
  if (!g_enabled.load() || g_shown.exchange(true)) return;
  write(message);
}

}  // namespace

std::optional<std::string_view> api_name(std::uint8_t index) {
  static constexpr std::array<std::string_view, 6> kNames = {"noop",       "Vulkan", "Metal",
                                                             "DirectX 12", "OpenGL", "webgpu"};
  if (index >= kNames.size()) return std::nullopt;
  return kNames[index];
}

void enable_fatal_messages() {
  {
    std::lock_guard lock(g_mutex);
    if (!g_main_thread) g_main_thread = std::this_thread::get_id();
  }
  g_enabled = true;
}

void report_panic(const util::PanicInfo& info) {
  const std::string text = info.description();
  if (on_main_thread()) {
    show_crash(text);
    return;
  }
  std::lock_guard lock(g_mutex);
  g_worker_panic = text;
}

void report_reraised_panic(std::string_view payload) {
  std::optional<std::string> stored;
  {
    std::lock_guard lock(g_mutex);
    stored = std::exchange(g_worker_panic, std::nullopt);
  }
  // An empty payload would be found in any text, so it is ruled out before the search.
  if (stored && !payload.empty() && stored->find(payload) != std::string::npos) {
    show_crash(*stored);
  } else {
    show_crash(payload);
  }
}

Message crash_message(std::string_view panic) {
  return {i18n::tr("TILM:CrashTitle"),
          i18n::tr_fill("TILM:CrashText", {{"panic", cut(panic, kMostPanicCharacters)}, {"log", log_line()}})};
}

// No graphics layer reports a lost device yet, so a crash is always shown
// as a crash.
void show_crash(std::string_view message) { show_once(crash_message(message)); }

void report_startup_failure(const util::Error& error) {
  show_once({i18n::tr("TILM:StartFailedTitle"), error.message() + "\n\n" + log_line()});
}

Message graphics_lost_message(const GraphicsLost& lost) {
  std::string text = i18n::tr("TILM:GraphicsLostText");
  auto paragraph = [&](const std::string& more) { text += "\n\n" + more; };
  if (lost.saved_as) paragraph(i18n::tr_fill("TILM:GraphicsLostSaved", {{"name", *lost.saved_as}}));
  // The default 255 lies past the six names, so no retry paragraph is added.
  if (auto api = api_name(lost.next_api)) paragraph(i18n::tr_fill("TILM:GraphicsLostRetry", {{"api", *api}}));
  paragraph(log_line());
  paragraph(i18n::tr_fill("TILM:GraphicsLostDetails", {{"error", lost.message}}));
  return {i18n::tr("TILM:GraphicsLostTitle"), std::move(text)};
}

void report_graphics_lost(const GraphicsLost& lost) { show_once(graphics_lost_message(lost)); }

void set_output(std::function<void(std::string_view)> output) {
  std::lock_guard lock(g_mutex);
  g_output = std::move(output);
}

void reset_for_test() {
  g_shown = false;
  std::lock_guard lock(g_mutex);
  g_worker_panic.reset();
}

}  // namespace app::system_dialog
