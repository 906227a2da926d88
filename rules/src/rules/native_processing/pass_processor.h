#pragma once

// The working state of one rules run: the registry state it took over, the
// merged INI of the passes applied so far, the extension keys they read, the
// types constructed by name and the run's switches. One pass per layer is
// applied in layer order; `finish` hands the merged INI and the registry
// back. A processor whose pass failed still finishes, so that the registry
// comes back; it is never given another pass (see `poisoned`).

#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "rules/error.h"
#include "rules/ini_parser.h"
#include "rules/native_processing/processed_type.h"
#include "rules/native_processing/registry_state.h"
#include "rules/object_image.h"
#include "rules/onyx_switch.h"
#include "rules/sound_ini.h"
#include "util/lookup_hasher.h"

namespace rules::native_processing::pass_processor {

using processed_type::ProcessedType;
using processed_type::RulesTypeFamily;
using registry_state::NativeRulesRegistryState;
using registry_state::NativeTypeConstructionTrace;

inline constexpr std::string_view kLogTarget = "rules::native_processing::pass_processor";

// Construction bounds: new names past these counts are refused.
inline constexpr std::size_t kCountryBound = 65536;
inline constexpr std::size_t kSideBound = 256;
// The longest country list a [Sides] entry may build.
inline constexpr std::size_t kSideListBound = 65536;

// What a scalar resolver gives: absent (keep the target), none (clear it) or
// the resolved type's key.
struct TypeKey {
  enum class Kind : std::uint8_t { Absent, None, Key };
  Kind kind = Kind::Absent;
  std::string key;

  static TypeKey absent() { return {}; }
  static TypeKey none() { return {Kind::None, {}}; }
  static TypeKey of(std::string key) { return {Kind::Key, std::move(key)}; }
  friend bool operator==(const TypeKey&, const TypeKey&) = default;
};

// A techno type by its key and category.
struct TechnoReference {
  std::string key;
  object_type::ObjectCategory category = object_type::ObjectCategory::Infantry;
  friend bool operator==(const TechnoReference&, const TechnoReference&) = default;
};

struct TechnoKey {
  enum class Kind : std::uint8_t { Absent, None, Key };
  Kind kind = Kind::Absent;
  TechnoReference reference;
  friend bool operator==(const TechnoKey&, const TechnoKey&) = default;
};

// "none" or "<none>", ASCII case ignored.
bool is_none_name(std::string_view name);

// The row of the type-list table: section name and family.
struct TypeListRow {
  std::string_view section;
  RulesTypeFamily family;
};
// The type lists in pass order; Sides is row 1.
extern const std::array<TypeListRow, 15> kTypeListRows;

class RulesPassProcessor {
 public:
  // Takes over the registry state; every own field starts as for a fresh run.
  static RulesPassProcessor with_registry_and_image_swap(NativeRulesRegistryState registry, bool image_swap);

  // --- Registry and own fields ---------------------------------------------

  NativeRulesRegistryState registry;
  std::optional<ini_parser::IniFile> merged_ini;
  processed_type::ConstructionEvents construction_events;
  onyx_switch::KeyReads key_reads;
  bool image_swap = false;
  bool art_image_swap = false;
  bool npatch_fixes = false;
  object_image::ImageTheater image_theater{};

  // A pass failed: the processor may only be finished, or reset with
  // `recover_after_failure` before another pass.
  bool poisoned() const { return poisoned_; }
  // Makes a processor whose pass failed usable again: what the failed pass
  // changed stays, the processor accepts passes again.
  void recover_after_failure() { poisoned_ = false; }

  // --- One pass --------------------------------------------------------------

  // Reads one layer. A processor whose earlier pass failed refuses the call
  // (a broken invariant) until it is recovered.
  std::expected<void, RulesError> apply_pass(const ini_parser::IniFile& pass, const ini_parser::IniFile& art,
                                             const sound_ini::EvaRegistry& eva, bool root,
                                             const sound_ini::SoundRegistry& sounds);

  // The pass's [Colors] entries whose names are new, appended in file order.
  void allocate_colors(const ini_parser::IniFile& pass);
  // The types a list section names, found or constructed in file order.
  void allocate_explicit_family(const ini_parser::IniFile& ini, std::string_view section, RulesTypeFamily family,
                                std::size_t buffer);

  // The type's section in the pass, with its armour read and its values laid
  // over the type's body; none when the family, index or section is missing.
  const ini_parser::IniSection* begin_rules_member_read(RulesTypeFamily family, std::size_t index,
                                                        const ini_parser::IniFile& pass);

  // Rebuilds the voxel model plan over every type, families in ascending
  // order.
  void compact_model_plan();

