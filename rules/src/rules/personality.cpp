/*
 * Turns the personality and commander feedback sections of an INI into plain records, then works
 * out which personality a computer house plays. parse_personalities reads one section per name
 * through read_personality and wraps the results in a catalog, whose positions then serve as
 * 16-bit indexes. personality_for_house looks a commander up in that catalog and may fall back to
 * another entry that serves the country. Countries, triggers and houses are stored upper-cased, so
 * lookups upper-case their argument first. Out-of-range numbers give way to neutral values, so
 * parsing has no failure result.
 */
#include "rules/personality.h"

#include <algorithm>
#include <array>
#include <limits>

#include "util/ascii.h"
#include "util/log.h"
#include "util/native_string.h"

namespace rules::personality {

namespace {

constexpr std::string_view kTarget = "rules::personality";
// Catalog indexes are 16-bit, so the searches stop after index 65535; a later entry would wrap to
// a wrong index when cast.
constexpr std::size_t kIndexLimit = 65536;

// Calls `piece` with each non-empty piece between commas and spaces.
template <class Piece>
void for_each_piece(std::string_view text, Piece&& piece) {
  // For "A, B" the pieces start at 0 and 3: the empty one between comma and space is skipped.
  // After the last piece `at` becomes size + 1, which ends the loop.
  std::size_t at = 0;
  while (at <= text.size()) {
    const std::size_t end = std::min(text.find_first_of(", ", at), text.size());
    if (end > at) piece(text.substr(at, end - at));
    at = end + 1;
  }
}

// The sets hold upper-cased names and compare exactly, so the name has to be upper-cased before
// the search.
bool has_upper(const NameSet& set, std::string_view name) {
  return util::native_string::with_ascii_uppercase(name, [&](std::string_view upper) { return set.contains(upper); });
}

// The words are upper case because read_feedback_field upper-cases the value before comparing it
// with them.
constexpr std::array<std::pair<std::string_view, FeedbackEvent>, 6> kEvents{{
    {"STARTGAME", FeedbackEvent::StartGame},
    {"INTROUBLE", FeedbackEvent::InTrouble},
    {"FIRSTSEEN", FeedbackEvent::FirstSeen},
    {"DEFEATEDLOCALPLAYER", FeedbackEvent::DefeatedLocalPlayer},
    {"DEFEATEDBYLOCALPLAYER", FeedbackEvent::DefeatedByLocalPlayer},
    {"LOST", FeedbackEvent::Lost},
}};

// The entry number before the first dot: decimal digits with an optional
// leading "+"; nothing when it is empty, not a number or too large.
std::optional<std::uint32_t> entry_number(std::string_view text) {
  // The sign and leading zeros do not survive, so "7", "+7" and "007" all name the same entry.
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  if (text.empty()) return std::nullopt;
  std::uint64_t value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + static_cast<std::uint64_t>(c - '0');
    // Checking after each digit keeps the value small enough that the next multiplication by ten
    // cannot overflow 64 bits.
    if (value > std::numeric_limits<std::uint32_t>::max()) return std::nullopt;
  }
  return static_cast<std::uint32_t>(value);
}

// One feedback entry while its keys are still being gathered. They come one at a time and in any
// order, so each part stays optional until read_personality has seen the whole section.
struct PendingEntry {
  std::optional<std::string> audience;
  std::optional<std::string> video;
  std::optional<std::uint32_t> timeout;
  std::optional<FeedbackEvent> event;
};

// Handles one key of the form Entry<number>.<field> and stores its value under that number. Keys
// of another form are passed over without a warning, since the caller sends every key that is not
// a trigger weight here.
void read_feedback_field(const ini_parser::IniSection& section, std::string_view key,
                         std::map<std::uint32_t, PendingEntry>& entries) {
  // Only these two spellings of the prefix are accepted, while the field name after the dot may be
  // in any case.
  if (!key.starts_with("Entry") && !key.starts_with("entry")) return;
  const std::string_view rest = key.substr(5);
  const std::size_t dot = rest.find('.');
  if (dot == std::string_view::npos) return;
  const std::optional<std::uint32_t> number = entry_number(rest.substr(0, dot));
  if (!number) return;
  const std::string field = util::ascii::lowercase(rest.substr(dot + 1));
  auto optional_text = [](std::optional<std::string_view> text) -> std::optional<std::string> {
    if (!text) return std::nullopt;
    return std::string(*text);
  };
  if (field == "to") {
    entries[*number].audience = optional_text(section.read_name(key, 256));
  } else if (field == "key") {
    // Upper-casing makes the match with kEvents independent of case. An empty value returns before
    // the map is touched, so it creates no entry.
    const std::string value = util::ascii::uppercase(section.read_string(key, "", 64));
    if (value.empty()) return;
    PendingEntry& entry = entries[*number];
    for (const auto& [word, event] : kEvents) {
      if (value == word) {
        entry.event = event;
        return;
      }
    }
    // The event is left as it was. If no other key sets it, read_personality drops the entire
    // entry, its video and timeout included.
    util::log::warn(kTarget, "[{}] Entry{}.Key={} is not a skirmish feedback event", section.name(), *number, value);
  } else if (field == "video") {
    entries[*number].video = optional_text(section.read_name(key, 64));
  } else if (field == "timeout") {
    // A missing or negative timeout both end up as no timeout, while 0 is kept as a real value.
    const std::int32_t timeout = section.read_int(key, -1);
    entries[*number].timeout =
        timeout >= 0 ? std::optional<std::uint32_t>(static_cast<std::uint32_t>(timeout)) : std::nullopt;
  }
}

// Builds one personality from its section. Fields that are absent or out of range keep the neutral
// defaults of PersonalityDef, so an empty section yields a personality that serves any country and
// leaves the strategy unchanged.
PersonalityDef read_personality(const ini_parser::IniSection& section, std::string_view name) {
  PersonalityDef def;
  def.name = std::string(name);

  if (auto country = section.read_name("Country", 1024)) {
    NameSet countries;
    bool any = false;
    for_each_piece(*country, [&](std::string_view piece) {
      // One "*" or "all" anywhere in the list lifts the restriction, even beside named countries.
      // A list of nothing but separators does the same, because `countries` is then left unset
      // rather than set to an empty set that would admit nobody.
      if (piece == "*" || util::ascii::equals_ignore_case(piece, "all")) any = true;
      countries.insert(util::ascii::uppercase(piece));
    });
    if (!any && !countries.empty()) def.countries = std::move(countries);
  }
  // The value is read only to find out whether the key is there, so the author of the INI gets
  // told.
  if (section.read_name("Side", 64)) {
    util::log::warn(kTarget,
                    "[{}] Side= is not supported; it is ignored. Write Country= with the [Countries] keys this "
                    "personality may be offered to",
                    section.name());
  }
  if (auto deny = section.read_name("TriggerDeny", 1024)) {
    for_each_piece(*deny, [&](std::string_view piece) { def.trigger_deny.insert(util::ascii::uppercase(piece)); });
  }

  // Ordered by entry number, which gives the feedback list its ascending order however the keys
  // are arranged in the section.
  std::map<std::uint32_t, PendingEntry> entries;
  for (const ini_parser::IniSection::PhysicalItem& item : section.physical_slots()) {
    const std::string_view key = item.key;
    constexpr std::string_view kWeight = "TriggerWeight.";
    // The size test demands a trigger name after the dot; a bare "TriggerWeight." falls through
    // and is ignored by read_feedback_field.
    if (key.size() > kWeight.size() && util::ascii::starts_with_ignore_case(key, kWeight)) {
      const std::string_view trigger = key.substr(kWeight.size());
      const std::int32_t value = section.read_int(key, 100);
      // An out-of-range value is stored as 100, which effective_weight treats as no scaling. The
      // trigger still gets a map entry, so changes_strategy counts the personality as strategic.
      std::uint16_t percent = 100;
      if (value >= 0 && value <= 65535) {
        percent = static_cast<std::uint16_t>(value);
      } else {
        util::log::warn(kTarget, "[{}] TriggerWeight.{}={} is out of range; ignored", section.name(), trigger, value);
      }
      def.trigger_weights.insert_or_assign(util::ascii::uppercase(trigger), percent);
      continue;
    }
    read_feedback_field(section, key, entries);
  }

  const std::int32_t ratio = section.read_int("TriggerRatio", 100);
  // Values outside the range are not clamped to the nearer end: both -5 and 150 leave the default
  // of 100.
  if (ratio < 0 || ratio > 100) {
    util::log::warn(kTarget, "[{}] TriggerRatio={} is outside 0..=100; using {}", section.name(), ratio, 100);
  } else {
    def.trigger_ratio = ratio;
  }
  const std::int32_t delay = section.read_int("TeamDelayPercent", 100);
  // Zero is refused here as well, so TeamDelayPercent=0 gives 100 and not the lower bound 1.
  if (delay < 1 || delay > 1000) {
    util::log::warn(kTarget, "[{}] TeamDelayPercent={} is outside 1..=1000; using 100", section.name(), delay);
  } else {
    def.team_delay_percent = static_cast<std::uint16_t>(delay);
  }
  if (auto text = section.read_name("DisplayName", 256)) def.display_name = std::string(*text);
  if (auto text = section.read_name("DisplayDesc", 1024)) def.display_desc = std::string(*text);

  for (auto& [number, pending] : entries) {
    // An entry without a recognised event could never be picked by feedback_for, so it is left
    // out.
    if (!pending.event) continue;
    FeedbackEntry entry;
    entry.video = std::move(pending.video);
    entry.timeout = pending.timeout;
    entry.event = *pending.event;
    // The audience is parsed only for entries that are kept, so a dropped entry causes no audience
    // warnings. Without a To key the audience stays everyone.
    if (pending.audience) entry.audience = parse_audience(*pending.audience);
    def.feedback.push_back(std::move(entry));
  }
  return def;
}

// Feeds the count in the loading log line. Country, display texts and feedback do not count as
// strategy.
bool changes_strategy(const PersonalityDef& def) {
  return def.trigger_ratio != 100 || !def.trigger_deny.empty() || !def.trigger_weights.empty() ||
         def.team_delay_percent != 100;
}

// The first match wins when names repeat. The implicit "Standard" is searched too, so a commander
// can name it although candidates_for never offers it.
std::optional<std::uint16_t> find_named(const PersonalityCatalog& catalog, std::string_view name) {
  const std::span<const PersonalityDef> all = catalog.all();
  for (std::size_t i = 0; i < all.size() && i < kIndexLimit; ++i) {
    if (util::ascii::equals_ignore_case(all[i].name, name)) return static_cast<std::uint16_t>(i);
  }
  return std::nullopt;
}

std::int32_t saturate(std::int64_t value) {
  return static_cast<std::int32_t>(std::clamp<std::int64_t>(value, std::numeric_limits<std::int32_t>::min(),
                                                            std::numeric_limits<std::int32_t>::max()));
}

}  // namespace

