/*
 * Reads a mod's "mod.ini" into a ModDefinition and turns that into the resource settings for
 * mounting. Reading finds the file, checks its type and size, decodes it to UTF-8 and passes the
 * text to the parser, which can also be called directly. The parser walks the lines once while
 * remembering the current section, and validates the file and archive names after the last line.
 * The result then supplies a display title and a ResourceConfig, whose extension requirements are
 * weighed against the user's settings.
 */
#include "assets/mod_definition.h"

#include <sys/stat.h>

#include <cerrno>

#include <fmt/format.h>

#include "util/ascii.h"
#include "util/case_insensitive_path.h"
#include "util/file_system.h"
#include "util/io_error.h"
#include "util/quoted.h"
#include "util/utf8.h"

namespace assets::mod_definition {
namespace {

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";  // U+FFFD

std::unexpected<ModDefinitionError> fail(std::string text) {
  return std::unexpected(ModDefinitionError{std::move(text)});
}

// Returns a pointer into def, or nullptr for a key that parse then ignores. The comparison is
// exact, so the key must already be lower-case, as it must for the two lookups below.
std::optional<std::string>* mod_text_field(ModDefinition& def, std::string_view key) {
  if (key == "name") return &def.name;
  if (key == "version") return &def.version;
  if (key == "author") return &def.author;
  if (key == "about") return &def.about;
  if (key == "terms") return &def.terms;
  if (key == "needs") return &def.needs;
  return nullptr;
}

std::optional<std::string>* file_field(util::ini_roots::IniRootConfig& files, std::string_view key) {
  if (key == "rules") return &files.rules;
  if (key == "art") return &files.art;
  if (key == "ai") return &files.ai;
  if (key == "sound") return &files.sound;
  if (key == "eva") return &files.eva;
  if (key == "theme") return &files.theme;
  if (key == "battle") return &files.battle;
  if (key == "mission") return &files.mission;
  if (key == "mapselect") return &files.mapsel;
  if (key == "modes") return &files.modes;
  if (key == "mapcatalog") return &files.map_catalog;
  if (key == "theatersuffix") return &files.theater_suffix;
  return nullptr;
}

std::string* archive_field(util::archive_names::ArchiveNames& archives, std::string_view key) {
  if (key == "expansionprefix") return &archives.expansion_prefix;
  if (key == "mapprefix") return &archives.map_prefix;
  if (key == "multiplayer") return &archives.multiplayer;
  if (key == "theme") return &archives.theme;
  if (key == "movieprefix") return &archives.movie_prefix;
  return nullptr;
}

// A [files] section: the custom profile with the stock rules, art and AI
// names until the section names its own.
util::ini_roots::IniRootConfig files_section() {
  // A default IniRoots carries the stock names. Names not copied here keep the defaults of
  // IniRootConfig.
  const util::ini_roots::IniRoots stock;
  util::ini_roots::IniRootConfig files;
  files.profile = util::ini_roots::IniProfile::Custom;
  files.rules = stock.rules;
  files.art = stock.art;
  files.ai = stock.ai;
  return files;
}

// These sections are strict: a line without '=' is an error here and is skipped in other sections.
// Their headers also set declares_resources.
bool resource_section(std::string_view section) {
  return section == "files" || section == "archives" || section == "extensions";
}

}  // namespace

std::expected<ModDefinition, ModDefinitionError> ModDefinition::parse(std::string_view text) {
  ModDefinition def;
  std::string section;
  constexpr std::string_view kBom = "\xEF\xBB\xBF";
  while (text.starts_with(kBom)) text.remove_prefix(kBom.size());

  while (!text.empty()) {
    // Cuts off one line per round. The last line may lack a line feed, in which case the remaining
    // text becomes empty and the loop ends.
    const std::size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    if (end != std::string_view::npos && line.ends_with('\r')) line.remove_suffix(1);
    // A semicolon starts a comment anywhere in the line, even inside a value: "Name=A;B" gives the
    // name "A".
    if (const std::size_t comment = line.find(';'); comment != std::string_view::npos) line = line.substr(0, comment);
    line = util::utf8::trim(line);
    if (line.empty()) continue;

    if (line.starts_with('[')) {
      if (line.size() == 1 || !line.ends_with(']')) return fail("A section header must end with ]");
      section = util::ascii::lowercase(util::utf8::trim(line.substr(1, line.size() - 2)));
      // A repeated [files] header keeps the names read so far. Creating the value here is also
      // what lets the key handling below dereference def.files without a check.
      if (section == "files" && !def.files) def.files = files_section();
      if (resource_section(section)) def.declares_resources = true;
      continue;
    }

    const std::size_t equals = line.find('=');
    if (equals == std::string_view::npos) {
      if (resource_section(section)) {
        return fail(fmt::format("[{}] expected Key=value, found {}", section, util::quoted::debug(line)));
      }
      continue;
    }
    const std::string key = util::ascii::lowercase(util::utf8::trim(line.substr(0, equals)));
    const std::string_view value = util::utf8::trim(line.substr(equals + 1));

    if (section == "mod") {
      if (auto* field = mod_text_field(def, key)) {
        std::string cut(util::utf8::first_characters(value, kMaxTextLength));
        // The lossy decoding in read_file puts U+FFFD in place of invalid bytes, so its presence
        // marks a text that did not decode. Such a text is dropped, except for "needs", which is
        // kept as it is.
        const bool damaged = key != "needs" && cut.find(kReplacement) != std::string::npos;
        if (cut.empty() || damaged) {
          // The last line for a key wins even when it is empty or damaged: "Name=" after "Name=A"
          // leaves the mod without a name.
          field->reset();
        } else {
          *field = std::move(cut);
        }
      }
    } else if (section == "files") {
      if (auto* field = file_field(*def.files, key)) {
        // An empty value for a known key is an error and does not fall back to the stock name; an
        // unknown key is ignored whatever its value.
        if (value.empty()) return fail(fmt::format("[Files] {} needs a file name", key));
        *field = std::string(value);
      }
    } else if (section == "archives") {
      // Stored without a check, even when empty; the validation after the loop decides whether the
      // name is acceptable.
      if (auto* field = archive_field(def.archives, key)) *field = std::string(value);
    } else if (section == "extensions") {
      // The flag is checked before the extension name, so a value such as "maybe" fails for
      // unknown extensions too.
      const std::string flag = util::ascii::lowercase(value);
      bool enabled;
      if (flag == "1" || flag == "yes" || flag == "true") {
        enabled = true;
      } else if (flag == "0" || flag == "no" || flag == "false") {
        enabled = false;
      } else {
        return fail(fmt::format("[Extensions] {} must be yes or no", key));
      }
      if (key == "onyx") {
        def.requires_onyx = enabled;
      } else if (key == "zavido") {
        // An unknown extension is an error when it is switched on; "other=no" is accepted and has
        // no effect.
        def.requires_zavido = enabled;
      } else if (enabled) {
        return fail(
            fmt::format("This build does not support required extension '{}'. Use a compatible build or mod.", key));
      }
    }
  }
  // Validation waits until the end because later lines may replace earlier names, so the names
  // finally in force are what counts.
  if (def.files) {
    if (auto valid = def.files->validate(); !valid) return fail("[Files]: " + valid.error().text);
  }
  if (auto valid = def.archives.validate(); !valid) return fail("[Archives]: " + valid.error().text);
  return def;
}

std::expected<ModDefinition, ModDefinitionError> ModDefinition::read(const std::filesystem::path& folder) {
  const auto file = util::case_insensitive_path::find(folder, "mod.ini");
  // A missing file is not an error: the mod gets the default definition, with no [files]
  // configuration and no required extensions.
  if (!file) return ModDefinition{};
  return read_file(*file);
}

std::expected<ModDefinition, ModDefinitionError> ModDefinition::read_file(const std::filesystem::path& path) {
  const std::string shown = path.string();
  // Checking the type before opening keeps directories, pipes and devices away from the read
  // below; stat follows symbolic links, so a link to a regular file is accepted.
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0) {
    return fail(fmt::format("Cannot read {}: {}", shown, util::IoError::from_errno(errno).message()));
  }
  const auto too_large = [&] { return fail(fmt::format("{} must be a file smaller than 64 KiB", shown)); };
  if (!S_ISREG(info.st_mode) || static_cast<std::uint64_t>(info.st_size) > kMaxFileSize) return too_large();

