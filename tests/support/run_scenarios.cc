#include "support/run_scenarios.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>

#include "bulletin/bulletins.h"
#include "errors/current_failure.h"
#include "errors/messages.h"
#include "run/run_program.h"

namespace winglore::test {
namespace {

// Twelve records of the full 80 columns, one of them a continuation, among
// lines of other days: each bulletin takes two or three hand-overs.
std::string DayOfRecords() {
  std::string file = "07-03 1899 The day before.\r\n";
  for (int i = 0; i < 12; ++i) {
    std::string line =
        i == 5 ? "07-04     C" : "07-04 " + std::to_string(1900 + i) + " ";
    line += "Record " + std::to_string(i) + " of the day ";
    line.resize(80, '.');
    file += line + "\r\n";
  }
  return file + "07-05 1901 The day after.\r\n";
}

constexpr char kOtherDays[] =
    "07-03 1899 The day before.\r\n07-05 1901 The day after.\r\n";

std::string WithSlashes(std::string_view path) {
  std::string slashed(path);
  std::replace(slashed.begin(), slashed.end(), '\\', '/');
  return slashed;
}

std::optional<std::string> ScenarioFile(const RunScenario& scenario,
                                        const std::string& path) {
  for (const auto& [name, bytes] : scenario.files) {
    if (name == path) return bytes;
  }
  return std::nullopt;
}

std::string Shown(const std::optional<std::string>& bytes) {
  if (!bytes) return "no file";
  std::string shown = std::to_string(bytes->size()) + " bytes \"";
  for (const char c : bytes->substr(0, 60)) {
    if (c >= 0x20 && c < 0x7F) {
      shown += c;
    } else {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\x%02X",
                    static_cast<unsigned char>(c));
      shown += escaped;
    }
  }
  return shown + (bytes->size() > 60 ? "...\"" : "\"");
}

}  // namespace

std::vector<RunScenario> RunScenarios() {
  return {
      {"a day with records into fresh bulletins",
       "/D:BLT\\TODAY",
       "BLT\\TODAY",
       {{"WINGLORE.DAT", DayOfRecords()}},
       {"BLT"},
       {"BLT/TODAY.BBS", "BLT/TODAY.CLR"}},
      // A directory name too long for a string's own buffer: matching it
      // allocates while the directory is being listed.
      {"the same, every name matched in another case",
       "/D:bulletins-for-today\\today",
       "BULLETINS-FOR-TODAY\\TODAY",
       {{"winglore.dat", DayOfRecords()},
        {"Bulletins-For-Today/today.bbs", "an earlier plain bulletin"},
        {"Bulletins-For-Today/today.clr", "an earlier colour bulletin"}},
       {},
       {"Bulletins-For-Today/today.bbs", "Bulletins-For-Today/today.clr"}},
      {"a day without records over an earlier day's bulletins",
       "/D:BLT\\TODAY",
       "BLT\\TODAY",
       {{"WINGLORE.DAT", kOtherDays},
        {"BLT/TODAY.BBS", "an earlier plain bulletin"},
        {"BLT/TODAY.CLR", "an earlier colour bulletin"}},
       {},
       {"BLT/TODAY.BBS", "BLT/TODAY.CLR"}},
  };
}

FakeHost FakeHostFor(const RunScenario& scenario) {
  FakeHost host;
  host.raw_tail = scenario.argument;
  // The fake host keeps no empty directories; a name in one is matched as in
  // a directory without entries.
  for (const auto& [path, bytes] : scenario.files) host.files[path] = bytes;
  return host;
}

std::optional<std::string> FakeFile(const FakeHost& host,
                                    std::string_view path) {
  for (const auto& [name, bytes] : host.files) {
    if (WithSlashes(name) == path) return bytes;
  }
  return std::nullopt;
}

void LayOut(const RunScenario& scenario, const std::string& directory) {
  namespace fs = std::filesystem;
  for (const std::string& name : scenario.directories) {
    fs::create_directories(fs::path(directory) / name);
  }
  for (const auto& [path, bytes] : scenario.files) {
    const fs::path file = fs::path(directory) / path;
    fs::create_directories(file.parent_path());
    std::ofstream out(file, std::ios::binary);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out) throw std::runtime_error("cannot write " + file.string());
  }
}