std::string_view debug_name(FeedbackEvent event) {
  switch (event) {
    case FeedbackEvent::StartGame:
      return "StartGame";
    case FeedbackEvent::InTrouble:
      return "InTrouble";
    case FeedbackEvent::FirstSeen:
      return "FirstSeen";
    case FeedbackEvent::DefeatedLocalPlayer:
      return "DefeatedLocalPlayer";
    case FeedbackEvent::DefeatedByLocalPlayer:
      return "DefeatedByLocalPlayer";
    case FeedbackEvent::Lost:
      return "Lost";
  }
  // Reached only by a value outside the enumerators, such as one cast from an integer.
  return "Unknown";
}

FeedbackAudience parse_audience(std::string_view text) {
  // The bits add up, so "ALLIES, NEUTRAL" gives 1 | 4 = 5. Unknown words add nothing, and if no
  // bit was set the result is everyone rather than an audience nobody belongs to.
  std::uint8_t bits = 0;
  for_each_piece(text, [&](std::string_view piece) {
    const std::string upper = util::ascii::uppercase(piece);
    if (upper == "ALLIES") {
      bits |= FeedbackAudience::kAllies;
    } else if (upper == "ENEMIES") {
      bits |= FeedbackAudience::kEnemies;
    } else if (upper == "NEUTRAL") {
      bits |= FeedbackAudience::kNeutral;
    } else {
      util::log::warn(kTarget, "Entry.To={} is not ALLIES, ENEMIES or NEUTRAL", piece);
    }
  });
  return FeedbackAudience{bits == 0 ? FeedbackAudience::kEveryone : bits};
}

