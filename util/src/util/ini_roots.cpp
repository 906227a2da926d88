/*
 * Turns the user's INI overrides into the set of root file names a match uses. resolve first
 * validates the overrides, then starts from the stock set of the profile, puts in the custom rule
 * roots, tests those roots where the profile asks for it, and copies the optional overrides last.
 * IniRoots then answers questions about the finished set, such as whether it equals the stock one.
 * Errors come back as text for the user, and the first failed check ends the validation.
 */
#include "util/ini_roots.h"

#include <fmt/format.h>

#include "util/ascii.h"
#include "util/utf8.h"

namespace util::ini_roots {
namespace {

std::unexpected<IniRootError> error(std::string text) { return std::unexpected(IniRootError{std::move(text)}); }

bool letters_and_digits(std::string_view text) {
  for (char c : text) {
    bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
    if (!ok) return false;
  }
  return true;
}

}  // namespace

std::expected<IniProfile, IniRootError> parse_profile(std::string_view text) {
  if (text == "md") return IniProfile::Md;
  if (text == "auto") return IniProfile::Auto;
  if (text == "du2") return IniProfile::Du2;
  if (text == "custom") return IniProfile::Custom;
  return error(fmt::format("unknown INI profile '{}'; use md, auto, du2 or custom with explicit file names", text));
}

// The inverse of parse_profile. The return after the switch is reached only by a value that is
// none of the enumerators.
std::string_view profile_text(IniProfile profile) {
  switch (profile) {
    case IniProfile::Md:
      return "md";
    case IniProfile::Auto:
      return "auto";
    case IniProfile::Du2:
      return "du2";
    case IniProfile::Custom:
      return "custom";
  }
  return "md";
}

std::string_view profile_display_name(IniProfile profile) {
  switch (profile) {
    case IniProfile::Md:
      return "Md";
    case IniProfile::Auto:
      return "Auto";
    case IniProfile::Du2:
      return "Du2";
    case IniProfile::Custom:
      return "Custom";
  }
  return "Md";
}

// Every field is given, because one left out would silently take the expansion's default from the
// struct.
IniRoots IniRoots::du2() {
  return IniRoots{
      .profile = IniProfile::Du2,
      .rules = "rules.ini",
      .art = "art.ini",
      .ai = "ai.ini",
      .sound = "sound.ini",
      .eva = "eva.ini",
      .theater_suffix = "",
      .theme = "theme.ini",
      .battle = "BATTLE.INI",
      .mission = "MISSION.INI",
      .mapsel = "MAPSEL.INI",
      .modes = "MPModes.ini",
      .map_catalog = "missions.pkt",
  };
}

// The views point into this object's strings: they must not outlive it, nor be used after a name
// is changed.
std::array<std::string_view, 11> IniRoots::files() const {
  return {rules, art, ai, sound, eva, theme, battle, mission, mapsel, modes, map_catalog};
}

std::array<std::string_view, 3> IniRoots::names() const { return {rules, art, ai}; }

std::array<std::string_view, 5> IniRoots::agreed_files() const { return {rules, art, ai, modes, map_catalog}; }

// Only the five agreed names are compared. The profile is not, so a Custom set that names the
// stock files passes, as does one with its own sounds.
bool IniRoots::agreed_files_are_stock() const {
  static const IniRoots kStock;
  auto mine = agreed_files();
  auto stock = kStock.agreed_files();
  for (std::size_t i = 0; i < mine.size(); ++i) {
    if (!ascii::equals_ignore_case(mine[i], stock[i])) return false;
  }
  return true;
}

bool IniRoots::is_stock() const { return agreed_files_are_stock() && ascii::equals_ignore_case(theater_suffix, "md"); }

// With the base game's empty suffix "TEMPERAT" gives "TEMPERAT.ini".
std::string IniRoots::theater_ini(std::string_view theater) const {
  std::string out(theater);
  out += theater_suffix;
  out += ".ini";
  return out;
}

IniRoots IniRoots::with_gameplay_files(std::string new_rules, std::string new_art, std::string new_ai) const {
  IniRoots out = *this;
  out.rules = std::move(new_rules);
  out.art = std::move(new_art);
  out.ai = std::move(new_ai);
  return out;
}

// Only rules, art and ai go back to stock; the profile, modes, map catalog and the rest stay as
// they are in this set.
IniRoots IniRoots::with_official_gameplay_files() const {
  IniRoots stock = profile == IniProfile::Du2 ? du2() : IniRoots{};
  return with_gameplay_files(stock.rules, stock.art, stock.ai);
}

std::expected<void, IniRootError> validate_basename(std::string_view label, std::string_view name,
                                                    std::string_view suffix) {
  // A name that trimming would shorten is refused rather than corrected. The size test refuses a
  // bare suffix: ".ini" has 4 bytes, not more than 4, while "a.ini" has 5.
  bool ok = !name.empty() && utf8::trim(name).size() == name.size() && ascii::ends_with_ignore_case(name, suffix) &&
            name.size() > suffix.size();
  for (std::size_t i = 0; ok && i < name.size(); ++i) {
    // Read as unsigned, since bytes of 0x80 and above in a UTF-8 name could otherwise be negative
    // and fail the control character test.
    unsigned char c = static_cast<unsigned char>(name[i]);
    if (c < 0x20 || std::string_view("\"*/:<>?\\|").find(static_cast<char>(c)) != std::string_view::npos) ok = false;
  }
  if (ok) return {};
  return error(fmt::format("{} root must be a plain nonempty {} basename: '{}'", label, suffix, name));
}

std::expected<void, IniRootError> IniRootConfig::validate() const {
  if (profile == IniProfile::Custom) {
    const std::pair<std::string_view, const std::optional<std::string>*> required[] = {
        {"rules", &rules}, {"art", &art}, {"ai", &ai}};
    for (const auto& [key, value] : required) {
      // Must come before the basename check, which dereferences the optional.
      if (!*value) return error(fmt::format("custom INI profile requires '{}'", key));
      if (auto r = validate_basename(key, **value, ".ini"); !r) return r;
    }
  } else if (rules || art || ai) {
    return error("rules/art/ai overrides require profile=custom and all three names");
  }
  const std::pair<std::string_view, const std::optional<std::string>*> optional_roots[] = {
      {"sound", &sound},     {"eva", &eva},       {"theme", &theme}, {"battle", &battle},
      {"mission", &mission}, {"mapsel", &mapsel}, {"modes", &modes}};
  for (const auto& [key, value] : optional_roots) {
    if (*value) {
      if (auto r = validate_basename(key, **value, ".ini"); !r) return r;
    }
  }
  if (map_catalog) {
    if (auto r = validate_basename("map_catalog", *map_catalog, ".pkt"); !r) return r;
  }
  // An empty suffix passes, as it has no character to refuse; the base game's set uses one.
  if (theater_suffix && !letters_and_digits(*theater_suffix)) {
    return error(fmt::format("theater_suffix must be letters and digits only: '{}'", *theater_suffix));
  }
  return {};
}

std::expected<IniRoots, IniRootError> IniRootConfig::resolve(
    const std::function<bool(std::string_view)>& unusable) const {
  if (auto r = validate(); !r) return std::unexpected(r.error());
  // Auto starts from the expansion's set and keeps its Md profile value in the result; only Du2
  // and Custom show up there.
  IniRoots roots = profile == IniProfile::Du2 ? IniRoots::du2() : IniRoots{};
  if (profile == IniProfile::Md) {
    apply_optional_roots(roots);
    return roots;
  }
  if (profile == IniProfile::Custom) {
    roots.profile = IniProfile::Custom;
    // The three optionals can be dereferenced unchecked because validate has refused a Custom
    // profile that lacks one.
    roots.rules = *rules;
    roots.art = *art;
    roots.ai = *ai;
  }
  // All three roots are asked about before failing, so the message lists each bad one, as in
  // "rules.ini, ai.ini".
  std::string missing;
  for (std::string_view name : roots.names()) {
    if (unusable(name)) {
      if (!missing.empty()) missing += ", ";
      missing += name;
    }
  }
  if (!missing.empty()) {
    return error(fmt::format(
        "selected {} INI profile has missing, unreadable or empty roots: {}; use custom with a complete triplet "
        "for other file names; no files were mixed",
        profile_display_name(profile), missing));
  }
  apply_optional_roots(roots);
  return roots;
}

// An absent override leaves the target's name alone, so the stock name of the profile stays. A
// present but empty theater suffix does replace it.
void IniRootConfig::apply_optional_roots(IniRoots& target) const {
  auto copy = [](const std::optional<std::string>& from, std::string& to) {
    if (from) to = *from;
  };
  copy(sound, target.sound);
  copy(eva, target.eva);
  copy(theater_suffix, target.theater_suffix);
  copy(theme, target.theme);
  copy(battle, target.battle);
  copy(mission, target.mission);
  copy(mapsel, target.mapsel);
  copy(modes, target.modes);
  copy(map_catalog, target.map_catalog);
}

}  // namespace util::ini_roots
