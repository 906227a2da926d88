#pragma once

// The parity digest's file: the sink of the simulation's parity lines that
// appends them to the file named by the environment variable
// "TILMARK_PARITY_DIGEST", one line each, flushed as it is written.

#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <string_view>
#include <vector>

#include "sim/diagnostics/parity_digest.h"
#include "util/io_error.h"

namespace app::parity_digest_file {

inline constexpr std::string_view kEnvironmentVariable = "TILMARK_PARITY_DIGEST";

class ParityDigestFile final : public sim::parity_digest::ParityLineSink {
 public:
  ParityDigestFile(ParityDigestFile&& other) noexcept;
  ParityDigestFile& operator=(ParityDigestFile&& other) noexcept;
  ParityDigestFile(const ParityDigestFile&) = delete;
  ParityDigestFile& operator=(const ParityDigestFile&) = delete;
  ~ParityDigestFile() override;

  // None when the variable is absent, not valid UTF-8, or empty once white
  // space is trimmed; otherwise `create` on the trimmed value.
  static std::optional<std::expected<ParityDigestFile, util::IoError>> from_env();
  // Creates the missing parent folders, then creates the file, or appends to
  // it when it is an existing regular file; never truncates. A symbolic link
  // or any other kind of file at the path is an error.
  static std::expected<ParityDigestFile, util::IoError> create(const std::filesystem::path& path);

  // Appends the line and a line feed and flushes them; the count grows only
  // on success.
  util::Result<> write_line(std::string_view line) override;

  const std::filesystem::path& path() const { return path_; }
  std::uint64_t records_written() const { return records_; }

 private:
  ParityDigestFile(int fd, std::filesystem::path path);
  std::expected<void, util::IoError> flush();

  int fd_ = -1;
  std::filesystem::path path_;
  std::vector<std::uint8_t> buffer_;
  std::uint64_t records_ = 0;
};

}  // namespace app::parity_digest_file