bool PersonalityDef::admits(std::string_view country) const { return !countries || has_upper(*countries, country); }

// The pointers refer into `feedback`, so they hold only while this definition lives and that
// vector is not changed.
std::vector<const FeedbackEntry*> PersonalityDef::feedback_for(FeedbackEvent event) const {
  std::vector<const FeedbackEntry*> out;
  for (const FeedbackEntry& entry : feedback) {
    if (entry.event == event) out.push_back(&entry);
  }
  return out;
}

std::optional<std::int32_t> PersonalityDef::effective_weight(std::string_view trigger, std::int32_t weight,
                                                             std::int32_t exempt_weight) const {
  // Shortcut for personalities without trigger entries, which avoids upper-casing the name.
  if (trigger_deny.empty() && trigger_weights.empty()) return weight;
  return util::native_string::with_ascii_uppercase(trigger, [&](std::string_view upper) -> std::optional<std::int32_t> {
    // Denial is tested before the exemption, so a denied trigger is dropped even when it carries
    // the exempt weight.
    if (trigger_deny.contains(upper)) return std::nullopt;
    if (weight == exempt_weight) return weight;
    auto found = trigger_weights.find(upper);
    if (found == trigger_weights.end() || found->second == 100) return weight;
    // Widened to 64 bits because 65535 times a large weight does not fit in 32. A weight of 50 at
    // 150 percent gives 7500 / 100 = 75; fractions are cut off towards zero.
    return saturate(static_cast<std::int64_t>(found->second) * weight / 100);
  });
}

