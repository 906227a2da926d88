/*
 * Reads the client's INI text into sections that are looked up without regard to ASCII case. parse
 * cuts the text into lines and stores each section's entries in file order, with an index from
 * lower-case key to position. The lookups all go through section and return views or pointers into
 * the ClientIni, so it must outlive what they give. Exceeding a size or count limit fails the
 * whole parse.
 */
#include "assets/client_install/client_ini.h"

#include "util/ascii.h"
#include "util/file_system.h"
#include "util/utf8.h"

namespace assets::client_install::client_ini {
namespace {

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

}  // namespace

util::Result<ClientIni> ClientIni::read(const std::filesystem::path& path) {
  // Asking for one byte more than the limit lets the next check tell a file of exactly the limit
  // from a longer one.
  auto bytes = util::file_system::read_capped(path, kMaxFileBytes + 1);
  if (!bytes) return util::fail("Cannot read {}: {}", path.string(), bytes.error().message());
  if (bytes->size() > kMaxFileBytes) return util::fail("Client catalog exceeds 4 MiB: {}", path.string());
  return parse(std::string_view(reinterpret_cast<const char*>(bytes->data()), bytes->size()), path.string());
}

util::Result<ClientIni> ClientIni::parse(std::string_view bytes, std::string_view display) {
  if (bytes.size() > kMaxFileBytes) return util::fail("Client catalog exceeds 4 MiB: {}", display);
  const std::string owned = util::utf8::decode_lossy(bytes);
  std::string_view text = owned;
  while (text.starts_with(kByteOrderMark)) text.remove_prefix(kByteOrderMark.size());

  ClientIni ini;
  ClientSection* current = nullptr;
  std::size_t entry_lines = 0;
  while (!text.empty()) {
    const std::size_t feed = text.find('\n');
    std::string_view line = text.substr(0, feed);
    text.remove_prefix(feed == std::string_view::npos ? text.size() : feed + 1);
    if (feed != std::string_view::npos && line.ends_with('\r')) line.remove_suffix(1);

    // The length is checked before the comment is cut off, so a long comment also counts.
    if (line.size() > kMaxLineBytes) return util::fail("Client catalog line exceeds 4096 bytes: {}", display);
    line = util::utf8::trim(line.substr(0, line.find(';')));

    if (line.size() >= 2 && line.front() == '[' && line.back() == ']') {
      std::string name = util::ascii::lowercase(util::utf8::trim(line.substr(1, line.size() - 2)));
      // A section name that comes again continues the earlier section instead of replacing it.
      auto found = ini.sections_.find(name);
      if (found == ini.sections_.end()) {
        if (ini.sections_.size() >= kMaxSections) {
          return util::fail("Client catalog has too many sections: {}", display);
        }
        found = ini.sections_.emplace(std::move(name), ClientSection{}).first;
      }
      current = &found->second;
      continue;
    }
    const std::size_t equals = line.find('=');
    if (equals == std::string_view::npos) continue;
    // Repeated keys count too, though they add no entry.
    if (++entry_lines > kMaxEntryLines) return util::fail("Client catalog has too many entries: {}", display);

    const std::string_view key = util::utf8::trim(line.substr(0, equals));
    const std::string_view value = util::utf8::trim(line.substr(equals + 1));
    // Entries before the first header go to the section with the empty name, which a later "[]"
    // header also reaches.
    if (current == nullptr) current = &ini.sections_[std::string()];
    std::string lowered = util::ascii::lowercase(key);
    // A repeated key keeps its first place and spelling but takes the last value: "A=1", "b=2",
    // "a=3" leaves A=3, then b=2.
    if (auto known = current->index.find(lowered); known != current->index.end()) {
      current->entries[known->second].second = std::string(value);
    } else {
      current->index.emplace(std::move(lowered), current->entries.size());
      current->entries.emplace_back(std::string(key), std::string(value));
    }
  }
  return ini;
}

const ClientSection* ClientIni::section(std::string_view name) const {
  const auto found = sections_.find(util::ascii::lowercase(name));
  return found == sections_.end() ? nullptr : &found->second;
}

std::optional<std::string_view> ClientIni::value(std::string_view section_name, std::string_view key) const {
  const ClientSection* found = section(section_name);
  if (found == nullptr) return std::nullopt;
  const auto position = found->index.find(util::ascii::lowercase(key));
  if (position == found->index.end()) return std::nullopt;
  return std::string_view(found->entries[position->second].second);
}

// Any other text counts as on, even "off"; a missing key or an empty value is off.
bool ClientIni::enabled(std::string_view section_name, std::string_view key) const {
  const auto text = value(section_name, key);
  if (!text) return false;
  const std::string lowered = util::ascii::lowercase(*text);
  return !(lowered.empty() || lowered == "0" || lowered == "no" || lowered == "false");
}

// A missing section and one without entries both give an empty span; section tells them apart.
std::span<const Entry> ClientIni::entries(std::string_view section_name) const {
  const ClientSection* found = section(section_name);
  if (found == nullptr) return {};
  return found->entries;
}

}  // namespace assets::client_install::client_ini
