/*
 * Decides whether a mod folder is packaged and, if so, merges its parts into one temporary folder.
 * prepare() drives the work: scan() sorts the top entries into parts and root files, the parts are
 * put in name order, and one Merge object writes them, then the root files. Plain files and ZIP
 * entries meet in write_file(), which pulls bytes through a Reader, while destination() maps a
 * path onto the spelling staged first. Later writes replace earlier ones, so the merge order
 * decides which copy survives. A PreparedFolder owns the result, so a failure or cancel midway
 * deletes it.
 */
#include "util/mod_package.h"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <functional>
#include <span>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include <fmt/format.h>

#include "util/ascii.h"
#include "util/file_system.h"
#include "util/name_fold.h"
#include "util/quoted.h"
#include "util/utf8.h"
#include "util/zip_reader.h"

namespace util::mod_package {
namespace {

namespace fs = std::filesystem;

IoError invalid(std::string message) { return IoError::custom(IoErrorKind::InvalidData, std::move(message)); }
std::unexpected<IoError> fail(std::string message) { return std::unexpected(invalid(std::move(message))); }
IoError interrupted() { return IoError::custom(IoErrorKind::Interrupted, "operation interrupted"); }

// A null flag means the work can't be cancelled. Relaxed order is enough because the flag guards
// no other data.
bool cancelled(const CancelFlag& cancel) { return cancel && cancel->load(std::memory_order_relaxed); }

std::string entries_message() { return fmt::format("mod package exceeds {} entries", kMaxEntries); }
std::string depth_message() { return fmt::format("mod package paths exceed {} levels", kMaxDepth); }

// Names that are never part of a mod: hidden files and the litter of file
// managers.
bool skipped_name(std::string_view name) {
  return name.starts_with('.') || ascii::equals_ignore_case(name, "__MACOSX") ||
         ascii::equals_ignore_case(name, "Thumbs.db") || ascii::equals_ignore_case(name, "desktop.ini");
}

std::string file_name_bytes(const fs::path& path) { return path.filename().native(); }

// An error of the same kind whose message carries the context first.
IoError with_prefix(const fs::path& path, const IoError& inner) {
  // Keeping the inner kind lets a cancel inside a part still reach the caller as Interrupted once
  // the path is added.
  return IoError::custom(inner.kind(), fmt::format("{}: {}", path.string(), inner.message()));
}

// Lists a folder in directory order with each entry's own type (links are
// not followed).
struct Listed {
  fs::path path;
  fs::file_status status;
};

// Calls visit per entry until it returns false, which still counts as success, or an error, which
// is passed on. The order is whatever the system gives, so a caller that needs a fixed one must
// sort.
template <class Visit>
std::expected<void, IoError> list_folder(const fs::path& folder, Visit&& visit) {
  std::error_code ec;
  fs::directory_iterator it(folder, ec);
  if (ec) return std::unexpected(IoError::from_error_code(ec));
  for (; it != fs::directory_iterator(); it.increment(ec)) {
    if (ec) return std::unexpected(IoError::from_error_code(ec));
    fs::file_status status = it->symlink_status(ec);
    if (ec) return std::unexpected(IoError::from_error_code(ec));
    auto step = visit(Listed{it->path(), status});
    if (!step) return std::unexpected(std::move(step.error()));
    if (!*step) break;  // the visitor has seen enough
  }
  // A failed increment turns the iterator into the end iterator and the loop just stops. Without
  // this check a half-read folder would pass for a complete one.
  if (ec) return std::unexpected(IoError::from_error_code(ec));
  return {};
}

// --- the source of one file's bytes ----------------------------------------

// Gives up to `buffer.size()` bytes; 0 at the end.
using Reader = std::function<std::expected<std::size_t, IoError>(std::span<std::uint8_t>)>;

// The reader keeps a reference, so the File must outlive it; the callers here finish the copy
// while their File is still in scope.
Reader file_reader(const file_system::File& file) {
  return [&file](std::span<std::uint8_t> buffer) { return file.read(buffer); };
}

// --- ZIP parts --------------------------------------------------------------

// The read buffer under a ZIP part's central directory.
constexpr std::size_t kZipReadBuffer = 8192;

// A reader's error as preparation reports it.
IoError zip_failure(const zip_reader::ZipError& error) {
  // I/O errors keep their own kind. The entry-count fault is reworded to read the same as a
  // refusal by count_entry().
  if (error.is_io()) return error.io_error();
  if (error.kind() == zip_reader::ZipError::Kind::TooManyEntries) return invalid(entries_message());
  return invalid(error.message());
}

// A fault of one entry, named by its entry name or, for the size faults that
// the copy reports, by its relative path.
IoError entry_failure(const zip_reader::ZipError& error, std::string_view name, std::string_view relative) {
  using Kind = zip_reader::ZipError::Kind;
  // Short and Long repeat the wording of write_file(), so a size mismatch reads the same whether
  // the ZIP reader or the copy loop notices it.
  switch (error.kind()) {
    case Kind::Encrypted:
      return invalid(fmt::format("{} is encrypted", quoted::debug(name)));
    case Kind::UnsupportedMethod:
      return invalid(fmt::format("{} uses unsupported compression method {}", quoted::debug(name), error.number()));
    case Kind::Damaged:
      return invalid(fmt::format("{} holds damaged compressed data", quoted::debug(name)));
    case Kind::Crc:
      return invalid(fmt::format("{} does not match its recorded CRC-32", quoted::debug(name)));
    case Kind::Short:
      return invalid(fmt::format("{} ended early", relative));
    case Kind::Long:
      return invalid(fmt::format("{} grew while being read", relative));
    default:
      return zip_failure(error);
  }
}

// --- the merge --------------------------------------------------------------

struct StagedName {
  // The spelling used when the path was first staged; later parts write to it whatever their own
  // letter case.
  std::string name;
  bool is_dir = false;
};

struct Placed {
  fs::path path;
  // False when the path was staged before, so the file is emptied and rewritten instead of
  // created.
  bool is_new = false;
};

// Closes the file on the error returns of write_file(); the success path closes it by hand and
// leaves -1 here.
struct Descriptor {
  int fd = -1;
  ~Descriptor() {
    if (fd >= 0) ::close(fd);
  }
};

// Writes parts into root_ one after another. staged_names_ and the two budgets last for the whole
// package, while seen_files_ covers a single part. Don't go on with the object after an error:
// staged_names_ may then hold a file that was not opened, and its bytes are already charged.
class Merge {
 public:
  Merge(fs::path root, CancelFlag cancel)
      : buffer_(kCopyBufferSize, 0), root_(std::move(root)), cancel_(std::move(cancel)) {}

