#include "bulletin/layouts.h"

#include <functional>

#include "bulletin/bulletin_file.h"
#include "events/event_record.h"
#include "text/text.h"

namespace winglore {
namespace {

constexpr std::string_view kStartOfText = "\x02";
constexpr std::string_view kEndOfBulletin = "\x05";
constexpr std::string_view kProgramName = "WINGLORE.EXE ";
constexpr std::string_view kVersion = "v1.0...";
constexpr std::string_view kHeading = "TODAY in AVIATION HISTORY for ";
constexpr std::string_view kIndent = "     ";

constexpr std::string_view kReset = "\x1b[0m";
constexpr std::string_view kBold = "\x1b[1m";
constexpr std::string_view kRed = "\x1b[31m";
constexpr std::string_view kBlue = "\x1b[34m";
constexpr std::string_view kCyan = "\x1b[36m";
constexpr std::string_view kWhite = "\x1b[37m";

// Announce, create, lay out, close: the frame both bulletins share.
void WriteBulletin(Host& host, std::string_view base,
                   std::string_view extension,
                   const std::function<void(BulletinFile&)>& layout) {
  const std::string name = Join({base, extension});
  WriteConsoleLine(host, Join({"Writing ", name}));
  BulletinFile file(host);
  file.Create(name);
  layout(file);
  file.Close();
}

// One line per record, in slot order: an event line is its year and its
// text from column 11, a continuation line five blanks and its text from
// column 12. `year_colour` goes before the year and `text_colour` before
// either text.
void WriteRecords(BulletinFile& file, const DayTable& table,
                  std::initializer_list<std::string_view> year_colour,
                  std::initializer_list<std::string_view> text_colour) {
  const auto write_all =
      [&file](std::initializer_list<std::string_view> pieces) {
        for (std::string_view piece : pieces) file.Write(piece);
      };
  const int count = table.count();
  for (int slot = 1; slot <= count; ++slot) {
    const EventRecord& record = table.Record(slot);
    if (IsContinuation(record)) {
      file.Write(kIndent);
      write_all(text_colour);
      file.WriteLine(ContinuationText(record));
    } else {
      write_all(year_colour);
      file.Write(Year(record));
      write_all(text_colour);
      file.WriteLine(EventText(record));
    }
  }
}

}  // namespace

void WritePlainBulletin(Host& host, std::string_view base,
                        const DayTable& table, const Masthead& masthead) {
  WriteBulletin(host, base, ".BBS", [&](BulletinFile& file) {
    file.Write(kStartOfText);
    file.Write(kProgramName);
    file.WriteLine(masthead.credit_text);
    file.WriteLine(kVersion);
    file.WriteLine("");
    file.Write(kHeading);
    file.WriteLine(masthead.board_name);
    file.WriteLine("");
    WriteRecords(file, table, {}, {});
    file.WriteLine(kEndOfBulletin);
  });
}

void WriteColourBulletin(Host& host, std::string_view base,
                         const DayTable& table, const Masthead& masthead) {
  WriteBulletin(host, base, ".CLR", [&](BulletinFile& file) {
    for (std::string_view piece :
         {kStartOfText, kReset, kBold, kWhite, kProgramName}) {
      file.Write(piece);
    }
    file.WriteLine(masthead.credit_text);
    for (std::string_view piece : {kReset, kBlue, kVersion, kReset}) {
      file.Write(piece);
    }
    file.WriteLine(kBold);
    file.Write(kRed);
    file.WriteLine(kBold);
    file.WriteLine("");
    // The heading shows in the bright red the line before it left set.
    file.Write(kHeading);
    file.WriteLine(masthead.board_name);
    file.WriteLine("");
    // The year in blue, every text in bold cyan.
    WriteRecords(file, table, {kReset, kBlue}, {kBold, kCyan});
    file.Write(kReset);
    file.WriteLine(kEndOfBulletin);
  });
}

}  // namespace winglore
