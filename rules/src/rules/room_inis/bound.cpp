/*
 * Rebuilds the gameplay INIs a room's pack describes from the pack and the peer's own files, then
 * answers reads of them. bind_with_roots checks the manifest and slot names, then takes the root
 * slots in turn: Binding::read produces the bytes, the parser reads them, and in Onyx mode
 * process_directives expands them, calling back into Binding::load for includes. One Binding
 * serves all slots, so its byte budget and its rebuilt includes carry over from root to root. A
 * failure at any step returns an error and drops the partly filled BoundRoomInis.
 */
#include "rules/room_inis/bound.h"

#include <cstdint>

#include <fmt/format.h>

#include "assets/mix_hash.h"
#include "rules/ini_directives.h"
#include "rules/ini_parser.h"
#include "rules/onyx_switch.h"
#include "util/ascii.h"
#include "util/base64.h"
#include "util/log.h"
#include "util/sha256.h"

namespace rules::room_inis {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Clamps at the maximum instead of wrapping, so a huge total still compares above kFileBudget.
// Adding 10 to UINT64_MAX - 5 gives UINT64_MAX, not 4.
std::uint64_t saturating_add(std::uint64_t a, std::uint64_t b) { return b > UINT64_MAX - a ? UINT64_MAX : a + b; }

bool ends_with_ini(std::string_view name) {
  // The length test must come first: for a shorter name size() - 4 would wrap and substr would
  // throw.
  return name.size() >= 4 && util::ascii::equals_ignore_case(name.substr(name.size() - 4), ".ini");
}

// The working state of one binding.
class Binding {
 public:
  Binding(const assets::asset_manager::AssetStore& store, const Sources& sources,
          std::map<std::string, std::optional<assets::shared_bytes::SharedBytes>, std::less<>>& bound_files)
      : store_(store), sources_(sources), shipped_(store), bound_files_(bound_files) {}

  // The file a pack content stands for, charged to the budget.
  util::Result<Bytes> read(const Content& content, std::string_view name) {
    return std::visit(
        [&](const auto& form) -> util::Result<Bytes> {
          using Form = std::decay_t<decltype(form)>;
          // Retail needs no payload: once its digest matches, the peer's shipped copy is the file.
          if constexpr (std::is_same_v<Form, Content::Retail>) {
            TILMARK_TRY(const auto original, proven_original(name, form.sha256));
            if (original.size() > budget_) return util::fail("room INIs too large");
            budget_ -= original.size();
            return Bytes(original.begin(), original.end());
          } else if constexpr (std::is_same_v<Form, Content::Edit>) {
            TILMARK_TRY(const auto original, proven_original(name, form.base));
            // The first test keeps prefix + suffix from wrapping; the second keeps the two kept
            // ranges from overlapping or running past the original.
            if (form.prefix > UINT64_MAX - form.suffix || form.prefix + form.suffix > original.size()) {
              return util::fail("invalid room INI edit");
            }
            auto middle = util::base64::base64_decode(form.data);
            if (!middle) return std::unexpected(std::move(middle.error()));
            // The result is the original's first prefix bytes, the decoded data, then its last
            // suffix bytes. With a 1000-byte original, prefix 400, suffix 590 and 25 decoded
            // bytes, 10 original bytes are replaced and the length is 1015.
            const std::uint64_t length = form.prefix + form.suffix + middle->size();
            if (length > budget_) return util::fail("room INIs too large");
            budget_ -= length;
            Bytes rebuilt;
            rebuilt.reserve(static_cast<std::size_t>(length));
            rebuilt.insert(rebuilt.end(), original.begin(),
                           original.begin() + static_cast<std::ptrdiff_t>(form.prefix));
            rebuilt.insert(rebuilt.end(), middle->begin(), middle->end());
            rebuilt.insert(rebuilt.end(), original.end() - static_cast<std::ptrdiff_t>(form.suffix), original.end());
            return rebuilt;
          } else if constexpr (std::is_same_v<Form, Content::File>) {
            auto file = util::base64::base64_decode(form.base64);
            if (!file) return std::unexpected(std::move(file.error()));
            if (file->size() > budget_) return util::fail("room INIs too large");
            budget_ -= file->size();
            return std::move(*file);
          } else {
            // Installed ends here: a digest of the peer's own file is not accepted as the source
            // of a gameplay INI.
            return util::fail("room INI {} has no shared source", name);
          }
        },
        content.value);
  }

