#pragma once

// Room INIs: a multiplayer room's gameplay INIs captured into a verified
// pack, bound on each peer, pinned by official rulesets and recorded in
// replays.

#include "rules/room_inis/bound.h"
#include "rules/room_inis/official_ruleset.h"
#include "rules/room_inis/pack.h"
#include "rules/room_inis/recorded_rules.h"
