/*
 * Renders a walk error as text, choosing by kind_: an unknown id prints its owner, field and
 * number, the other kind only its stored text.
 */
#include "sim/snapshot/saved_ids.h"

#include <fmt/format.h>

namespace sim::snapshot::saved_ids {

std::string SavedIdError::message() const {
  if (kind_ == Kind::Unknown) {
    return fmt::format(
        "this save is damaged and cannot be loaded: its saved {} field {} names interned id {}, which the save's own "
        "name table does not hold",
        owner_, field_, id_);
  }
  return fmt::format("saved state cannot be read back for its interned ids: {}", text());
}

std::string SavedIdError::debug() const {
  if (kind_ == Kind::Unknown) {
    // Doubled braces print as single ones; the names go in unescaped.
    return fmt::format("Unknown {{ owner: \"{}\", field: \"{}\", id: {} }}", owner_, field_, id_);
  }
  return fmt::format("Unwritable(\"{}\")", text());
}

}  // namespace sim::snapshot::saved_ids
