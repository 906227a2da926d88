// The byte reader of the session's saved form, compiled once.

#include "sim/session/scenario_session_form.h"
#include "util/save_codec/save_codec.h"

TILMARK_SAVE_CODEC_READ(sim::session::ScenarioSessionForm);