  // Must run between parts: without it, a part that overrides a file of an earlier one would be
  // refused as a duplicate.
  void clear_seen() { seen_files_.clear(); }

  // Folders, skipped names and root files use up the budget too. The 50,000th entry passes and the
  // next one fails.
  std::expected<void, IoError> count_entry() {
    if (entries_left_ == 0) return fail(entries_message());
    --entries_left_;
    return {};
  }
  std::size_t entries_left() const { return entries_left_; }

  // Walks a part's folder recursively. relative is the path inside the part, empty at its top, and
  // depth is its number of components. With the limit of 16, a file inside a folder of depth 15
  // passes with 16 components, but a folder of depth 16 is refused even when empty.
  std::expected<void, IoError> directory(const fs::path& dir, const std::string& relative, std::size_t depth) {
    if (depth >= kMaxDepth) return fail(depth_message());
    std::error_code ec;
    const fs::file_status status = fs::symlink_status(dir, ec);
    if (ec) return std::unexpected(IoError::from_error_code(ec));
    // The status is that of the name itself, so a link is refused here even if it points to a
    // folder. Asking again matters because the type from the earlier listing may be out of date.
    if (!fs::is_directory(status)) return fail(fmt::format("{} is not a plain directory", dir.string()));

    return list_folder(dir, [&](const Listed& entry) -> std::expected<bool, IoError> {
      if (cancelled(cancel_)) return std::unexpected(interrupted());
      if (auto counted = count_entry(); !counted) return std::unexpected(counted.error());
      const std::string name = file_name_bytes(entry.path);
      if (!utf8::is_valid(name)) return fail("mod package filename is not Unicode");
      // Skipping comes before the portability and link checks, so a hidden file with an odd name
      // is left out instead of failing the whole mod.
      if (skipped_name(name)) return true;
      if (auto portable = portable_component(name); !portable) return std::unexpected(portable.error());
      const std::string child = relative.empty() ? name : relative + "/" + name;
      if (fs::is_directory(entry.status)) {
        // Staging the folder before descending keeps empty folders in the merged result.
        if (auto placed = destination(child, true); !placed) return std::unexpected(placed.error());
        if (auto merged = directory(entry.path, child, depth + 1); !merged) return std::unexpected(merged.error());
      } else if (fs::is_symlink(entry.status)) {
        return fail(fmt::format("mod package contains a link at {}", quoted::debug(name)));
      } else if (auto copied = loose_file(entry.path, child); !copied) {
        return std::unexpected(copied.error());
      }
      return true;
    });
  }

