#include "rules/native_processing.h"

#include "rules/onyx_switch.h"
#include "util/panic.h"

namespace rules::native_processing {

RulesLayerStack::RulesLayerStack(ini_parser::IniFile root) : ships_onyx(onyx_switch::onyx_way()) {
  layers_.push_back(RulesLayer{std::move(root), RulesLayerKind::Root});
}

std::expected<ProcessedRun, NativeRulesProcessingFailure> RulesLayerStack::process_internal(
    const ini_parser::IniFile&, NativeRulesRegistryState, LayerRegistryMode, object_image::ImageTheater,
    const sound_ini::EvaRegistry&, const MapRulesCallback*, const sound_ini::SoundRegistry&, ExtRulesHook*) const {
  util::invariant_failed("RulesLayerStack::process_internal is not built yet");
}

std::expected<NativeTypeConstructionTrace, RulesError> process_native_rules_cold_start(
    NativeRulesRegistryState, const ini_parser::IniFile&, const ini_parser::IniFile&, const ini_parser::IniFile*,
    const sound_ini::EvaRegistry&, const sound_ini::SoundRegistry&) {
  util::invariant_failed("process_native_rules_cold_start is not built yet");
}

std::expected<NativeTypeConstructionTrace, NativeRulesProcessingFailure> process_native_campaign_rules_prepass(
    NativeRulesRegistryState, const ini_parser::IniFile*, const ini_parser::IniFile&, const sound_ini::EvaRegistry&,
    const sound_ini::SoundRegistry&, bool, bool) {
  util::invariant_failed("process_native_campaign_rules_prepass is not built yet");
}

NativeTypeConstructionTrace process_native_noncampaign_rules_prepass(NativeRulesRegistryState,
                                                                     const ini_parser::IniFile&) {
  util::invariant_failed("process_native_noncampaign_rules_prepass is not built yet");
}

std::pair<std::int32_t, NativeTypeConstructionTrace> read_native_multiplayer_country(NativeRulesRegistryState,
                                                                                     const ini_parser::IniFile&,
                                                                                     const ini_parser::IniFile&,
                                                                                     std::int32_t) {
  util::invariant_failed("read_native_multiplayer_country is not built yet");
}

NativeTypeConstructionTrace refresh_native_multiplayer_country_bodies(NativeRulesRegistryState,
                                                                      const ini_parser::IniFile&) {
  util::invariant_failed("refresh_native_multiplayer_country_bodies is not built yet");
}

}  // namespace rules::native_processing
