/*
 * Finds, reads and checks the game's configuration and settles which folders hold the game and the
 * settings. load_from tries the candidate files in order: the first one present goes through
 * load_file and parse_text, and when there is none, without_file looks for a game folder instead.
 * Both ways move the settings out of the game folder if need be and then apply a du2 launch, which
 * has to come last because it replaces the INI roots just read. set_paths_key works on text alone
 * and gives back an edited copy.
 */
#include "util/config.h"

#include <algorithm>
#include <cstdlib>
#include <limits>
#include <set>
#include <utility>

#include <fmt/format.h>

#include "util/ascii.h"
#include "util/case_insensitive_path.h"
#include "util/du2_launch.h"
#include "util/file_system.h"
#include "util/io_error.h"
#include "util/log.h"
#include "util/safe_path.h"
#include "util/utf8.h"

namespace util::config {
namespace {

namespace fs = std::filesystem;
constexpr std::string_view kTarget = "tilmark_util::util::config";
constexpr std::string_view kFileName = "config.toml";
constexpr std::string_view kBom = "\xEF\xBB\xBF";

std::unexpected<Error> error(std::string text) { return std::unexpected(Error(std::move(text))); }

// The whole file, or the error; a missing file is reported as such for the
// caller.
std::expected<std::string, IoError> read_file(const fs::path& path) {
  // The limit is the largest 64-bit number, so the file's size is in effect not capped.
  auto bytes = file_system::read_capped(path, std::numeric_limits<std::uint64_t>::max());
  if (!bytes) return std::unexpected(std::move(bytes.error()));
  return std::string(bytes->begin(), bytes->end());
}

// Text before the first '#', trimmed at its end.
std::string_view cut_comment(std::string_view raw) { return utf8::trim_end(raw.substr(0, raw.find('#'))); }

// After a closing quote: nothing, or a comment.
Result<std::string> finish_string(std::string value, std::string_view after) {
  std::string_view rest = utf8::trim_start(after);
  if (!rest.empty() && rest.front() != '#') return error(fmt::format("unexpected `{}` after the value", rest));
  return value;
}

// Whether `inner` is `outer` or lies in it, by whole components.
bool lies_in(const fs::path& inner, const fs::path& outer) {
  auto i = inner.begin();
  // Comparing components and not characters keeps /games/du2x from counting as inside /games/du2.
  // The end of inner is tested before it is read.
  for (auto o = outer.begin(); o != outer.end(); ++o, ++i) {
    if (i == inner.end() || *i != *o) return false;
  }
  return true;
}

fs::path absolute_against(const fs::path& path, const fs::path& folder) {
  return path.is_absolute() ? path : folder / path;
}

std::string config_context(ConfigFileError::Stage stage, const fs::path& path) {
  return ConfigFileError{stage, path}.message();
}

// Reads the lines of one file into a configuration (steps before the paths
// are made absolute).
Result<GameConfig> parse_text(std::string_view text, const fs::path& file) {
  GameConfig config;
  std::optional<std::string> du2_dir;
  std::optional<std::string> settings_dir;
  // The section and key pairs met so far, unknown ones included: a repeated key is an error even
  // where its value would be ignored.
  std::set<std::pair<std::string, std::string>> seen;
  std::string section;

  if (text.starts_with(kBom)) text.remove_prefix(kBom.size());
  std::size_t line_number = 0;
  std::size_t pos = 0;
  // The <= allows a last pass with pos at the very end, which sees an empty line and skips it.
  // That pass sets pos beyond the size, which ends the loop.
  while (pos <= text.size()) {
    std::size_t lf = text.find('\n', pos);
    std::string_view raw_line = text.substr(pos, lf == std::string_view::npos ? std::string_view::npos : lf - pos);
    if (lf != std::string_view::npos && raw_line.ends_with('\r')) raw_line.remove_suffix(1);
    pos = lf == std::string_view::npos ? text.size() + 1 : lf + 1;
    ++line_number;

    std::string_view line = utf8::trim(raw_line);
    if (line.empty() || line.front() == '#') continue;
    if (line.front() == '[') {
      auto name = section_name(line);
      if (!name) return error(fmt::format("line {}: unterminated `[section]`", line_number));
      // A section may be opened again further down; its keys are still checked against the earlier
      // ones in seen.
      section = std::string(*name);
      continue;
    }
    // The first '=' divides the line, so a value may hold others. A comment is left in the value
    // for the parsers to judge, because a '#' within quotes belongs to the string.
    std::size_t eq = line.find('=');
    if (eq == std::string_view::npos) return error(fmt::format("line {}: expected `key = value`", line_number));
    std::string key(utf8::trim(line.substr(0, eq)));
    std::string_view value = utf8::trim(line.substr(eq + 1));
    if (!seen.emplace(section, key).second) {
      return error(fmt::format("line {}: duplicate key `{}` in [{}]", line_number, key, section));
    }

    // Passes a good value through and puts the line, section and key in front of a parser's error.
    auto in_context = [&]<class T>(Result<T> parsed) -> Result<T> {
      if (parsed) return parsed;
      return std::unexpected(
          std::move(parsed.error()).context(fmt::format("line {}: [{}] {}", line_number, section, key)));
    };
    auto string_into = [&](std::optional<std::string>& slot) -> Result<void> {
      TILMARK_TRY(slot, in_context(parse_string(value)));
      return {};
    };
    auto bool_into = [&](bool& slot) -> Result<void> {
      TILMARK_TRY(slot, in_context(parse_bool(value)));
      return {};
    };

    // Stays a success for unknown sections and keys, so these are skipped without their values
    // being parsed.
    Result<void> handled;
    auto& ini = config.ini;
    if (section == "paths") {
      if (key == "du2_dir")
        handled = string_into(du2_dir);
      else if (key == "settings_dir")
        handled = string_into(settings_dir);
      else if (key == "mod") {
        handled = in_context([&]() -> Result<void> {
          TILMARK_TRY(config.paths.mod, parse_string(value));
          // An empty name is let through because mod_name takes it to mean no mod, whereas a
          // missing key makes it look for a default folder.
          if (!config.paths.mod->empty() && !safe_path::is_safe_component(*config.paths.mod)) {
            return error(fmt::format("`{}` is not a single folder name", *config.paths.mod));
          }
          return {};
        }());
      }
    } else if (section == "profile") {
      if (key == "name") handled = string_into(config.profile.name);
    } else if (section == "ini") {
      const std::pair<std::string_view, std::optional<std::string>*> names[] = {
          {"rules", &ini.rules},
          {"art", &ini.art},
          {"ai", &ini.ai},
          {"sound", &ini.sound},
          {"eva", &ini.eva},
          {"theme", &ini.theme},
          {"battle", &ini.battle},
          {"mission", &ini.mission},
          {"mapsel", &ini.mapsel},
          {"modes", &ini.modes},
          {"map_catalog", &ini.map_catalog},
          {"theater_suffix", &ini.theater_suffix}};
      if (key == "profile") {
        handled = in_context([&]() -> Result<void> {
          TILMARK_TRY(std::string text_value, parse_string(value));
          auto profile = ini_roots::parse_profile(text_value);
          if (!profile) return std::unexpected(Error(profile.error()));
          ini.profile = *profile;
          return {};
        }());
      }
      // "profile" is not among these names, so the loop leaves the outcome of the branch above
      // alone.
      for (const auto& [name, slot] : names) {
        if (key == name) handled = string_into(*slot);
      }
    } else if (section == "assets") {
      std::string* slot = key == "mix_key_modulus"    ? &config.assets.mix_key_modulus
                          : key == "mix_key_exponent" ? &config.assets.mix_key_exponent
                                                      : nullptr;
      if (slot) {
        handled = in_context([&]() -> Result<void> {
          TILMARK_TRY(*slot, parse_string(value));
          // An empty string passes this test and counts as not set when the two keys are compared
          // after the loop.
          if (!std::all_of(slot->begin(), slot->end(),
                           [](char c) { return ascii::is_hex_digit(static_cast<unsigned char>(c)); })) {
            return error(fmt::format("expected hexadecimal digits, found `{}`", *slot));
          }
          return {};
        }());
      }
    } else if (section == "graphics") {
      if (key == "translucent_fog")
        handled = bool_into(config.translucent_fog);
      else if (key == "extra_animations")
        handled = bool_into(config.extra_animations);
      else if (key == "high_terrain_building_lift")
        handled = bool_into(config.high_terrain_building_lift);
    } else if (section == "gameplay") {
      if (key == "input_delay_ticks") {
        auto ticks = in_context(parse_u32(value));
        if (ticks)
          config.input_delay_ticks = *ticks;
        else
          handled = std::unexpected(ticks.error());
      } else if (key == "pause_on_focus_loss") {
        handled = bool_into(config.pause_on_focus_loss);
      }
    }
    if (!handled) return std::unexpected(handled.error());
  }

  // Comes after the last line, so a faulty line is reported ahead of a missing key.
  if (!du2_dir) return error("missing `du2_dir` in [paths]");
  if (config.assets.mix_key_modulus.empty() != config.assets.mix_key_exponent.empty()) {
    return error("[assets] mix_key_modulus and mix_key_exponent must be set together");
  }
  if (auto valid = config.ini.validate(); !valid) return std::unexpected(Error(valid.error()));
  config.paths.du2_dir = fs::path(*du2_dir);
  // A given folder serves as both settings paths. Without one they part: the user's default folder
  // for settings_dir, the game folder for legacy_settings_dir.
  if (settings_dir) {
    config.paths.settings_dir = fs::path(*settings_dir);
    config.paths.legacy_settings_dir = fs::path(*settings_dir);
  } else {
    TILMARK_TRY(config.paths.settings_dir, default_settings_dir());
    config.paths.legacy_settings_dir = config.paths.du2_dir;
  }
  (void)file;
  return config;
}

Result<GameConfig> load_file(std::string_view text, const fs::path& file) {
  auto parsed = parse_text(text, file);
  if (!parsed)
    return std::unexpected(std::move(parsed.error()).context(config_context(ConfigFileError::Stage::Parse, file)));
  GameConfig config = std::move(*parsed);
  fs::path folder = file.has_parent_path() ? file.parent_path() : fs::path(".");
  PathsConfig& paths = config.paths;
  // Relative paths count from the folder of the config file, so they mean the same wherever the
  // game is started from.
  paths.du2_dir = absolute_against(paths.du2_dir, folder);
  paths.settings_dir = absolute_against(paths.settings_dir, folder);
  paths.legacy_settings_dir = absolute_against(paths.legacy_settings_dir, folder);
  // Has to follow the joins above: the check resolves paths on disk, and a relative one would be
  // looked up from the working directory.
  TILMARK_TRY_VOID(paths.separate_settings_from_assets());
  log::info(kTarget, "Loaded config from {}", file.string());
  log::info(kTarget, "DU2 directory: {}", paths.du2_dir.string());
  config.apply_du2_launch();
  return config;
}

Result<GameConfig> without_file() {
  TILMARK_TRY(fs::path documents, default_settings_dir());
  std::vector<fs::path> folders;
  std::error_code ec;
  fs::directory_iterator it(documents, ec);
  // A folder that cannot be listed leaves the list empty, and the default game folder below is
  // used.
  if (!ec) {
    for (; it != fs::directory_iterator(); it.increment(ec)) {
      if (ec) break;
      std::error_code type_ec;
      if (fs::is_directory(it->path(), type_ec)) folders.push_back(it->path());
    }
  }
  // Directory order is not fixed. Sorting makes the choice the same on each start when several
  // folders would do.
  std::sort(folders.begin(), folders.end());
  // Kept when no folder holds both archives, whether or not it exists.
  fs::path game = documents / "du2";
  for (const fs::path& folder : folders) {
    if (case_insensitive_path::find(folder, "du2md.mix") && case_insensitive_path::find(folder, "du2.mix")) {
      game = folder;
      break;
    }
  }
  log::info(kTarget, "No {}; using game folder: {}", kFileName, game.string());
  GameConfig config;
  config.paths.du2_dir = game;
  TILMARK_TRY(config.paths.settings_dir, default_settings_dir());
  config.paths.legacy_settings_dir = game;
  TILMARK_TRY_VOID(config.paths.separate_settings_from_assets());
  config.apply_du2_launch();
  return config;
}

void append_quoted(std::string& out, std::string_view value) {
  out += '"';
  std::size_t pos = 0;
  while (pos < value.size()) {
    std::size_t start = pos;
    char32_t c = utf8::next_code_point(value, pos);
    if (c == '"') {
      out += "\\\"";
    } else if (c == '\\') {
      out += "\\\\";
    } else if (c <= 0x1F || (c >= 0x7F && c <= 0x9F)) {
      out += fmt::format("\\u{:04X}", static_cast<std::uint32_t>(c));
    } else {
      out.append(value.substr(start, pos - start));
    }
  }
  out += '"';
}

}  // namespace

std::string ConfigFileError::message() const {
  return fmt::format("Failed to {} config file: {}", stage == Stage::Read ? "read" : "parse", path.string());
}

// A given name is taken without a look at whether its folder exists, and an empty one means no
// mod. Only when the key was missing is the default folder looked for, and it is used only if it
// is there.
std::optional<std::string> PathsConfig::mod_name() const {
  if (mod) {
    if (mod->empty()) return std::nullopt;
    return mod;
  }
  std::error_code ec;
  if (fs::is_directory(mods_dir() / "TILM HD", ec)) return std::string("TILM HD");
  return std::nullopt;
}

std::optional<std::filesystem::path> PathsConfig::mod_dir() const {
  const std::optional<std::string> name = mod_name();
  if (!name) return std::nullopt;
  // mod is an open field that can be set without the check in parse_text, so the name goes through
  // safe_path here as well.
  return safe_path::join_component(mods_dir(), *name);
}

// Compares resolved paths, so links are followed before the two folders are judged. Settings found
// inside the game folder are moved to the default folder, replacing the chosen one; it is an error
// only when the default lies inside too.
Result<void> PathsConfig::separate_settings_from_assets() {
  fs::path game = resolved_directory(du2_dir);
  // Settings may contain the game folder but not lie in it: ~/Documents with the game in
  // ~/Documents/du2 passes.
  if (!lies_in(resolved_directory(settings_dir), game)) return {};
  TILMARK_TRY(settings_dir, default_settings_dir());
  if (lies_in(resolved_directory(settings_dir), game)) {
    return error("TILM settings must be outside the game folder; set [paths] settings_dir");
  }
  return {};
}

std::optional<std::string> ProfileConfig::player_name() const {
  if (!name) return std::nullopt;
  std::string_view trimmed = utf8::trim(*name);
  // A name made up of white space alone counts as no name.
  if (trimmed.empty()) return std::nullopt;
  return std::string(trimmed);
}

Result<GameConfig> GameConfig::load() {
  std::error_code ec;
  fs::path working = fs::current_path(ec);
  if (ec) return std::unexpected(Error(IoError::from_error_code(ec)).context("Failed to locate the working directory"));
  // The kernel's link to the running program, which does not depend on how the program was
  // started.
  fs::path executable = fs::read_symlink("/proc/self/exe", ec);
  if (ec) {
    return std::unexpected(Error(IoError::from_error_code(ec))
                               .context("Failed to locate the running executable for retail asset discovery"));
  }
  return load_from(working, executable);
}

Result<GameConfig> GameConfig::load_from(const fs::path& working_dir, const fs::path& executable) {
  TILMARK_TRY(auto candidates, config_candidates(working_dir, executable));
  for (const fs::path& candidate : candidates) {
    auto text = read_file(candidate);
    if (!text) {
      // Only a missing file leads on to the next candidate. One that is there but cannot be read
      // stops the load, so it is not silently replaced by another file or by defaults.
      if (text.error().kind() == IoErrorKind::NotFound) continue;
      return std::unexpected(Error(text.error()).context(config_context(ConfigFileError::Stage::Read, candidate)));
    }
    // Checked once for the whole file, so the parsers can walk it by code points. The offset
    // counts bytes from the start of the file, a byte order mark included.
    std::size_t valid = utf8::check(*text).valid_up_to;
    if (valid != text->size()) {
      return std::unexpected(
          Error(fmt::format("the file is not UTF-8 text (invalid byte at offset {}); save it as UTF-8", valid))
              .context(config_context(ConfigFileError::Stage::Read, candidate)));
    }
    // The first file found decides, even when it fails to parse; the candidates are not merged.
    return load_file(*text, candidate);
  }
  return without_file();
}

std::optional<fs::path> GameConfig::path() {
  std::error_code ec;
  fs::path working = fs::current_path(ec);
  if (ec) return std::nullopt;
  fs::path executable = fs::read_symlink("/proc/self/exe", ec);
  if (ec) return std::nullopt;
  auto found = path_for(working, executable);
  if (!found) return std::nullopt;
  return *found;
}

Result<fs::path> GameConfig::path_for(const fs::path& working_dir, const fs::path& executable) {
  TILMARK_TRY(auto candidates, config_candidates(working_dir, executable));
  for (const fs::path& candidate : candidates) {
    std::error_code ec;
    bool exists = fs::exists(candidate, ec);
    // On an error it is unclear whether the file is there. Giving this candidate agrees with
    // load_from, which also goes no further unless a file is plainly missing.
    if (ec || exists) return candidate;
  }
  // With no file in either place this is the working directory's, the one load_from tries first.
  return candidates.front();
}

// Passing false asks for nothing new and takes nothing back: apply_du2_launch still runs and acts
// when the mode is already on.
void GameConfig::use_du2_mode(bool requested) {
  if (requested) du2_launch::request();
  apply_du2_launch();
}

void GameConfig::apply_du2_launch() {
  if (!du2_launch::enabled()) return;
  log::info(kTarget, "-du2 launch: selecting original DU2 non-md INI roots");
  // Starts again from the defaults, so file names given under [ini] are dropped and not just the
  // profile.
  ini = ini_roots::IniRootConfig{};
  ini.profile = ini_roots::IniProfile::Du2;
}

Result<GameConfig> GameConfig::with_retail_directory(fs::path folder) const {
  // Works on a copy, so a failed check leaves this configuration as it was.
  GameConfig out = *this;
  out.paths.du2_dir = std::move(folder);
  TILMARK_TRY_VOID(out.paths.separate_settings_from_assets());
  return out;
}

Result<fs::path> default_settings_dir() {
  const char* home = std::getenv("HOME");
  if (home == nullptr) return error("Cannot locate TILM's user settings folder");
  return fs::path(home) / "Documents";
}

Result<std::vector<fs::path>> config_candidates(const fs::path& working_dir, const fs::path& executable) {
  fs::path folder = executable.parent_path();
  // A bare program name has no folder to search, and a path that ends in a separator names no
  // program.
  if (folder.empty() || executable.filename().empty()) {
    return error(fmt::format("Running executable has no containing directory: {}", executable.string()));
  }
  // The order is the priority: a file in the working directory wins over one beside the
  // executable. The list has two entries, so path_for may take its front.
  return std::vector<fs::path>{working_dir / kFileName, folder / kFileName};
}

// canonical fails for a path that does not exist, so this climbs to the nearest parent that does,
// resolves it and puts the remaining names back. With /data a link to /mnt/d that holds no "new",
// /data/new gives /mnt/d/new.
fs::path resolved_directory(const fs::path& path) {
  std::error_code ec;
  fs::path canonical = fs::canonical(path, ec);
  if (!ec) return canonical;
  fs::path parent = path.parent_path();
  fs::path name = path.filename();
  // The climb has to end here: the parent of the root is the root itself, and a bare name has no
  // parent.
  if (parent.empty() || name.empty() || parent == path) return path;
  return resolved_directory(parent) / name;
}

std::optional<std::string_view> section_name(std::string_view line) {
  // A comment may follow the header, so `[ paths ] # mine` gives "paths". For the same reason a
  // name cannot hold a '#'.
  std::string_view cut = utf8::trim_end(line.substr(0, line.find('#')));
  if (cut.size() < 2 || !cut.starts_with('[') || !cut.ends_with(']')) return std::nullopt;
  return utf8::trim(cut.substr(1, cut.size() - 2));
}

// Single quotes take everything up to the next one as it stands, while double quotes take escapes:
// 'C:\new' keeps its backslash, but in "C:\new" the \n turns into a line feed. Both forms hand
// what follows the closing quote to finish_string.
Result<std::string> parse_string(std::string_view raw) {
  if (raw.empty() || (raw.front() != '"' && raw.front() != '\'')) return error("expected a quoted string");
  if (raw.front() == '\'') {
    std::size_t close = raw.find('\'', 1);
    if (close == std::string_view::npos) return error("unterminated string");
    return finish_string(std::string(raw.substr(1, close - 1)), raw.substr(close + 1));
  }
  std::string value;
  std::size_t pos = 1;
  while (true) {
    if (pos >= raw.size()) return error("unterminated string");
    std::size_t start = pos;
    // Steps by code points, so a character of several bytes is copied whole.
    char32_t c = utf8::next_code_point(raw, pos);
    if (c == '"') return finish_string(std::move(value), raw.substr(pos));
    if (c != '\\') {
      value.append(raw.substr(start, pos - start));
      continue;
    }
    if (pos >= raw.size()) return error("unterminated string");
    std::size_t escape_start = pos;
    char32_t e = utf8::next_code_point(raw, pos);
    switch (e) {
      case '"':
        value += '"';
        break;
      case '\\':
        value += '\\';
        break;
      case 'b':
        value += '\b';
        break;
      case 'f':
        value += '\f';
        break;
      case 'n':
        value += '\n';
        break;
      case 'r':
        value += '\r';
        break;
      case 't':
        value += '\t';
        break;
      case 'u':
      case 'U': {
        std::size_t digits = e == 'u' ? 4 : 8;
        std::size_t taken_start = pos;
        std::size_t count = 0;
        bool hex = true;
        std::uint32_t code = 0;
        // Goes on after a wrong digit, so that the error can quote the escape at its full length.
        while (count < digits && pos < raw.size()) {
          char32_t d = utf8::next_code_point(raw, pos);
          ++count;
          if (const auto digit = ascii::hex_value(d)) {
            code = code << 4 | *digit;
          } else {
            hex = false;
          }
        }
        // Surrogates and values above 0x10FFFF are not characters and have no valid UTF-8 form.
        bool scalar = code <= 0x10FFFF && !(code >= 0xD800 && code <= 0xDFFF);
        if (count < digits || !hex || !scalar) {
          return error(
              fmt::format("invalid escape `\\{}{}`", static_cast<char>(e), raw.substr(taken_start, pos - taken_start)));
        }
        utf8::append(value, code);
        break;
      }
      default:
        return error(fmt::format("invalid escape `\\{}`", raw.substr(escape_start, pos - escape_start)));
    }
  }
}

Result<bool> parse_bool(std::string_view raw) {
  std::string_view cut = cut_comment(raw);
  // Only these lower-case words count; "True", "1" and a quoted "true" are errors.
  if (cut == "true") return true;
  if (cut == "false") return false;
  return error(fmt::format("expected true or false, found `{}`", cut));
}

Result<std::uint32_t> parse_u32(std::string_view raw) {
  std::string_view cut = cut_comment(raw);
  std::string digits(cut);
  // Underscores are dropped wherever they stand: 1_000 reads as 1000.
  std::erase(digits, '_');
  auto fail_with = [&](std::string_view reason) -> Result<std::uint32_t> {
    return std::unexpected(Error(std::string(reason))
                               .context(fmt::format("expected a whole number from 0 to 4294967295, found `{}`", cut)));
  };
  // The wording of the system's whole-number readers.
  constexpr std::string_view kNotWhole = "not a whole number";
  std::string_view number = digits;
  // One plus sign is allowed. A second one, or a minus sign, fails the digit test below.
  if (number.starts_with('+')) number.remove_prefix(1);
  if (number.empty()) return fail_with(kNotWhole);
  std::uint64_t value = 0;
  bool overflow = false;
  for (char c : number) {
    if (c < '0' || c > '9') return fail_with(kNotWhole);
    // Once past the limit, digits are still checked but no longer added. So value cannot wrap, and
    // 99999999999x is reported as not a whole number, not as out of range.
    if (!overflow) {
      value = value * 10 + static_cast<std::uint64_t>(c - '0');
      if (value > 0xFFFFFFFFull) overflow = true;
    }
  }
  if (overflow) return fail_with("out of range");
  return static_cast<std::uint32_t>(value);
}

// Sets one key of [paths] and keeps the text of the other lines. The places are tried in this
// order: the last line that sets the key, the first commented-out one, the line under the first
// [paths] header, and a new section at the end.
std::string set_paths_key(std::string_view text, std::string_view key, std::string_view value) {
  // The result carries no byte order mark, even when the text had one.
  if (text.starts_with(kBom)) text.remove_prefix(kBom.size());
  // A single CRLF anywhere makes each line of the result end in CRLF, so mixed line ends come out
  // uniform.
  std::string_view eol = text.find("\r\n") != std::string_view::npos ? "\r\n" : "\n";

  std::vector<std::string> lines;
  std::size_t pos = 0;
  // Unlike the loop in parse_text this one stops at the end of the text; an empty piece after the
  // final line feed would add a blank line on each edit.
  while (pos < text.size()) {
    std::size_t lf = text.find('\n', pos);
    std::string_view line = text.substr(pos, lf == std::string_view::npos ? std::string_view::npos : lf - pos);
    if (line.ends_with('\r')) line.remove_suffix(1);
    lines.emplace_back(line);
    pos = lf == std::string_view::npos ? text.size() : lf + 1;
  }

  constexpr std::size_t kNone = static_cast<std::size_t>(-1);
  std::size_t first_header = kNone, key_line = kNone, commented = kNone;
  bool in_paths = false;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    std::string_view line = utf8::trim(lines[i]);
    if (line.starts_with('[')) {
      // A header that section_name cannot read counts as some other section and so ends [paths].
      in_paths = section_name(line).value_or("") == "paths";
      if (in_paths && first_header == kNone) first_header = i;
      continue;
    }
    if (!in_paths) continue;
    if (line.starts_with('#')) {
      std::string_view after = line.substr(1);
      std::size_t eq = after.find('=');
      // The text between '#' and '=' has to be the key alone, so a remark such as `# old du2_dir =
      // x` is not taken for it.
      if (commented == kNone && eq != std::string_view::npos && utf8::trim(after.substr(0, eq)) == key) {
        commented = i;
      }
      continue;
    }
    std::size_t eq = line.find('=');
    if (eq != std::string_view::npos && utf8::trim(line.substr(0, eq)) == key) key_line = i;
  }

  std::string new_line(key);
  new_line += " = ";
  append_quoted(new_line, value);
  if (key_line != kNone) {
    // The whole line is replaced, including any comment at its end.
    lines[key_line] = std::move(new_line);
  } else if (commented != kNone) {
    lines[commented] = std::move(new_line);
  } else if (first_header != kNone) {
    // Goes directly under the header, since at the end of the text the key could fall into another
    // section.
    lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(first_header) + 1, std::move(new_line));
  } else {
    // Sets the new section off with a blank line, unless the text is empty or already ends in one.
    if (!lines.empty() && !utf8::trim(lines.back()).empty()) lines.emplace_back();
    lines.emplace_back("[paths]");
    lines.push_back(std::move(new_line));
  }

  std::string out;
  // The last line gets a line end too, even when the text had none there.
  for (const std::string& line : lines) {
    out += line;
    out += eol;
  }
  return out;
}

}  // namespace util::config
