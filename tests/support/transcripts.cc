#include "support/transcripts.h"

namespace winglore::test {

std::string Lines(const std::vector<std::string>& lines) {
  std::string joined;
  for (const std::string& line : lines) joined += line + "\r\n";
  return joined;
}

std::string TranscriptHead(const std::string& command_tail) {
  return Lines({"WINGLORE.EXE v1.0 (C) 2026 The WINGLORE Authors", "",
                "Reading Command Line Parameters.",
                "Command= " + command_tail});
}

std::string TrapLines(const std::string& message) {
  return Lines({"", message, "Finished with error!", ""});
}

namespace {

std::vector<std::string> LinesUpToTheBulletins(const std::string& base,
                                               int bulletin_lines_shown) {
  const std::string bulletin_lines[] = {
      "Writing " + base + ".BBS",
      "Writing " + base + ".CLR",
      "No Events!  Deleting Files.",
  };
  std::vector<std::string> lines = {
      "Initializing Array.", "Reading WINGLORE.DAT.", "Processing Events."};
  lines.insert(lines.end(), bulletin_lines,
               bulletin_lines + bulletin_lines_shown);
  return lines;
}

}  // namespace

std::string NormalTranscript(const std::string& base, bool is_empty_day) {
  std::vector<std::string> lines =
      LinesUpToTheBulletins(base, is_empty_day ? 3 : 2);
  lines.push_back("Finished.  Normal Termination.");
  lines.push_back("");
  return TranscriptHead("/D:" + base) + Lines(lines);
}

std::string NormalTranscriptWithTail(const std::string& tail,
                                     const std::string& base) {
  return TranscriptHead(tail) +
         NormalTranscript(base).substr(TranscriptHead("/D:" + base).size());
}

std::string FailedTranscript(const std::string& base, int bulletin_lines_shown,
                             const std::string& message) {
  return TranscriptHead("/D:" + base) +
         Lines(LinesUpToTheBulletins(base, bulletin_lines_shown)) +
         TrapLines(message);
}

std::string EventFileFailedTranscript(const std::string& message) {
  return TranscriptHead("/D:OUT") +
         Lines({"Initializing Array.", "Reading WINGLORE.DAT."}) +
         TrapLines(message);
}

RunResult RunIn(const Sandbox& sandbox, const std::string& base,
                const std::string& date,
                const std::vector<std::string>& prefix) {
  RunOptions options;
  options.arguments = {"/D:" + base};
  options.directory = sandbox.path();
  options.date = date;
  options.prefix = prefix;
  return RunWinglore(options);
}

RunResult RunAsUnprivilegedUserIn(const Sandbox& sandbox,
                                  const std::string& base) {
  RunOptions options;
  options.arguments = {"/D:" + base};
  options.directory = sandbox.path();
  options.as_unprivileged_user = true;
  return RunWinglore(options);
}

}  // namespace winglore::test
