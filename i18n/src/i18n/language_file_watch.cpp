/*
 * Polls the language files and swaps in a rebuilt catalog when their listing changes. poll limits
 * its own rate, works out the folders, and skips the listing when folder notices cover it and
 * report nothing. Otherwise it compares a fresh scan with the stored stamp and calls reload on a
 * difference or on the first poll. reload builds the whole replacement first and takes write
 * access only for the swap.
 */
#include "i18n/language_file_watch.h"

#include <algorithm>
#include <system_error>

#include <sys/stat.h>

#include "i18n/catalog.h"
#include "i18n/language_files.h"
#include "i18n/languages.h"
#include "i18n/text.h"
#include "util/log.h"

namespace i18n {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view kLogTarget = "tilmark_i18n::i18n";
constexpr std::string_view kCheckoutFolder = "i18n/catalogs";

struct Scan {
  std::vector<StampEntry> entries;
  bool linked = false;  // an entry is a symbolic link
};

std::optional<FileTimeNanos> modification_time(const struct stat& info) {
#if defined(__APPLE__)
  const struct timespec& time = info.st_mtimespec;
#else
  const struct timespec& time = info.st_mtim;
#endif
  if (time.tv_sec < 0) return std::nullopt;
  // Widened to 128 bits before multiplying, so a large second count cannot overflow. A time of 2 s
  // and 5 ns becomes 2000000005.
  return FileTimeNanos{static_cast<std::uint64_t>(time.tv_sec)} * 1'000'000'000u +
         static_cast<std::uint64_t>(time.tv_nsec);
}

Scan scan(std::span<const fs::path> folders) {
  Scan result;
  for (const fs::path& folder : folders) {
    std::error_code ec;
    fs::directory_iterator it(folder, ec);
    if (ec) continue;
    for (; it != fs::directory_iterator(); it.increment(ec)) {
      if (ec) break;
      const std::string name = it->path().filename().string();
      if (!is_valid_utf8(name)) continue;
      std::optional<std::string_view> tag = language_file_tag(name);
      if (!tag || tag->empty()) continue;
      struct stat info;
      // stat follows symbolic links, so a linked file is stamped with its target's size and time.
      // The target may lie outside the watched folders, which is why a link is recorded below.
      if (::stat(it->path().c_str(), &info) != 0) continue;
      std::optional<FileTimeNanos> modified = modification_time(info);
      if (!modified) continue;
      std::error_code link_ec;
      if (it->is_symlink(link_ec)) result.linked = true;
      result.entries.push_back(
          StampEntry{to_utf8_lossy(it->path().native()), static_cast<std::uint64_t>(info.st_size), *modified});
    }
  }
  // Directory iteration has no fixed order; sorting lets two listings of the same files compare
  // equal.
  std::sort(result.entries.begin(), result.entries.end());
  return result;
}

class SystemWatchPlatform final : public WatchPlatform {
 public:
  std::chrono::steady_clock::time_point now() override { return std::chrono::steady_clock::now(); }
  std::optional<fs::path> working_folder() override {
    std::error_code ec;
    fs::path folder = fs::current_path(ec);
    if (ec) return std::nullopt;
    return folder;
  }
};

// Ignoring ASCII case keeps the selection when a reloaded file spells its tag differently, such as
// pt-br for pt-BR. The first match wins; null when there is none.
std::shared_ptr<const Language> find_tag(const LanguageList& list, std::string_view tag) {
  for (const std::shared_ptr<const Language>& language : list) {
    if (equals_ascii_ignoring_case(language->tag, tag)) return language;
  }
  return nullptr;
}

}  // namespace

std::vector<StampEntry> language_file_stamp(std::span<const fs::path> folders) { return scan(folders).entries; }

std::unique_ptr<WatchPlatform> system_watch_platform() { return std::make_unique<SystemWatchPlatform>(); }

LanguageFileWatch::LanguageFileWatch() : LanguageFileWatch(system_watch_platform(), system_folder_changes()) {}

