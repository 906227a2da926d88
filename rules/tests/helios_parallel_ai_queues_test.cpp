// The parallel production queues of the computer players.

#include "rules/helios_parallel_ai_queues.h"

#include <gtest/gtest.h>

#include "rules/ini_parser.h"

namespace {

using namespace rules::helios_parallel_ai_queues;
using rules::ini_parser::IniFile;
using rules::object_type::ObjectCategory;

// Checks that parallel queues are allowed by default and that [GlobalControls] can turn them off
// as a whole or by category. The second half reads one set of rules and puts several category and
// naval pairs to forbids_category.
TEST(HeliosParallelAiQueues, ReadAndAsked) {
  const ParallelAiQueueRules none = ParallelAiQueueRules::from_ini(IniFile::load_plain("[General]\n"));
  EXPECT_EQ(none, ParallelAiQueueRules{});
  EXPECT_TRUE(none.allow);

  const ParallelAiQueueRules q = ParallelAiQueueRules::from_ini(
      IniFile::load_plain("[GlobalControls]\nAllowParallelAIQueues=no\nForbidParallelAIQueues.Navy=yes\n"
                          "ForbidParallelAIQueues.Building=yes\n"));
  EXPECT_FALSE(q.allow);
  struct Case {
    ObjectCategory category;
    bool naval;
    bool forbidden;
  };
  // The naval flag matters together with the category: a naval vehicle falls under the Navy key, a
  // land vehicle does not, and infantry marked naval is not forbidden either.
  for (const Case& c : {Case{ObjectCategory::Vehicle, true, true}, Case{ObjectCategory::Vehicle, false, false},
                        Case{ObjectCategory::Infantry, true, false}, Case{ObjectCategory::Building, false, true},
                        Case{ObjectCategory::Aircraft, false, false}}) {
    EXPECT_EQ(q.forbids_category(c.category, c.naval), c.forbidden) << static_cast<int>(c.category) << c.naval;
  }
}

}  // namespace
