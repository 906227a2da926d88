/*
 * Supplies implementations of the host interfaces for art checks, image loads and terrain
 * building, and answers queries on processed rules layers. The adapters hold no data and forward
 * to the functions of the records concerned. Several queries return pointers, references or views
 * into the registry, which last only until the list behind them changes. Finding a map's terrain
 * type can also construct it, and the TerrainTypes section of the ini is then rewritten to match.
 * The last two functions convert between player house names and numbers without using the layers.
 */
#include "rules/native_processing/processed_layers.h"

#include "util/ascii.h"
#include "util/panic.h"

namespace rules::native_processing::processed_layers {

namespace {

using processed_type::family_list;

// House indices 4475 to 4594 stand for player slots 0 to 119.
constexpr std::int32_t kFirstPlayerHouse = 4475;
constexpr std::uint32_t kPlayerSlots = 120;
// Ten characters long; the fixed lengths and positions in house_type_player_at depend on that.
constexpr std::string_view kPlayerPrefix = "<Player @ ";

// The checks take their state by const reference and report through the return value, leaving it
// to the caller what to do about a bad state.
class OwnedArtStateChecks final : public ArtStateChecks {
 public:
  bool model_plan_valid(const voxel_model_plan::VoxelModelPlan& plan) const override {
    return voxel_model_plan::VoxelModelPlan::validate(plan);
  }
  bool model_slots_valid(const voxel_model_plan::VoxelModelPlan& plan,
                         const object_image::ModelSlots& slots) const override {
    return voxel_model_plan::VoxelModelPlan::valid_slots(plan, slots);
  }
  std::optional<RulesError> object_image_error(const object_image::ObjectImageState& image) const override {
    return object_image::ObjectImageState::validate_saved_state(image);
  }
  bool tiberium_image_valid(const tiberium_type::TiberiumImageState& image, std::size_t overlay_count) const override {
    return tiberium_type::TiberiumImageState::valid_saved_state(image, overlay_count);
  }
};

// Forwards to the image and voxel records and fixes the arguments that the interface leaves out.
// The two flags of optional_pair, the null given to load_unowned_shp and the flag of load_anim_shp
// are therefore the same for every caller.
class OwnedImageLoads final : public ImageLoadHost {
  using ImageState = object_image::ObjectImageState;

