#ifndef WINGLORE_RUN_RUN_PROGRAM_H_
#define WINGLORE_RUN_RUN_PROGRAM_H_

#include "host/host.h"

namespace winglore {

// The whole run, start to end: title, option, today's events, both
// bulletins, the cleanup of an empty day, and the closing lines. Every end
// (normal, halted, failed) leaves no file open and the console as found;
// the process then exits 0.
void RunProgram(Host& host);

// Closes whatever is still open and gives the console back.
void EndRun(Host& host);

}  // namespace winglore

#endif  // WINGLORE_RUN_RUN_PROGRAM_H_