  // An included file: INI identities as above, other files by the digest of
  // the peer's own copy.
  util::Result<Bytes> read_include(const Content& content, std::string_view identity) {
    if (ini_name(identity)) return read(content, identity);
    const auto* installed = std::get_if<Content::Installed>(&content.value);
    if (installed == nullptr) return util::fail("only gameplay INIs can be included in the snapshot");
    // The lookup gets what is left of the budget as its limit, not the full kFileBudget.
    auto resolved = store_.resolve_file_with_limit(identity, static_cast<std::size_t>(budget_));
    if (!resolved) return std::unexpected(util::Error(resolved.error()));
    if (!*resolved) return util::fail("the room needs {}", identity);
    const std::span<const std::uint8_t> bytes = (*resolved)->entry().bytes;
    if (util::sha256::sha256_hex(bytes) != installed->sha256)
      return util::fail("the room requires a different {}", identity);
    budget_ -= bytes.size();
    return Bytes(bytes.begin(), bytes.end());
  }

  // Include callback for process_directives. The outcome has no use for a read error here, so the
  // error is parked in error_ and the include reported missing; bind_with_roots must look at
  // error() after the expansion, or the failure would pass as an ordinary missing file.
  ini_directives::IncludeOutcome load(std::string_view name) {
    using ini_directives::IncludeOutcome;
    const std::string identity = ini_directives::include_identity(name);
    const auto content = sources_.includes.find(identity);
    if (content == sources_.includes.end()) {
      // An include the room did not capture is missing here too.
      if (ini_name(identity)) bound_files_.try_emplace(identity, std::nullopt);
      return IncludeOutcome::missing();
    }
    // Each identity is rebuilt and charged to budget_ once, even when several roots include it.
    auto cached = rebuilt_.find(identity);
    if (cached == rebuilt_.end()) {
      auto bytes = read_include(content->second, identity);
      if (!bytes) {
        error_ = std::move(bytes.error());
        return IncludeOutcome::missing();
      }
      util::log::info(kLogTarget, "Rebuilt included room INI {} ({} bytes)", identity, bytes->size());
      cached = rebuilt_.emplace(identity, assets::shared_bytes::SharedBytes::from_vector(std::move(*bytes))).first;
    }
    // Cached loads count too, which bounds repeated inclusion: a 10-byte file included three times
    // under one root adds 30 here but takes only 10 from budget_.
    include_loads_ = saturating_add(include_loads_, cached->second.size());
    if (include_loads_ > kFileBudget) return IncludeOutcome::failed("room INI includes exceed limit");
    return IncludeOutcome::bytes(cached->second);
  }

  // Must run before each root's expansion, since the load total and the parked error belong to one
  // root.
  void start_root() {
    include_loads_ = 0;
    error_.reset();
  }
  std::uint64_t include_loads() const { return include_loads_; }
  std::optional<util::Error>& error() { return error_; }
  std::map<std::string, assets::shared_bytes::SharedBytes, std::less<>>& rebuilt() { return rebuilt_; }

