/*
 * Finds resource filenames in a mod folder's DLLs and writes them into a ResourceConfig. The
 * folder listing collects the DLLs with a known host and the hook lists that belong to them; each
 * DLL is then read and its names are merged into one map. The merged names are finished, written
 * into the configuration and validated there. One read budget is shared by DLLs and hook lists: a
 * file that is refused or unreadable is skipped, but an exceeded limit empties the budget, ends
 * the scan and makes the whole call fail.
 */
#include "assets/mod_filenames.h"

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <system_error>

#include "util/ascii.h"
#include "util/file_system.h"
#include "util/utf8.h"

namespace assets::mod_filenames {
namespace {

namespace patch = resource_filename_patch;
using Kind = patch::ResourceSlot::Kind;

// Longer lines are tested in pieces of this size, each as if it were a line: 600 bytes are tested
// as 255, 255 and 90.
constexpr std::size_t kHookPieceBytes = 255;
constexpr std::string_view kHookListSuffix = ".dll.inj";

bool hook_space(std::uint8_t b) { return b == ' ' || b == '\t' || b == '\n' || b == '\f' || b == '\r'; }

std::span<const std::uint8_t> trim_hook_space(std::span<const std::uint8_t> bytes) {
  while (!bytes.empty() && hook_space(bytes.front())) bytes = bytes.subspan(1);
  while (!bytes.empty() && hook_space(bytes.back())) bytes = bytes.first(bytes.size() - 1);
  return bytes;
}

// Reads until `out` holds `count` bytes or the file ends.
bool read_up_to(const util::file_system::File& file, std::vector<std::uint8_t>& out, std::size_t count) {
  while (out.size() < count) {
    const std::size_t before = out.size();
    // Grows the buffer to the full count, then shrinks it to what arrived, since one read may
    // return less than was asked for.
    out.resize(count);
    auto got = file.read(std::span(out).subspan(before));
    if (!got) return false;
    out.resize(before + *got);
    // Reading nothing means the end of the file. That still counts as success, so the caller may
    // get fewer bytes than it wanted.
    if (*got == 0) return true;
  }
  return true;
}

// A DLL to scan. The lower-case name is the key that finds its hook lists, and the host is what
// host_for gave for the listed name.
struct Candidate {
  std::string name;  // lower-case
  std::filesystem::path path;
  std::string host;
};

bool is_regular_entry(const std::filesystem::directory_entry& entry) {
  std::error_code error;
  // is_regular_file follows symbolic links, so links need the second test to be left out.
  return entry.is_regular_file(error) && !entry.is_symlink(error) && !error;
}

// True when there is at least one list and every list has a piece that declares a hook. One
// unreadable or empty list makes the answer false.
bool hook_lists_declare(const std::set<std::filesystem::path>* lists, ReadBudget& budget) {
  if (lists == nullptr || lists->empty()) return false;
  for (const std::filesystem::path& list : *lists) {
    const std::optional<std::vector<std::uint8_t>> bytes = read_bounded(list, kMaxHookListBytes, budget, nullptr);
    if (!bytes) return false;
    bool passed = false;
    std::span<const std::uint8_t> rest(*bytes);
    while (!passed) {
      const auto feed = std::find(rest.begin(), rest.end(), std::uint8_t{'\n'});
      // The length includes the line feed, so dropping that many bytes moves to the start of the
      // next line.
      const std::size_t length = feed == rest.end() ? rest.size() : static_cast<std::size_t>(feed - rest.begin()) + 1;
      std::span<const std::uint8_t> line = rest.first(length);
      for (; !line.empty() && !passed; line = line.subspan(std::min(line.size(), kHookPieceBytes))) {
        passed = declares_hook(line.first(std::min(line.size(), kHookPieceBytes)));
      }
      if (feed == rest.end()) break;
      rest = rest.subspan(length);
    }
    if (!passed) return false;
  }
  return true;
}

// Puts a finished name into the field of its slot, in the INI roots or in the archive names. The
// name is not checked here; apply validates both groups after the last write.
void write_name(mod_definition::ResourceConfig& config, patch::ResourceSlot slot, std::string name) {
  auto& ini = config.ini_roots;
  auto& archives = config.archive_names;
  switch (slot.kind) {
    case Kind::Rules:
      ini.rules = std::move(name);
      break;
    case Kind::Art:
      ini.art = std::move(name);
      break;
    case Kind::Ai:
      ini.ai = std::move(name);
      break;
    case Kind::Sound:
      ini.sound = std::move(name);
      break;
    case Kind::Eva:
      ini.eva = std::move(name);
      break;
    case Kind::Theme:
      ini.theme = std::move(name);
      break;
    case Kind::Battle:
      ini.battle = std::move(name);
      break;
    case Kind::Mission:
      ini.mission = std::move(name);
      break;
    case Kind::MapSelect:
      ini.mapsel = std::move(name);
      break;
    case Kind::Modes:
      ini.modes = std::move(name);
      break;
    case Kind::MapCatalog:
      ini.map_catalog = std::move(name);
      break;
    case Kind::TheaterSuffix:
      ini.theater_suffix = std::move(name);
      break;
    case Kind::ExpansionPrefix:
      archives.expansion_prefix = std::move(name);
      break;
    case Kind::MapPrefix:
      archives.map_prefix = std::move(name);
      break;
    case Kind::MultiplayerMix:
      archives.multiplayer = std::move(name);
      break;
    case Kind::ThemeMix:
      archives.theme = std::move(name);
      break;
    case Kind::MoviePrefix:
      archives.movie_prefix = std::move(name);
      break;
    case Kind::CdMapWildcard:
    case Kind::CdMovie:
      break;  // folded away by finish_names
  }
}

}  // namespace

std::optional<std::vector<std::uint8_t>> read_bounded(const std::filesystem::path& path, std::uint64_t limit,
                                                      ReadBudget& budget, const HeaderTest& header_test) {
  auto file = util::file_system::regular_file(path);
  if (!file) return std::nullopt;
  const auto size = file->size();
  if (!size) return std::nullopt;
  std::vector<std::uint8_t> bytes;
  // The header test runs before the budget is touched, so a file it rejects costs nothing.
  if (header_test) {
    while (true) {
      // The first call gets no bytes, so the test can begin by asking for the number it needs.
      const patch::HeaderVerdict verdict = header_test(bytes);
      if (std::holds_alternative<patch::Reject>(verdict)) return std::nullopt;
      if (std::holds_alternative<patch::Accept>(verdict)) break;
      const std::size_t need = std::get<patch::NeedBytes>(verdict).count;
      // Each request must exceed what is already held, or the loop would make no progress; it must
      // also fit the file and the header limit.
      if (need > *size || need > patch::kMaxHeaderBytes || need <= bytes.size()) return std::nullopt;
      if (!read_up_to(*file, bytes, need)) return std::nullopt;
    }
  }
  if (!budget) return std::nullopt;
  // Exceeding either limit empties the budget instead of merely skipping the file. Later reads
  // then fail as well, and apply reports the limits to the user.
  if (*size > limit || *size > *budget) {
    budget.reset();
    return std::nullopt;
  }
  *budget -= *size;
  // Continues after the header bytes already read; the file's whole size was charged once, just
  // above.
  if (!read_up_to(*file, bytes, static_cast<std::size_t>(*size))) return std::nullopt;
  return bytes;
}

bool declares_hook(std::span<const std::uint8_t> piece) {
  // Text after a zero byte is ignored.
  piece = piece.first(static_cast<std::size_t>(std::find(piece.begin(), piece.end(), std::uint8_t{0}) - piece.begin()));
  piece = trim_hook_space(piece);
  if (piece.empty()) return false;
  const auto equals = std::find(piece.begin(), piece.end(), std::uint8_t{'='});
  if (equals == piece.end()) return false;
  const auto split = static_cast<std::size_t>(equals - piece.begin());
  std::span<const std::uint8_t> left = trim_hook_space(piece.first(split));
  std::span<const std::uint8_t> right = piece.subspan(split + 1);
  // "0x4A3B = Func, 5" leaves "4A3B" on the left and "Func, 5" on the right, so it declares a
  // hook. A bare "0x" leaves nothing and does not.
  if (left.size() >= 2 && left[0] == '0' && (left[1] == 'x' || left[1] == 'X')) left = left.subspan(2);
  if (left.empty() ||
      !std::all_of(left.begin(), left.end(), [](std::uint8_t b) { return util::ascii::is_hex_digit(b); })) {
    return false;
  }
  while (!right.empty() && hook_space(right.front())) right = right.subspan(1);
  // A right side that starts with ';' or ',' has no name before the separator, so it does not
  // count.
  return !right.empty() && right.front() != ';' && right.front() != ',';
}

util::Result<void> apply(const std::filesystem::path& folder, const client_install::resource_dlls::ResourceDlls& dlls,
                         mod_definition::ResourceConfig& config, const asset_manager::MediaArchiveMode& media) {
  std::map<std::string, std::set<std::filesystem::path>> hook_lists;
  std::vector<Candidate> candidates;
  std::error_code error;
  std::filesystem::directory_iterator listing(folder, error);
  if (error) return util::fail("{}", error.message());
  for (auto end = std::filesystem::directory_iterator(); listing != end; listing.increment(error)) {
    if (error) return util::fail("{}", error.message());
    const std::string listed = listing->path().filename().native();
    // Names that are not valid UTF-8 are skipped before any comparison.
    if (!util::utf8::is_valid(listed)) continue;
    const std::string name = util::ascii::lowercase(listed);
    if (name.size() >= kHookListSuffix.size() && name.ends_with(kHookListSuffix)) {
      // Removes ".inj", so "foo.dll.inj" is filed under "foo.dll", the name its candidate carries.
      // The set holds several lists when their names differ in letter case alone.
      if (is_regular_entry(*listing)) hook_lists[name.substr(0, name.size() - 4)].insert(listing->path());
    } else if (name.ends_with(".dll")) {
      std::optional<std::string> host = dlls.host_for(listed);
      if (host && is_regular_entry(*listing)) candidates.push_back({name, listing->path(), std::move(*host)});
    }
  }
  // A failed increment turns the iterator into the end iterator, so the loop stops without running
  // its own check and the error is caught here.
  if (error) return util::fail("{}", error.message());

  ReadBudget budget = kTotalBudget;
  patch::NameMap names;
  for (const Candidate& candidate : candidates) {
    // An emptied budget makes further reads pointless; the check after the loop turns it into the
    // error.
    if (!budget) break;
    const std::optional<std::vector<std::uint8_t>> bytes =
        read_bounded(candidate.path, kMaxDllBytes, budget, patch::patch_header);
    if (!bytes) continue;
    const auto lists = hook_lists.find(candidate.name);
    const std::set<std::filesystem::path>* own = lists == hook_lists.end() ? nullptr : &lists->second;
    // The hook lists are passed as a callback, so they are read, and charged to the budget, when
    // the callback is called and not before.
    const std::optional<patch::NameMap> found = patch::read(
        *bytes, [&] { return hook_lists_declare(own, budget); }, candidate.host);
    if (!found) continue;
    for (const auto& [slot, name] : *found) patch::merge_name(names, slot, name);
  }
  if (!budget) {
    return util::fail(
        "The mod exceeds the filename scan limits (64 MiB per DLL, 256 KiB per hook list, 256 MiB total). Set the "
        "filenames in mod.ini.");
  }
  TILMARK_TRY_VOID(patch::finish_names(names, media));
  // Without any names the configuration stays exactly as it was passed in.
  if (names.empty()) return {};

  auto& ini = config.ini_roots;
  const bool gameplay = names.contains(patch::slot(Kind::Rules)) || names.contains(patch::slot(Kind::Art)) ||
                        names.contains(patch::slot(Kind::Ai));
  // When the DLLs name rules, art or AI, a profile other than Custom is switched to it and all
  // three names are reset to stock. A mod that names just its rules is thus paired with stock art
  // and AI, not with those of the previous profile.
  if (ini.profile != util::ini_roots::IniProfile::Custom && gameplay) {
    const util::ini_roots::IniRoots defaults;
    ini.profile = util::ini_roots::IniProfile::Custom;
    ini.rules = defaults.rules;
    ini.art = defaults.art;
    ini.ai = defaults.ai;
  }
  for (const auto& [slot, name] : names) {
    // A slot without a value is an incomplete or conflicting name. Slots handled earlier in this
    // loop are already written, so on an error the caller must not rely on config being unchanged.
    if (!name) {
      return util::fail("The mod's DLLs give an incomplete or conflicting {} filename. Set the filenames in mod.ini.",
                        patch::slot_name(slot));
    }
    write_name(config, slot, *name);
  }
  // Checks the combined result, so names that were in config before the call are validated
  // together with the new ones.
  if (auto valid = ini.validate(); !valid) {
    return util::fail("Mod DLL filenames: {}. Set the filenames in mod.ini.", valid.error().message());
  }
  if (auto valid = config.archive_names.validate(); !valid) {
    return util::fail("Mod DLL filenames: {}. Set the filenames in mod.ini.", valid.error().message());
  }
  return {};
}

}  // namespace assets::mod_filenames
