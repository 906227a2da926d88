/*
 * Joins the platform layer's C calls to the game-data import through two shared flags: one says
 * that an import is running, the other asks it to stop. The started call opens a run, and the
 * failed or install call notes a final event and closes it. While a run is open, pick refuses and
 * cancel can raise the flag that install was given.
 */
#include "util/ios_pack_import.h"

#include <atomic>
#include <string>

#include "util/config.h"
#include "util/hook_cell.h"
#include "util/import_status.h"
#include "util/log.h"
#include "util/pack_import.h"
#include "util/utf8.h"

namespace util::ios_pack_import {
namespace {

constexpr std::string_view kLog = "tilmark_util::util::ios_pack_import";

hook_cell::HookCell<Platform>& platform() {
  static hook_cell::HookCell<Platform> hooks;
  return hooks;
}

std::atomic<bool>& running_flag() {
  static std::atomic<bool> flag{false};
  return flag;
}

resource_pack::CancelFlag& cancel_flag() {
  static resource_pack::CancelFlag flag{false};
  return flag;
}

}  // namespace

bool install_platform(Platform hooks) { return platform().fill(hooks); }

bool running() { return running_flag().load(); }

bool pick() {
  if (running()) return false;
  const Platform* hooks = platform().get();
  return hooks != nullptr && hooks->show_zip_picker != nullptr && hooks->show_zip_picker();
}

bool cancel() {
  if (!running()) return false;
  cancel_flag().store(true);
  return true;
}

std::expected<std::uint64_t, IoError> free_space(const std::filesystem::path& path) {
  // c_str() would end at the NUL for its reader, and the platform would measure a different path.
  if (path.native().find('\0') != std::string::npos) {
    return std::unexpected(IoError::custom(IoErrorKind::InvalidInput, "file name contained an unexpected NUL byte"));
  }
  const Platform* hooks = platform().get();
  if (hooks != nullptr && hooks->free_bytes != nullptr) {
    const std::int64_t bytes = hooks->free_bytes(path.c_str());
    // 0 is a real figure, a full volume; only a negative one falls through to the file system's.
    if (bytes >= 0) return static_cast<std::uint64_t>(bytes);
  }
  return resource_pack::free_space(path);
}

std::expected<void, IoError> complete(const resource_pack::Installed&) { return {}; }

}  // namespace util::ios_pack_import

namespace ipi = util::ios_pack_import;

extern "C" void tilm_pack_started(void) {
  // Cleared before the run opens: cancel() acts only on an open run, so a request made once it is
  // open is not wiped out here.
  ipi::cancel_flag().store(false);
  ipi::running_flag().store(true);
  util::import_status::note(util::import_status::Started{});
}

extern "C" void tilm_pack_failed(const char* message) {
  const std::string text = message == nullptr ? std::string() : util::utf8::decode_lossy(message);
  util::log::error(ipi::kLog, "pack import: {}", text);
  util::import_status::note(util::import_status::Failed{text});
  ipi::running_flag().store(false);
}

extern "C" void tilm_pack_install(const char* zip_path) {
  auto root = util::config::default_settings_dir();
  if (!root) {
    util::import_status::note(util::import_status::Failed{root.error().message()});
  } else {
    const std::filesystem::path zip(zip_path == nullptr ? "" : zip_path);
    // The install's result is noted within this call, and only then does clearing the running flag
    // let pick() through again.
    util::import_status::note(
        util::pack_import::install(zip, *root, ipi::cancel_flag(), ipi::free_space, ipi::complete));
  }
  ipi::running_flag().store(false);
}