 private:
  // Finds the peer's shipped copy of the name and accepts it only if its SHA-256 equals the digest
  // from the pack. The span is borrowed, so callers copy what they keep.
  util::Result<std::span<const std::uint8_t>> proven_original(std::string_view name, std::string_view digest) {
    const auto copy = shipped_.shipped(name);
    if (!copy) return util::fail("the room needs the original {}", name);
    // The size test comes first, so an oversized copy is refused without being hashed.
    if (copy->bytes.size() > kFileBudget || util::sha256::sha256_hex(copy->bytes) != digest) {
      return util::fail("the room requires a different original {}", name);
    }
    return copy->bytes;
  }

  const assets::asset_manager::AssetStore& store_;
  const Sources& sources_;
  retail_sources::ShippedInis shipped_;
  // Refers to the map inside the BoundRoomInis being filled, which must therefore outlive this
  // object.
  std::map<std::string, std::optional<assets::shared_bytes::SharedBytes>, std::less<>>& bound_files_;
  // Bytes still allowed for the whole binding, roots and includes together; it is never refilled.
  std::uint64_t budget_ = kFileBudget;
  // Included files by include identity. Its keys are a subset of sources_.includes, because load
  // looks there first.
  std::map<std::string, assets::shared_bytes::SharedBytes, std::less<>> rebuilt_;
  std::uint64_t include_loads_ = 0;
  std::optional<util::Error> error_;
};

}  // namespace

util::Result<BoundRoomInis> BoundRoomInis::bind_for_room(const assets::asset_manager::AssetStore& store,
                                                         const RoomIniManifest& manifest,
                                                         std::span<const std::uint8_t> body, std::string_view mode_ini,
                                                         bool use_official_files) {
  std::optional<util::ini_roots::IniRoots> roots;
  // Left empty otherwise, so the result pins no roots and the store's own stay in force.
  if (use_official_files) roots = store.ini_roots().with_official_gameplay_files();
  return bind_with_roots(store, manifest, body, mode_ini, std::move(roots));
}

