/*
 * Expands a parsed INI file in two phases: the includes named by the top file are merged into it,
 * then sections take keys from their parent sections. process_directives picks one include form
 * and drives both phases through a single Traversal. That object holds the active reference chain,
 * pushed by enter and popped by leave, which cycle checks, depth checks and diagnostics share. The
 * inheritance budgets are measured between the phases, on the merged file. A returned error ends
 * the run, while a collected diagnostic lets the walk go on.
 */
#include "rules/ini_directives.h"

#include <algorithm>
#include <limits>
#include <map>
#include <optional>
#include <set>
#include <unordered_set>

#include <fmt/format.h>

#include "rules/ini_onyx_syntax.h"
#include "util/ascii.h"
#include "util/utf8.h"

namespace rules::ini_directives {

using ini_parser::IniFile;
using ini_parser::IniSection;

namespace {

constexpr std::string_view kDollarSection = "$Include";
constexpr std::string_view kHashSection = "#include";
constexpr std::string_view kInherits = "$Inherits";

// Dollar and Hash differ in when read_include marks a file as seen and in whether a missing file
// ends the run. Inheritance is only passed to enter, where section names are compared exactly
// instead of as normalised paths.
enum class Form : std::uint8_t { Dollar, Hash, Inheritance };

bool onyx_plays() { return onyx_switch::onyx_way(); }

// Clamps at the maximum instead of wrapping, so a huge total still compares above its limit.
// Subtracting b from the maximum cannot wrap, which keeps the test itself free of overflow.
constexpr std::uint64_t saturating_add(std::uint64_t a, std::uint64_t b) {
  return a > std::numeric_limits<std::uint64_t>::max() - b ? std::numeric_limits<std::uint64_t>::max() : a + b;
}

// Sums the bytes of each raw key and value, so "Cost=500" counts 4 + 3 = 7, and derives the limit
// for copied text from that sum.
std::uint64_t inherited_text_budget(const IniFile& file) {
  std::uint64_t sum = 0;
  for (const IniSection& section : file.sections()) {
    for (const auto& [key, value] : section.raw_entries()) sum = saturating_add(sum, key.size() + value.size());
  }
  return ini_onyx_syntax::copy_limit(sum);
}

// Keys that inheritance may visit (copied or already set in the child): 64
// times the file's entries, within 2^20 and 2^24.
std::uint64_t inherited_visit_budget(const IniFile& file) {
  constexpr std::uint64_t kMinVisits = 1u << 20;
  constexpr std::uint64_t kMaxVisits = 1u << 24;
  std::uint64_t entries = 0;
  for (const IniSection& section : file.sections()) entries += section.entry_count();
  // The division comes first so that the multiplication cannot overflow: above 262144 entries the
  // result is 2^24 outright. 1000 entries give 64000, which the next line raises to 1048576;
  // 100000 entries give 6400000, which stands.
  const std::uint64_t product = entries > kMaxVisits / 64 ? kMaxVisits : entries * 64;
  return product < kMinVisits ? kMinVisits : product;
}

// The bytes up to and including the last line feed.
std::string_view through_last_line_feed(std::string_view bytes) {
  // A last line without a line feed is dropped: "a=1\nb=2" yields "a=1\n", and bytes with no line
  // feed at all yield an empty view.
  const std::size_t last = bytes.rfind('\n');
  return last == std::string_view::npos ? std::string_view{} : bytes.substr(0, last + 1);
}

struct NotEntered {};
// Nothing was left on the active chain, so the caller must not call leave.
struct Skipped {};
// The include is on the active chain and the caller must call leave once done with it, even when
// loading failed. The section is empty when nothing was loaded or the file has no include section
// of its own.
struct Entered {
  std::optional<IniSection> section;
};

// Holds the state of one expansion. Error returns do not unwind the active chain, so an object
// that has returned a failure must not be used for further steps.
class Traversal {
 public:
  Traversal(const DirectiveOptions& options, std::string_view source_name, const IncludeLoader& loader)
      : max_depth_(options.max_depth), fail_fast_(options.fail_fast), source_name_(source_name), loader_(loader) {}

