#include "text/text.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>

namespace winglore {
namespace {

TEST(Mid, TakesOneBasedSubstringsClippedToTheText) {
  struct Case {
    long start;
    long count;
    std::string_view expected;
  };
  const Case cases[] = {
      {1, 5, "07-04"},   {7, 4, "1910"}, {11, 70, " First"},
      {12, 70, "First"}, {17, 3, ""},  // start just past the end
      {40, 1, ""},       {3, 0, ""},     {1, 100, "07-04 1910 First"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.start);
    EXPECT_EQ(c.expected, Mid("07-04 1910 First", c.start, c.count));
  }
}

TEST(Mid, RejectsStartBelowOneAndNegativeCount) {
  for (const auto& [start, count] : {std::pair{0L, 1L}, std::pair{1L, -1L}}) {
    try {
      Mid("abc", start, count);
      ADD_FAILURE() << "no failure for " << start << ", " << count;
    } catch (const TextLimitExceeded& failure) {
      EXPECT_EQ(TextLimitExceeded::Kind::kOutOfRange, failure.kind());
    }
  }
}

TEST(Join, ConcatenatesUpToTheTextLimit) {
  const std::string almost(kMaxTextLength - 3, 'x');
  EXPECT_EQ(kMaxTextLength, Join({almost, "abc"}).size());
  try {
    Join({almost, "abcd"});
    ADD_FAILURE() << "a text past the limit was made";
  } catch (const TextLimitExceeded& failure) {
    EXPECT_EQ(TextLimitExceeded::Kind::kTooLong, failure.kind());
  }
  EXPECT_EQ("Command= /D:X", Join({"Command= ", "/D:X"}));
  EXPECT_EQ("", Join({}));
}

}  // namespace
}  // namespace winglore
