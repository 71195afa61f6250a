// Both bulletin layouts over arbitrary tables. The input is the records, one
// after another, each cut as libFuzzer's FuzzedDataProvider cuts a string: a
// backslash and the byte after it end a record, two backslashes are one.
// Records past the 30th are offered to the table too, which must drop them.
//
// Each bulletin must be exactly the bytes its layout tells, and whatever
// those are: both start with 0x02 and end with 0x05 CR LF, the colour one has
// one line more than the plain one, every shown text is a piece of its
// record, and the file frame writes those same bytes through the 512-byte
// buffer.

#include <fuzzer/FuzzedDataProvider.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "bulletin/build_texts.h"
#include "bulletin/file_frame.h"
#include "bulletin/layouts.h"
#include "events/day_table.h"
#include "invariant.h"
#include "run/run_program.h"
#include "support/fake_host.h"

namespace winglore::fuzzing {

using test::FakeHost;
namespace {

constexpr std::size_t kMostRecordsOffered = 40;

// 1-based, as the record's columns are told.
std::string Columns(const std::string& record, std::size_t first,
                    std::size_t count) {
  if (first > record.size()) return "";
  return record.substr(first - 1, count);
}

bool IsContinuationRecord(const std::string& record) {
  return Columns(record, 11, 1) == "C";
}

// The shown text of a body line, the same in both layouts.
std::string ShownText(const std::string& record) {
  if (IsContinuationRecord(record)) return "     " + Columns(record, 12, 70);
  return Columns(record, 7, 4) + Columns(record, 11, 70);
}

std::string PlainByTheLayout(const std::vector<std::string>& records) {
  std::string bytes = "\x02WINGLORE.EXE " + std::string(kCreditText) +
                      "\r\nv1.0...\r\n\r\nTODAY in AVIATION HISTORY for " +
                      std::string(kBoardName) + "\r\n\r\n";
  for (const std::string& record : records) {
    bytes += ShownText(record) + "\r\n";
  }
  return bytes + "\x05\r\n";
}

std::string ColourByTheLayout(const std::vector<std::string>& records) {
  std::string bytes = "\x02\x1b[0m\x1b[1m\x1b[37mWINGLORE.EXE " +
                      std::string(kCreditText) +
                      "\r\n\x1b[0m\x1b[34mv1.0...\x1b[0m\x1b[1m\r\n"
                      "\x1b[31m\x1b[1m\r\n\r\nTODAY in AVIATION HISTORY for " +
                      std::string(kBoardName) + "\r\n\r\n";
  for (const std::string& record : records) {
    if (IsContinuationRecord(record)) {
      bytes += "     \x1b[1m\x1b[36m" + Columns(record, 12, 70) + "\r\n";
    } else {
      bytes += "\x1b[0m\x1b[34m" + Columns(record, 7, 4) + "\x1b[1m\x1b[36m" +
               Columns(record, 11, 70) + "\r\n";
    }
  }
  return bytes + "\x1b[0m\x05\r\n";
}

std::vector<std::string> LinesOf(std::string_view bytes) {
  std::vector<std::string> lines;
  for (std::size_t end; (end = bytes.find("\r\n")) != std::string_view::npos;) {
    lines.emplace_back(bytes.substr(0, end));
    bytes.remove_prefix(end + 2);
  }
  Expect(bytes.empty(), "nothing follows the last line end");
  return lines;
}

// The line without its colour sequences, ESC '[' digits 'm'.
std::string WithoutColours(std::string_view line) {
  std::string shown;
  for (std::size_t i = 0; i < line.size(); ++i) {
    if (line[i] == '\x1b') {
      i = line.find('m', i);
      Expect(i != std::string_view::npos, "a colour sequence ends in m");
      continue;
    }
    shown += line[i];
  }
  return shown;
}

bool IsPieceOf(std::string_view piece, std::string_view record) {
  return record.find(piece) != std::string_view::npos;
}

// Where no record holds a line end or an escape byte, the bulletins can be
// read back line by line.
void CheckLines(const std::vector<std::string>& records,
                const std::string& plain, const std::string& colour) {
  const std::vector<std::string> plain_lines = LinesOf(plain);
  const std::vector<std::string> colour_lines = LinesOf(colour);
  Expect(plain_lines.size() == 6 + records.size(),
         "the plain bulletin has a line per record and six more");
  Expect(colour_lines.size() == plain_lines.size() + 1,
         "the colour bulletin has one line more than the plain one");
  for (std::size_t i = 2; i <= 4; ++i) {
    Expect(colour_lines[i + 1] == plain_lines[i],
           "the heading lines are the same in both");
  }
  for (std::size_t k = 0; k < records.size(); ++k) {
    const std::string& record = records[k];
    const std::string& plain_line = plain_lines[5 + k];
    const std::string& colour_line = colour_lines[6 + k];
    if (IsContinuationRecord(record)) {
      Expect(plain_line.starts_with("     "), "a continuation is indented");
      Expect(IsPieceOf(plain_line.substr(5), record),
             "a continuation shows a piece of its record");
      Expect(plain_line.size() <= 75 && colour_line.size() <= 84,
             "a continuation line is at most 75 characters, 84 bytes");
    } else {
      Expect(IsPieceOf(plain_line, record),
             "an event shows a piece of its record");
      Expect(plain_line.size() <= 74 && colour_line.size() <= 92,
             "an event line is at most 74 characters, 92 bytes");
    }
    Expect(WithoutColours(colour_line) == plain_line,
           "a colour line shows what its plain line shows");
  }
}

// The file frame writes the layout's bytes through the 512-byte buffer: full
// buffers, then the rest at the close.
void CheckFile(const DayTable& table, const std::string& plain,
               const std::string& colour) {
  FakeHost host;
  const Masthead masthead{kCreditText, kBoardName};
  WriteBulletins(host, "OUT", table, masthead);
  Expect(host.console == "Writing OUT.BBS\r\nWriting OUT.CLR\r\n",
         "the frame announces each bulletin");
  Expect(host.files["OUT.BBS"] == plain, "the plain file holds the layout");
  Expect(host.files["OUT.CLR"] == colour, "the colour file holds the layout");
  for (const char* name : {"OUT.BBS", "OUT.CLR"}) {
    const std::string flush = std::string("flush:") + name + ":";
    std::vector<std::size_t> sizes;
    for (const std::string& event : host.events) {
      if (event.starts_with(flush)) {
        sizes.push_back(std::stoul(event.substr(flush.size())));
      }
    }
    Expect(!sizes.empty(), "a bulletin is handed over");
    for (std::size_t i = 0; i + 1 < sizes.size(); ++i) {
      Expect(sizes[i] == 512, "every hand-over but the last is a full buffer");
    }
    Expect(sizes.back() >= 1 && sizes.back() <= 512,
           "the last hand-over holds the rest");
  }
}

}  // namespace
}  // namespace winglore::fuzzing

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data,
                                      std::size_t size) {
  using namespace winglore;
  using namespace winglore::fuzzing;
  FuzzedDataProvider input(data, size);
  DayTable table;
  std::vector<std::string> offered;
  while (input.remaining_bytes() > 0 && offered.size() < kMostRecordsOffered) {
    offered.push_back(input.ConsumeRandomLengthString());
    table.Add(offered.back());
  }
  const std::vector<std::string> records(
      offered.begin(),
      offered.begin() + static_cast<std::ptrdiff_t>(
                            std::min<std::size_t>(offered.size(), 30)));
  Expect(table.count() == static_cast<int>(records.size()),
         "the table keeps the first 30 records");
  for (int slot = 1; slot <= table.count(); ++slot) {
    Expect(table.Record(slot) == records[static_cast<std::size_t>(slot - 1)],
           "the table keeps the records in order");
  }

  const Masthead masthead{kCreditText, kBoardName};
  StringSink plain;
  RenderPlainBulletin(table, masthead, plain);
  StringSink colour;
  RenderColourBulletin(table, masthead, colour);
  Expect(plain.bytes() == PlainByTheLayout(records),
         "the plain bulletin is its layout");
  Expect(colour.bytes() == ColourByTheLayout(records),
         "the colour bulletin is its layout");
  for (const std::string* bytes : {&plain.bytes(), &colour.bytes()}) {
    Expect(bytes->starts_with('\x02'), "a bulletin starts with 0x02");
    Expect(bytes->ends_with("\x05\r\n"), "a bulletin ends with 0x05 CR LF");
  }

  bool can_read_back = true;
  for (const std::string& record : records) {
    if (ShownText(record).find_first_of("\r\n\x1b") != std::string::npos) {
      can_read_back = false;
    }
  }
  if (can_read_back) CheckLines(records, plain.bytes(), colour.bytes());
  CheckFile(table, plain.bytes(), colour.bytes());
  return 0;
}
