#pragma once

// The answers of the questions that the world's movement, object pass and
// logic steps put to subsystems not built yet, each with its neutral
// answer, in one place: the composition root hands these to the world until
// the owner of a question lands, implements its role and its lines here go.
// Sections are headed by the owner that will answer them. What the world
// already knows (its rules, map and stores) is answered by world reads, never
// here. Every answer runs on the simulation thread; the read-only ones may
// also be asked from the movement batch's workers.

#include "sim/match/open_questions/command_effects.h"
#include "sim/match/open_questions/follow_up_kinds.h"
#include "sim/match/open_questions/late_stages.h"
#include "sim/match/open_questions/map_substrate.h"
#include "sim/match/open_questions/missions_and_unit_ai.h"
#include "sim/match/open_questions/movement_answers.h"
#include "sim/match/open_questions/movement_roles.h"
#include "sim/match/open_questions/movement_services.h"
#include "sim/match/open_questions/projectiles_and_animations.h"
#include "sim/match/open_questions/unasked_modules.h"
#include "sim/match/open_questions/vision_and_triggers.h"
#include "sim/match/open_questions/warhead_effects.h"
#include "sim/match/open_questions/weapons_and_damage.h"
#include "sim/match/open_questions/world_roles.h"
