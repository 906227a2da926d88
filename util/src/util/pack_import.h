#pragma once

// The game-data import as the interface sees it: a resource pack install
// whose progress goes to the import event queue and whose outcome is one
// final event (Finished, Failed, NoSpace or Cancelled), all logged.

#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>

#include "util/import_status.h"
#include "util/io_error.h"
#include "util/resource_pack.h"

namespace util::pack_import {

// Progress is noted when it moved by more than this since the last note.
inline constexpr std::uint64_t kReportStep = 16'777'215;

// Lets the platform bridge finish its side of an install.
using Completion = std::function<std::expected<void, IoError>(const resource_pack::Installed&)>;

// The import's progress function: Sized (total) on the first call, then
// Advanced (done) after every 16 MiB and when done reaches the total.
class ProgressNotes {
 public:
  void operator()(std::uint64_t done, std::uint64_t total);

 private:
  bool sized_ = false;
  std::uint64_t last_ = 0;
};

import_status::ImportEvent install(const std::filesystem::path& zip_path, const std::filesystem::path& root,
                                   const resource_pack::CancelFlag& cancel, const resource_pack::FreeSpace& free_space,
                                   const Completion& completion,
                                   const resource_pack::FileOps& ops = resource_pack::system_file_ops());

}  // namespace util::pack_import
