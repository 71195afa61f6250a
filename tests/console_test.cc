// The console transcript of the built program, as an operator or a board's
// event script sees it: on a pipe, in a file, on a real terminal, and with
// standard output gone altogether.

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "support/program_runner.h"
#include "support/transcripts.h"

namespace winglore::test {
namespace {

// The runs are dated 4 July; only the first line is today's.
constexpr char kEventFile[] =
    "07-04 1919 An event of the fourth of July.\r\n"
    "12-17 1903 First powered flight.\r\n";
constexpr char kOtherDaysOnly[] = "12-17 1903 First powered flight.\r\n";

constexpr char kHalting[] =
    "Required Command Line Parameter Missing!  Halting!";

RunOptions InSandbox(const Sandbox& sandbox,
                     const std::vector<std::string>& arguments) {
  RunOptions options;
  options.directory = sandbox.path();
  options.arguments = arguments;
  return options;
}

TEST(ConsoleTranscript, EachEndShowsItsOwnLinesAndExitsZero) {
  struct Case {
    const char* name;
    const char* event_file;  // nullptr: none in the directory
    std::vector<std::string> arguments;
    std::string transcript;
    std::vector<std::string> files_after;
  };
  const Case cases[] = {
      {"normal end",
       kEventFile,
       {"/D:TODAY"},
       NormalTranscript("TODAY"),
       {"TODAY.BBS", "TODAY.CLR", "WINGLORE.DAT"}},
      // The event file is never looked for, so it need not exist.
      {"option missing",
       nullptr,
       {},
       TranscriptHead("") + Lines({kHalting}),
       {}},
      {"option with an empty value",
       kEventFile,
       {"/Q", "/D:"},
       TranscriptHead("/Q /D:") + Lines({kHalting}),
       {"WINGLORE.DAT"}},
      {"day without records",
       kOtherDaysOnly,
       {"/D:TODAY"},
       TranscriptHead("/D:TODAY") +
           Lines({"Initializing Array.", "Reading WINGLORE.DAT.",
                  "Processing Events.", "Writing TODAY.BBS",
                  "Writing TODAY.CLR", "No Events!  Deleting Files.",
                  "Finished.  Normal Termination.", ""}),
       {"WINGLORE.DAT"}},
      {"failed run",
       nullptr,
       {"/D:TODAY"},
       TranscriptHead("/D:TODAY") +
           Lines({"Initializing Array.", "Reading WINGLORE.DAT."}) +
           TrapLines("FILE NOT FOUND ERROR!"),
       {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Sandbox sandbox;
    if (c.event_file != nullptr) {
      sandbox.WriteFile("WINGLORE.DAT", c.event_file);
    }
    const RunResult result = RunWinglore(InSandbox(sandbox, c.arguments));
    EXPECT_EQ(c.transcript, result.output);
    EXPECT_EQ(0, result.exit_status);
    EXPECT_EQ(c.files_after, sandbox.ListFiles());
  }
}

TEST(ConsoleTranscript, EchoesTheArgumentsAsOneUpperCasedTail) {
  struct Case {
    std::vector<std::string> arguments;
    std::string echoed;
    std::string base;
  };
  const Case cases[] = {
      {{"/d:x", "/Y"}, "/D:X /Y", "X"},  // one blank between arguments
      {{"/d:today"}, "/D:TODAY", "TODAY"},
      // Only a to z change: tabs and bytes from 0x80 up stay as they are.
      {{"/d:x", "caf\xc3\xa9", "\tz"}, "/D:X CAF\xc3\xa9 \tZ", "X"},
      // The blank ends the value, though it is the tail's last character.
      {{"/D:X "}, "/D:X ", "X"},
      // An empty first argument still gives a leading blank, and those go.
      {{"", "  /D:X"}, "/D:X", "X"},
      {{"/D:X\rJUNK"}, "/D:X", "X"},  // a CR ends the tail
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.echoed);
    Sandbox sandbox;
    sandbox.WriteFile("WINGLORE.DAT", kEventFile);
    const RunResult result = RunWinglore(InSandbox(sandbox, c.arguments));
    EXPECT_EQ(NormalTranscriptWithTail(c.echoed, c.base), result.output);
    std::vector<std::string> files = {"WINGLORE.DAT", c.base + ".BBS",
                                      c.base + ".CLR"};
    std::sort(files.begin(), files.end());
    EXPECT_EQ(files, sandbox.ListFiles());
  }
}

// "Command= " and the tail together may fill the longest text, 32,767
// characters, and no more.
TEST(ConsoleTranscript, EchoesATailThatJustFitsWhole) {
  const std::string tail = "/D:X " + std::string(32758 - 5, 'A');
  struct Case {
    const char* name;
    std::vector<std::string> arguments;
  };
  const Case cases[] = {
      {"one argument", {tail}},
      {"leading blanks do not count", {"   ", tail}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Sandbox sandbox;
    const RunResult result = RunWinglore(InSandbox(sandbox, c.arguments));
    // The run goes on past the echo, to the missing event file.
    EXPECT_EQ(TranscriptHead(tail) +
                  Lines({"Initializing Array.", "Reading WINGLORE.DAT."}) +
                  TrapLines("FILE NOT FOUND ERROR!"),
              result.output);
    EXPECT_EQ(0, result.exit_status);
  }
}

TEST(ConsoleTranscript, ReportsATailTooLongToEchoAsAnIllegalFunctionCall) {
  Sandbox sandbox;
  sandbox.WriteFile("WINGLORE.DAT", kEventFile);
  const RunResult result =
      RunWinglore(InSandbox(sandbox, {"/D:X", std::string(32759 - 5, 'A')}));
  EXPECT_EQ(Lines({"WINGLORE.EXE v1.0 (C) 2026 The WINGLORE Authors", "",
                   "Reading Command Line Parameters."}) +
                TrapLines("ILLEGAL FUNCTION CALL ERROR!"),
            result.output);
  EXPECT_EQ(0, result.exit_status);
  EXPECT_EQ(std::vector<std::string>{"WINGLORE.DAT"}, sandbox.ListFiles());
}

TEST(ConsoleTranscript, RedirectedToAFileHoldsOnlyTheLines) {
  Sandbox sandbox;
  sandbox.WriteFile("WINGLORE.DAT", kEventFile);
  std::vector<std::string> argv = {"sh", "-c", "exec \"$@\" /d:today > out.txt",
                                   "sh"};
  const std::vector<std::string> program = Preloaded(WingloreBinary());
  argv.insert(argv.end(), program.begin(), program.end());
  const RunResult result = RunCommand(argv, InSandbox(sandbox, {}));
  EXPECT_EQ(0, result.exit_status);
  const std::string written = sandbox.ReadFile("out.txt").value_or("");
  EXPECT_EQ(NormalTranscript("TODAY"), written);
  EXPECT_EQ(std::string::npos, written.find('\x1b'));
}

// A board's script may pipe the run into a reader that quits early, or start
// it with no standard output at all; the work must be done all the same.
TEST(ConsoleTranscript, RunDoesItsWorkWhenStandardOutputIsGone) {
  Sandbox reference;
  reference.WriteFile("WINGLORE.DAT", kEventFile);
  ASSERT_EQ(NormalTranscript("TODAY"),
            RunWinglore(InSandbox(reference, {"/D:TODAY"})).output);

  struct Case {
    const char* name;
    bool close_stdout;
    bool stdout_to_dead_pipe;
  };
  const Case cases[] = {
      {"reader gone", false, true},
      {"closed", true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Sandbox sandbox;
    sandbox.WriteFile("WINGLORE.DAT", kEventFile);
    RunOptions options = InSandbox(sandbox, {"/D:TODAY"});
    options.close_stdout = c.close_stdout;
    options.stdout_to_dead_pipe = c.stdout_to_dead_pipe;
    // -1 would mean killed by a signal.
    EXPECT_EQ(0, RunWinglore(options).exit_status);
    EXPECT_EQ(
        (std::vector<std::string>{"TODAY.BBS", "TODAY.CLR", "WINGLORE.DAT"}),
        sandbox.ListFiles());
    // Whole bulletins, and no console line strayed into them.
    for (const char* bulletin : {"TODAY.BBS", "TODAY.CLR"}) {
      SCOPED_TRACE(bulletin);
      EXPECT_EQ(reference.ReadFile(bulletin), sandbox.ReadFile(bulletin));
    }
  }
}

// The text colours of a terminal screen: default until an SGR sequence sets
// them; -1 stands for the terminal's default colour.
struct Colours {
  int foreground = -1;
  int background = -1;
  friend bool operator==(const Colours&, const Colours&) = default;
};

void ApplySgr(const std::string& parameters, Colours& colours) {
  std::vector<int> numbers;
  std::size_t start = 0;
  for (;;) {
    const std::size_t end = parameters.find(';', start);
    const std::string number = parameters.substr(start, end - start);
    numbers.push_back(number.empty() ? 0 : std::stoi(number));
    if (end == std::string::npos) break;
    start = end + 1;
  }
  for (std::size_t i = 0; i < numbers.size(); ++i) {
    const int n = numbers[i];
    if (n == 0) {
      colours = Colours{};
    } else if (n >= 30 && n <= 37) {
      colours.foreground = n - 30;
    } else if (n >= 90 && n <= 97) {
      colours.foreground = n - 90 + 8;
    } else if (n == 39) {
      colours.foreground = -1;
    } else if (n >= 40 && n <= 47) {
      colours.background = n - 40;
    } else if (n >= 100 && n <= 107) {
      colours.background = n - 100 + 8;
    } else if (n == 49) {
      colours.background = -1;
    } else if ((n == 38 || n == 48) && i + 2 < numbers.size() &&
               numbers[i + 1] == 5) {
      (n == 38 ? colours.foreground : colours.background) = numbers[i + 2];
      i += 2;
    }
  }
}

// The colours in which the first `text` on the captured screen is shown.
std::optional<Colours> ColoursOf(const std::string& screen,
                                 const std::string& text) {
  Colours colours;
  for (std::size_t i = 0; i < screen.size();) {
    if (screen.compare(i, 2, "\x1b[") == 0) {
      const std::size_t final_byte = screen.find_first_of(
          "@ABCDEFGHIJKLMNOPQRSTUVWXYZ[\\]^_`abcdefghijklmnopqrstuvwxyz{|}~",
          i + 2);
      if (final_byte == std::string::npos) return std::nullopt;
      if (screen[final_byte] == 'm') {
        ApplySgr(screen.substr(i + 2, final_byte - i - 2), colours);
      }
      i = final_byte + 1;
      continue;
    }
    if (screen.compare(i, text.size(), text) == 0) return colours;
    ++i;
  }
  return std::nullopt;
}

TEST(ConsoleColours, LightGreyOnBlackOnATerminalAndNoTraceWhenRedirected) {
  Sandbox sandbox;
  TerminalSession terminal(sandbox.path(),
                           "printf 'BEFORE\\n'; " +
                               ShellCommandFor(WingloreBinary()) +
                               "; printf 'AFTER\\n'");
  ASSERT_TRUE(terminal.WaitForText("AFTER")) << terminal.Capture();

  // Lines end where they should, and what stood on the screen stays.
  EXPECT_EQ(0u,
            terminal.Capture().find(
                "BEFORE\nWINGLORE.EXE v1.0 (C) 2026 The WINGLORE Authors\n\n"
                "Reading Command Line Parameters.\nCommand=\n" +
                std::string(kHalting) + "\nAFTER\n"))
      << terminal.Capture();

  const std::string screen = terminal.Capture(/*with_attributes=*/true);
  const Colours light_grey_on_black{7, 0};
  EXPECT_EQ(Colours{}, ColoursOf(screen, "BEFORE")) << screen;
  EXPECT_EQ(light_grey_on_black, ColoursOf(screen, "WINGLORE.EXE")) << screen;
  EXPECT_EQ(light_grey_on_black, ColoursOf(screen, "Required")) << screen;
  // The terminal is given back as found.
  EXPECT_EQ(Colours{}, ColoursOf(screen, "AFTER")) << screen;

  const RunResult redirected = RunWinglore(InSandbox(sandbox, {}));
  EXPECT_EQ(TranscriptHead("") + Lines({kHalting}), redirected.output);
}

}  // namespace
}  // namespace winglore::test