  std::expected<void, IoError> loose_file(const fs::path& source, const std::string& relative) {
    auto file = file_system::regular_file(source);
    if (!file) return std::unexpected(file.error());
    // The size read here is binding: write_file() fails if the file grows or shrinks during the
    // copy.
    auto size = file->size();
    if (!size) return std::unexpected(size.error());
    return write_file(relative, *size, file_reader(*file));
  }

  std::expected<void, IoError> zip_part(const fs::path& path) {
    auto file = file_system::regular_file(path);
    if (!file) return std::unexpected(file.error());
    auto archive = zip_reader::Archive::open(*file, kZipReadBuffer);
    if (!archive) return std::unexpected(zip_failure(archive.error()));
    // Refuses an overfull archive before its first entry is written; the loop still charges the
    // entries one by one.
    if (archive->size() > entries_left_) return fail(entries_message());

    for (std::uint64_t index = 0; index < archive->size(); ++index) {
      if (cancelled(cancel_)) return std::unexpected(interrupted());
      if (auto counted = count_entry(); !counted) return std::unexpected(counted.error());
      if (auto entry = zip_entry(*archive, index); !entry) return entry;
    }
    return {};
  }

  // Copies exactly size bytes from reader to the staged place of relative. The components must be
  // portable already, since neither this method nor destination() checks them.
  std::expected<void, IoError> write_file(const std::string& relative, std::uint64_t size, const Reader& reader) {
    if (!seen_files_.insert(name_fold::fold(relative)).second) {
      return fail(fmt::format("a mod part contains {} twice", relative));
    }
    // Comparing first keeps the unsigned subtraction from wrapping. The declared size is charged
    // before the copy and not given back when a later part replaces the file.
    if (size > bytes_left_) return fail(fmt::format("mod package exceeds {} GiB unpacked", kMaxUnpackedBytes >> 30));
    bytes_left_ -= size;

    auto placed = destination(relative, false);
    if (!placed) return std::unexpected(placed.error());
    Descriptor out;
    // A new path must not exist on disk yet (O_EXCL), which also catches names that the file
    // system equates but the fold key doesn't. A staged path must exist and is emptied. O_NOFOLLOW
    // refuses a link as the last component.
    const int flags = O_WRONLY | O_CLOEXEC | O_NOFOLLOW | (placed->is_new ? O_CREAT | O_EXCL : O_TRUNC);
    do {
      out.fd = ::open(placed->path.c_str(), flags, 0666);
    } while (out.fd < 0 && errno == EINTR);
    if (out.fd < 0) return std::unexpected(IoError::from_errno(errno));

    std::uint64_t copied = 0;
    for (;;) {
      if (cancelled(cancel_)) return std::unexpected(interrupted());
      auto got = reader(buffer_);
      if (!got) return std::unexpected(got.error());
      // Taking first(*got) beyond the buffer's end would be undefined behaviour, so the count is
      // checked whichever reader supplied it.
      if (*got > buffer_.size()) return fail("invalid read size");
      if (*got == 0) {
        // Only a read of 0 ends the copy, so the reader is asked once more after the last expected
        // byte and surplus data is noticed. An empty file leaves here on the first read.
        if (copied == size) break;
        return fail(fmt::format("{} ended early", relative));
      }
      // Keeps copied at or below size, so the difference can't wrap. With size 10 and 8 bytes
      // copied, a read of 3 fails before any of those 3 are written.
      if (*got > size - copied) return fail(fmt::format("{} grew while being read", relative));
      if (auto written = write_all(out.fd, std::span(buffer_).first(*got)); !written) return written;
      copied += *got;
    }
    // Some file systems report a write error only at close, so the result counts. The exchange
    // stores -1 first, which stops the destructor from closing the same number again, even after a
    // failure.
    if (::close(std::exchange(out.fd, -1)) != 0) return std::unexpected(IoError::from_errno(errno));
    return {};
  }