  // Ends the run: the completed merged INI and the construction trace.
  std::pair<ini_parser::IniFile, NativeTypeConstructionTrace> finish() &&;

  // --- Name resolution (defined in pass_processor/member_reads.cpp) ---------

  std::optional<std::size_t> find_or_construct_within_bound(RulesTypeFamily family, std::string_view name);
  // The index of the first type of the family whose name equals `name`
  // ignoring ASCII case.
  std::optional<std::size_t> find_existing(RulesTypeFamily family, std::string_view name);
  std::string resolved_type_key(RulesTypeFamily family, std::size_t index) const;

  TypeKey resolve_scalar_from(const ini_parser::IniSection& section, std::string_view key, RulesTypeFamily family,
                              std::size_t buffer);
  std::optional<std::vector<std::string>> resolve_list_from(const ini_parser::IniSection& section, std::string_view key,
                                                            RulesTypeFamily family);
  TypeKey resolve_existing_type_from(const ini_parser::IniSection& section, std::string_view key,
                                     RulesTypeFamily family);
  std::optional<TechnoReference> find_existing_techno_type(std::string_view name) const;
  TechnoKey resolve_existing_techno_type_from(const ini_parser::IniSection& section, std::string_view key) const;
  std::optional<std::vector<std::size_t>> resolve_existing_list_indices_from(const ini_parser::IniSection& section,
                                                                             std::string_view key,
                                                                             RulesTypeFamily family,
                                                                             std::size_t buffer);
  std::optional<std::vector<std::string>> resolve_existing_list_from(const ini_parser::IniSection& section,
                                                                     std::string_view key, RulesTypeFamily family,
                                                                     std::size_t buffer);
  std::optional<std::vector<TechnoReference>> resolve_existing_techno_type_list_from(
      const ini_parser::IniSection& section, std::string_view key) const;
  // -2 for "<random>", the first country by its "Name" or its own name, or -1.
  std::int32_t country_index_of_name(std::string_view name) const;
  // The [General] scalar rules and type references of one pass, their types
  // found or constructed in the fixed retail order.
  void allocate_general_references(const ini_parser::IniFile& pass);
  // Files a [General] list reference under its key; an absent list changes
  // nothing.
  void store_general_list(std::string_view key, std::optional<std::vector<std::string>> list);
  // The first building whose name equals `name` ignoring ASCII case.
  std::optional<std::int32_t> building_index(std::string_view name);
  std::vector<prerequisite::Prerequisite> parse_prerequisites(const std::vector<std::string_view>& names);

  // --- Type data -------------------------------------------------------------

  // The type sections of one pass, family by family in the retail order.
  void process_type_data(const ini_parser::IniFile& pass, const ini_parser::IniFile& art,
                         const sound_ini::EvaRegistry& eva, bool root, const sound_ini::SoundRegistry& sounds);
  // [Sides]: each key finds or constructs its side, whose country list the
  // value gives; the listed countries join the side.
  std::expected<void, RulesError> allocate_sides(const ini_parser::IniSection& sides);
  // One weapon's keys from its section of the pass (all but its Onyx cursors).
  void read_weapon(std::size_t index, const ini_parser::IniSection& section, bool onyx);

 private:
  std::expected<void, RulesError> process_pass(const ini_parser::IniFile& pass, const ini_parser::IniFile& art,
                                               const sound_ini::EvaRegistry& eva, bool root,
                                               const sound_ini::SoundRegistry& sounds);
  void allocate_ai_lists(const ini_parser::IniSection& ai, bool onyx);
  void read_prerequisite_lists(const ini_parser::IniSection& general);
  void allocate_combat_references(const ini_parser::IniSection& combat, bool onyx);
  void allocate_special_weapons(const ini_parser::IniSection& special, const ini_parser::IniFile& pass);
  std::expected<void, RulesError> process_tiberiums(const ini_parser::IniSection& tiberiums,
                                                    const ini_parser::IniFile& pass, bool onyx);
  void apply_ballistic_speeds();
  TypeKey pointer(const ini_parser::IniSection& section, std::string_view key, RulesTypeFamily family);

  // Upper-cased name to the first index, per family, kept in step with the
  // family's length (families only grow and names never change).
  struct NameIndex {
    util::lookup_hasher::LookupMap<std::string, std::size_t> first;
    std::size_t indexed = 0;
  };
  NameIndex& name_index(RulesTypeFamily family);

  std::array<NameIndex, processed_type::kFamilyCount> name_indices_{};
  bool poisoned_ = false;
};

}  // namespace rules::native_processing::pass_processor
