#ifndef WINGLORE_TESTS_SUPPORT_TRANSCRIPTS_H_
#define WINGLORE_TESTS_SUPPORT_TRANSCRIPTS_H_

#include <string>
#include <vector>

#include "support/program_runner.h"

// What the built program shows, line by line, built the way it writes its
// lines, and the one way the end-to-end tests run it.
namespace winglore::test {

// CR LF after each line, as the transcript and the bulletins end lines.
std::string Lines(const std::vector<std::string>& lines);

// The title lines and the option echo.
std::string TranscriptHead(const std::string& command_tail);

// The trap's lines for a failure with `message`.
std::string TrapLines(const std::string& message);

// A run with the tail "/D:" + base that reaches its normal end.
std::string NormalTranscript(const std::string& base,
                             bool is_empty_day = false);

// The same, for a run whose command tail echoes as `tail`.
std::string NormalTranscriptWithTail(const std::string& tail,
                                     const std::string& base);

// A run with the tail "/D:" + base that fails with `message` right after
// the first `bulletin_lines_shown` of the lines that announce and clean up
// the bulletins ("Writing ... .BBS", "Writing ... .CLR", "No Events! ...").
std::string FailedTranscript(const std::string& base, int bulletin_lines_shown,
                             const std::string& message);

// A run with the tail "/D:OUT" that fails opening the event file.
std::string EventFileFailedTranscript(const std::string& message);

// Runs the program with "/D:" + base in the sandbox, on `date`, after
// `prefix` (see RunOptions).
RunResult RunIn(const Sandbox& sandbox, const std::string& base,
                const std::string& date = kDefaultRunDate,
                const std::vector<std::string>& prefix = {});

// The same, as kUnprivilegedUid, from a copy of the program any user can
// reach.
RunResult RunAsUnprivilegedUserIn(const Sandbox& sandbox,
                                  const std::string& base);

}  // namespace winglore::test

#endif  // WINGLORE_TESTS_SUPPORT_TRANSCRIPTS_H_