LanguageFileWatch::LanguageFileWatch(std::unique_ptr<WatchPlatform> platform, std::unique_ptr<FolderChanges> changes)
    : platform_(std::move(platform)), changes_(std::move(changes)) {}

bool LanguageFileWatch::poll(const std::optional<fs::path>& settings_folder) {
  const std::chrono::steady_clock::time_point now = platform_->now();
  const bool polled_before = last_poll_.has_value();
  // Less than one whole second since the last scan (or a clock that went
  // back): nothing is looked at.
  if (polled_before && now - *last_poll_ < std::chrono::seconds(1)) return false;
  // Stored even when this poll finds nothing new, so the next second is counted from here.
  last_poll_ = now;

  std::optional<fs::path> checkout;
  // Looked up on each poll that gets this far: if the working folder moves or the checkout
  // appears, the folder list differs from watched_ and the notices no longer excuse a listing.
  if (std::optional<fs::path> working = platform_->working_folder()) {
    fs::path candidate = *working / kCheckoutFolder;
    std::error_code ec;
    if (fs::is_directory(candidate, ec)) checkout = std::move(candidate);
  }
  std::vector<fs::path> folders;
  if (settings_folder) folders.push_back(*settings_folder);
  if (checkout) folders.push_back(*checkout);

  // With every folder watched, no notice means the listing is unchanged.
  if (polled_before && notices_cover_stamp_ && folders == watched_ && !changes_->changed()) return false;
  // Watching starts before the listing, so a change made while listing
  // gives a notice for the next poll.
  const bool watched_all = changes_->watch(folders);
  watched_ = folders;
  Scan fresh = scan(folders);
  notices_cover_stamp_ = watched_all && !fresh.linked;

  // stamp_ starts empty, so without polled_before a first scan that finds no files would match it
  // and skip the first reload.
  if (polled_before && fresh.entries == stamp_) return false;
  // The stamp comes from the listing taken before reload reads any file, so an edit made during
  // the reload can still show as a difference later.
  stamp_ = std::move(fresh.entries);
  reload(settings_folder, checkout);
  return true;
}

void LanguageFileWatch::reload(const std::optional<fs::path>& settings_folder,
                               const std::optional<fs::path>& checkout) {
  // Copies the tag, since read access ends with this statement.
  std::string current = catalog()->selected->tag;

  LanguageList list = languages(settings_folder);
  if (checkout) {
    // A checkout file gets its companions from the checkout folder or the built-in ones, not from
    // the settings folder.
    const fs::path folders[] = {*checkout};
    for (const LanguageFile& file : settings_files(*checkout)) {
      std::optional<std::string> text = read_language_file_quietly(file.path);
      // An unreadable file is passed over, leaving the list as it was for that tag.
      if (!text) continue;
      auto language =
          std::make_shared<const Language>(Language::with_companions(Language::from_file(file.tag, *text), folders));
      if (place_language(list, std::move(language))) {
        util::log::info(kLogTarget, "tilmark.{}.ini in the checkout replaces the loaded one", file.tag);
      }
    }
  }

  Catalog replacement(std::move(list));
  // If the current tag is gone from the new list, the selection that the new Catalog started with
  // stays.
  if (std::shared_ptr<const Language> kept = find_tag(replacement.languages, trim_white_space(current))) {
    replacement.selected = std::move(kept);
  }
  // Copied now because replacement is moved from below, and the log line runs after write access
  // has ended.
  const std::string tag = replacement.selected->tag;
  {
    CatalogWriteAccess access = write_catalog();
    // Rescued from the live catalog before the assignment overwrites it; in the other order the
    // mod strings would be lost.
    replacement.mod_strings = std::move(access->mod_strings);
    *access = std::move(replacement);
    // Advanced while write access is still held, so the swap and the new revision belong to one
    // step.
    advance_catalog_revision();
  }
  util::log::info(kLogTarget, "Interface language reloaded: {}", tag);
}

}  // namespace i18n
