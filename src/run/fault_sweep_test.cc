// A fault at every host call: each call a run makes that can fail is failed
// in turn, with every kind of failure that call can meet, and then each call
// the trap's own close makes is failed on top of that.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/fake_host.h"
#include "run/run_program.h"
#include "run/run_scenarios.h"

namespace winglore {
namespace {

using Call = FakeHost::Call;
using Fault = FakeHost::Fault;

struct Kind {
  const char* what;
  Fault fault;
  ErrorCode code;  // what the run must report
};

Kind Failing(const char* what, ErrorCode code) { return {what, {code}, code}; }

const Kind kOutOfMemory = {"allocation failure", {kNoError, true}, 14};

// The operation a look at a directory is made for: the call after it that
// is no look of its own.
Call OperationOf(const std::vector<FakeHost::CallRecord>& calls,
                 std::size_t index) {
  while (calls[index].call == Call::kListDirectory) ++index;
  return calls[index].call;
}

// The kinds of failure each call can meet, with the code the classification
// of file-system failures gives each.
std::vector<Kind> KindsOf(const std::vector<FakeHost::CallRecord>& calls,
                          std::size_t index) {
  const std::vector<Kind> hardware = {
      Failing("drive not ready", 71),
      Failing("unknown medium", 72),
      Failing("other hardware fault", 57),
  };
  std::vector<Kind> kinds;
  const auto add = [&kinds](const std::vector<Kind>& more) {
    kinds.insert(kinds.end(), more.begin(), more.end());
  };
  switch (calls[index].call) {
    case Call::kCommandArguments:
    case Call::kToday:
      return {kOutOfMemory};
    case Call::kListDirectory:
      // No handle for the listing: the operation's own row for it.
      add({Failing("access refused", 75),
           Failing("no handle",
                   OperationOf(calls, index) == Call::kCreate ? 67 : 53),
           kOutOfMemory});
      break;
    case Call::kOpenForReading:
      add({Failing("missing directory", 76), Failing("access refused", 75),
           Failing("sharing claim", 70), Failing("no handle", 53),
           kOutOfMemory});
      break;
    case Call::kRead:
      add({Failing("access refused", 75), Failing("sharing claim", 70),
           kOutOfMemory});
      break;
    case Call::kCreate:
      add({Failing("missing directory", 76), Failing("access refused", 75),
           Failing("sharing claim", 70), Failing("read-only medium", 70),
           Failing("no room for an entry or no handle", 67),
           Failing("write fault", 25), kOutOfMemory});
      break;
    case Call::kWrite:
      add({{"short write", {kNoError, false, true}, 61},
           {"full disk", {kNoError}, 61},
           Failing("access refused", 75),
           Failing("sharing claim", 70),
           Failing("read-only medium", 70),
           Failing("write fault", 25)});
      break;
    case Call::kClose:
      add({Failing("access refused", 75), Failing("sharing claim", 70),
           Failing("write fault", 25)});
      break;
    case Call::kDelete:
      // A missing directory is no file matching the name.
      add({Failing("missing directory", 53), Failing("access refused", 75),
           Failing("sharing claim", 70), Failing("read-only medium", 70),
           Failing("write fault", 25), kOutOfMemory});
      break;
  }
  add(hardware);
  return kinds;
}

const char* NameOf(Call call) {
  switch (call) {
    case Call::kOpenForReading:
      return "open for reading";
    case Call::kRead:
      return "read";
    case Call::kCreate:
      return "create";
    case Call::kWrite:
      return "hand-over";
    case Call::kClose:
      return "close";
    case Call::kDelete:
      return "delete";
    case Call::kCommandArguments:
      return "command arguments";
    case Call::kListDirectory:
      return "directory listing";
    case Call::kToday:
      return "today";
  }
  return "?";
}

Bulletins BulletinsOf(const FakeHost& host, const RunScenario& scenario) {
  return {FakeFile(host, scenario.plain_path),
          FakeFile(host, scenario.colour_path)};
}

// Only the trap's closes of what was open may follow the failing call.
bool OnlyClosesFollow(const FakeHost& host, std::size_t number) {
  for (std::size_t i = number; i < host.calls.size(); ++i) {
    if (host.calls[i].call != Call::kWrite &&
        host.calls[i].call != Call::kClose) {
      return false;
    }
  }
  return true;
}

TEST(FaultSweep, EveryHostCallFailingEndsInTheTrapWithNothingLost) {
  int runs = 0;
  for (const RunScenario& scenario : RunScenarios()) {
    SCOPED_TRACE(scenario.what);
    FakeHost clean_host = FakeHostFor(scenario);
    RunProgram(clean_host);
    const CleanRun clean = CleanRunOf(scenario);
    const std::vector<FakeHost::CallRecord>& calls = clean_host.calls;
    ASSERT_EQ(clean.console, clean_host.console);
    ASSERT_TRUE(
        clean.console.ends_with("Finished.  Normal Termination.\r\n\r\n"));

    for (std::size_t number = 1; number <= calls.size(); ++number) {
      const std::string shown_before =
          clean.console.substr(0, calls[number - 1].console_size);
      for (const Kind& kind : KindsOf(calls, number - 1)) {
        SCOPED_TRACE(testing::Message()
                     << "call " << number << " ("
                     << NameOf(calls[number - 1].call) << "): " << kind.what);
        FakeHost host = FakeHostFor(scenario);
        host.FailCall(number, kind.fault);
        RunProgram(host);
        ++runs;

        const std::string ending = TrapEnding(kind.code);
        ASSERT_GE(host.calls.size(), number);
        EXPECT_EQ(shown_before + ending, host.console);
        EXPECT_TRUE(OnlyClosesFollow(host, number));
        EXPECT_TRUE(StoppedAtTheFailure(scenario, clean, host.console,
                                        BulletinsOf(host, scenario), ending));

        // The trap's own close failing in its turn: the fatal report names
        // that second failure, and the trap shows none of its lines.
        const std::vector<FakeHost::CallRecord> trapped = host.calls;
        for (std::size_t close = number + 1; close <= trapped.size(); ++close) {
          for (const Kind& second : KindsOf(trapped, close - 1)) {
            SCOPED_TRACE(testing::Message()
                         << "then the trap's call " << close << " ("
                         << NameOf(trapped[close - 1].call)
                         << "): " << second.what);
            FakeHost twice = FakeHostFor(scenario);
            twice.FailCall(number, kind.fault);
            twice.FailCall(close, second.fault);
            RunProgram(twice);
            ++runs;

            const std::string report =
                FatalReportEnding(second.code, Place::kCloseWriting);
            EXPECT_EQ(shown_before + report, twice.console);
            EXPECT_TRUE(OnlyClosesFollow(twice, number));
            EXPECT_TRUE(StoppedAtTheFailure(scenario, clean, twice.console,
                                            BulletinsOf(twice, scenario),
                                            report));
          }
        }
      }
    }
  }
  RecordProperty("runs", runs);
}

}  // namespace
}  // namespace winglore
