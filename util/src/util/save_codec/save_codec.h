#pragma once

// The save codec: byte form, older layouts, JSON form and entry points.

#include "util/save_codec/deserializer.h"
#include "util/save_codec/entry_points.h"
#include "util/save_codec/error.h"
#include "util/save_codec/forms.h"
#include "util/save_codec/json.h"
#include "util/save_codec/layout.h"
#include "util/save_codec/layout_describer.h"
#include "util/save_codec/previous_layout.h"
#include "util/save_codec/read.h"
#include "util/save_codec/serializer.h"
#include "util/save_codec/write.h"
