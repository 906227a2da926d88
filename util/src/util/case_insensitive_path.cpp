/*
 * Finds and lists folder entries by comparing names itself, so the outcome does not hang on
 * whether the file system tells letter cases apart. list reads one folder, find picks a single
 * match from it, and native_listing_over merges several such lists and sorts the result;
 * native_listing is the same path with one folder. The system gives entries in no set order, so
 * both find and the sort settle ties by the stored name.
 */
#include "util/case_insensitive_path.h"

#include <algorithm>
#include <cerrno>
#include <string>
#include <unordered_set>

#include "util/ascii.h"
#include "util/utf8.h"

namespace util::case_insensitive_path {
namespace {

// The folder's entries in the order the system lists them; unreadable
// entries end nothing but themselves.
std::expected<std::vector<std::filesystem::path>, std::error_code> list(const std::filesystem::path& folder) {
  std::error_code ec;
  std::filesystem::directory_iterator it(folder, ec);
  if (ec) return std::unexpected(ec);
  std::vector<std::filesystem::path> out;
  for (; it != std::filesystem::directory_iterator(); it.increment(ec)) {
    if (ec) break;
    out.push_back(it->path());
  }
  return out;
}

}  // namespace

std::optional<std::filesystem::path> find(const std::filesystem::path& folder, std::string_view name) {
  auto entries = list(folder);
  if (!entries) return std::nullopt;
  std::optional<std::filesystem::path> best;
  std::string best_name;
  for (const auto& path : *entries) {
    std::string stored = path.filename().string();
    // The decoded copy serves the comparison alone; the tie-break and the result keep the name as
    // stored.
    if (!ascii::equals_ignore_case(utf8::decode_lossy(stored), name)) continue;
    if (!best || stored < best_name) {
      best = path;
      best_name = std::move(stored);
    }
  }
  return best;
}

std::expected<std::vector<std::filesystem::path>, IoError> native_listing(const std::filesystem::path& folder) {
  return native_listing_over(std::span<const std::filesystem::path>(&folder, 1));
}

std::expected<std::vector<std::filesystem::path>, IoError> native_listing_over(
    std::span<const std::filesystem::path> folders) {
  std::vector<std::filesystem::path> merged;
  std::optional<IoError> not_found;
  bool listed_any = false;
  for (const auto& folder : folders) {
    auto entries = list(folder);
    if (!entries) {
      IoError error = IoError::from_error_code(entries.error());
      // Only a missing folder is passed over. Any other failure, such as denied access, ends the
      // whole listing.
      if (error.kind() != IoErrorKind::NotFound) return std::unexpected(error);
      not_found = error;
      continue;
    }
    listed_any = true;
    // Earlier entries are dropped before this folder's own are added, so two names in one folder
    // that differ only in case both stay.
    std::unordered_set<std::string> names;
    for (const auto& path : *entries) names.insert(ascii::lowercase(path.filename().string()));
    std::erase_if(merged, [&](const std::filesystem::path& path) {
      return names.contains(ascii::lowercase(path.filename().string()));
    });
    merged.insert(merged.end(), std::make_move_iterator(entries->begin()), std::make_move_iterator(entries->end()));
  }
  // Here each folder was missing, so not_found is set. An empty span is no error and gives an
  // empty list.
  if (!folders.empty() && !listed_any) return std::unexpected(*not_found);

  struct Keyed {
    std::string upper;
    std::string name;
    std::filesystem::path path;
  };
  std::vector<Keyed> keyed;
  keyed.reserve(merged.size());
  for (auto& path : merged) {
    std::string name = path.filename().string();
    // Braced initializers run from left to right, so the upper-cased copy is made before name is
    // moved from.
    keyed.push_back(Keyed{ascii::uppercase(name), std::move(name), std::move(path)});
  }
  std::stable_sort(keyed.begin(), keyed.end(), [](const Keyed& a, const Keyed& b) {
    // Comparing in upper case puts '_' after the letters; in lower case it would come before them.
    if (a.upper != b.upper) return a.upper < b.upper;
    return a.name < b.name;
  });
  std::vector<std::filesystem::path> out;
  out.reserve(keyed.size());
  for (auto& k : keyed) out.push_back(std::move(k.path));
  return out;
}

}  // namespace util::case_insensitive_path
