#pragma once

// The platform bridge's side of the game-data import. The platform layer
// shows its document picker, copies the picked ZIP and then calls the C
// entry points below in order: tilm_pack_started, then tilm_pack_install
// (or tilm_pack_failed when it cannot even start). The bridge keeps whether
// an import is running and the import's cancel flag, and notes the import's
// events in the import event queue.
//
// The platform layer's own services (the picker, the volume's free bytes)
// are hooks it installs once; without them there is no picker and no figure
// of its own, so the free space is the file system's.

#include <cstdint>
#include <expected>
#include <filesystem>

#include "util/io_error.h"
#include "util/resource_pack.h"

namespace util::ios_pack_import {

struct Platform {
  bool (*show_zip_picker)();                     // true when the picker was shown
  std::int64_t (*free_bytes)(const char* path);  // negative when it has no figure
};

// True when this call installed the platform's hooks.
bool install_platform(Platform platform);

bool running();

// False while an import is running; else the platform's picker answer.
bool pick();

// Raises the running import's cancel flag and gives true; false when no
// import is running.
bool cancel();

// The platform's figure when it has one, else resource_pack::free_space. A
// path holding a NUL byte fails with an invalid-input error.
std::expected<std::uint64_t, IoError> free_space(const std::filesystem::path& path);

// The completion step of an install; this platform has nothing to finish.
std::expected<void, IoError> complete(const resource_pack::Installed& installed);

}  // namespace util::ios_pack_import

extern "C" {

// Clears the cancel flag, marks an import as running and notes Started.
void tilm_pack_started(void);

// Logs "pack import: {message}", notes Failed (empty text for a null
// message) and marks the import as no longer running.
void tilm_pack_failed(const char* message);

// Installs the ZIP at the path (UTF-8) into the default settings folder,
// notes the final event and marks the import as no longer running.
void tilm_pack_install(const char* zip_path);
}
