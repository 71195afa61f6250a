#include "check/wording.h"

#include <gtest/gtest.h>

namespace winglore {
namespace {

TEST(Wording, NamesTheNthLine) {
  struct Case {
    long n;
    const char* ordinal;
  };
  const Case cases[] = {{31, "31st"},   {32, "32nd"},    {33, "33rd"},
                        {34, "34th"},   {11, "11th"},    {12, "12th"},
                        {13, "13th"},   {111, "111th"},  {112, "112th"},
                        {121, "121st"}, {1001, "1001st"}};
  for (const Case& c : cases) EXPECT_EQ(c.ordinal, Ordinal(c.n));
}

// The conversion command a report gives must run as shown.
TEST(Wording, QuotesAPathForTheShellOnlyWhenItMust) {
  EXPECT_EQ("/srv/bbs/WINGLORE.DAT", ShellWord("/srv/bbs/WINGLORE.DAT"));
  EXPECT_EQ("'my events.dat'", ShellWord("my events.dat"));
  EXPECT_EQ("'sysop'\\''s.dat'", ShellWord("sysop's.dat"));
  EXPECT_EQ("'$HOME.dat'", ShellWord("$HOME.dat"));
}

TEST(Wording, QuotesBytesAsPlainAscii) {
  EXPECT_EQ("\"a\\tb\\x1B[\\x82\\\"\\\\\"", Quoted("a\tb\x1b[\x82\"\\"));
}

}  // namespace
}  // namespace winglore