  // Walks relative down from the root, growing a folded key beside the real path, and creates
  // missing parents, which a ZIP need not list. With "Maps/A.map" staged, "maps/a.MAP" yields the
  // keys "maps" and "maps/a.map", so the result is the old path with is_new false.
  std::expected<Placed, IoError> destination(const std::string& relative, bool is_dir) {
    fs::path out = root_;
    std::string key;
    bool last_new = false;
    std::size_t start = 0;
    while (start <= relative.size()) {
      const std::size_t slash = relative.find('/', start);
      const bool last = slash == std::string::npos;
      const std::string component = relative.substr(start, last ? std::string::npos : slash - start);
      if (!key.empty()) key += '/';
      key += name_fold::fold(component);
      const bool folder = !last || is_dir;
      if (auto staged = staged_names_.find(key); staged != staged_names_.end()) {
        // Equal keys are fine for two folders, which merge, and for two files, where the later one
        // wins. A file meeting a folder can't be resolved.
        if (staged->second.is_dir != folder) {
          return fail(fmt::format("mod package uses {} as both a file and a directory", key));
        }
        out /= staged->second.name;
        last_new = false;
      } else {
        out /= component;
        // Only folders are made here. A file is just recorded, and write_file() creates it from
        // the is_new answer.
        if (folder && ::mkdir(out.c_str(), 0777) != 0) return std::unexpected(IoError::from_errno(errno));
        staged_names_.emplace(key, StagedName{component, folder});
        last_new = true;
      }
      if (last) break;
      start = slash + 1;
    }
    return Placed{std::move(out), last_new};
  }

 private:
  static std::expected<void, IoError> write_all(int fd, std::span<const std::uint8_t> bytes) {
    while (!bytes.empty()) {
      const ssize_t n = ::write(fd, bytes.data(), bytes.size());
      if (n < 0) {
        if (errno == EINTR) continue;
        return std::unexpected(IoError::from_errno(errno));
      }
      // write() may accept fewer bytes than offered, so the loop goes on with the remainder.
      bytes = bytes.subspan(static_cast<std::size_t>(n));
    }
    return {};
  }

