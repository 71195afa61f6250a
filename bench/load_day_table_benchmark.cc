// How fast LoadDayTable gets through an event file on the real host: a year
// of events as a board would keep it, and a file far past any real one.
//
// The files are generated in a fresh temporary directory and removed at the
// end; with WINGLORE_BENCH_DIR set they are written there and kept, for
// measuring a whole run of the program on them.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "events/day_table.h"
#include "host/posix_host.h"

namespace winglore {
namespace {

namespace fs = std::filesystem;

constexpr int kDaysInMonth[12] = {31, 29, 31, 30, 31, 30,
                                  31, 31, 30, 31, 30, 31};

// Real reading, silent console: the three progress lines per pass would
// drown the results.
class QuietPosixHost : public PosixHost {
 public:
  QuietPosixHost() : PosixHost(0, nullptr) {}
  void WriteConsole(std::string_view /*bytes*/) override {}
};

std::string EventLine(int month, int day, int year, int number) {
  char key[48];
  std::snprintf(key, sizeof key, "%02d-%02d %04d", month, day, year);
  std::string line = std::string(key) + " Event " + std::to_string(number) +
                     ": a first flight, a record or a landing of note";
  line.resize(80, '.');
  return line + "\r\n";
}

std::string ContinuationLine(int month, int day) {
  char key[48];
  std::snprintf(key, sizeof key, "%02d-%02d     C", month, day);
  std::string line =
      std::string(key) + "and the text of the event before, carried on";
  line.resize(81, '.');
  return line + "\r\n";
}

// Every day of a leap year: four events, the last carried on by one line.
// About 150 KB, sorted by day as the board's file usually is.
std::string YearOfEvents(int first_year) {
  std::string bytes;
  int number = 0;
  for (int month = 1; month <= 12; ++month) {
    for (int day = 1; day <= kDaysInMonth[month - 1]; ++day) {
      for (int event = 0; event < 4; ++event) {
        bytes += EventLine(month, day, first_year + event * 20, ++number);
      }
      bytes += ContinuationLine(month, day);
    }
  }
  return bytes;
}

// A file of at least `size` bytes: whole years, one after another.
void WriteEventFile(const fs::path& directory, std::size_t size) {
  fs::create_directories(directory);
  std::ofstream out(directory / "WINGLORE.DAT", std::ios::binary);
  std::size_t written = 0;
  for (int copy = 0; written < size; ++copy) {
    const std::string year = YearOfEvents(1903 + copy % 100);
    out.write(year.data(), static_cast<std::streamsize>(year.size()));
    written += year.size();
  }
  if (!out) throw std::runtime_error("cannot write the event file");
}

void BenchmarkLoadDayTable(benchmark::State& state, const fs::path& directory) {
  // LoadDayTable reads WINGLORE.DAT in the current directory.
  fs::current_path(directory);
  const auto file_size =
      static_cast<std::int64_t>(fs::file_size(directory / "WINGLORE.DAT"));
  QuietPosixHost host;
  for (auto _ : state) {
    const DayTable table = LoadDayTable(host);
    benchmark::DoNotOptimize(table.count());
  }
  state.SetBytesProcessed(state.iterations() * file_size);
  state.counters["file_bytes"] = static_cast<double>(file_size);
}

struct FileSize {
  const char* name;
  std::size_t bytes;
};

constexpr FileSize kFileSizes[] = {
    {"150KB", 150 * 1000},
    {"100MB", 100 * 1000 * 1000},
};

}  // namespace
}  // namespace winglore

int main(int argc, char** argv) {
  namespace fs = std::filesystem;
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;

  const char* kept = std::getenv("WINGLORE_BENCH_DIR");
  fs::path root;
  if (kept != nullptr && *kept != '\0') {
    root = fs::absolute(kept);
  } else {
    std::string pattern =
        (fs::temp_directory_path() / "winglore-bench-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) {
      std::perror("mkdtemp");
      return 1;
    }
    root = pattern;
  }
  const fs::path start = fs::current_path();
  for (const winglore::FileSize& size : winglore::kFileSizes) {
    const fs::path directory = root / size.name;
    winglore::WriteEventFile(directory, size.bytes);
    benchmark::RegisterBenchmark(
        (std::string("LoadDayTable/") + size.name).c_str(),
        winglore::BenchmarkLoadDayTable, directory)
        ->Unit(benchmark::kMillisecond);
  }
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  fs::current_path(start);
  if (kept == nullptr || *kept == '\0') fs::remove_all(root);
  return 0;
}
