#include "rules/movies.h"

#include "util/panic.h"

namespace rules::movies {

MovieRegistry MovieRegistry::from_art(const ini_parser::IniFile&) {
  util::invariant_failed("MovieRegistry::from_art is not built yet");
}

}  // namespace rules::movies