  std::expected<void, IoError> zip_entry(zip_reader::Archive& archive, std::uint64_t index) {
    auto info = archive.entry(index);
    if (!info) return std::unexpected(zip_failure(info.error()));
    std::string name = info->name;
    bool is_dir = false;
    // A trailing separator marks a folder. The trimming has to be finished before the split below,
    // because components holds views into name. An entry called "/" ends up empty and is refused
    // there.
    while (!name.empty() && (name.back() == '/' || name.back() == '\\')) {
      name.pop_back();
      is_dir = true;
    }

    // Type 0 is accepted on the name alone. Otherwise the type must fit the name, so a symbolic
    // link is refused, and so is a folder type without a trailing separator.
    if (info->unix_type != 0 && info->unix_type != (is_dir ? S_IFDIR : S_IFREG)) {
      return fail(fmt::format("mod package contains a link or special file at {}", quoted::debug(name)));
    }

    std::vector<std::string_view> components;
    bool skip = false;
    std::string_view rest = name;
    for (;;) {
      // Both separators split, whatever tool wrote the archive. "/a" and "a//b" produce an empty
      // component and ".." ends in a dot, so portable_component() refuses all three and the joined
      // path can't climb out of the root.
      const std::size_t cut = rest.find_first_of("/\\");
      const std::string_view component = rest.substr(0, cut);
      if (components.size() == kMaxDepth) return fail(depth_message());
      if (auto portable = portable_component(component); !portable) return std::unexpected(portable.error());
      // The skip is only noted, so the rest of the path is still checked. The portability check
      // has to come first: ".." starts with a dot and would otherwise pass as a hidden name.
      if (skipped_name(component)) skip = true;
      components.push_back(component);
      if (cut == std::string_view::npos) break;
      rest.remove_prefix(cut + 1);
    }
    if (skip) return {};

    std::string relative;
    for (std::string_view component : components) {
      if (!relative.empty()) relative += '/';
      relative += component;
    }
    if (is_dir) {
      auto placed = destination(relative, true);
      if (!placed) return std::unexpected(placed.error());
      return {};
    }

    auto reader = archive.open_entry(*info);
    if (!reader) return std::unexpected(entry_failure(reader.error(), name, relative));
    return write_file(relative, info->size, [&](std::span<std::uint8_t> buffer) -> std::expected<std::size_t, IoError> {
      auto got = reader->read(buffer);
      if (!got) return std::unexpected(entry_failure(got.error(), name, relative));
      return *got;
    });
  }

