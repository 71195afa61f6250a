#include "errors/messages.h"

#include <gtest/gtest.h>

#include <set>

namespace winglore {
namespace {

// Every code the program can raise, with both texts spelt out: scripts on
// the board side match these lines, so one wrong letter is a broken night.
TEST(MessageTables, GiveTheTrapAndFatalWordingOfEveryCodeTheProgramRaises) {
  struct Case {
    ErrorCode code;
    std::string_view trap_message;
    std::string_view fatal_wording;
  };
  const Case cases[] = {
      {5, "ILLEGAL FUNCTION CALL ERROR!", "Illegal function call"},
      {14, "OUT OF STRING SPACE ERROR!", "Out of string space"},
      {24, "DEVICE TIMEOUT ERROR!", "Device timeout"},
      {25, "DEVICE FAULT ERROR!", "Device fault"},
      {51, "INTERNAL ERROR!", "Internal error"},
      // The two columns word this one differently.
      {52, "BAD NAME OR FILE NUMBER ERROR!", "Bad file name or number"},
      {53, "FILE NOT FOUND ERROR!", "File not found"},
      {55, "FILE ALREADY OPEN ERROR!", "File already open"},
      {57, "DEVICE I/O ERROR!", "Device I/O error"},
      {61, "DISK FULL ERROR!", "Disk full"},
      {62, "INPUT PAST END OF FILE ERROR!", "Input past end of file"},
      {63, "BAD RECORD NUMBER ERROR!", "Bad record number"},
      {64, "BAD FILE NAME ERROR!", "Bad file name"},
      {67, "TOO MANY FILES ERROR!", "Too many files"},
      {68, "DEVICE UNAVAILABLE ERROR!", "Device unavailable"},
      {70, "PERMISSION DENIED ERROR!", "Permission denied"},
      {71, "DISK NOT READY ERROR!", "Disk not ready"},
      {72, "DISK-MEDIA ERROR!", "Disk-media error"},
      {75, "PATH/FILE ACCESS ERROR!", "Path/File access error"},
      {76, "PATH NOT FOUND ERROR!", "Path not found"},
      // Codes the program never raises keep their rows all the same.
      {69, "COMMUNICATION-BUFFER OVERFLOW ERROR!",
       "Communication-buffer overflow"},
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
