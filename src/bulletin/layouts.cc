#include "bulletin/layouts.h"

#include <initializer_list>

#include "events/event_record.h"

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

void WriteLine(ByteSink& out, std::string_view text) {
  out.Write(text);
  out.Write("\r\n");
}

// One line per record, in slot order: an event line is its year and its
// text from column 11, a continuation line five blanks and its text from
// column 12. `year_colour` goes before the year and `text_colour` before
// either text.
void WriteRecords(ByteSink& out, const DayTable& table,
                  std::initializer_list<std::string_view> year_colour,
                  std::initializer_list<std::string_view> text_colour) {
  const auto write_all =
      [&out](std::initializer_list<std::string_view> pieces) {
        for (std::string_view piece : pieces) out.Write(piece);
      };
  const int count = table.count();
  for (int slot = 1; slot <= count; ++slot) {
    const EventRecord& record = table.Record(slot);
    if (IsContinuation(record)) {
      out.Write(kIndent);
      write_all(text_colour);
      WriteLine(out, ContinuationText(record));
    } else {
      write_all(year_colour);
      out.Write(Year(record));
      write_all(text_colour);
      WriteLine(out, EventText(record));
    }
  }
}

}  // namespace

void RenderPlainBulletin(const DayTable& table, const Masthead& masthead,
                         ByteSink& out) {
  out.Write(kStartOfText);
  out.Write(kProgramName);
  WriteLine(out, masthead.credit_text);
  WriteLine(out, kVersion);
  WriteLine(out, "");
  out.Write(kHeading);
  WriteLine(out, masthead.board_name);
  WriteLine(out, "");
  WriteRecords(out, table, {}, {});
  WriteLine(out, kEndOfBulletin);
}

void RenderColourBulletin(const DayTable& table, const Masthead& masthead,
                          ByteSink& out) {
  for (std::string_view piece :
       {kStartOfText, kReset, kBold, kWhite, kProgramName}) {
    out.Write(piece);
  }
  WriteLine(out, masthead.credit_text);
  for (std::string_view piece : {kReset, kBlue, kVersion, kReset}) {
    out.Write(piece);
  }
  WriteLine(out, kBold);
  out.Write(kRed);
  WriteLine(out, kBold);
  WriteLine(out, "");
  // The heading shows in the bright red the line before it left set.
  out.Write(kHeading);
  WriteLine(out, masthead.board_name);
  WriteLine(out, "");
  // The year in blue, every text in bold cyan.
  WriteRecords(out, table, {kReset, kBlue}, {kBold, kCyan});
  out.Write(kReset);
  WriteLine(out, kEndOfBulletin);
}

}  // namespace winglore
