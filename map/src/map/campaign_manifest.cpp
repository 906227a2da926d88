/*
 * Turns the bytes of a campaign.ini into a CampaignManifest, or into the first error met. Data
 * runs from load, which opens the file, to read, which limits its size and checks the encoding,
 * and on to parse, which splits the text into sections and applies them. parse goes over the
 * sections in three passes, stages first, then roles, then everything that refers to them, so
 * sections may stand in any order in the file. The lookups at the end work on the finished
 * manifest and ignore ASCII case in stage ids.
 */
#include "map/campaign_manifest.h"

#include <algorithm>
#include <array>
#include <set>
#include <utility>

#include <fmt/format.h>

#include "i18n/text.h"
#include "map/campaign_manifest/sections.h"
#include "util/ascii.h"
#include "util/sha256.h"
#include "util/utf8.h"

namespace map::campaign_manifest {
namespace {

// The words that may open a header. Campaign stands alone, while the other six need a stage id
// after them; split_sections enforces this.
constexpr std::array<std::pair<std::string_view, SectionKind>, 7> kSectionKinds = {{
    {"Campaign", SectionKind::Campaign},
    {"Stage", SectionKind::Stage},
    {"Roles", SectionKind::Roles},
    {"Rules", SectionKind::Rules},
    {"Grants", SectionKind::Grants},
    {"Routes", SectionKind::Routes},
    {"CarryOver", SectionKind::CarryOver},
}};

// Gives the one-based line that holds the byte at `offset` by counting the newlines before it:
// offset 2 in "a\nb" has one newline before it, so the result is 2. The offset must not exceed the
// size of `bytes`.
std::size_t line_after(std::string_view bytes, std::size_t offset) {
  return 1 + static_cast<std::size_t>(std::count(bytes.begin(), bytes.begin() + offset, '\n'));
}

// The text split at runs of Unicode white space.
std::vector<std::string_view> words(std::string_view text) {
  // The words are views into `text`, so the caller's string must outlive them.
  std::vector<std::string_view> out;
  std::size_t position = 0;
  // npos means that no word is open; any other value is the byte where the current word began.
  std::size_t start = std::string_view::npos;
  while (position < text.size()) {
    const std::size_t at = position;
    const util::utf8::Decoded decoded = util::utf8::decode_at(text, position);
    position += decoded.length;
    // Bytes that do not decode count as part of a word, so they stay visible to the checks that
    // follow.
    const bool blank = decoded.valid && util::utf8::is_white_space(decoded.code_point);
    if (blank && start != std::string_view::npos) {
      out.push_back(text.substr(start, at - start));
      start = std::string_view::npos;
    } else if (!blank && start == std::string_view::npos) {
      start = at;
    }
  }
  // The loop closes a word only on a blank, so a word that reaches the end of the text is added
  // here.
  if (start != std::string_view::npos) out.push_back(text.substr(start));
  return out;
}

// Checks the syntax without looking at what keys or values mean, and returns the sections in file
// order. `identities` spans the whole file to find repeated sections, while `keys` covers only the
// section being read.
ManifestResult<std::vector<Section>> split_sections(const std::filesystem::path& file, std::string_view text) {
  // With the byte order mark left in place, a header on the first line would not start with '['.
  if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
  std::vector<Section> out;
  std::set<std::pair<SectionKind, std::string>> identities;
  std::set<std::string, std::less<>> keys;
  std::size_t line_number = 0;
  while (!text.empty()) {
    ++line_number;
    const std::size_t newline = text.find('\n');
    std::string_view line = text.substr(0, newline);
    // Without a newline the rest of the text is consumed, which ends the loop. `line` still points
    // into the same buffer, so moving `text` on does not disturb it.
    text.remove_prefix(newline == std::string_view::npos ? text.size() : newline + 1);
    if (line.ends_with('\r')) line.remove_suffix(1);
    // A semicolon starts a comment anywhere, even inside a value: "Title=One; Two" leaves
    // "Title=One". A '#' does so only as the first character of the trimmed line, so "Title=Part
    // #1" is kept whole.
    line = util::utf8::trim(line.substr(0, line.find(';')));
    if (line.empty() || line.front() == '#') continue;

    if (line.front() == '[') {
      std::string_view inner = line.substr(1);
      // The bracket must be the last character of the trimmed line. Text after it, as in "[Stage
      // One] x", leaves the header unclosed and so invalid.
      const bool closed = inner.ends_with(']');
      if (closed) inner.remove_suffix(1);
      Section section;
      // The name and line are set before any check because header_error is called on this section
      // when the header is refused.
      section.name = std::string(util::utf8::trim(inner));
      section.line = line_number;
      // These parts are views into section.name, so the id is copied out of them before the
      // section is moved into `out`.
      const std::vector<std::string_view> parts = words(section.name);
      std::optional<SectionKind> kind;
      if (!parts.empty()) kind = choice<SectionKind>(parts[0], kSectionKinds);
      bool valid = kind.has_value() && closed && parts.size() <= 2;
      if (valid && *kind == SectionKind::Campaign) valid = parts.size() == 1;
      // "[Stage]" has one part and "[Stage Far North]" has three, so both fail; "[Stage
      // Far-North]" passes.
      if (valid && *kind != SectionKind::Campaign) valid = parts.size() == 2 && is_identifier(parts[1]);
      if (!valid) {
        return std::unexpected(section.header_error(file, "invalid section header",
                                                    "Use [Campaign] or a stage section such as [Stage Opening]"));
      }
      section.kind = *kind;
      if (parts.size() == 2) section.id = std::string(parts[1]);
      // A section is identified by its kind together with its lower-cased id: [Stage One] clashes
      // with [Stage ONE], but not with [Roles One]. parse relies on this to have one index for
      // each stage id.
      if (!identities.emplace(section.kind, util::ascii::lowercase(section.id)).second) {
        return std::unexpected(
            section.header_error(file, "duplicate section", "Combine the sections into a single declaration"));
      }
      out.push_back(std::move(section));
      // Keys need to be unique only within their section, so the set starts afresh at every
      // header.
      keys.clear();
      continue;
    }

    if (out.empty()) {
      return std::unexpected(
          file_error(file, line_number, "entry outside a section", "Declare a section header before writing entries"));
    }
    Section& section = out.back();
    const std::size_t equals = line.find('=');
    // There is no key to report yet, so the whole line takes its place in the error.
    if (equals == std::string_view::npos) {
      return std::unexpected(Location{section.name, std::string(line), line_number}.error(
          file, "entry has no equals sign", "Write Key=Value"));
    }
    // The first equals sign divides the entry, so "Title=A=B" has the value "A=B". An empty value
    // is accepted here and left to the section's own handler.
    Entry entry{std::string(util::utf8::trim(line.substr(0, equals))),
                std::string(util::utf8::trim(line.substr(equals + 1))), line_number};
    if (entry.key.empty()) {
      return std::unexpected(section.error(file, entry, "empty key", "Write a key before the equals sign"));
    }
    // The comparison ignores ASCII case, so Title.EN and Title.en in one section count as the same
    // key. Handlers that store lower-case keys depend on this to avoid overwriting an earlier
    // entry.
    if (!keys.insert(util::ascii::lowercase(entry.key)).second) {
      return std::unexpected(section.error(file, entry, "duplicate key", "Keep one value for this key"));
    }
    section.entries.push_back(std::move(entry));
  }
  return out;
}

// Finds the stage that a section belongs to. It needs the complete index from the first pass of
// parse, which is why a section may stand above the stage it names.
ManifestResult<std::size_t> section_stage(const Section& section, const std::filesystem::path& file,
                                          const StageIndexMap& stage_index) {
  const auto found = stage_index.find(util::ascii::lowercase(section.id));
  if (found == stage_index.end()) {
    return std::unexpected(
        section.header_error(file, "section names an undeclared stage", "Add the corresponding [Stage <id>] section"));
  }
  return found->second;
}

// Takes the name of the directory that holds the manifest: "series/north/campaign.ini" gives
// "north". A bare file name, "./campaign.ini" or a directory name that is not valid UTF-8 gives
// "campaign".
std::string manifest_id(const std::filesystem::path& path) {
  if (!path.has_parent_path()) return "campaign";
  const std::string name = path.parent_path().filename().string();
  if (name.empty() || name == "." || name == ".." || !util::utf8::is_valid(name)) return "campaign";
  return name;
}

// Accepts ASCII letters and digits in non-empty parts joined by '-'. "zh-CN" passes and "en_US"
// fails. For "en-" the second part starts at the end of the tag and is empty, so it fails too.
bool is_locale_tag(std::string_view tag) {
  std::size_t start = 0;
  while (true) {
    const std::size_t dash = tag.find('-', start);
    const std::string_view part = tag.substr(start, dash == std::string_view::npos ? tag.npos : dash - start);
    if (part.empty()) return false;
    for (const char c : part) {
      const bool alnum = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
      if (!alnum) return false;
    }
    if (dash == std::string_view::npos) return true;
    start = dash + 1;
  }
}

}  // namespace

std::string ManifestError::message() const {
  return fmt::format("{}:{} [{}] {}: {}. {}", file.string(), line, section, key, problem, hint);
}

ManifestError Location::error(const std::filesystem::path& file, std::string problem, std::string hint) const {
  return ManifestError{file, section, key, line, std::move(problem), std::move(hint)};
}

ManifestError file_error(const std::filesystem::path& file, std::size_t line, std::string problem, std::string hint) {
  return ManifestError{file, "<manifest>", "<file>", line, std::move(problem), std::move(hint)};
}

// An empty result means that the word is not a boolean; the handlers turn it into an error with a
// hint of their own.
std::optional<bool> boolean(std::string_view text) {
  static constexpr std::array<std::pair<std::string_view, bool>, 6> kWords = {{
      {"0", false},
      {"1", true},
      {"no", false},
      {"yes", true},
      {"true", true},
      {"false", false},
  }};
  return choice<bool>(text, kWords);
}

// Dots are excluded, which lets work_grants split a RoleId.HouseId key at its first dot. With only
// ASCII allowed, ASCII lower-casing is enough to compare ids without regard to case.
bool is_identifier(std::string_view text) {
  if (text.empty()) return false;
  return std::all_of(text.begin(), text.end(), [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_';
  });
}

// Wider than is_identifier: spaces, dots and characters beyond ASCII are allowed. Control
// characters and the signs that divide entries, headers and lists are refused, as is an empty
// name.
bool is_house_name(std::string_view text) {
  if (text.empty()) return false;
  std::size_t position = 0;
  while (position < text.size()) {
    // The call also moves `position` past the character, which is what ends the loop.
    const char32_t c = util::utf8::next_code_point(text, position);
    if (c < 0x20 || (c >= 0x7F && c <= 0x9F) || c == ',' || c == '=' || c == '[' || c == ']') return false;
  }
  return true;
}

// Keeps the house name together with the entry's location, so that a later check against the map
// can point to the line that named it.
void track_house(CampaignStage& stage, const Section& section, const Entry& entry, std::string_view house) {
  stage.house_refs.push_back(HouseRef{std::string(house), section.location(entry)});
}

// `key` must already be in lower case, since the locale tag is cut from it and LocalizedTitle::get
// looks tags up in lower case. "Title.zh-CN" arrives as "title.zh-cn" and is stored under "zh-cn".
ManifestResult<> read_title(LocalizedTitle& title, std::string_view key, const Entry& entry, const Section& section,
                            const std::filesystem::path& file) {
  if (entry.value.empty()) {
    return std::unexpected(section.error(file, entry, "empty title", "Supply visible title text"));
  }
  if (key == "title") {
    title.default_title = entry.value;
    return {};
  }
  // The prefix is six characters long. "title." by itself leaves an empty tag, which is_locale_tag
  // refuses.
  if (key.starts_with("title.") && is_locale_tag(key.substr(6))) {
    title.by_locale.insert_or_assign(std::string(key.substr(6)), entry.value);
    return {};
  }
  return std::unexpected(section.error(file, entry, "invalid title locale or key",
                                       "Use Title or Title.<locale>, for example Title.zh-CN"));
}

std::string LocalizedTitle::get(std::string_view locale, std::string_view fallback) const {
  const std::string wanted = util::ascii::lowercase(locale);
  if (const auto found = by_locale.find(wanted); found != by_locale.end()) return found->second;
  // Only the part before the first dash is tried next: "zh-Hant-TW" looks for "zh-hant-tw" and
  // then "zh", but not for "zh-hant".
  if (const std::size_t dash = wanted.find('-'); dash != std::string::npos) {
    if (const auto found = by_locale.find(std::string_view(wanted).substr(0, dash)); found != by_locale.end()) {
      return found->second;
    }
  }
  if (default_title) return *default_title;
  return std::string(fallback);
}

// Each CampaignStage starts from this policy, and entries of its Rules section then change single
// settings.
rules::rule_policy::RulePolicy default_stage_rule_policy() {
  // The default policy is the stock campaign preset.
  return rules::rule_policy::RulePolicy{}.with_counts_player_control_as_human(false);
}

ManifestResult<CampaignManifest> CampaignManifest::load(const std::filesystem::path& path) {
  auto file = util::file_system::File::open_read(path);
  if (!file) return std::unexpected(file_error(path, 1, file.error().message(), "Locate the campaign.ini file"));
  return read(path, *file);
}

ManifestResult<CampaignManifest> CampaignManifest::read(const std::filesystem::path& path,
                                                        const util::file_system::File& file) {
  // One byte beyond the limit is requested to tell a full file from one that is too long: 65,536
  // bytes pass and 65,537 do not.
  auto bytes = util::file_system::read_capped(file, kMaxManifestBytes + 1);
  if (!bytes) return std::unexpected(file_error(path, 1, bytes.error().message(), "Check access to campaign.ini"));
  const std::string_view text(reinterpret_cast<const char*>(bytes->data()), bytes->size());
  // The size is checked before the encoding because the cap may have cut a character in half,
  // which would otherwise be reported as invalid UTF-8.
  if (text.size() > kMaxManifestBytes) {
    return std::unexpected(file_error(path, line_after(text, kMaxManifestBytes), "manifest exceeds 64 KiB",
                                      "Shorten campaign.ini or split the series"));
  }
  const util::utf8::Check check = util::utf8::check(text);
  if (check.valid_up_to != text.size()) {
    return std::unexpected(
        file_error(path, line_after(text, check.valid_up_to), "invalid UTF-8", "Save campaign.ini as UTF-8"));
  }
  // The digest covers the text as read, including comments and any byte order mark, because
  // split_sections drops these only from its own view.
  return parse(path, text, util::sha256::sha256_hex(text));
}

// The digest is stored as given and not compared with the text. All the text is split before any
// section is applied, so a syntax error on the last line is reported ahead of a bad value on the
// first.
ManifestResult<CampaignManifest> CampaignManifest::parse(const std::filesystem::path& path, std::string_view text,
                                                         std::string sha256) {
  TILMARK_TRY(const std::vector<Section> sections, split_sections(path, text));
  // The stages share one path object, which stays alive as long as any copy of a stage holds it.
  const auto shared_path = std::make_shared<const std::filesystem::path>(path);

  CampaignManifest manifest;
  StageIndexMap stage_index;
  for (const Section& section : sections) {
    if (section.kind == SectionKind::Campaign) {
      for (const Entry& entry : section.entries) {
        TILMARK_TRY_VOID(read_title(manifest.title, util::ascii::lowercase(entry.key), entry, section, path));
      }
    } else if (section.kind == SectionKind::Stage) {
      // The size before push_back is the position this stage is about to take. The id cannot be in
      // the map already, since split_sections refuses repeated stage sections.
      stage_index.emplace(util::ascii::lowercase(section.id), manifest.stages.size());
      CampaignStage stage;
      stage.id = section.id;
      stage.manifest_path = shared_path;
      TILMARK_TRY_VOID(work_stage_section(stage, section, path));
      manifest.stages.push_back(std::move(stage));
    }
  }
  if (manifest.stages.empty()) {
    return std::unexpected(file_error(path, 1, "no stages declared", "Add a [Stage <id>] section with a Map entry"));
  }
  // Roles come before the last pass because work_grants looks up each grant's role in stage.roles.
  // This lets [Grants One] stand above [Roles One].
  for (const Section& section : sections) {
    if (section.kind != SectionKind::Roles) continue;
    TILMARK_TRY(const std::size_t index, section_stage(section, path, stage_index));
    TILMARK_TRY_VOID(work_roles(manifest.stages[index], section, path));
  }
  for (const Section& section : sections) {
    if (section.kind == SectionKind::Campaign || section.kind == SectionKind::Stage ||
        section.kind == SectionKind::Roles) {
      continue;
    }
    TILMARK_TRY(const std::size_t index, section_stage(section, path, stage_index));
    CampaignStage& stage = manifest.stages[index];
    switch (section.kind) {
      case SectionKind::Rules:
        TILMARK_TRY_VOID(work_rules(stage, section, path));
        break;
      case SectionKind::Grants:
        TILMARK_TRY_VOID(work_grants(stage, section, path));
        break;
      case SectionKind::Routes:
        // The whole index is passed on so that a route can lead to any stage, including one
        // declared further down or the current one.
        TILMARK_TRY_VOID(work_routes(stage, section, stage_index, path));
        break;
      case SectionKind::CarryOver:
        TILMARK_TRY_VOID(work_carry_over(stage, section, path));
        break;
      default:
        break;
    }
  }
  manifest.sha256 = std::move(sha256);
  manifest.id = manifest_id(path);
  return manifest;
}

// The pointer refers to an element of `stages` and holds only while that vector is left unchanged.
// An unknown id gives nullptr.
const CampaignStage* CampaignManifest::stage(std::string_view stage_id) const {
  const auto index = stage_index(stage_id);
  return index ? &stages[*index] : nullptr;
}

std::optional<std::size_t> CampaignManifest::stage_index(std::string_view stage_id) const {
  for (std::size_t i = 0; i < stages.size(); ++i) {
    if (util::ascii::equals_ignore_case(stages[i].id, stage_id)) return i;
  }
  return std::nullopt;
}

// Sorts positions instead of stages, so the manifest keeps its order and the indices held by
// routes stay correct. The pointers returned refer to elements of `stages`.
std::vector<const CampaignStage*> CampaignManifest::stages_by_title(std::string_view locale) const {
  std::vector<const CampaignStage*> out;
  out.reserve(stages.size());
  for (const CampaignStage& stage : stages) out.push_back(&stage);
  if (out.size() < 2) return out;
  std::vector<std::string> keys;
  keys.reserve(stages.size());
  // The lower-cased titles are built once here rather than in every comparison. A stage without a
  // title sorts by its id, which title_in falls back to.
  for (const CampaignStage& stage : stages) keys.push_back(i18n::to_unicode_lower(stage.title_in(locale)));
  std::vector<std::size_t> order(stages.size());
  for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
  std::sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
    // The position as last criterion leaves no two elements equal, so the result is fixed even
    // though std::sort does not keep the order of equal elements.
    return std::tie(keys[a], stages[a].id, a) < std::tie(keys[b], stages[b].id, b);
  });
  for (std::size_t i = 0; i < order.size(); ++i) out[i] = &stages[order[i]];
  return out;
}

}  // namespace map::campaign_manifest
