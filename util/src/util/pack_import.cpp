/*
 * Runs a resource pack install and turns its result into one import event, which is returned to
 * the caller and not queued here. Progress takes another route: the installer calls ProgressNotes,
 * which hands its notes to import_status while the install runs. The completion callback runs only
 * after a successful install, and an error from it turns the outcome into Failed.
 */
#include "util/pack_import.h"

#include "util/log.h"
#include "util/utf8.h"

namespace util::pack_import {
namespace {

constexpr std::string_view kLog = "tilmark_util::util::pack_import";

import_status::ImportEvent failed(const resource_pack::PackError& error) {
  std::string message = error.message();
  log::error(kLog, "pack import: {}", message);
  return import_status::Failed{std::move(message)};
}

}  // namespace

void ProgressNotes::operator()(std::uint64_t done, std::uint64_t total) {
  if (!sized_) {
    sized_ = true;
    import_status::note(import_status::Sized{total});
  }
  // The step test is strict: with last_ at 0, a done of 16,777,215 notes nothing and 16,777,216
  // does. The second test reports the end even when the last stretch is shorter than a step. done
  // must not fall below last_, because the unsigned difference would wrap and count as a step.
  if (done - last_ > kReportStep || done == total) {
    last_ = done;
    import_status::note(import_status::Advanced{done});
  }
}

import_status::ImportEvent install(const std::filesystem::path& zip_path, const std::filesystem::path& root,
                                   const resource_pack::CancelFlag& cancel, const resource_pack::FreeSpace& free_space,
                                   const Completion& completion, const resource_pack::FileOps& ops) {
  log::info(kLog, "pack import: unpacking {} into {}", zip_path.string(), root.string());
  ProgressNotes notes;
  auto installed = resource_pack::install(
      zip_path, root, cancel, free_space, [&notes](std::uint64_t done, std::uint64_t total) { notes(done, total); },
      ops);
  if (!installed) {
    const resource_pack::PackError& error = installed.error();
    switch (error.kind()) {
      case resource_pack::PackError::Kind::NoSpace:
        log::error(kLog, "pack import: {} bytes needed, {} free", error.needed(), error.free());
        return import_status::NoSpace{error.needed(), error.free()};
      case resource_pack::PackError::Kind::Cancelled:
        return import_status::Cancelled{};
      default:
        return failed(error);
    }
  }
  if (auto completed = completion(*installed); !completed) {
    return failed(resource_pack::PackError::io(completed.error()));
  }
  log::info(kLog, "pack import: installed {}", resource_pack::debug_form(*installed));
  return import_status::Finished{utf8::decode_lossy(installed->game.string())};
}

}  // namespace util::pack_import