 public:
  object_image::ImageTheater image_theater(std::string_view theater_name) override {
    return object_image::ImageTheater::from_name(theater_name);
  }
  void load_generic(voxel_model_plan::VoxelModelPlan& plan, object_image::ModelSlots& slots,
                    const voxel_model_plan::GenericVoxelRequest& request) override {
    voxel_model_plan::VoxelModelPlan::load_generic(plan, slots, request);
  }
  void optional_pair(voxel_model_plan::VoxelModelPlan& plan, object_image::ModelSlots& slots,
                     voxel_model_plan::PairSlot slot, std::string_view name) override {
    voxel_model_plan::VoxelModelPlan::optional_pair(plan, slots, slot, name, true, true);
  }
  void compact(voxel_model_plan::VoxelModelPlan& plan,
               const std::function<void(const std::function<void(object_image::ModelSlots&)>&)>& walk) override {
    voxel_model_plan::VoxelModelPlan::compact(plan, walk);
  }
  void load_unowned_shp(ImageState& image, std::uint8_t load_kind, object_image::ImageTheater theater) override {
    ImageState::load_unowned_shp(image, load_kind, theater, nullptr);
  }
  void load_saved_anim_theater_shp(ImageState& image, std::string_view name) override {
    ImageState::load_saved_anim_theater_shp(image, name);
  }
  void load_anim_shp(ImageState& image, std::string_view name, object_image::ImageTheater theater) override {
    ImageState::load_anim_shp(image, name, theater, true);
  }
  void init_anim_theater(ImageState& image, std::string_view name, object_image::ImageTheater theater) override {
    ImageState::init_anim_theater(image, name, theater);
  }
  void append_saved_overlay_shp(ImageState& image) override { ImageState::append_saved_overlay_shp(image); }
  void init_overlay_theater(ImageState& image) override { ImageState::init_overlay_theater(image); }
  std::optional<std::pair<std::optional<std::string>, std::string>> building_voxel_read_names(
      const ini_parser::IniSection& section) override {
    return object_image::building_voxel_read_names(section);
  }
};

class OwnedTerrainTypeBuilder final : public TerrainTypeBuilder {
 public:
  std::optional<terrain_object_type::TerrainObjectType> from_retained(
      std::string_view name, const ini_parser::IniSection& section,
      const terrain_object_type::TerrainTypeReadState& read_state,
      const object_image::ObjectImageState& image) const override {
    return terrain_object_type::from_retained(name, section, read_state, image);
  }
};

// A missing index is a normal case and gives nothing, but an index without a family list, or past
// the end of it, is a broken invariant. The view points into the type's stored name, so it must
// not be kept across a change to that list.
std::optional<std::string_view> stored_name_at(const processed_type::FamiliesTable& families, RulesTypeFamily family,
                                               const std::optional<std::uint64_t>& index) {
  if (!index) return std::nullopt;
  const auto* list = family_list(families, family);
  if (list == nullptr) util::invariant_failed("no entry found for key");
  if (*index >= list->size())
    util::invariant_failed("a weapon's projectile and warhead indices lie inside their lists");
  return std::string_view((*list)[static_cast<std::size_t>(*index)].native_stored_id);
}

}  // namespace

const ArtStateChecks& owned_art_state_checks() {
  // Built on the first call and kept until the program ends, so callers may hold on to the
  // reference. The two accessors below work the same way.
  static const OwnedArtStateChecks checks;
  return checks;
}

ImageLoadHost& owned_image_loads() {
  static OwnedImageLoads loads;
  return loads;
}

const TerrainTypeBuilder& owned_terrain_type_builder() {
  static const OwnedTerrainTypeBuilder builder;
  return builder;
}

// The order is unit rate, infantry step, infantry rate. The two rates share one type in the tuple,
// so swapping them would still compile.
std::tuple<std::uint64_t, std::int32_t, std::uint64_t> ProcessedRulesLayers::repair_service_inputs() const {
  const NativeRulesRegistryState& r = registry();
  return {r.rules_unit_repair_rate.bits(), r.rules_infantry_repair_step, r.rules_infantry_repair_rate.bits()};
}

// A negative index, a family without a list and an index past the end all give null here, where
// stored_name_at would fail an invariant. The pointer leads into the family's vector and may
// dangle once a type is appended.
const ini_parser::IniSection* ProcessedRulesLayers::techno_type_read_section(object_type::ObjectCategory category,
                                                                             std::int32_t index) const {
  if (index < 0) return nullptr;
  const auto* list = family_list(registry().families, processed_type::from_object_category(category));
  if (list == nullptr || static_cast<std::size_t>(index) >= list->size()) return nullptr;
  return &(*list)[static_cast<std::size_t>(index)].body;
}

const std::vector<std::string>& ProcessedRulesLayers::neutral_tech_buildings() const {
  // Static, so that the returned reference stays valid when the registry has no such list.
  static const std::vector<std::string> kEmpty;
  const auto& lists = registry().rules_type_references.lists;
  const auto it = lists.find("NeutralTechBuildings");
  return it == lists.end() ? kEmpty : it->second;
}

bool ProcessedRulesLayers::registers_urban_type(UrbanTypeKind kind, std::string_view name) const {
  // Building is the starting value and covers any kind other than infantry and vehicle.
  RulesTypeFamily family = RulesTypeFamily::Building;
  if (kind == UrbanTypeKind::Infantry) family = RulesTypeFamily::Infantry;
  if (kind == UrbanTypeKind::Vehicle) family = RulesTypeFamily::Vehicle;
  return processed_type::find_existing_type(registry().families, family, name).has_value();
}

// Turns the projectile and warhead indices into names and passes the rest on. The values are
// matched by position, so their order must follow WeaponState. The two looked-up names are views
// into the families table, so the result must not outlive it.
WeaponState ProcessedRulesLayers::weapon_state(const processed_type::FamiliesTable& families,
                                               const ProcessedType& weapon) {
  const processed_type::WeaponReadState& w = weapon.weapon;
  return WeaponState{weapon.native_stored_id,
                     w.anim,
                     w.onyx_bolt_particle_system,
                     w.onyx_ivan_bomb_warhead,
                     stored_name_at(families, RulesTypeFamily::Projectile, w.projectile),
                     stored_name_at(families, RulesTypeFamily::Warhead, w.warhead),
                     borrowed(w.assault_anim),
                     borrowed(w.occupant_anim),
                     borrowed(w.open_topped_anim),
                     borrowed(w.attached_particle_system),
                     borrowed(w.onyx_abductor_anim),
                     w.onyx_cursors,
                     w.damage,
                     w.speed,
                     w.range_leptons};
}

// Overwrites just these four fields; whatever else the caller has set in the type stays.
void ProcessedRulesLayers::project_voxel_anim(voxel_anim_type::VoxelAnimType& type, const ProcessedType& processed) {
  type.image = processed.object_image.image;
  type.share_flags = processed.voxel_anim_share_flags;
  type.angular_velocities = processed.voxel_anim_angular_velocities;
  type.model_slots = processed.object_image.model_slots;
}

std::pair<processed_type::ConstructionEvents, std::uint64_t> ProcessedRulesLayers::take_constructor_events() {
  processed_type::ConstructionEvents events = std::move(native_type_construction_trace.construction_events);
  // A moved-from container has unspecified contents, so the clear makes sure that no event is
  // delivered twice. The count is not reset: it runs on across calls, while the events are those
  // since the last take.
  native_type_construction_trace.construction_events.clear();
  return {std::move(events), native_type_construction_trace.allocated_super_weapon_type_count};
}

// Callable on an rvalue only, because it moves the members out; the layers should not be read
// afterwards.
std::pair<ini_parser::IniFile, NativeTypeConstructionTrace>
ProcessedRulesLayers::into_ini_and_native_type_construction_trace() && {
  return {std::move(ini_), std::move(native_type_construction_trace)};
}

ini_parser::IniFile ProcessedRulesLayers::into_projection_discarding_native_receipt() && { return std::move(ini_); }

std::expected<std::optional<MapTerrainType>, RulesError> ProcessedRulesLayers::find_or_allocate_map_terrain_type(
    std::string_view name, const TerrainTypeBuilder& builder) {
  // Asking for no terrain is a success with an empty optional, not an error, and returns before
  // the registry can change.
  if (name.empty() || util::ascii::equals_ignore_case(name, "none") ||
      util::ascii::equals_ignore_case(name, "<none>")) {
    return std::nullopt;
  }
  NativeRulesRegistryState& r = registry();
  // Collected locally to tell a new type from one that was already there. The event leaves through
  // the return value and is not added to the layers' own trace here.
  processed_type::ConstructionEvents events;
  const std::size_t index =
      processed_type::find_or_construct_type(r.families, r.techno_type_order, events, RulesTypeFamily::Terrain, name);
  // Looked up after the construction, which may add to the list and move its elements. Nothing
  // below constructs a type, so the references stay valid to the end.
  const auto it = r.families.find(RulesTypeFamily::Terrain);
  if (it == r.families.end()) util::invariant_failed("no entry found for key");
  const std::vector<ProcessedType>& terrain = it->second;
  util::check_invariant(index < terrain.size(), "a constructed terrain type lies inside its family's list");
  const ProcessedType& type = terrain[index];
  // A saved registry may hold a terrain type whose state builds nothing; the
  // map is refused instead of stopping the program.
  auto cannot_build = [&] {
    return RulesError::invalid_value("Terrain", std::string(name), "a terrain type that its rules can build",
                                     std::string(name));
  };
  if (!type.terrain_type_read_state) return std::unexpected(cannot_build());
  std::optional<terrain_object_type::TerrainObjectType> built =
      builder.from_retained(type.native_stored_id, type.body, *type.terrain_type_read_state, type.object_image);
  if (!built) return std::unexpected(cannot_build());
  // The builder is not handed the armor id, so it is filled in from the processed type afterwards.
  built->armor = type.armor_id;
  // A type that already existed leaves the ini untouched and carries no event.
  if (events.empty()) return MapTerrainType{std::move(*built), std::nullopt};
  // Lists the whole family again in registry order, numbered from 0, so each key equals the type's
  // index. With three types present, constructing a fourth gives the keys 0 to 3.
  ini_parser::IniSection listing("TerrainTypes");
  for (std::size_t i = 0; i < terrain.size(); ++i) listing.set(std::to_string(i), terrain[i].native_stored_id);
  ini_.replace_first_section(std::move(listing));
  return MapTerrainType{std::move(*built), std::move(events.back())};
}

// Gives the player slot, 0 to 119, not the house index that house_type_player_at_text takes. Only
// capital letters and the exact prefix and closing bracket match.
std::optional<std::uint32_t> house_type_player_at(std::string_view name) {
  if (name.size() <= kPlayerPrefix.size() || !name.starts_with(kPlayerPrefix) || !name.ends_with('>')) {
    return std::nullopt;
  }
  auto letter = [](char c, char last) { return c >= 'A' && c <= last; };
  // Ten prefix characters, one letter and the closing bracket: A gives slot 0 and Z gives 25.
  if (name.size() == 12) {
    const char c = name[10];
    if (!letter(c, 'Z')) return std::nullopt;
    return static_cast<std::uint32_t>(c - 'A');
  }
  if (name.size() == 13) {
    const char first = name[10];
    const char second = name[11];
    if (!letter(first, 'D') || !letter(second, 'Z')) return std::nullopt;
    // Two letters carry on where one leaves off, with 26 slots to each first letter, so AA is 26.
    // DP gives 26 + 26 * 3 + 15 = 119, the last slot, while DQ gives 120 and is refused below,
    // since the slots end partway through D.
    const auto slot = static_cast<std::uint32_t>(26 + 26 * (first - 'A') + (second - 'A'));
    if (slot >= kPlayerSlots) return std::nullopt;
    return slot;
  }
  return std::nullopt;
}

std::optional<std::string> house_type_player_at_text(std::int32_t index) {
  // The range check comes first, so the slot below lies between 0 and 119 and the first letter
  // never passes D.
  if (index < kFirstPlayerHouse || index >= kFirstPlayerHouse + static_cast<std::int32_t>(kPlayerSlots)) {
    return std::nullopt;
  }
  const std::int32_t slot = index - kFirstPlayerHouse;
  std::string letters;
  if (slot < 26) {
    letters.push_back(static_cast<char>('A' + slot));
  } else {
    // For house index 4594 the slot is 119 and 119 - 26 = 93: 93 / 26 = 3 gives D and 93 % 26 = 15
    // gives P, which house_type_player_at reads back as 119.
    letters.push_back(static_cast<char>('A' + (slot - 26) / 26));
    letters.push_back(static_cast<char>('A' + (slot - 26) % 26));
  }
  return std::string(kPlayerPrefix) + letters + ">";
}

}  // namespace rules::native_processing::processed_layers