util::Result<BoundRoomInis> BoundRoomInis::bind_with_roots(const assets::asset_manager::AssetStore& store,
                                                           const RoomIniManifest& manifest,
                                                           std::span<const std::uint8_t> body,
                                                           std::string_view mode_ini,
                                                           std::optional<util::ini_roots::IniRoots> roots) {
  // The slot names this peer expects, compared below with the names in the pack, so both sides
  // must agree on every root.
  const SlotNames expected = slot_names(roots ? *roots : store.ini_roots(), mode_ini);
  // The body is checked against the manifest before any of it is parsed.
  TILMARK_TRY_VOID(manifest.verify(body));
  TILMARK_TRY(const Sources sources,
              Sources::from_json(std::string_view(reinterpret_cast<const char*>(body.data()), body.size())));
  if (sources.version != 1 || sources.names != expected || sources.includes.size() > kMaxIncludes) {
    return util::fail("room rules require different gameplay INI roots");
  }
  // Sets the thread's reading mode from the store for as long as this object lives; the onyx_way()
  // test in the loop depends on it.
  const onyx_switch::OnyxWay way(onyx_switch::OnyxWay::mode_of(store.onyx_applies()));

  BoundRoomInis bound;
  bound.gameplay_roots_override_ = std::move(roots);
  Binding binding(store, sources, bound.bound_files_);
  for (std::size_t slot = 0; slot < kSlotCount; ++slot) {
    const std::string& name = sources.names[slot];
    const std::optional<Content>& entry = sources.roots[slot];
    // Slot 3 may have an empty name, which skips both checks. Slots 0 to 2 must have content;
    // later ones may be absent.
    if (!(slot == 3 && name.empty())) {
      if (!root_name(name)) return util::fail("invalid room INI root");
      if (!entry && slot <= 2) return util::fail("missing required room INI");
    }
    // An absent slot is recorded, not skipped, so that raw answers "absent" and get returns an
    // empty entry instead of null.
    if (!entry) {
      bound.bound_files_.insert_or_assign(name, std::nullopt);
      bound.selected_inis_.insert_or_assign(name, std::nullopt);
      continue;
    }
    TILMARK_TRY(Bytes bytes, binding.read(*entry, name));
    auto parsed = ini_parser::IniFile::from_bytes(std::span<const std::uint8_t>(bytes));
    if (!parsed) return std::unexpected(util::Error(parsed.error()));
    const std::uint8_t* data = bytes.data();
    SelectedIni selected = SelectedIni::unexpanded(
        std::move(*parsed), retail_sources::source_identity(
                                name, assets::asset_manager::AssetResolutionRef{std::span(data, bytes.size()), "room",
                                                                                assets::mix_hash::mix_id(name)}));
    if (onyx_switch::onyx_way()) {
      binding.start_root();
      auto expanded = ini_directives::process_directives(
          selected.physical, name, [&binding](std::string_view include) { return binding.load(include); },
          ini_directives::DirectiveOptions::production());
      if (!expanded) return std::unexpected(expanded.error().to_error());
      // Reports an include that load could not rebuild, even though the expansion itself
      // succeeded.
      if (binding.error()) return std::unexpected(std::move(*binding.error()));
      // Repeats load's limit, so the binding fails even if the expansion carried on after the
      // failed outcome.
      if (binding.include_loads() > kFileBudget) return util::fail("room INI includes exceed limit");
      selected.ini = std::move(expanded->ini);
      selected.diagnostics = std::move(expanded->diagnostics);
    }
    util::log::info(kLogTarget, "Bound room INI {} ({} bytes, {})", name, bytes.size(), selected.source.source_sha256);
    // Comes after parsing, hashing and logging because it moves the bytes away. It overwrites an
    // absent marker that load may have left under the same name for an earlier root.
    bound.bound_files_.insert_or_assign(name, assets::shared_bytes::SharedBytes::from_vector(std::move(bytes)));
    bound.selected_inis_.insert_or_assign(name, std::move(selected));
  }
  // Equal sizes mean that every listed include was loaded. With three listed and two loaded the
  // pack is refused; outside Onyx mode nothing is loaded, so a pack listing any include is
  // refused.
  if (binding.rebuilt().size() != sources.includes.size()) {
    return util::fail("the pack contains unused INIs or needs a different INI reader");
  }
  // Included INIs become readable through raw, while other included files served only the
  // expansion. try_emplace leaves a root's entry in place when the root was also included.
  for (auto& [identity, bytes] : binding.rebuilt()) {
    if (ini_name(identity)) bound.bound_files_.try_emplace(identity, std::move(bytes));
  }
  for (const auto& [identity, bytes] : bound.bound_files_) {
    // The empty key comes from an unnamed slot 3.
    if (identity.empty()) continue;
    bound.bound_names_.insert(util::ascii::uppercase(identity));
  }
  bound.mod_rules_ = sources.mod_rules;
  return bound;
}

const std::optional<BoundRoomInis::SelectedIni>* BoundRoomInis::get(std::string_view name) const {
  const auto found = selected_inis_.find(util::ascii::lowercase(name));
  return found == selected_inis_.end() ? nullptr : &found->second;
}

assets::asset_manager::RoomIniAnswer BoundRoomInis::raw(std::string_view name) const {
  if (!ends_with_ini(name)) return assets::asset_manager::RoomIniAnswer::not_claimed();
  const auto found = bound_files_.find(ini_directives::include_identity(name));
  if (found == bound_files_.end()) return assets::asset_manager::RoomIniAnswer::not_claimed();
  // Entries without bytes come from absent slots and from INI includes the pack did not capture.
  if (!found->second) return assets::asset_manager::RoomIniAnswer::absent();
  return assets::asset_manager::RoomIniAnswer::with(found->second->as_slice());
}

const BoundRoomInis* bound_room(const assets::asset_manager::AssetStore& store) {
  // The cast yields null both when no source is installed and when the source is of another type.
  return dynamic_cast<const BoundRoomInis*>(store.room_inis().get());
}

}  // namespace rules::room_inis