  using Failure = std::unexpected<DirectiveDiagnostic>;

  // A diagnostic that is collected, or with fail_fast ends the expansion.
  std::optional<DirectiveDiagnostic> report(DiagnosticKind kind, std::optional<std::string_view> name,
                                            std::string message) {
    DirectiveDiagnostic diagnostic = make(kind, std::move(message));
    // The refused name is not on the chain yet, so it is added to show the whole path, as in A ->
    // B -> A. Callers that have already entered the name pass nullopt to avoid listing it twice.
    if (name) diagnostic.reference_chain.emplace_back(*name);
    // A returned diagnostic means the caller must stop with it; nullopt means it was stored and
    // the caller carries on past the bad reference.
    if (fail_fast_) return diagnostic;
    diagnostics_.push_back(std::move(diagnostic));
    return std::nullopt;
  }

  DirectiveDiagnostic make(DiagnosticKind kind, std::string message) const {
    return DirectiveDiagnostic{kind, source_name_, names_, std::move(message)};
  }

  DirectiveDiagnostic include_work_limit() const {
    return make(DiagnosticKind::IncludeWorkLimit,
                fmt::format("Maximum total include references {} exceeded", kIncludeReferenceLimit));
  }

  // Pushes a reference onto the active chain. False means it was refused and reported, with
  // nothing pushed; an error means the expansion must end. Include cycles are detected in
  // read_include, so only inheritance checks for them here.
  std::expected<bool, DirectiveDiagnostic> enter(std::string_view name, Form form) {
    std::string identity;
    if (form == Form::Inheritance) {
      identity = std::string(name);
      if (std::find(identities_.begin(), identities_.end(), identity) != identities_.end()) {
        if (auto stop = report(DiagnosticKind::InheritanceCycle, name, "Circular reference skipped"))
          return Failure(*stop);
        return false;
      }
    } else {
      identity = include_identity(name);
    }
    // The top entry does not count towards the depth: with a limit of 1 the first entry goes in at
    // size 0, one reference goes in at size 1, and the next is refused at size 2.
    if (names_.size() > max_depth_) {
      const DiagnosticKind kind =
          form == Form::Inheritance ? DiagnosticKind::InheritanceDepthLimit : DiagnosticKind::IncludeDepthLimit;
      if (auto stop = report(kind, name, fmt::format("Maximum active reference depth {} exceeded", max_depth_))) {
        return Failure(*stop);
      }
      return false;
    }
    names_.emplace_back(name);
    identities_.push_back(std::move(identity));
    return true;
  }

  void leave() {
    names_.pop_back();
    identities_.pop_back();
  }

  // The non-empty values of a section's lines, counted as references.
  std::expected<std::vector<std::string>, DirectiveDiagnostic> include_list(const IniSection* section) {
    std::vector<std::string> names;
    if (section == nullptr) return names;
    for (const IniSection::PhysicalItem& item : section->physical_slots()) {
      if (!item.value.empty()) names.emplace_back(item.value);
    }
    // The subtraction cannot wrap, because the count is raised only after this check and so stays
    // within the limit. With 1000 references used, a list of 24 passes and one of 25 fails as a
    // whole, before any of its files is read.
    if (names.size() > kIncludeReferenceLimit - include_references_) return Failure(include_work_limit());
    include_references_ += names.size();
    return names;
  }

