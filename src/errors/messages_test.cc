#include "errors/messages.h"

#include <gtest/gtest.h>

#include <set>

namespace winglore {
namespace {

TEST(MessageTables, GiveTheTrapAndFatalWordingOfACode) {
  struct Case {
    ErrorCode code;
    std::string_view trap_message;
    std::string_view fatal_wording;
  };
  const Case cases[] = {
      {5, "ILLEGAL FUNCTION CALL ERROR!", "Illegal function call"},
      {14, "OUT OF STRING SPACE ERROR!", "Out of string space"},
      {52, "BAD NAME OR FILE NUMBER ERROR!", "Bad file name or number"},
      {53, "FILE NOT FOUND ERROR!", "File not found"},
      {61, "DISK FULL ERROR!", "Disk full"},
      {69, "COMMUNICATION-BUFFER OVERFLOW ERROR!",
       "Communication-buffer overflow"},
      {75, "PATH/FILE ACCESS ERROR!", "Path/File access error"},
      {76, "PATH NOT FOUND ERROR!", "Path not found"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    EXPECT_EQ(c.trap_message, ErrorMessageTable(c.code));
    EXPECT_EQ(c.fatal_wording, FatalMessageTable(c.code));
  }
}

TEST(MessageTables, LeaveCodesOutsideTheNumberingWithoutAMessage) {
  std::set<int> without_row = {1,  8,  12, 15, 17, 18, 21,
                               22, 23, 26, 60, 65, 66};
  for (int code = 28; code <= 38; ++code) without_row.insert(code);
  for (int code = 41; code <= 49; ++code) without_row.insert(code);
  for (int code = 77; code <= 255; ++code) without_row.insert(code);
  for (int code = 1; code <= 255; ++code) {
    SCOPED_TRACE(code);
    const auto message = ErrorMessageTable(static_cast<ErrorCode>(code));
    if (without_row.count(code) != 0) {
      EXPECT_FALSE(message.has_value());
      EXPECT_EQ("Unprintable error",
                FatalMessageTable(static_cast<ErrorCode>(code)));
    } else {
      ASSERT_TRUE(message.has_value());
      EXPECT_TRUE(message->ends_with(" ERROR!"));
      EXPECT_NE("Unprintable error",
                FatalMessageTable(static_cast<ErrorCode>(code)));
    }
  }
}

}  // namespace
}  // namespace winglore
