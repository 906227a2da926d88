#pragma once

// SharedBytes: an immutable, cheaply copied window onto bytes held either in a
// reference-counted buffer (owned) or in a read-only memory map of a whole
// file (mapped). The backing lives while any view of it does; a mapped file
// holds no open descriptor.

#include <cstddef>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <memory>
#include <span>
#include <vector>

#include "util/io_error.h"

namespace assets::shared_bytes {

using ByteBuffer = std::vector<std::uint8_t>;
using SharedBuffer = std::shared_ptr<const ByteBuffer>;

class SharedBytes {
 public:
  SharedBytes();  // an empty owned view

  // Maps the whole file read-only (an empty file gives an empty view).
  static std::expected<SharedBytes, util::IoError> map_file(const std::filesystem::path& path);
  // An owned view of the whole buffer; the buffer is shared, not copied.
  static SharedBytes from(SharedBuffer buffer);
  // Takes the bytes into a new owned backing.
  static SharedBytes from_vector(ByteBuffer bytes);

  std::span<const std::uint8_t> deref() const { return {data_, len_}; }
  std::span<const std::uint8_t> as_slice() const { return deref(); }
  const std::uint8_t* data() const { return data_; }
  std::size_t size() const { return len_; }
  bool empty() const { return len_ == 0; }
  bool is_mapped() const;

  // The window's offset within its backing.
  std::size_t start() const { return start_; }

  // A view of `length` bytes at `offset` within this window, sharing the
  // backing; the range must lie inside the window.
  SharedBytes slice(std::size_t offset, std::size_t length) const;

  // On a mapped view, starts a detached "asset-read-ahead" thread that faults
  // the window's pages in; does nothing for owned bytes. Never waits, and a
  // thread that cannot start is ignored.
  void read_ahead() const;
  // The same for `length` bytes at `offset` within the window.
  void read_ahead(std::size_t offset, std::size_t length) const;

  // The worker's body: touches one byte per 4096-byte page of the range.
  // Gives the combined bytes so the reads are kept.
  static std::uint8_t touch_pages(std::span<const std::uint8_t> range);

  class Backing;

 private:
  SharedBytes(std::shared_ptr<const Backing> backing, std::size_t start, std::size_t len);

  std::shared_ptr<const Backing> backing_;
  const std::uint8_t* data_ = nullptr;
  std::size_t start_ = 0;
  std::size_t len_ = 0;
};

// The name the archive uses for its own bytes.
using MixData = SharedBytes;

}  // namespace assets::shared_bytes
