/*
 * Gives views onto bytes that sit in a shared buffer or in a mapped file, behind one Backing
 * interface. The factories create a backing and a view of all of it; slice makes narrower views
 * that share it, and the last view to go frees the buffer reference or the mapping. Each view
 * caches its data pointer, so reads make no virtual call. read_ahead passes a view to a detached
 * thread, which keeps the mapping alive while it runs.
 */
#include "assets/shared_bytes.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <thread>

#include "util/panic.h"

namespace assets::shared_bytes {

class SharedBytes::Backing {
 public:
  virtual ~Backing() = default;
  virtual const std::uint8_t* data() const = 0;
  virtual std::size_t size() const = 0;
  virtual bool mapped() const = 0;
};

namespace {

class OwnedBacking final : public SharedBytes::Backing {
 public:
  // Views cache the pointer into this vector, so no other holder of the buffer may resize it.
  explicit OwnedBacking(SharedBuffer buffer) : buffer_(std::move(buffer)) {}
  const std::uint8_t* data() const override { return buffer_->data(); }
  std::size_t size() const override { return buffer_->size(); }
  bool mapped() const override { return false; }

 private:
  SharedBuffer buffer_;
};

// Sole owner of one mapping. It cannot be copied, since two owners would unmap the same range
// twice.
class MappedBacking final : public SharedBytes::Backing {
 public:
  MappedBacking(void* address, std::size_t length) : address_(address), length_(length) {}
  ~MappedBacking() override {
    if (length_ != 0) ::munmap(address_, length_);
  }
  MappedBacking(const MappedBacking&) = delete;
  MappedBacking& operator=(const MappedBacking&) = delete;
  const std::uint8_t* data() const override { return static_cast<const std::uint8_t*>(address_); }
  std::size_t size() const override { return length_; }
  bool mapped() const override { return true; }

 private:
  void* address_;
  std::size_t length_;
};

// Closes the file on each return path of map_file, success included; a mapping stays valid after
// its descriptor is closed.
struct Descriptor {
  int fd = -1;
  ~Descriptor() {
    if (fd >= 0) ::close(fd);
  }
};

}  // namespace

// The empty view has no backing.
SharedBytes::SharedBytes() = default;

SharedBytes::SharedBytes(std::shared_ptr<const Backing> backing, std::size_t start, std::size_t len)
    : backing_(std::move(backing)), start_(start), len_(len) {
  const std::size_t size = backing_ ? backing_->size() : 0;
  // Written as a subtraction because start_ + len_ could wrap and pass the test.
  util::check_invariant(start_ <= size && len_ <= size - start_, "a shared byte view lies inside its backing");
  // An empty vector may have a null data pointer, and then no offset is added to it.
  data_ = (backing_ && backing_->data() != nullptr) ? backing_->data() + start_ : nullptr;
}

std::expected<SharedBytes, util::IoError> SharedBytes::map_file(const std::filesystem::path& path) {
  Descriptor file;
  // A signal can interrupt open before it finishes, so that case is tried again.
  do {
    file.fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  } while (file.fd < 0 && errno == EINTR);
  if (file.fd < 0) return std::unexpected(util::IoError::from_errno(errno));
  struct stat info {};
  if (::fstat(file.fd, &info) != 0) return std::unexpected(util::IoError::from_errno(errno));
  // Opening a directory read-only succeeds, so it has to be refused explicitly.
  if (S_ISDIR(info.st_mode)) return std::unexpected(util::IoError::from_errno(EISDIR));
  const auto length = static_cast<std::size_t>(info.st_size);
  // mmap rejects a length of zero.
  if (length == 0) return SharedBytes();
  // The file must not shrink while mapped: reading a page beyond its new end raises SIGBUS.
  void* address = ::mmap(nullptr, length, PROT_READ, MAP_PRIVATE, file.fd, 0);
  if (address == MAP_FAILED) return std::unexpected(util::IoError::from_errno(errno));
  return SharedBytes(std::make_shared<MappedBacking>(address, length), 0, length);
}

SharedBytes SharedBytes::from(SharedBuffer buffer) {
  util::check_invariant(buffer != nullptr, "a shared byte buffer is present");
  // Read before the buffer is moved from in the next statement.
  const std::size_t length = buffer->size();
  return SharedBytes(std::make_shared<OwnedBacking>(std::move(buffer)), 0, length);
}

SharedBytes SharedBytes::from_vector(ByteBuffer bytes) { return from(std::make_shared<ByteBuffer>(std::move(bytes))); }

bool SharedBytes::is_mapped() const { return backing_ && backing_->mapped(); }

// Offsets count from this window, not the backing: slice(10, 20) of a window starting at 100
// starts at 110. An empty slice at the very end is allowed.
SharedBytes SharedBytes::slice(std::size_t offset, std::size_t length) const {
  util::check_invariant(offset <= len_ && length <= len_ - offset, "a slice lies inside its view");
  return SharedBytes(backing_, start_ + offset, length);
}

std::uint8_t SharedBytes::touch_pages(std::span<const std::uint8_t> range) {
  constexpr std::size_t kPage = 4096;
  std::uint8_t combined = 0;
  std::size_t offset = 0;
  while (offset < range.size()) {
    // The volatile read keeps the compiler from removing the access. For 10000 bytes the offsets
    // are 0, 4096 and 8192, and the last step of 1808 ends exactly at the size.
    combined ^= *static_cast<const volatile std::uint8_t*>(range.data() + offset);
    offset += std::min(kPage, range.size() - offset);
  }
  return combined;
}

void SharedBytes::read_ahead() const { read_ahead(0, len_); }

void SharedBytes::read_ahead(std::size_t offset, std::size_t length) const {
  // Returns before slice checks the range, so bounds are enforced only for a mapped view and a
  // nonzero length.
  if (!is_mapped() || length == 0) return;
  SharedBytes range = slice(offset, length);
  try {
    std::thread([range = std::move(range)]() mutable {
      util::set_current_thread_name("asset-read-ahead");
      static_cast<void>(touch_pages(range.deref()));
      // Releases the worker's hold on the backing; if it is the last one, the file is unmapped on
      // this thread.
      range = SharedBytes();
    }).detach();
  } catch (const std::system_error&) {
    // Read-ahead is only a hint; without a thread the pages fault in on use.
  }
}

}  // namespace assets::shared_bytes