Bulletins BulletinsIn(const RunScenario& scenario,
                      const std::string& directory) {
  const auto read =
      [&directory](const std::string& path) -> std::optional<std::string> {
    std::ifstream in(std::filesystem::path(directory) / path, std::ios::binary);
    if (!in) return std::nullopt;
    return std::string(std::istreambuf_iterator<char>(in), {});
  };
  Bulletins bulletins;
  for (const std::string& path : scenario.bulletin_paths) {
    bulletins.push_back(read(path));
  }
  return bulletins;
}

CleanRun CleanRunOf(const RunScenario& scenario) {
  FakeHost host = FakeHostFor(scenario);
  RunProgram(host);
  const auto written = [&host](const std::string& path) {
    for (const auto& [name, bytes] : host.handed_over) {
      if (WithSlashes(name) == path) return bytes;
    }
    return std::string();
  };
  CleanRun clean{host.console, {}, {}};
  for (const std::string& path : scenario.bulletin_paths) {
    clean.written.push_back(written(path));
    clean.after.push_back(FakeFile(host, path));
  }
  return clean;
}

std::string TrapEnding(ErrorCode code) {
  std::string ending = "\r\n";
  if (const auto message = ErrorMessageTable(code)) {
    ending += std::string(*message) + "\r\n";
  }
  return ending + "Finished with error!\r\n\r\n";
}

std::string FatalReportEnding(ErrorCode code, Place place) {
  return "\r\n" + std::string(FatalMessageTable(code)) +
         " in line No line number in module WINGLORE at address " +
         std::string(std::string_view(PlaceText(place))) + "\r\n";
}

::testing::AssertionResult StoppedAtTheFailure(const RunScenario& scenario,
                                               const CleanRun& clean,
                                               std::string_view console,
                                               const Bulletins& after,
                                               std::string_view ending) {
  if (!console.ends_with(ending)) {
    return ::testing::AssertionFailure()
           << "the console does not end in the expected lines: "
           << Shown(std::string(console));
  }
  const std::string_view shown =
      console.substr(0, console.size() - ending.size());
  if (!std::string_view(clean.console).starts_with(shown) ||
      !(shown.empty() || shown.ends_with("\r\n"))) {
    return ::testing::AssertionFailure()
           << "the console before the failure is no run of whole lines of "
              "the clean run's: "
           << Shown(std::string(shown));
  }
  const auto shows = [shown](const std::string& line) {
    return shown.find(line + "\r\n") != std::string_view::npos;
  };
  const bool cleanup_begun = shows("No Events!  Deleting Files.");
  // Whether the run got as far as announcing bulletin `i` (the clean-up
  // after the last).
  const auto begun = [&](std::size_t i) {
    if (i == kBulletins.size()) return cleanup_begun;
    return shows("Writing " + scenario.base +
                 std::string(kBulletins[i].extension));
  };

  // The old bytes while the failure came before the file was emptied.
  const auto is_being_written = [](const std::optional<std::string>& actual,
                                   const std::optional<std::string>& old,
                                   const std::string& written) {
    return actual == old || (actual && written.starts_with(*actual));
  };
  for (std::size_t i = 0; i < kBulletins.size(); ++i) {
    const std::optional<std::string>& actual = after[i];
    const std::optional<std::string> old =
        ScenarioFile(scenario, scenario.bulletin_paths[i]);
    const std::string& written = clean.written[i];
    bool fits = false;
    if (!begun(i)) {
      fits = actual == old;
    } else if (!begun(i + 1)) {
      fits = is_being_written(actual, old, written);
    } else if (!cleanup_begun) {
      fits = actual == written;
    } else {
      fits = !actual || actual == written;
    }
    if (!fits) {
      return ::testing::AssertionFailure()
             << kBulletins[i].kind << " bulletin holds " << Shown(actual)
             << "; before the run " << Shown(old) << ", the clean run wrote "
             << Shown(written);
    }
    // The clean-up deletes them in the order they were written.
    if (cleanup_begun && i > 0 && after[i - 1] && !actual) {
      return ::testing::AssertionFailure()
             << kBulletins[i].kind << " bulletin went before the "
             << kBulletins[i - 1].kind << " one";
    }
  }
  if (shows("Finished.  Normal Termination.") && after != clean.after) {
    return ::testing::AssertionFailure()
           << "a run that finished left other bulletins than the clean run";
  }
  return ::testing::AssertionSuccess();
}

}  // namespace winglore::test
