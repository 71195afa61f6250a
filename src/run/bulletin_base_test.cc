#include "run/bulletin_base.h"

#include <gtest/gtest.h>

#include "support/fake_host.h"

namespace winglore {
namespace {

using test::FakeHost;

TEST(BulletinBase, CutsTheValueOfTheFirstOption) {
  struct Case {
    std::string_view raw_tail;
    std::string_view echoed;  // after "Command= "
    std::string_view base;
  };
  const Case cases[] = {
      {"", "", ""},
      {"/D:", "/D:", ""},
      {"/Q /D:", "/Q /D:", ""},
      {"/D: X", "/D: X", ""},  // a blank after the colon; the first decides
      {"/D:X /D:Y", "/D:X /D:Y", "X"},
      {"/D:ABC DEF", "/D:ABC DEF", "ABC"},
      {"X/D:Y", "X/D:Y", "Y"},  // counts inside a word
      {"/DX:Y", "/DX:Y", ""},
      {"-D:Y", "-D:Y", ""},
      {"/D:A\tB", "/D:A\tB", "A\tB"},  // a tab is no blank
      {"\t/D:X", "\t/D:X", "X"},       // nor skipped at the start
      {"  /D:X", "/D:X", "X"},         // leading blanks are gone
      {"  /d:c:\\bbs\\blt\\aviation /x", "/D:C:\\BBS\\BLT\\AVIATION /X",
       "C:\\BBS\\BLT\\AVIATION"},
      {"/d:today", "/D:TODAY", "TODAY"},
      {"/D:BLT\\TODAY", "/D:BLT\\TODAY", "BLT\\TODAY"},
      {"/D:C:\\BBS\\TODAY", "/D:C:\\BBS\\TODAY", "C:\\BBS\\TODAY"},
      {"/D:X ", "/D:X ", "X"},      // a final blank ends the value too
      {"/D:X\r/D:Y", "/D:X", "X"},  // CR ends the tail
      {std::string_view("/D:X\0Y", 6), "/D:X", "X"},  // so does NUL
      {"/d:\xe9t\xe9", "/D:\xe9T\xe9", "\xe9T\xe9"},  // only a-z change case
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.raw_tail);
    FakeHost host;
    host.raw_tail = std::string(c.raw_tail);
    EXPECT_EQ(c.base, ReadBulletinBase(host));
    EXPECT_EQ("Reading Command Line Parameters.\r\nCommand= " +
                  std::string(c.echoed) + "\r\n",
              host.console);
  }
}

TEST(BulletinBase, JoinsSeparateArgumentsWithOneBlank) {
  const std::vector<std::string_view> arguments = {"/d:x", "", "/Y "};
  EXPECT_EQ("/d:x  /Y ", JoinArguments(arguments));
  EXPECT_EQ("", JoinArguments({}));
  // A host that hands the command line over whole hands over one piece.
  EXPECT_EQ("  /d:x /Y", JoinArguments({"  /d:x /Y"}));
  EXPECT_EQ("X", BulletinBaseOf(CommandTail(JoinArguments(arguments))));
}

}  // namespace
}  // namespace winglore
