#include "errors/messages.h"

#include <algorithm>
#include <iterator>

namespace winglore {
namespace {

struct MessageRow {
  ErrorCode code;
  std::string_view trap_message;
  std::string_view fatal_wording;
};

// Code 52 is worded differently in the two columns on purpose: callers' scripts
// match the trap message, and the fatal wording follows the run-time's own.
constexpr MessageRow kMessageRows[] = {
    {2, "SYNTAX ERROR!", "Syntax error"},
    {3, "RETURN WITHOUT GOSUB ERROR!", "RETURN without GOSUB"},
    {4, "OUT OF DATA ERROR!", "Out of DATA"},
    {5, "ILLEGAL FUNCTION CALL ERROR!", "Illegal function call"},
    {6, "OVERFLOW ERROR!", "Overflow"},
    {7, "OUT OF MEMORY ERROR!", "Out of memory"},
    {9, "SUBSCRIPT OUT OF RANGE ERROR!", "Subscript out of range"},
    {10, "DUPLICATE DEFINITION ERROR!", "Duplicate definition"},
    {11, "DIVISION BY ZERO ERROR!", "Division by zero"},
    {13, "TYPE MISMATCH ERROR!", "Type mismatch"},
    {14, "OUT OF STRING SPACE ERROR!", "Out of string space"},
    {16, "STRING FORMULA TOO COMPLEX ERROR!", "String formula too complex"},
    {19, "NO RESUME ERROR!", "No RESUME"},
    {20, "RESUME WITHOUT ERROR ERROR!", "RESUME without error"},
    {24, "DEVICE TIMEOUT ERROR!", "Device timeout"},
    {25, "DEVICE FAULT ERROR!", "Device fault"},
    {27, "OUT OF PAPER ERROR!", "Out of paper"},
    {39, "CASE ELSE EXPECTED ERROR!", "CASE ELSE expected"},
    {40, "VARIABLE REQUIRED ERROR!", "Variable required"},
    {50, "FIELD OVERFLOW ERROR!", "FIELD overflow"},
    {51, "INTERNAL ERROR!", "Internal error"},
    {52, "BAD NAME OR FILE NUMBER ERROR!", "Bad file name or number"},
    {53, "FILE NOT FOUND ERROR!", "File not found"},
    {54, "BAD FILE MODE ERROR!", "Bad file mode"},
    {55, "FILE ALREADY OPEN ERROR!", "File already open"},
    {56, "FIELD STATEMENT ACTIVE ERROR!", "FIELD statement active"},
    {57, "DEVICE I/O ERROR!", "Device I/O error"},
    {58, "FILE ALREADY EXISTS ERROR!", "File already exists"},
    {59, "BAD RECORD LENGTH ERROR!", "Bad record length"},
    {61, "DISK FULL ERROR!", "Disk full"},
    {62, "INPUT PAST END OF FILE ERROR!", "Input past end of file"},
    {63, "BAD RECORD NUMBER ERROR!", "Bad record number"},
    {64, "BAD FILE NAME ERROR!", "Bad file name"},
    {67, "TOO MANY FILES ERROR!", "Too many files"},
    {68, "DEVICE UNAVAILABLE ERROR!", "Device unavailable"},
    {69, "COMMUNICATION-BUFFER OVERFLOW ERROR!",
     "Communication-buffer overflow"},
    {70, "PERMISSION DENIED ERROR!", "Permission denied"},
    {71, "DISK NOT READY ERROR!", "Disk not ready"},
    {72, "DISK-MEDIA ERROR!", "Disk-media error"},
    {73, "ADVANCED FEATURE UNAVAILABLE ERROR!", "Advanced feature unavailable"},
    {74, "RENAME ACROSS DISKS ERROR!", "Rename across disks"},
    {75, "PATH/FILE ACCESS ERROR!", "Path/File access error"},
    {76, "PATH NOT FOUND ERROR!", "Path not found"},
};

const MessageRow* FindRow(ErrorCode code) {
  const auto* row = std::find_if(
      std::begin(kMessageRows), std::end(kMessageRows),
      [code](const MessageRow& candidate) { return candidate.code == code; });
  return row == std::end(kMessageRows) ? nullptr : row;
}

}  // namespace

std::optional<std::string_view> ErrorMessageTable(ErrorCode code) {
  const MessageRow* row = FindRow(code);
  if (row == nullptr) return std::nullopt;
  return row->trap_message;
}

std::string_view FatalMessageTable(ErrorCode code) {
  const MessageRow* row = FindRow(code);
  if (row == nullptr) return "Unprintable error";
  return row->fatal_wording;
}

}  // namespace winglore
