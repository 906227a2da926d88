/*
 * Keeps the list of armour types and works out how a warhead fares against each. The catalog
 * starts with the stock names and grows as rules passes declare more; an armour's id is its
 * position, so entries are only added at the end. A warhead holds one entry per armour in the same
 * order, extended from the catalog's defaults and then overridden by its own keys. Read the
 * catalog's pass before the warhead's, so that new armours get entries; a lookup past the list
 * follows the catalog's defaults.
 */
#include "rules/onyx_armor.h"

#include <cstddef>

#include "rules/ini_parser.h"
#include "rules/ini_value.h"
#include "rules/onyx_switch.h"
#include "rules/warhead_type.h"
#include "util/ascii.h"
#include "util/log.h"
#include "util/native_x87/masked.h"
#include "util/panic.h"
#include "util/state_hasher.h"

namespace rules::onyx_armor {

namespace {

using util::native_x87::MaskedX87Chop53;
using util::native_x87::MaskedX87Ordering;

constexpr std::uint64_t kTwoHundredths = 0x3F947AE147AE147Bull;  // 0.02
constexpr std::uint64_t kHundredth = 0x3F847AE147AE147Bull;      // 0.01
constexpr std::uint64_t kThousandth = 0x3F50624DD2F1A9FCull;     // 0.001

// Tests the bits directly: an infinity has the same exponent but a zero fraction, so it does not
// count as NaN.
bool is_nan(util::native_x87::NativeF64Bits value) {
  constexpr std::uint64_t kExponent = 0x7FF0000000000000ull;
  constexpr std::uint64_t kFraction = 0x000FFFFFFFFFFFFFull;
  return (value.bits() & kExponent) == kExponent && (value.bits() & kFraction) != 0;
}

// UTF-8 characters: every byte that does not continue a sequence.
std::size_t character_count(std::string_view text) {
  std::size_t count = 0;
  for (unsigned char c : text) count += (c & 0xC0) != 0x80;
  return count;
}

std::string folded(std::string_view name) { return util::ascii::lowercase(name); }

bool equal_folded(std::string_view a, std::string_view b) { return util::ascii::equals_ignore_case(a, b); }

armor::ArmorId id_of(std::size_t index) {
  // Ids are 32 bits wide; a larger index is reported instead of being cut down to another armour's
  // id.
  if (index > 0xFFFFFFFFu) util::invariant_failed("armor registry exceeds the native index domain");
  return armor::ArmorId{static_cast<std::uint32_t>(index)};
}

// (v - offset) > 0.001 in the masked x87 arithmetic.
bool above(const util::native_x87::MaskedX87Value& v, std::uint64_t offset) {
  // The comparison is strict and a NaN is unordered, so a NaN is never above.
  const auto difference = MaskedX87Chop53::sub(v, MaskedX87Chop53::load_f64(offset));
  return MaskedX87Chop53::compare(difference, MaskedX87Chop53::load_f64(kThousandth)) == MaskedX87Ordering::Greater;
}

std::optional<std::string_view> onyx_name(const ini_parser::IniSection& section, std::string_view key,
                                          std::size_t limit) {
  return onyx_switch::onyx_read([&] { return section.read_name(key, limit); });
}

}  // namespace

// ---------------------------------------------------------------------------
// Versus

Versus Versus::parse(std::string_view text) {
  Versus out;
  out.multiplier = warhead_type::verses_value(text);
  if (text.find('%') != std::string_view::npos) {
    // With a percent sign only the exact forms 0%, 1% and 2% clear flags, since the text must be
    // two characters long. 1.5% or 10% leaves all three flags at their defaults.
    if (character_count(text) == 2) {
      switch (text[0]) {
        case '0':
          out.force_fire = out.retaliate = out.passive_acquire = false;
          break;
        case '1':
          out.retaliate = out.passive_acquire = false;
          break;
        case '2':
          out.passive_acquire = false;
          break;
        default:
          break;
      }
    }
    return out;
  }
  // Without a percent sign the number decides, with a margin of 0.001. A multiplier of 0.02 loses
  // only passive acquiring, 0.01 also loses retaliation, and 0 loses force fire too. A NaN fails
  // each test and loses all three.
  const auto v = MaskedX87Chop53::load_f64(out.multiplier.bits());
  if (above(v, kTwoHundredths)) return out;
  out.passive_acquire = false;
  if (above(v, kHundredth)) return out;
  out.retaliate = false;
  out.force_fire = above(v, 0);
  return out;
}

// ---------------------------------------------------------------------------
// ArmorCatalog

ArmorCatalog stock_armor_catalog() {
  ArmorCatalog catalog;
  catalog.armors.reserve(armor::kStockArmorNames.size());
  for (std::string_view name : armor::kStockArmorNames) catalog.append(name);
  return catalog;
}

void ArmorCatalog::append(std::string_view name) {
  // The index must cover the existing entries first, because the last line marks the whole list as
  // indexed after adding just one name.
  reindex();
  const armor::ArmorId id = id_of(armors.size());
  armors.push_back(ArmorDefinition{std::string(name), std::nullopt, Versus{}});
  // An existing key is not replaced, so a repeated name keeps resolving to its first entry.
  index_.emplace(folded(name), id.value);
  indexed_ = armors.size();
}

void ArmorCatalog::reindex() {
  // The count is the only sign of a stale index. Code that renames an entry in place leaves the
  // count unchanged, so the old name stays indexed.
  if (indexed_ == armors.size()) return;
  index_.clear();
  for (std::size_t i = 0; i < armors.size(); ++i) index_.emplace(folded(armors[i].name), id_of(i).value);
  indexed_ = armors.size();
}

std::optional<armor::ArmorId> ArmorCatalog::find(std::string_view name) const {
  // A const lookup cannot rebuild the index, so when the counts differ it scans the list instead.
  // Both ways ignore case and return the first match.
  if (indexed_ == armors.size()) {
    const auto found = index_.find(folded(name));
    if (found == index_.end()) return std::nullopt;
    return armor::ArmorId{found->second};
  }
  for (std::size_t i = 0; i < armors.size(); ++i) {
    if (equal_folded(armors[i].name, name)) return id_of(i);
  }
  return std::nullopt;
}

void ArmorCatalog::read_pass(const ini_parser::IniFile& pass) {
  reindex();
  const ini_parser::IniSection* found = pass.section("ArmorTypes");
  const ini_parser::IniSection& section = found != nullptr ? *found : ini_parser::IniSection::empty();
  // All new names are added before any value is read, so a value may refer to an armour declared
  // later in the section.
  for (std::string_view key : section.keys()) {
    if (!find(key)) append(ini_value::truncate_native_bytes(key, kNameLimit));
  }
  for (ArmorDefinition& definition : armors) {
    const std::optional<std::string_view> value = onyx_name(section, definition.name, 64);
    if (!value) continue;
    // The same text is tried as an armour name and as a verses value, and both results are kept. A
    // value such as 50% normally names no armour, which clears the index and leaves the parsed
    // verses to apply.
    definition.default_index = find(*value);
    definition.default_verses = Versus::parse(*value);
  }
}

armor::ArmorId ArmorCatalog::read_binding(const ini_parser::IniSection& section, armor::ArmorId current) const {
  const std::optional<std::string_view> value = onyx_switch::onyx_read(
      [&] { return onyx_switch::not_onyx_read([&] { return section.read_name("Armor", 32); }); });
  // An absent key keeps the current binding, whereas an unknown name resets it to armour 0 with a
  // warning.
  if (!value) return current;
  if (const std::optional<armor::ArmorId> armor = find(*value)) return *armor;
  util::log::warn(kLogTarget, "Unknown Onyx armor \"{}\" in [{}]", *value, section.name());
  return armor::ArmorId{0};
}

bool ArmorCatalog::valid_saved_state() const {
  const std::size_t count = armors.size();
  if (count < armor::kStockArmorNames.size()) return false;
  for (std::size_t i = 0; i < armor::kStockArmorNames.size(); ++i) {
    // The stock names must open the list in their fixed order and exact case, because ids are
    // positions.
    if (armors[i].name != armor::kStockArmorNames[i]) return false;
  }
  for (const ArmorDefinition& definition : armors) {
    if (character_count(definition.name) > kNameLimit) return false;
    // An index only has to lie inside the list; one that points at itself or a later armour is
    // accepted, as the readers then use the default verses.
    if (definition.default_index && definition.default_index->value >= count) return false;
    if (is_nan(definition.default_verses.multiplier)) return false;
  }
  return true;
}

bool valid_saved_state(const ArmorCatalog& catalog) { return catalog.valid_saved_state(); }

void ArmorCatalog::fold(util::state_hasher::StateHasher& hasher) const {
  for (const ArmorDefinition& definition : armors) {
    hasher.write({reinterpret_cast<const std::uint8_t*>(definition.name.data()), definition.name.size()});
    // The byte 0xFF never occurs in UTF-8, so it marks where a name ends: names ab and c hash
    // differently from a and bc.
    hasher.write_u8(0xFF);
    // Records whether an index follows, so an absent one cannot be confused with index 0.
    hasher.write_i64(definition.default_index ? 1 : 0);
    if (definition.default_index) hasher.write_u32(definition.default_index->value);
    hasher.write_u64(definition.default_verses.multiplier.bits());
    hasher.write_u8(definition.default_verses.force_fire);
    hasher.write_u8(definition.default_verses.retaliate);
    hasher.write_u8(definition.default_verses.passive_acquire);
  }
}

// ---------------------------------------------------------------------------
// OnyxWarheadVerses

void OnyxWarheadVerses::read_pass(const ini_parser::IniSection* section, const ArmorCatalog& catalog) {
  if (section != nullptr) {
    if (const std::optional<std::string_view> list = onyx_name(*section, "Verses", 2048)) {
      ini_value::Strtok pieces(*list, ",");
      // The list covers only stock armours that already have an entry. When it runs out early, the
      // remaining entries keep their values.
      for (std::size_t armor = 0; armor < armor::kStockArmorNames.size() && armor < entries.size(); ++armor) {
        const std::optional<std::string_view> piece = pieces.next();
        if (!piece) break;
        entries[armor] = Versus::parse(*piece);
      }
    }
  }
  for (std::size_t i = 0; i < catalog.armors.size(); ++i) {
    const ArmorDefinition& definition = catalog.armors[i];
    // Every earlier armour has its entry by now, so the list reaches i.
    if (entries.size() == i) {
      // A base is copied only if it comes earlier, since only then does its entry exist. Armour 12
      // with base 3 copies entry 3, including any override this pass has just applied to it. The
      // copy happens once; later passes leave the entry alone unless a key changes it.
      const bool from_base = definition.default_index && definition.default_index->value < i;
      entries.push_back(from_base ? entries[definition.default_index->value] : definition.default_verses);
    }
    // Without a section the list is still extended, so each catalog armour has an entry.
    if (section == nullptr) continue;
    const std::string key = "Versus." + definition.name;
    Versus& entry = entries[i];
    if (const std::optional<std::string_view> value = onyx_name(*section, key, 32)) entry = Versus::parse(*value);
    // The flag keys come after the value, because parsing replaces the whole entry and would
    // discard them. Their fallbacks are the flags that value implied.
    onyx_switch::onyx_read([&] {
      entry.force_fire = section->read_bool(key + ".ForceFire", entry.force_fire);
      entry.retaliate = section->read_bool(key + ".Retaliate", entry.retaliate);
      entry.passive_acquire = section->read_bool(key + ".PassiveAcquire", entry.passive_acquire);
    });
  }
}

Versus OnyxWarheadVerses::versus(armor::ArmorId armor, const ArmorCatalog& catalog) const {
  std::size_t index = armor.value;
  // Each step moves to a smaller index, so the walk ends.
  while (index >= entries.size()) {
    // An id outside both lists gets a default Versus.
    if (index >= catalog.armors.size()) return Versus{};
    const ArmorDefinition& definition = catalog.armors[index];
    if (!definition.default_index || definition.default_index->value >= index) return definition.default_verses;
    index = definition.default_index->value;
  }
  return entries[index];
}

bool OnyxWarheadVerses::valid_saved_state() const {
  // The number of entries is not checked, since the lookup copes with a short list.
  for (const Versus& entry : entries) {
    if (is_nan(entry.multiplier)) return false;
  }
  return true;
}

}  // namespace rules::onyx_armor
