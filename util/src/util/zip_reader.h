#pragma once

// Reading ZIP archives of outside origin (game-data packs, mod parts): the
// central directory through libzip, opened with its consistency check so
// that every local header must agree with its central record (name, method,
// sizes, CRC-32); the data read raw and inflated here. Entry names come in two forms: the raw bytes as stored and a
// decoded text (UTF-8 when the bytes are UTF-8, else code page 437). The safe relative form of a name is its list of
// components when it can be unpacked below a destination folder: not absolute, no drive, no "." or ".." component and
// no control character; both '/' and '\' separate components. Only stored
// and deflated entries without encryption can be read, and a read fails as
// soon as the data runs past the size the central directory gives, or ends
// short of it, or does not match its CRC-32 (each checked once). A read into
// a buffer that holds the whole entry inflates it in one step; smaller reads
// stream.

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

#include "util/file_system.h"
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
  enum class Kind : std::uint8_t {
    Io,
    Format,             // the archive's structure, in libzip's words
    TooManyEntries,     // more than kMaxEntries; number() is the count
    Encrypted,          // an entry to open
    UnsupportedMethod,  // neither stored nor deflated; number() is the method
    Damaged,            // deflated data that does not decode
    Short,              // data that ends before the entry's size
    Long,               // data that runs past the entry's size
    Crc,                // data that does not match the entry's CRC-32
    TooLarge,           // an entry above the caller's cap; number() is its size
  };

  static ZipError io(IoError error);
  static ZipError format(std::string detail);
  // A fault of one entry, with its message.
  static ZipError entry_fault(Kind kind, std::string detail, std::uint64_t number = 0);

  Kind kind() const { return kind_; }
  bool is_io() const { return io_.has_value(); }
  const IoError& io_error() const { return *io_; }  // only when is_io()
  std::uint64_t number() const { return number_; }
  std::string message() const;

  friend bool operator==(const ZipError&, const ZipError&) = default;

 private:
  Kind kind_ = Kind::Format;
  std::optional<IoError> io_;
  std::string detail_;
  std::uint64_t number_ = 0;
};

struct EntryInfo {
  std::uint64_t index = 0;
  std::string raw_name;  // as stored (up to a NUL byte)
  std::string name;      // decoded, always valid UTF-8
  // The components below the destination; none when the name would escape.
  std::optional<std::vector<std::string>> safe_components;
  bool is_dir = false;          // the raw name ends in '/' or '\'
  bool is_symlink = false;      // made on Unix with the link file type
  std::uint32_t unix_type = 0;  // the file type bits (S_IFMT) when made on Unix, else 0
  std::uint64_t size = 0;       // uncompressed, as the central directory gives it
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
  // Reads a file that is already open (its descriptor is duplicated) through
  // a read buffer of `buffer_size` bytes.
  static std::expected<Archive, ZipError> open(const file_system::File& file, std::size_t buffer_size);
  // An archive over bytes that must outlive it.
  static std::expected<Archive, ZipError> open_memory(std::span<const std::uint8_t> bytes);

  std::uint64_t size() const { return entries_; }
  std::expected<EntryInfo, ZipError> entry(std::uint64_t index) const;
  std::expected<EntryReader, ZipError> open_entry(const EntryInfo& entry);
  // The whole data of an entry of at most `max_size` bytes, checked as a
  // read is; a larger entry fails with TooLarge before anything is read.
  std::expected<std::vector<std::uint8_t>, ZipError> read_all(const EntryInfo& entry, std::uint64_t max_size);

 private:
  Archive() = default;
  static std::expected<Archive, ZipError> from_descriptor(int fd, std::size_t buffer_size);
  static std::expected<Archive, ZipError> from_source(void* source, std::unique_ptr<char[]> buffer);

  ::zip* zip_ = nullptr;
  std::unique_ptr<char[]> buffer_;  // the FILE's read buffer; outlives the archive
  std::uint64_t entries_ = 0;
};

// The data of one entry.
class EntryReader {
 public:
  EntryReader(EntryReader&&) noexcept;
  EntryReader& operator=(EntryReader&&) noexcept;
  EntryReader(const EntryReader&) = delete;
  EntryReader& operator=(const EntryReader&) = delete;
  ~EntryReader();

  // Up to `buffer.size()` bytes; 0 once the whole entry was read and checked.
  // A deflated entry whose size fits the buffer of the first read is
  // inflated and checked in that read with libdeflate. A stream libdeflate
  // refuses is judged again by zlib, so both paths report the same faults,
  // but for a few malformed streams libdeflate reads and zlib refuses as
  // damaged (the reserved length codes 286 and 287, more code lengths than
  // the format allows); the size and CRC-32 checks hold on both paths.
  std::expected<std::size_t, ZipError> read(std::span<std::uint8_t> buffer);

 private:
  friend class Archive;
  struct Inflater;
  struct FileCloser {
    void operator()(::zip_file* file) const;
  };
  struct InflaterDelete {
    void operator()(Inflater* inflater) const;
  };
  EntryReader(::zip_file* file, const EntryInfo& entry, bool deflated, std::uint64_t compressed_size);

  std::expected<std::size_t, ZipError> read_stored(std::span<std::uint8_t> buffer);
  std::expected<std::size_t, ZipError> read_whole(std::span<std::uint8_t> buffer);
  std::expected<std::size_t, ZipError> read_streamed(std::span<std::uint8_t> buffer);
  std::expected<std::size_t, ZipError> read_raw(std::span<std::uint8_t> buffer);
  std::expected<void, ZipError> check_end() const;

  std::unique_ptr<::zip_file, FileCloser> file_;
  std::unique_ptr<Inflater, InflaterDelete> inflater_;  // zlib's state once the entry streams
  std::string name_;
  bool deflated_ = false;
  std::uint64_t compressed_size_ = 0;
  std::uint64_t expected_size_ = 0;
  std::uint32_t expected_crc_ = 0;
  std::uint64_t done_ = 0;
  std::uint32_t crc_ = 0;  // of the inflated data so far
  bool finished_ = false;
};

}  // namespace util::zip_reader
