// The art problem list: the line format, one line per distinct problem in
// first-met order, and emptying by begin and take.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "rules/art_problems.h"

namespace {

using Lines = std::vector<std::string>;

TEST(ArtProblems, DistinctLinesInFirstMetOrder) {
  rules::art_problems::begin();
  rules::art_problems::report("B", "Key=", "is odd", "it is ignored");
  rules::art_problems::report("A", "Key=", "is odd", "it is ignored");
  rules::art_problems::report("B", "Key=", "is odd", "it is ignored");
  EXPECT_EQ(rules::art_problems::take(),
            (Lines{"[B] Key=: is odd; it is ignored.", "[A] Key=: is odd; it is ignored."}));
  // Taken lines may be reported again.
  rules::art_problems::report("B", "Key=", "is odd", "it is ignored");
  rules::art_problems::begin();
  EXPECT_TRUE(rules::art_problems::take().empty());
  rules::art_problems::report("B", "Key=", "is odd", "it is ignored");
  EXPECT_EQ(rules::art_problems::take(), Lines{"[B] Key=: is odd; it is ignored."});
}

}  // namespace