  // An included file read into `file`: the section of its own that names
  // further includes, if any.
  std::expected<std::optional<IniSection>, RulesError> load_included(IniFile& file,
                                                                     const assets::shared_bytes::SharedBytes& bytes,
                                                                     std::string_view section_name) {
    // The Onyx reader gets the complete bytes and merges into the file itself; the path below cuts
    // an unterminated last line and merges explicitly.
    if (onyx_plays()) return ini_onyx_syntax::load_into(file, bytes.as_slice(), section_name);
    const std::string_view raw(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    auto parsed = IniFile::from_bytes(through_last_line_feed(raw));
    if (!parsed) return std::unexpected(parsed.error());
    file.merge(*parsed);
    // The list is taken from the included file alone, not from the merged one, so that names
    // already listed by other files are not expanded again under this one.
    const IniSection* own = parsed->section(section_name);
    if (own == nullptr) return std::optional<IniSection>{};
    // Copied because the parsed file ends with this call.
    return std::optional<IniSection>(*own);
  }

  using IncludeResult = std::variant<Skipped, Entered>;

  // Runs the seen, cycle, depth and name checks in that order, then asks the loader and merges
  // what it gives. Entered obliges the caller to call leave; Skipped does not.
  std::expected<IncludeResult, DirectiveDiagnostic> read_include(std::string_view name, IniFile& file, Form form) {
    const std::string identity = include_identity(name);
    if (form == Form::Dollar) {
      // This form marks the name before any other check, so a second mention is skipped silently,
      // whether it closes a cycle or the first attempt failed.
      if (!seen_.insert(identity).second) return Skipped{};
    } else if (seen_.contains(identity)) {
      // A name already seen is a cycle only if it is still on the active chain; otherwise it is a
      // plain repeat, skipped without a diagnostic.
      if (std::find(identities_.begin(), identities_.end(), identity) != identities_.end()) {
        if (auto stop = report(DiagnosticKind::IncludeCycle, name, "Circular reference skipped")) return Failure(*stop);
      }
      return Skipped{};
    }
    auto entered = enter(name, form);
    if (!entered) return Failure(entered.error());
    if (!*entered) return Skipped{};
    const std::string_view section_name = form == Form::Dollar ? kDollarSection : kHashSection;
    // Checked after enter, so the chain in the diagnostic already ends with this name.
    if (!include_name_is_inside(name)) {
      if (auto stop = report(DiagnosticKind::IncludeLoadFailed, std::nullopt,
                             fmt::format("Unable to load '{}': the name leaves the game's files", name))) {
        return Failure(*stop);
      }
      return Entered{};
    }
    IncludeOutcome outcome = loader_(name);
    if (auto* bytes = std::get_if<assets::shared_bytes::SharedBytes>(&outcome.value)) {
      // For the "#include" form the name is marked only once the loader has delivered bytes, so a
      // missing or failed file may be asked for again by a later entry.
      seen_.insert(identity);
      auto loaded = load_included(file, *bytes, section_name);
      if (!loaded) {
        if (auto stop = report(DiagnosticKind::IncludeLoadFailed, std::nullopt,
                               fmt::format("Unable to load '{}': {}", name, loaded.error().message()))) {
          return Failure(*stop);
        }
        return Entered{};
      }
      return Entered{std::move(*loaded)};
    }
    if (std::holds_alternative<IncludeOutcome::Missing>(outcome.value)) {
      std::string message = fmt::format("Included file '{}' is missing", name);
      // A missing file in the "$Include" form ends the expansion even without fail_fast; the
      // "#include" form reports it and goes on.
      if (form == Form::Dollar) return Failure(make(DiagnosticKind::IncludeMissing, std::move(message)));
      if (auto stop = report(DiagnosticKind::IncludeMissing, std::nullopt, std::move(message))) return Failure(*stop);
      return Entered{};
    }
    const auto& failed = std::get<IncludeOutcome::Failed>(outcome.value);
    if (auto stop = report(DiagnosticKind::IncludeLoadFailed, std::nullopt,
                           fmt::format("Unable to load '{}': {}", name, failed.message))) {
      return Failure(*stop);
    }
    return Entered{};
  }

  // Reads and merges each file, then recurses into that file's own list before its next sibling.
  // If the list is a, b and a lists c, the order is a, c, b. The depth check in enter bounds the
  // recursion.
  std::expected<void, DirectiveDiagnostic> load_listed(const std::vector<std::string>& list, IniFile& file) {
    for (const std::string& name : list) {
      auto read = read_include(name, file, Form::Dollar);
      if (!read) return Failure(read.error());
      auto* entered = std::get_if<Entered>(&*read);
      if (entered == nullptr) continue;
      auto nested = include_list(entered->section ? &*entered->section : nullptr);
      if (!nested) return Failure(nested.error());
      auto expanded = load_listed(*nested, file);
      if (!expanded) return expanded;
      leave();
    }
    return {};
  }

  // Works through the merged "#include" section one key at a time instead of recursing, since each
  // included file may add or redefine keys there. The section is looked up and scanned afresh
  // after each step, until no key is pending.
  std::expected<void, DirectiveDiagnostic> walk_onyx_includes(IniFile& file) {
    // How often included files have defined a key, and the active chain of the last file that did.
    // Keys that come only from the top file have no entry and count as 0.
    struct Definition {
      std::uint32_t count = 0;
      std::vector<std::string> names;
      std::vector<std::string> identities;
    };
    const std::vector<std::string> root_names = names_;
    const std::vector<std::string> root_identities = identities_;
    std::map<std::string, std::uint32_t, std::less<>> processed;
    std::map<std::string, Definition, std::less<>> definitions;
    auto definition_count = [&](std::string_view key) -> std::uint32_t {
      auto found = definitions.find(key);
      return found == definitions.end() ? 0 : found->second.count;
    };
    // A key is due if it was never visited or has been defined again since its last visit. If key
    // 1 was visited at count 0 and a loaded file then defines key 1, its count becomes 1 and it is
    // due once more.
    auto is_pending = [&](std::string_view key) {
      auto done = processed.find(key);
      return done == processed.end() || done->second != definition_count(key);
    };
    for (;;) {
      const IniSection* includes = file.section(kHashSection);
      if (includes == nullptr) break;
      const std::vector<std::string_view> keys = includes->physical_keys();
      auto pending = std::find_if(keys.begin(), keys.end(), is_pending);
      if (pending == keys.end()) break;
      const auto still_pending = static_cast<std::size_t>(std::count_if(pending, keys.end(), is_pending));
      // All keys now waiting are weighed, though only one is counted per round. With 1000
      // references used, 25 waiting keys fail at once, before another file is read.
      if (include_references_ + still_pending > kIncludeReferenceLimit) return Failure(include_work_limit());
      ++include_references_;
      const std::string key(*pending);
      const std::optional<std::string_view> value = includes->read_name(key, 128);
      // The count must be recorded before the file is read: if that file redefines this very key,
      // the count moves on and the key becomes due again.
      processed.insert_or_assign(key, definition_count(key));
      if (!value) continue;
      const std::string name(*value);
      // The loop is flat, so the chain is rebuilt from the file that last defined the key. Without
      // this, cycle checks, depth checks and diagnostics would not follow the real include path.
      if (auto found = definitions.find(key); found != definitions.end()) {
        names_ = found->second.names;
        identities_ = found->second.identities;
      } else {
        names_ = root_names;
        identities_ = root_identities;
      }
      auto read = read_include(name, file, Form::Hash);
      if (!read) return Failure(read.error());
      auto* entered = std::get_if<Entered>(&*read);
      if (entered == nullptr) continue;
      if (entered->section) {
        // Done before leave, while the chain still ends with the file that defines these keys.
        for (std::string_view defined : entered->section->keys()) {
          auto [definition, inserted] = definitions.try_emplace(std::string(defined));
          ++definition->second.count;
          definition->second.names = names_;
          definition->second.identities = identities_;
        }
      }
      leave();
    }
    // Skipped entries and restored definitions can leave another chain in place, and the caller's
    // leave expects only the top file on it.
    names_ = root_names;
    identities_ = root_identities;
    return {};
  }

  enum class Resolution : std::uint8_t { Resolved, NotResolved };

  // Resolves the parents first and then copies their keys into the section, so what a parent
  // itself inherits comes along. NotResolved means that a cycle or the depth limit cut this
  // section or one of its ancestors short, and the child then takes nothing from that parent.
  std::expected<Resolution, DirectiveDiagnostic> inherit(std::string_view name, IniFile& file) {
    if (done_.contains(name)) return Resolution::Resolved;
    auto entered = enter(name, Form::Inheritance);
    if (!entered) return Failure(entered.error());
    if (!*entered) return Resolution::NotResolved;
    const std::string child_name(name);
    // An index, not a reference, is kept across the recursion. It stays valid because inheritance
    // sets keys in existing sections and adds no sections.
    const auto position = file.section_position(child_name);
    if (!position) {
      done_.insert(child_name);
      leave();
      return Resolution::Resolved;
    }
    // The names are held as own strings, since the recursion below changes sections while the list
    // is still in use.
    std::vector<std::string> parents;
    if (const auto value = file.section_at(*position).read_name(kInherits, std::numeric_limits<std::size_t>::max())) {
      ini_value::Strtok tokens(*value, ",");
      while (auto token = tokens.next()) parents.emplace_back(util::utf8::trim(*token));
    }
    bool resolved = true;
    for (const std::string& parent : parents) {
      if (!file.section_position(parent)) {
        if (auto stop = report(DiagnosticKind::InheritanceParentMissing, parent,
                               fmt::format("Parent section '{}' is missing", parent))) {
          return Failure(*stop);
        }
        // A missing parent does not make the child unresolved; its other parents still apply and
        // it can be marked done.
        continue;
      }
      auto parent_resolution = inherit(parent, file);
      if (!parent_resolution) return Failure(parent_resolution.error());
      if (*parent_resolution == Resolution::NotResolved) {
        resolved = false;
        continue;
      }
      IniSection& child = file.section_at_mut(*position);
      const IniSection& source = file.section_at(*file.section_position(parent));
      // Counts every entry of the parent, including those the child already sets, and is checked
      // before the loop so that the work is bounded as well as the copied text.
      const std::uint64_t visits = saturating_add(inherited_visits_, source.entry_count());
      if (visits > inherited_visit_limit_) {
        return Failure(make(
            DiagnosticKind::InheritanceWorkLimit,
            fmt::format("Maximum inheritance work {} keys visited exceeded: {} keys", inherited_visit_limit_, visits)));
      }
      inherited_visits_ = visits;
      std::vector<std::pair<std::string, std::string>> copied;
      std::uint64_t size = 0;
      for (const auto& [key, value] : source.raw_entries()) {
        // Directive keys are not passed on. The parent's own parents are already merged into its
        // entries, so the child has no need of them.
        if (key == kDollarSection || key == kHashSection || key == kInherits) continue;
        // A key already present wins, whether the section set it or an earlier parent supplied it.
        // With "$Inherits=P,Q" and a key found in both, the value from P stays.
        if (child.get(key)) {
          onyx_switch::note_found(child.name(), key);
          continue;
        }
        size = saturating_add(size, key.size() + value.size());
        // Collected first and written only after the text limit is checked, so a parent is applied
        // in full or not at all.
        copied.emplace_back(key, value);
      }
      const std::uint64_t total = saturating_add(inherited_text_, size);
      if (total > inherited_text_limit_) {
        return Failure(make(DiagnosticKind::InheritanceWorkLimit,
                            fmt::format("Maximum expanded inheritance text {} bytes exceeded: {} bytes",
                                        inherited_text_limit_, total)));
      }
      inherited_text_ = total;
      for (const auto& [key, value] : copied) child.set(key, value);
    }
    // An unresolved section is not remembered, so it is tried again when reached by another path.
    // If A and B inherit each other, starting at A reports A -> B -> A, and starting at B later
    // reports B -> A -> B.
    if (resolved) done_.insert(child_name);
    leave();
    return resolved ? Resolution::Resolved : Resolution::NotResolved;
  }

  void seed_seen(std::string identity) { seen_.insert(std::move(identity)); }
  // Must be called before inherit: both limits start at 0, so the first parent with any entry
  // would exceed them.
  void set_inherited_limits(std::uint64_t text, std::uint64_t visits) {
    inherited_text_limit_ = text;
    inherited_visit_limit_ = visits;
  }
  std::vector<DirectiveDiagnostic> take_diagnostics() { return std::move(diagnostics_); }

 private:
  // names_ holds references as written, for diagnostics, and identities_ the forms used for
  // comparison. Both are pushed, popped and replaced together, so equal positions describe the
  // same reference.
  std::vector<std::string> names_;
  std::vector<std::string> identities_;
  std::vector<DirectiveDiagnostic> diagnostics_;
  std::size_t max_depth_;
  bool fail_fast_;
  std::string source_name_;
  // Held by reference, so the caller's loader must outlive the traversal.
  const IncludeLoader& loader_;
  std::unordered_set<std::string> seen_;
  std::size_t include_references_ = 0;
  std::uint64_t inherited_text_ = 0;
  std::uint64_t inherited_text_limit_ = 0;
  std::uint64_t inherited_visits_ = 0;
  std::uint64_t inherited_visit_limit_ = 0;
  // Sections whose parents are fully merged; inherit returns at once for these, so shared parents
  // are worked out once.
  std::set<std::string, std::less<>> done_;
};

// The file the includes are merged into: unchanged when Onyx plays, else the
// first section of each name, looked up by exact name.
IniFile including_ini(IniFile file) {
  if (onyx_plays()) return file;
  IniFile merged;
  merged.merge(file);
  return merged;
}

}  // namespace

std::string_view kind_name(DiagnosticKind kind) {
  switch (kind) {
    case DiagnosticKind::InvalidDepth:
      return "InvalidDepth";
    case DiagnosticKind::IncludeCycle:
      return "IncludeCycle";
    case DiagnosticKind::IncludeDepthLimit:
      return "IncludeDepthLimit";
    case DiagnosticKind::IncludeWorkLimit:
      return "IncludeWorkLimit";
    case DiagnosticKind::IncludeMissing:
      return "IncludeMissing";
    case DiagnosticKind::IncludeLoadFailed:
      return "IncludeLoadFailed";
    case DiagnosticKind::InheritanceCycle:
      return "InheritanceCycle";
    case DiagnosticKind::InheritanceDepthLimit:
      return "InheritanceDepthLimit";
    case DiagnosticKind::InheritanceParentMissing:
      return "InheritanceParentMissing";
    case DiagnosticKind::InheritanceWorkLimit:
      return "InheritanceWorkLimit";
  }
  // Reached only by a value outside the enumeration, since each enumerator returns above.
  return "InvalidDepth";
}

std::string DirectiveDiagnostic::display() const {
  return fmt::format("{} in {}: {} (chain: {})", kind_name(kind), source_name, message,
                     fmt::join(reference_chain, " -> "));
}

std::string DirectiveDiagnostic::debug() const {
  std::string chain;
  for (std::size_t i = 0; i < reference_chain.size(); ++i) {
    if (i != 0) chain += ", ";
    // The debug format quotes and escapes each name, so separators or control characters inside a
    // name stay distinguishable from the list's own.
    chain += fmt::format("{:?}", reference_chain[i]);
  }
  return fmt::format("DirectiveDiagnostic {{ kind: {}, source_name: {:?}, reference_chain: [{}], message: {:?} }}",
                     kind_name(kind), source_name, chain, message);
}

DirectiveOptions DirectiveOptions::production() {
  DirectiveOptions options;
  // Fixed when the options are made, whereas load_included and including_ini ask again during the
  // expansion. Both should therefore happen under the same switch setting.
  options.hash_includes = onyx_plays();
  return options;
}

// Looks at include sections only; a file for which this is false may still be changed through
// "$Inherits".
bool DirectiveOptions::expands_includes(const IniFile& file) const {
  return (dollar_includes && file.section_position(kDollarSection)) ||
         (hash_includes && file.section_position(kHashSection));
}

// For example "Data\..\.\Sub//A.INI" becomes "sub/a.ini": "data" is removed by "..", and the "."
// and the empty segment are dropped.
std::string include_identity(std::string_view name) {
  std::vector<std::string> kept;
  std::string segment;
  auto finish_segment = [&] {
    if (segment.empty() || segment == ".") {
      // dropped
    } else if (segment == "..") {
      // Only a real segment can be cancelled. "a/../../x" removes "a", then keeps the second ".."
      // and gives "../x"; "../../x" keeps both.
      if (!kept.empty() && kept.back() != "..") {
        kept.pop_back();
      } else {
        kept.push_back(segment);
      }
    } else {
      kept.push_back(segment);
    }
    segment.clear();
  };
  for (char c : name) {
    if (c == '/' || c == '\\') {
      finish_segment();
    } else {
      segment.push_back(util::ascii::to_lower(c));
    }
  }
  // The last segment has no separator after it; a trailing slash leaves it empty and it is
  // dropped.
  finish_segment();
  std::string identity;
  for (std::size_t i = 0; i < kept.size(); ++i) {
    if (i != 0) identity.push_back('/');
    identity += kept[i];
  }
  return identity;
}

bool include_name_is_inside(std::string_view name) {
  if (name.empty()) return false;
  // Tested on the raw name, because the identity drops empty segments and "/a" would look the same
  // as "a".
  if (name.front() == '/' || name.front() == '\\') return false;
  if (name.size() >= 2 && name[1] == ':') return false;
  for (char c : name) {
    // Without the unsigned cast, bytes from 0x80 up could be negative and be refused as control
    // characters.
    const auto b = static_cast<unsigned char>(c);
    if (b < 0x20 || b == 0x7F) return false;
  }
  const std::string identity = include_identity(name);
  if (identity.empty()) return false;
  // Unresolved ".." segments can only stand at the front of an identity, so looking there is
  // enough. A name such as "..a" is a normal segment and passes.
  return identity != ".." && !identity.starts_with("../");
}

std::expected<ExpandedIni, DirectiveDiagnostic> process_directives(IniFile file, std::string_view source_name,
                                                                   const IncludeLoader& loader,
                                                                   const DirectiveOptions& options) {
  if (options.max_depth == 0) {
    return std::unexpected(
        DirectiveDiagnostic{DiagnosticKind::InvalidDepth, std::string(source_name), {}, "max_depth must be positive"});
  }
  std::optional<Form> form;
  // Only one form is expanded per run, and "$Include" wins when both are enabled and present.
  if (options.dollar_includes && file.section_position(kDollarSection)) {
    form = Form::Dollar;
  } else if (options.hash_includes && file.section_position(kHashSection)) {
    form = Form::Hash;
  }
  bool any_inherits = false;
  for (const IniSection& section : file.sections()) {
    if (section.get(kInherits)) {
      onyx_switch::note_found(section.name(), kInherits);
      any_inherits = true;
      break;
    }
  }
  // With an include form the run goes on even if no "$Inherits" was found, because an included
  // file may bring one in.
  if (!form && !any_inherits) return ExpandedIni{std::move(file), {}};

  Traversal traversal(options, source_name, loader);
  if (form) {
    // Marks the top file as seen, so that an entry leading back to it is reported as a cycle and
    // not read again.
    if (*form == Form::Hash) traversal.seed_seen(include_identity(source_name));
    auto entered = traversal.enter(source_name, *form);
    if (!entered) return std::unexpected(entered.error());
    if (*form == Form::Dollar) {
      // Taken before including_ini rebuilds the file; the list owns its strings and so outlives
      // the old sections.
      auto list = traversal.include_list(file.section(kDollarSection));
      if (!list) return std::unexpected(list.error());
      file = including_ini(std::move(file));
      auto expanded = traversal.load_listed(*list, file);
      if (!expanded) return std::unexpected(expanded.error());
    } else {
      file = including_ini(std::move(file));
      auto walked = traversal.walk_onyx_includes(file);
      if (!walked) return std::unexpected(walked.error());
    }
    // Takes the source name off, so that inheritance chains start at a section and get the full
    // depth.
    if (*entered) traversal.leave();
  }

  // Measured after the includes, so that the budgets grow with the merged content.
  traversal.set_inherited_limits(inherited_text_budget(file), inherited_visit_budget(file));
  std::vector<std::string> names;
  names.reserve(file.section_count());
  // Copied, because the views belong to a file that inherit is about to change.
  for (std::string_view name : file.section_names()) names.emplace_back(name);
  for (const std::string& name : names) {
    auto inherited = traversal.inherit(name, file);
    if (!inherited) return std::unexpected(inherited.error());
  }
  return ExpandedIni{std::move(file), traversal.take_diagnostics()};
}

}  // namespace rules::ini_directives
