#pragma once

// Whole-or-nothing file writes. The bytes go to a fresh staging file in the
// target's folder (".map-<pid>-<n>.tmp", created exclusively), are synced to
// stable storage, and only then does a commit step give the file its final
// name; any failure removes the staging file. A reader therefore sees the old
// content, the complete new content, or (for a new name) nothing. Also: a
// move that never replaces, an existence test and a safe open of regular
// files for reading.

#include <cstddef>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <span>
#include <type_traits>
#include <utility>
#include <vector>

#include "util/io_error.h"

namespace util::file_system {

// An open file, closed when destroyed.
class File {
 public:
  File() = default;
  explicit File(int fd) : fd_(fd) {}
  File(File&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
  File& operator=(File&& other) noexcept;
  File(const File&) = delete;
  File& operator=(const File&) = delete;
  ~File();

  // Opens an existing file for reading only.
  static std::expected<File, IoError> open_read(const std::filesystem::path& path);

  int fd() const { return fd_; }
  bool is_open() const { return fd_ >= 0; }

  // The size the file's metadata gives.
  std::expected<std::uint64_t, IoError> size() const;
  // Up to `buffer.size()` bytes; 0 at the end of the file.
  std::expected<std::size_t, IoError> read(std::span<std::uint8_t> buffer) const;
  // Appends to `out` until the end of the file or `most` bytes.
  std::expected<void, IoError> read_to_end(std::vector<std::uint8_t>& out, std::uint64_t most) const;

 private:
  int fd_ = -1;
};

namespace detail {

// Writes the bytes to a new staging file in `folder` and syncs it; returns
// its path. Nothing is left behind on failure.
std::expected<std::filesystem::path, IoError> stage(const std::filesystem::path& folder,
                                                    std::span<const std::uint8_t> bytes);

void remove_ignoring_errors(const std::filesystem::path& path);

}  // namespace detail

// Stages the bytes in `folder`, then calls `commit(staging path)`, which
// returns std::expected<void, E> with E constructible from an IoError. On a
// failed commit the staging file is removed and the commit's error returned.
template <class Commit>
auto write_staged(const std::filesystem::path& folder, std::span<const std::uint8_t> bytes, Commit&& commit)
    -> std::invoke_result_t<Commit&, const std::filesystem::path&> {
  using Result = std::invoke_result_t<Commit&, const std::filesystem::path&>;
  using Error = typename Result::error_type;
  auto staged = detail::stage(folder, bytes);
  if (!staged) return std::unexpected(Error(std::move(staged.error())));
  Result committed = std::invoke(commit, static_cast<const std::filesystem::path&>(*staged));
  if (!committed) detail::remove_ignoring_errors(*staged);
  return committed;
}

// Stages the bytes in the target's folder ("." when it has none) and moves
// the file to the target only when nothing has that name yet; an existing
// target fails with an already-exists error and stays untouched.
std::expected<void, IoError> write_new(const std::filesystem::path& target, std::span<const std::uint8_t> bytes);

// Gives the source file the target name only when nothing has that name:
// the file system's exclusive rename, or a hard link where that is missing.
// On failure the source stays where it was.
std::expected<void, IoError> persist_noclobber(const std::filesystem::path& source,
                                               const std::filesystem::path& target);

// A replacing rename, the commit step of replacing writes.
std::expected<void, IoError> rename_over(const std::filesystem::path& source, const std::filesystem::path& target);

// The bytes of a file from its current position to its end, or its first
// `most` bytes when it is longer: a caller that must tell a file above a
// limit from one at it asks for the limit plus one. The first reservation
// follows the metadata's size but never exceeds `most` or 64 MiB; a file
// that cannot be held fails with an out-of-memory error.
std::expected<std::vector<std::uint8_t>, IoError> read_capped(const File& file, std::uint64_t most);
// The same for the file at a path, opened for reading only.
std::expected<std::vector<std::uint8_t>, IoError> read_capped(const std::filesystem::path& path, std::uint64_t most);

// True when the path's metadata can be read (links followed).
bool exists(const std::filesystem::path& path);

// Opens a regular file that is not a symbolic link for reading; anything
// else fails with "{path} is not a regular file".
std::expected<File, IoError> regular_file(const std::filesystem::path& path);

}  // namespace util::file_system