  // Never more than the limit and one byte, even if the file grew meanwhile.
  auto bytes = util::file_system::read_capped(path, kMaxFileSize + 1);
  if (!bytes) return fail(fmt::format("Cannot read {}: {}", shown, bytes.error().message()));
  // The extra byte asked for above tells a full file from an oversized one: 65536 bytes pass,
  // 65537 do not.
  if (bytes->size() > kMaxFileSize) return too_large();
  const std::string_view text(reinterpret_cast<const char*>(bytes->data()), bytes->size());

  // The decoded text is a temporary that lasts until this statement ends, which is enough because
  // the definition stores its texts as strings of its own.
  auto parsed = parse(util::utf8::decode_lossy(text));
  if (!parsed) return fail(fmt::format("{}: {}", shown, parsed.error().text));
  return parsed;
}

std::string ModDefinition::title(std::string_view fallback) const {
  // The version follows the fallback too: without a name, fallback "Folder" and version "1.2" give
  // "Folder 1.2".
  std::string out = name ? *name : std::string(fallback);
  if (version) out += " " + *version;
  return out;
}

ResourceConfig ModDefinition::resources(const util::ini_roots::IniRootConfig& in_force) const {
  ResourceConfig config;
  config.archive_names = archives;
  // The mod's configuration replaces the one in force as a whole; single names are not merged from
  // in_force.
  config.ini_roots = files ? *files : in_force;
  config.requires_onyx = requires_onyx;
  config.requires_zavido = requires_zavido;
  return config;
}

ResourceConfig ResourceConfig::from_ini(util::ini_roots::IniRootConfig ini) {
  ResourceConfig config;
  config.ini_roots = std::move(ini);
  return config;
}

std::expected<util::onyx_launch::OnyxSetting, ModDefinitionError> ResourceConfig::effective_onyx(
    util::onyx_launch::OnyxSetting user) const {
  // When the mod requires the extension, a setting other than Off becomes On and Off gives an
  // error; without the requirement the user's setting passes through unchanged.
  return effective_extension(requires_onyx, user, "Onyx");
}

std::expected<util::extension_setting::ExtensionSetting, ModDefinitionError> ResourceConfig::effective_zavido(
    util::extension_setting::ExtensionSetting user) const {
  return effective_extension(requires_zavido, user, "Zavido");
}

}  // namespace assets::mod_definition
