#pragma once

// Reading ZIP archives of outside origin (game-data packs), over libzip.
// Entry names come in two forms: the raw bytes as stored and a decoded text
// (UTF-8 when the bytes are UTF-8, else code page 437). The safe relative
// form of a name is its list of components when it can be unpacked below a
// destination folder: not absolute, no drive, no "." or ".." component and
// no control character; both '/' and '\' separate components. Only stored
// and deflated entries without encryption can be read, and a read fails as
// soon as the data runs past the size the central directory gives, or ends
// short of it, or does not match its CRC-32.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <expected>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "util/io_error.h"

struct zip;
struct zip_file;

namespace util::zip_reader {

// Archives with more entries are refused when opened.
inline constexpr std::uint64_t kMaxEntries = 100'000;
// The read buffer of an archive opened from a file.
inline constexpr std::size_t kReadBufferSize = 1 << 20;

// An I/O failure of the underlying file, or a fault of the archive itself.
class ZipError {
 public:
  static ZipError io(IoError error);
  static ZipError format(std::string detail);

  bool is_io() const { return io_.has_value(); }
  const IoError& io_error() const { return *io_; }  // only when is_io()
  std::string message() const;

  friend bool operator==(const ZipError&, const ZipError&) = default;

 private:
  std::optional<IoError> io_;
  std::string detail_;
};

struct EntryInfo {
  std::uint64_t index = 0;
  std::string raw_name;  // as stored (up to a NUL byte)
  std::string name;      // decoded, always valid UTF-8
  // The components below the destination; none when the name would escape.
  std::optional<std::vector<std::string>> safe_components;
  bool is_dir = false;      // the raw name ends in '/' or '\'
  bool is_symlink = false;  // made on Unix with the link file type
  std::uint64_t size = 0;   // uncompressed, as the central directory gives it
  std::uint32_t crc = 0;
};

// The safe relative components of a decoded name (see the file comment).
std::optional<std::vector<std::string>> safe_components(std::string_view name);

// Code page 437 decoded to UTF-8.
std::string decode_cp437(std::string_view bytes);

class EntryReader;

class Archive {
 public:
  Archive(Archive&&) noexcept;
  Archive& operator=(Archive&&) noexcept;
  Archive(const Archive&) = delete;
  Archive& operator=(const Archive&) = delete;
  ~Archive();

  // Opens a file; a file that cannot be opened fails with its I/O error.
  static std::expected<Archive, ZipError> open(const std::filesystem::path& path);
  // An archive over bytes that must outlive it.
  static std::expected<Archive, ZipError> open_memory(std::span<const std::uint8_t> bytes);

  std::uint64_t size() const { return entries_; }
  std::expected<EntryInfo, ZipError> entry(std::uint64_t index) const;
  std::expected<EntryReader, ZipError> open_entry(const EntryInfo& entry);

 private:
  Archive() = default;
  static std::expected<Archive, ZipError> from_source(void* source, std::unique_ptr<char[]> buffer);

  ::zip* zip_ = nullptr;
  std::unique_ptr<char[]> buffer_;  // the FILE's read buffer; outlives the archive
  std::uint64_t entries_ = 0;
};

// The data of one entry, streamed.
class EntryReader {
 public:
  EntryReader(EntryReader&&) noexcept;
  EntryReader& operator=(EntryReader&&) noexcept;
  EntryReader(const EntryReader&) = delete;
  EntryReader& operator=(const EntryReader&) = delete;
  ~EntryReader();

  // Up to `buffer.size()` bytes; 0 once the whole entry was read and checked.
  std::expected<std::size_t, ZipError> read(std::span<std::uint8_t> buffer);

 private:
  friend class Archive;
  EntryReader(::zip_file* file, const EntryInfo& entry);

  ::zip_file* file_ = nullptr;
  std::string name_;
  std::uint64_t expected_size_ = 0;
  std::uint32_t expected_crc_ = 0;
  std::uint64_t done_ = 0;
  std::uint32_t crc_ = 0;
  bool finished_ = false;
};

}  // namespace util::zip_reader