const PersonalityDef* PersonalityCatalog::get(std::uint16_t index) const {
  return index < list_.size() ? &list_[index] : nullptr;
}

// A catalog holding just the implicit "Standard" therefore has length 0 and counts as empty,
// though all() still shows that entry.
std::size_t PersonalityCatalog::len() const {
  return static_cast<std::size_t>(std::ranges::count_if(list_, [](const PersonalityDef& d) { return !d.implicit; }));
}

std::vector<std::uint16_t> PersonalityCatalog::candidates_for(std::string_view country) const {
  std::vector<std::uint16_t> out;
  for (std::size_t i = 0; i < list_.size() && i < kIndexLimit; ++i) {
    if (!list_[i].implicit && list_[i].admits(country)) out.push_back(static_cast<std::uint16_t>(i));
  }
  return out;
}

// The view points into the stored string and must not outlive the assignments.
std::optional<std::string_view> CommanderFeedbackRules::assigned(std::string_view house) const {
  auto found = assignments.find(util::ascii::uppercase(house));
  if (found == assignments.end()) return std::nullopt;
  return std::string_view(found->second);
}

PersonalityCatalog parse_personalities(const ini_parser::IniFile& ini, std::span<const std::string> names) {
  std::vector<PersonalityDef> list;
  for (const std::string& name : names) {
    const ini_parser::IniSection* section = ini.section(name);
    if (section == nullptr) {
      util::log::warn(kTarget, "[AIPersonalities] names {}, but that section is missing", name);
      // A missing section takes no slot, so catalog indexes follow the loaded personalities and
      // not the positions in `names`.
      continue;
    }
    list.push_back(read_personality(*section, name));
  }
  // Counted before "Standard" is added, so the log line covers only personalities that came from
  // the INI.
  const std::size_t listed = list.size();
  const std::size_t with_countries = static_cast<std::size_t>(
      std::ranges::count_if(list, [](const PersonalityDef& d) { return d.countries.has_value(); }));
  const std::size_t strategic = static_cast<std::size_t>(std::ranges::count_if(list, changes_strategy));

  bool has_standard = false;
  for (std::size_t i = 0; i < list.size() && i < kIndexLimit; ++i) {
    has_standard = has_standard || util::ascii::equals_ignore_case(list[i].name, "Standard");
  }
  if (!has_standard) {
    PersonalityDef standard;
    standard.name = "Standard";
    standard.implicit = true;
    // Appended last so that the indexes of the listed personalities do not shift.
    list.push_back(std::move(standard));
  }
  util::log::info(kTarget, "AIPersonalities: {} loaded ({} with Country=, {} any country), {} with strategy entries",
                  listed, with_countries, listed - with_countries, strategic);
  return PersonalityCatalog(std::move(list));
}