  std::vector<std::uint8_t> buffer_;
  fs::path root_;
  std::unordered_map<std::string, StagedName> staged_names_;
  std::unordered_set<std::string> seen_files_;
  CancelFlag cancel_;
  std::size_t entries_left_ = kMaxEntries;
  std::uint64_t bytes_left_ = kMaxUnpackedBytes;
};

// --- the scan ---------------------------------------------------------------

struct Part {
  enum class Kind : std::uint8_t { Folder, Zip };
  // For a ZIP part this is the file name without ".zip"; it decides both merge order and
  // duplicates.
  std::string name;
  fs::path path;
  Kind kind;
};

struct RootFile {
  fs::path source;
  std::string name;
};

struct Package {
  std::vector<Part> parts;
  std::vector<RootFile> root_files;
};

// The accepted names consist of ASCII letters, digits, dots and hyphens, which is why prepare()
// hands them to write_file() without calling portable_component().
bool root_file_name(std::string_view name) {
  const std::string lower = ascii::lowercase(name);
  return lower == "mod.ini" || lower == "tilmui.ini" || lower == "mod-files.txt" || is_mod_strings_file(name);
}

// The parts and root files, or nothing when the folder is a loose mod.
std::expected<std::optional<Package>, IoError> scan(const fs::path& folder, const CancelFlag& cancel) {
  Package package;
  bool loose = false;
  auto listed = list_folder(folder, [&](const Listed& entry) -> std::expected<bool, IoError> {
    if (cancelled(cancel)) return std::unexpected(interrupted());
    const std::string name = file_name_bytes(entry.path);
    if (!utf8::is_valid(name)) {
      loose = true;
      return false;
    }
    if (skipped_name(name)) return true;
    const std::string lower = ascii::lowercase(name);
    auto add_part = [&](Part part) {
      // Stores at most 33 parts, one above the limit, which is enough for prepare() to see the
      // excess. It is no error yet, because a later entry may still show the folder to be loose.
      if (package.parts.size() <= kMaxParts) package.parts.push_back(std::move(part));
    };
    if (fs::is_directory(entry.status)) {
      if (asset_directory(name)) {
        loose = true;
        return false;
      }
      add_part({name, entry.path, Part::Kind::Folder});
    } else if (lower.ends_with(".zip")) {
      // A file called just ".zip" was skipped above as hidden, so the part name can't be empty.
      add_part({name.substr(0, name.size() - 4), entry.path, Part::Kind::Zip});
    } else if (root_file_name(name)) {
      package.root_files.push_back({entry.path, name});
    } else if (!lower.ends_with(".txt") && !lower.ends_with(".md")) {
      // An unrecognised file settles it: the folder is read in place. Other .txt and .md files
      // decide nothing and are not copied; "mod-files.txt" was already taken as a root file.
      loose = true;
      return false;
    }
    return true;
  });
  if (!listed) return std::unexpected(listed.error());
  if (loose) return std::nullopt;
  return package;
}

// Whether a set of folder parts only (no ZIP part) makes a packaged mod: one
// of them must hold an asset folder or an asset file at its own top.
std::expected<bool, IoError> folder_parts_hold_assets(const std::vector<Part>& parts, const CancelFlag& cancel) {
  for (const Part& part : parts) {
    if (cancelled(cancel)) return std::unexpected(interrupted());
    std::error_code ec;
    // Merge::directory() refuses links, so a linked folder is no evidence of a packaged mod. A
    // failed status doesn't count as a link and falls through to list_folder().
    if (fs::is_symlink(fs::symlink_status(part.path, ec))) continue;
    bool found = false;
    auto listed = list_folder(part.path, [&](const Listed& entry) -> std::expected<bool, IoError> {
      const std::string name = file_name_bytes(entry.path);
      if (!utf8::is_valid(name) || skipped_name(name)) return true;
      if (fs::is_directory(entry.status) && asset_directory(name)) found = true;
      if (fs::is_regular_file(entry.status)) {
        const std::size_t dot = name.rfind('.');
        // "rules.ini" has its last dot at 5, so the text from 6 on, "ini", is looked up.
        if (dot != std::string::npos && dot != 0 && asset_extension(std::string_view(name).substr(dot + 1))) {
          found = true;
        }
      }
      return !found;
    });
    if (!listed) return std::unexpected(listed.error());
    if (found) return true;
  }
  return false;
}

std::expected<void, IoError> check_part_names(const std::vector<Part>& parts) {
  std::unordered_set<std::string> names;
  for (const Part& part : parts) {
    // Folder "Art" and file "art.zip" clash here, since both give the key "art".
    if (!names.insert(ascii::lowercase(part.name)).second) {
      return fail(
          fmt::format("more than one mod part is named {}. Keep one copy of each part", quoted::debug(part.name)));
    }
  }
  return {};
}

std::expected<PreparedFolder, IoError> make_temporary_folder() {
  std::error_code ec;
  fs::path base = fs::temp_directory_path(ec);
  if (ec) return std::unexpected(IoError::from_error_code(ec));
  std::string pattern = (base / "tilmark-mod-XXXXXX").string();
  // mkdtemp() replaces the X characters in place, so pattern holds the real path afterwards and
  // must be a writable buffer.
  if (::mkdtemp(pattern.data()) == nullptr) return std::unexpected(IoError::from_errno(errno));
  return PreparedFolder(fs::path(pattern));
}

bool ascii_alpha(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool ascii_alnum(char c) { return ascii_alpha(c) || (c >= '0' && c <= '9'); }

}  // namespace

PreparedFolder& PreparedFolder::operator=(PreparedFolder&& other) noexcept {
  if (this != &other) {
    // old takes over the current path and deletes that folder at the end of the block. Overwriting
    // path_ directly would leave the folder on disk with no owner.
    PreparedFolder old(std::move(*this));
    path_ = std::exchange(other.path_, {});
  }
  return *this;
}

PreparedFolder::~PreparedFolder() {
  // An empty path marks a moved-from object, which owns nothing. The error_code overload below
  // keeps a failed removal from throwing out of the destructor.
  if (path_.empty()) return;
  std::error_code ignored;
  fs::remove_all(path_, ignored);
}

std::expected<ModFolder, IoError> ModFolder::open(const fs::path& path, CancelFlag cancel) {
  auto prepared = prepare(path, cancel);
  if (!prepared) return std::unexpected(prepared.error());
  if (!*prepared) return loose(path);
  // Shared ownership lets ModFolder be copied freely while the temporary folder is still removed
  // just once, after the last copy.
  auto shared = std::make_shared<const PreparedFolder>(std::move(**prepared));
  fs::path folder = shared->path();
  return ModFolder(std::move(folder), std::move(shared));
}

ModFolder ModFolder::loose(fs::path path) { return ModFolder(std::move(path), nullptr); }

std::expected<std::optional<PreparedFolder>, IoError> prepare(const fs::path& folder, const CancelFlag& cancel) {
  auto scanned = scan(folder, cancel);
  if (!scanned) return std::unexpected(scanned.error());
  if (!*scanned) return std::nullopt;
  Package& package = **scanned;

  const bool has_zip = std::any_of(package.parts.begin(), package.parts.end(),
                                   [](const Part& part) { return part.kind == Part::Kind::Zip; });
  if (!has_zip) {
    // One ZIP alone makes a mod packaged, but plain sub-folders are weaker evidence: it takes at
    // least two, one of them with assets at its top.
    if (package.parts.size() < 2) return std::nullopt;
    auto packaged = folder_parts_hold_assets(package.parts, cancel);
    if (!packaged) return std::unexpected(packaged.error());
    if (!*packaged) return std::nullopt;
  }
  // Checked only after the loose cases have returned, so a loose mod with many plain sub-folders
  // isn't refused for their number.
  if (package.parts.size() > kMaxParts) return fail(fmt::format("a mod can have at most {} parts", kMaxParts));
  // Parts merge in name order; sorting before the name check also makes the
  // reported duplicate independent of the folder's listing order.
  if (package.parts.size() >= 2) {
    std::vector<std::pair<std::string, Part>> keyed;
    for (Part& part : package.parts) keyed.emplace_back(ascii::lowercase(part.name), std::move(part));
    std::sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) {
      // The original name breaks ties: "Art" sorts before "art", so check_part_names() reports
      // "art".
      return a.first != b.first ? a.first < b.first : a.second.name < b.second.name;
    });
    for (std::size_t i = 0; i < keyed.size(); ++i) package.parts[i] = std::move(keyed[i].second);
  }
  if (auto names = check_part_names(package.parts); !names) return std::unexpected(names.error());

