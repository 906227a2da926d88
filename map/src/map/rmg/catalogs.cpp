/*
 * Resolves the tech types first, because the urban catalog stored into the settings is built from
 * them, and takes the digest last, once that store is done. Without a rule set the settings keep
 * the urban catalog the caller loaded; without Onyx rules the classic one stays empty.
 */
#include "map/rmg/catalogs.h"

#include "map/rmg/options.h"
#include "map/rmg/settings.h"
#include "rules/native_processing/processed_layers.h"

namespace map::rmg::catalogs {

Catalogs prepare(settings::RmgSettings& settings, const options::RmgOptions& options, const CatalogInputs& inputs) {
  Catalogs out;
  out.tech = tech_catalog::resolve(inputs.layers.neutral_tech_buildings(), inputs.art);
  if (inputs.onyx) {
    out.classic = tech_catalog::resolve_onyx_urban(settings, inputs.layers, inputs.art);
    out.urban_enabled = true;
  }
  if (options.wants_tilm_catalog() && inputs.rules != nullptr)
    settings.urban =
        tech_catalog::resolve_tilm_urban(*inputs.rules, inputs.art, out.tech, settings.extras, inputs.rules_derelicts,
                                         inputs.theater, options.seed_u16(), inputs.art_exists);
  out.digest = settings.multiplayer_digest(inputs.onyx);
  return out;
}

}  // namespace map::rmg::catalogs