CommanderFeedbackRules parse_commander_feedback(const ini_parser::IniFile& ini) {
  const ini_parser::IniSection& section = ini.section_or_empty("CommanderFeedback");
  CommanderFeedbackRules rules;
  // Values below the bounds are raised to them: 0 lost buildings becomes 1 and a negative quiet
  // time becomes 0.
  rules.trouble_buildings_lost = std::max(1, section.read_int("TroubleBuildingsLost", 1));
  rules.trouble_quiet = std::max(0, section.read_int("TroubleQuiet", 180));
  constexpr std::string_view kAssign = "Assign.";
  for (const ini_parser::IniSection::PhysicalItem& item : section.physical_slots()) {
    if (item.key.size() <= kAssign.size() || !util::ascii::starts_with_ignore_case(item.key, kAssign)) continue;
    const std::optional<std::string_view> commander = section.read_name(item.key, 256);
    // An assignment with no commander is skipped, so it does not erase an earlier one for the same
    // house.
    if (!commander || commander->empty()) continue;
    rules.assignments.insert_or_assign(util::ascii::uppercase(item.key.substr(kAssign.size())),
                                       std::string(*commander));
  }
  rules.enabled = section.read_bool("Enabled", true);
  rules.personalities = section.read_bool("Personalities", true);
  return rules;
}

std::optional<std::uint16_t> personality_for_house(const PersonalityCatalog& catalog, std::string_view country,
                                                   std::optional<std::string_view> commander, std::uint64_t seed) {
  // No commander, or one of these three words, is a deliberate choice of no personality and is not
  // logged.
  if (!commander || util::ascii::equals_ignore_case(*commander, "none") ||
      util::ascii::equals_ignore_case(*commander, "off") || util::ascii::equals_ignore_case(*commander, "silent")) {
    return std::nullopt;
  }
  const std::optional<std::uint16_t> named = find_named(catalog, *commander);
  if (!named) {
    util::log::warn(kTarget, "Commander={} names no [AIPersonalities] entry; the house gets none", *commander);
    return std::nullopt;
  }
  // The index was just found in this same catalog, so get cannot return null here.
  if (catalog.get(*named)->admits(country)) return named;
  const std::vector<std::uint16_t> candidates = catalog.candidates_for(country);
  if (candidates.empty()) {
    util::log::warn(kTarget, "Commander={} does not serve {}, and no [AIPersonalities] entry does; the house gets none",
                    *commander, country);
    return std::nullopt;
  }
  // The choice depends only on the seed and the catalog, so equal inputs pick the same
  // personality: seed 7 with three candidates takes 7 % 3 = 1, the second. The empty case has
  // returned above, which keeps the divisor from being zero.
  const std::uint16_t chosen = candidates[seed % candidates.size()];
  util::log::warn(kTarget,
                  "Commander={} does not list {} in Country=; {} takes the slot instead so the commander speaks its "
                  "own side",
                  *commander, country, catalog.get(chosen)->name);
  return chosen;
}

std::int32_t scale_team_delay(std::int32_t delay, std::uint16_t percent) {
  // Returns even a zero or negative delay untouched, whereas any other percentage would raise it
  // to 1.
  if (percent == 100) return delay;
  // The product is formed in 64 bits: 2000000000 at 200 percent is 4000000000, past the range, and
  // gives the largest 32-bit value.
  const std::int64_t quotient = static_cast<std::int64_t>(percent) * delay / 100;
  if (quotient > std::numeric_limits<std::int32_t>::max() || quotient < std::numeric_limits<std::int32_t>::min()) {
    return std::numeric_limits<std::int32_t>::max();
  }
  // A delay of 1 at 50 percent divides to 0 and is raised to 1.
  return std::max<std::int32_t>(static_cast<std::int32_t>(quotient), 1);
}

}  // namespace rules::personality