  // From here on an early return destroys temporary and with it whatever has been merged so far.
  auto temporary = make_temporary_folder();
  if (!temporary) return std::unexpected(temporary.error());
  Merge merge(temporary->path(), cancel);

  for (const Part& part : package.parts) {
    if (cancelled(cancel)) return std::unexpected(interrupted());
    merge.clear_seen();
    auto merged = part.kind == Part::Kind::Folder ? merge.directory(part.path, "", 0) : merge.zip_part(part.path);
    if (!merged) return std::unexpected(with_prefix(part.path, merged.error()));
  }

  // Root files go last and so replace files of the same name from the parts. After the clearing,
  // only two root files can collide, such as "Mod.ini" beside "mod.ini".
  merge.clear_seen();
  for (const RootFile& root : package.root_files) {
    if (cancelled(cancel)) return std::unexpected(interrupted());
    if (auto counted = merge.count_entry(); !counted) return std::unexpected(counted.error());
    auto file = file_system::regular_file(root.source);
    if (!file) return std::unexpected(file.error());
    auto size = file->size();
    if (!size) return std::unexpected(size.error());
    if (auto written = merge.write_file(root.name, *size, file_reader(*file)); !written) {
      return std::unexpected(written.error());
    }
  }
  // Catches a cancel raised during the last copy; the finished folder is then deleted, not
  // returned.
  if (cancelled(cancel)) return std::unexpected(interrupted());
  return std::optional<PreparedFolder>(std::move(*temporary));
}

