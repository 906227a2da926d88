/*
 * Compresses files through zlib as a stream and inflates gzip data in memory under a size limit.
 * gzip_file picks the sibling name, has gzip_copy write and sync it, and deletes the source only
 * after that succeeded. gzip_copy owns the new destination until its final close and removes it on
 * each failure after creating it. The descriptors and zlib states are released on the error paths
 * too.
 */
#include "util/gzip.h"

#include <fcntl.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <vector>

namespace util::gzip {
namespace {

class Fd {
 public:
  explicit Fd(int fd) : fd_(fd) {}
  ~Fd() {
    if (fd_ >= 0) ::close(fd_);
  }
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  int get() const { return fd_; }
  // Gives up ownership, so the destructor does not close the descriptor a second time.
  int release() {
    int fd = fd_;
    fd_ = -1;
    return fd;
  }

 private:
  int fd_;
};

std::expected<void, IoError> write_all(int fd, const unsigned char* data, std::size_t size) {
  while (size > 0) {
    // A write may take only part of the data; the loop goes on from there, and repeats a call that
    // a signal interrupted.
    ssize_t n = ::write(fd, data, size);
    if (n < 0) {
      if (errno == EINTR) continue;
      return std::unexpected(IoError::from_errno(errno));
    }
    if (n == 0) return std::unexpected(IoError::custom(IoErrorKind::WriteZero, "failed to write whole buffer"));
    data += n;
    size -= static_cast<std::size_t>(n);
  }
  return {};
}

std::expected<void, IoError> compress_stream(int in, int out) {
  z_stream z{};
  // 15 is the largest window, and the added 16 asks zlib for a gzip wrapper instead of its own.
  if (deflateInit2(&z, 1, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY) != Z_OK) {
    return std::unexpected(IoError::custom(IoErrorKind::OutOfMemory, "cannot start the gzip encoder"));
  }
  std::vector<unsigned char> input(64 * 1024);
  std::vector<unsigned char> output(64 * 1024);
  std::expected<void, IoError> result;
  bool done = false;
  while (!done && result) {
    ssize_t n = ::read(in, input.data(), input.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      result = std::unexpected(IoError::from_errno(errno));
      break;
    }
    // A read of 0 bytes is the end of the source and tells deflate to finish. An empty source goes
    // there at once and still yields a complete gzip stream.
    int flush = n == 0 ? Z_FINISH : Z_NO_FLUSH;
    z.next_in = input.data();
    z.avail_in = static_cast<uInt>(n);
    // A full output buffer may mean that more is waiting, so deflate is called again until it
    // leaves room.
    do {
      z.next_out = output.data();
      z.avail_out = static_cast<uInt>(output.size());
      int rc = deflate(&z, flush);
      // Z_BUF_ERROR is no failure: it comes when the call before exactly filled the buffer and
      // nothing was left, and write_all then gets 0 bytes.
      if (rc == Z_STREAM_ERROR) {
        result = std::unexpected(IoError::custom(IoErrorKind::Other, "gzip encoder failed"));
        break;
      }
      result = write_all(out, output.data(), output.size() - z.avail_out);
      if (rc == Z_STREAM_END) done = true;
    } while (result && z.avail_out == 0);
  }
  deflateEnd(&z);
  return result;
}

}  // namespace

std::expected<void, IoError> gzip_copy(const std::filesystem::path& source, const std::filesystem::path& destination) {
  Fd out(::open(destination.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666));
  // Returns without the cleanup below, since a destination that already existed belongs to someone
  // else and must not be removed.
  if (out.get() < 0) return std::unexpected(IoError::from_errno(errno));
  auto fail = [&](IoError e) -> std::expected<void, IoError> {
    ::close(out.release());
    std::error_code ignored;
    std::filesystem::remove(destination, ignored);
    return std::unexpected(std::move(e));
  };
  Fd in(::open(source.c_str(), O_RDONLY | O_CLOEXEC));
  if (in.get() < 0) return fail(IoError::from_errno(errno));
  if (auto r = compress_stream(in.get(), out.get()); !r) return fail(r.error());
  if (::fsync(out.get()) != 0) return fail(IoError::from_errno(errno));
  // Close can still report a write error, so its result counts. The descriptor is released first,
  // and errno is saved because the removal may change it.
  if (::close(out.release()) != 0) {
    int e = errno;
    std::error_code ignored;
    std::filesystem::remove(destination, ignored);
    return std::unexpected(IoError::from_errno(e));
  }
  return {};
}

std::expected<std::optional<std::filesystem::path>, IoError> gzip_file(const std::filesystem::path& path) {
  std::filesystem::path ext = path.extension();  // ".gz", ".log", "." or ""
  if (ext == ".gz") return std::optional<std::filesystem::path>();
  std::string old_ext = ext.empty() ? std::string() : ext.string().substr(1);
  // As a path's extension replaced by "<old extension>.gz": a name without
  // extension keeps its name and gains "." and ".gz".
  std::filesystem::path target = path.parent_path() / (path.stem().string() + "." + old_ext + ".gz");
  std::error_code ec;
  // The link itself is tested, so a dangling symbolic link also counts as an existing target. If
  // the status cannot be read, the exclusive open in gzip_copy decides.
  if (std::filesystem::symlink_status(target, ec).type() != std::filesystem::file_type::not_found && !ec) {
    return std::optional<std::filesystem::path>();
  }
  if (auto r = gzip_copy(path, target); !r) return std::unexpected(r.error());
  // If this fails, both files remain, and a later call finds the target and does nothing.
  if (::unlink(path.c_str()) != 0) return std::unexpected(IoError::from_errno(errno));
  return std::optional<std::filesystem::path>(target);
}

util::Result<std::vector<std::uint8_t>> gunzip_capped(std::span<const std::uint8_t> gzip, std::uint64_t most) {
  z_stream z{};
  // 16 + window bits: a gzip wrapper only.
  if (inflateInit2(&z, 16 + MAX_WBITS) != Z_OK) return util::fail("cannot start the gzip decoder");
  std::vector<std::uint8_t> out;
  std::array<std::uint8_t, 32 * 1024> buffer{};
  z.next_in = const_cast<Bytef*>(gzip.data());
  std::size_t left = gzip.size();
  int status = Z_OK;
  while (status != Z_STREAM_END) {
    if (z.avail_in == 0) {
      if (left == 0) break;
      // zlib counts input in a 32-bit uInt, so larger input is handed over in pieces of at most 1
      // GiB. inflate advances next_in itself; only the count is refilled.
      const auto take = static_cast<uInt>(std::min<std::size_t>(left, 1u << 30));
      z.avail_in = take;
      left -= take;
    }
    z.next_out = buffer.data();
    z.avail_out = static_cast<uInt>(buffer.size());
    status = inflate(&z, Z_NO_FLUSH);
    if (status != Z_OK && status != Z_STREAM_END) {
      inflateEnd(&z);
      return util::fail("not valid gzip data");
    }
    const std::size_t produced = buffer.size() - z.avail_out;
    // Checked before the bytes are appended. With a limit of 100000, three full buffers make
    // 98304, and a fourth may add at most 1696.
    if (out.size() + produced > most) {
      inflateEnd(&z);
      return util::fail("gzip data inflates to more than {} bytes", most);
    }
    out.insert(out.end(), buffer.begin(), buffer.begin() + static_cast<std::ptrdiff_t>(produced));
  }
  inflateEnd(&z);
  if (status != Z_STREAM_END) return util::fail("gzip data ends before its stream does");
  return out;
}

}  // namespace util::gzip