bool is_mod_strings_file(std::string_view name) {
  const std::string lower = ascii::lowercase(name);
  if (lower == "strings.ini") return true;
  constexpr std::string_view kPrefix = "strings.";
  constexpr std::string_view kSuffix = ".ini";
  // The size test stops prefix and suffix from sharing a dot and leaves at least one character for
  // the tag. "strings.pt-br.ini" has 17 characters, so the tag is the 17 - 8 - 4 = 5 characters
  // from position 8, "pt-br".
  if (lower.size() <= kPrefix.size() + kSuffix.size() || !lower.starts_with(kPrefix) || !lower.ends_with(kSuffix)) {
    return false;
  }
  const std::string_view tag =
      std::string_view(lower).substr(kPrefix.size(), lower.size() - kPrefix.size() - kSuffix.size());
  // Needs its own test because three letters followed by four would pass the rules below.
  if (tag == "qps-ploc") return false;
  std::size_t count = 0;
  std::size_t start = 0;
  while (true) {
    const std::size_t dash = tag.find('-', start);
    const std::string_view subtag =
        tag.substr(start, dash == std::string_view::npos ? std::string_view::npos : dash - start);
    ++count;
    if (count > 4) return false;
    if (count == 1) {
      if (subtag.size() < 2 || subtag.size() > 3 || !std::all_of(subtag.begin(), subtag.end(), ascii_alpha)) {
        return false;
      }
    } else if (subtag.size() < 2 || subtag.size() > 8 || !std::all_of(subtag.begin(), subtag.end(), ascii_alnum)) {
      // A doubled or trailing hyphen, as in "en-", gives an empty subtag and fails on its length.
      return false;
    }
    if (dash == std::string_view::npos) return true;
    start = dash + 1;
  }
}

bool asset_directory(std::string_view name) {
  static constexpr std::array<std::string_view, 7> kNames = {"ini",      "maps",      "hd_art",    "taunts",
                                                             "mixfiles", "resources", "widescreen"};
  return std::any_of(kNames.begin(), kNames.end(),
                     [&](std::string_view n) { return ascii::equals_ignore_case(n, name); });
}

bool asset_extension(std::string_view extension) {
  static constexpr std::array<std::string_view, 22> kExtensions = {
      "aud", "bag", "bik", "csf", "fnt", "hva", "ini", "map", "mix", "mpr", "pal",
      "pcx", "pkt", "png", "shp", "sno", "tem", "urb", "vpl", "vxl", "wav", "mdm"};
  return std::any_of(kExtensions.begin(), kExtensions.end(),
                     [&](std::string_view e) { return ascii::equals_ignore_case(e, extension); });
}

std::expected<void, IoError> portable_component(std::string_view name) {
  const auto refused = [&] { return fail(fmt::format("unsafe mod package path component {}", quoted::debug(name))); };
  // The limit counts bytes, not characters. The test for a final dot also refuses "." and "..".
  if (name.empty() || name.size() > 255 || name.back() == ' ' || name.back() == '.') return refused();
  std::size_t at = 0;
  while (at < name.size()) {
    // Control characters are tested on decoded code points. "À" is stored as the bytes C3 80, and
    // a test by byte would mistake the second for a control character.
    const char32_t c = utf8::next_code_point(name, at);
    if (c < 0x20 || (c >= 0x7F && c <= 0x9F)) return refused();
    if (c == '"' || c == '*' || c == '/' || c == ':' || c == '<' || c == '>' || c == '?' || c == '\\' || c == '|') {
      return refused();
    }
  }
  // Windows reserves device names whatever the extension, so only the text before the first dot
  // counts: "NUL.tar.gz" gives "nul". Trimming turns the "con " of "con .txt" into "con".
  std::string stem = ascii::lowercase(name.substr(0, name.find('.')));
  stem = std::string(utf8::trim_end(stem));
  static constexpr std::array<std::string_view, 6> kReserved = {"con", "prn", "aux", "nul", "conin$", "conout$"};
  if (std::find(kReserved.begin(), kReserved.end(), stem) != kReserved.end()) return refused();
  if (stem.starts_with("com") || stem.starts_with("lpt")) {
    const std::string_view tail = std::string_view(stem).substr(3);
    // "com1" is refused, while "com" and "com10" pass because their tails have 0 and 2 characters.
    if (tail.size() == 1 && tail[0] >= '0' && tail[0] <= '9') return refused();
    // Windows also reserves the superscript digits one to three here. Each takes two bytes in
    // UTF-8, so the one-byte test above can't match them.
    if (tail == "\xC2\xB9" || tail == "\xC2\xB2" || tail == "\xC2\xB3") return refused();
  }
  return {};
}

}  // namespace util::mod_package
