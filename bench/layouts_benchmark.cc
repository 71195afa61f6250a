// How long the two bulletin layouts take over a full day: 30 records, event
// lines with their whole 70-character text and continuation lines, some past
// the columns shown.
//
// Each layout runs against two hosts: the test suite's FakeHost, which keeps
// every byte and every hand-over as the tests see them, and a host that only
// counts the bytes, which leaves the cost of laying the lines out. The gap
// between the two is the fake's own bookkeeping, not the program's.
#include <benchmark/benchmark.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "bulletin/layouts.h"
#include "events/day_table.h"
#include "host/fake_host.h"

namespace winglore {
namespace {

constexpr Masthead kMasthead{"(C) 2026 The WINGLORE Authors",
                             "this SPITFIRE BBS"};
constexpr std::string_view kBase = "OUT";

// The only two places that call the layouts: how they are called may change
// (a byte sink in place of a host and a base), and the benchmarks below stay
// as they are.
void LayOutPlain(Host& host, const DayTable& table) {
  WritePlainBulletin(host, kBase, table, kMasthead);
}
void LayOutColour(Host& host, const DayTable& table) {
  WriteColourBulletin(host, kBase, table, kMasthead);
}

// Two events for every continuation line; every fifth line runs past the
// columns a bulletin shows.
DayTable FullDay() {
  DayTable table;
  for (int slot = 1; slot <= DayTable::kSlots; ++slot) {
    std::string record;
    if (slot % 3 == 0) {
      record = "07-04     Cand carried on from the line before, slot " +
               std::to_string(slot);
      record.resize(slot % 5 == 0 ? 95 : 81, '.');
    } else {
      record = "07-04 " + std::to_string(1903 + slot) +
               " A first flight, a record or a landing of note, slot " +
               std::to_string(slot);
      record.resize(slot % 5 == 0 ? 96 : 80, '.');
    }
    table.Add(record);
  }
  return table;
}

// Takes the bulletin's bytes and drops them: nothing is kept, buffered or
// logged, so what is left to time is the layout.
class CountingHost : public FakeHost {
 public:
  void WriteConsole(std::string_view bytes) override {
    console_bytes_ += bytes.size();
  }
  FileId CreateForWriting(std::string_view /*name*/) override { return 1; }
  void Write(FileId /*file*/, std::string_view bytes) override {
    file_bytes_ += bytes.size();
  }
  void Close(FileId /*file*/) override {}

  std::size_t file_bytes() const { return file_bytes_; }
  std::size_t console_bytes() const { return console_bytes_; }

 private:
  std::size_t file_bytes_ = 0;
  std::size_t console_bytes_ = 0;
};

using Layout = void (*)(Host&, const DayTable&);

void BenchmarkWithFakeHost(benchmark::State& state, Layout layout) {
  const DayTable table = FullDay();
  FakeHost host;
  for (auto _ : state) {
    layout(host, table);
    // The fake logs every call; emptying the log is part of its bookkeeping,
    // and keeps memory flat however many passes run.
    host.events.clear();
    host.console.clear();
  }
  std::size_t bulletin_bytes = 0;
  for (const auto& [name, bytes] : host.files) bulletin_bytes += bytes.size();
  state.SetBytesProcessed(state.iterations() *
                          static_cast<std::int64_t>(bulletin_bytes));
  state.counters["bulletin_bytes"] = static_cast<double>(bulletin_bytes);
}

void BenchmarkLayoutAlone(benchmark::State& state, Layout layout) {
  const DayTable table = FullDay();
  CountingHost host;
  for (auto _ : state) {
    layout(host, table);
    benchmark::DoNotOptimize(host.file_bytes());
  }
  const auto bulletin_bytes =
      static_cast<std::int64_t>(host.file_bytes() / state.iterations());
  state.SetBytesProcessed(state.iterations() * bulletin_bytes);
  state.counters["bulletin_bytes"] = static_cast<double>(bulletin_bytes);
}

BENCHMARK_CAPTURE(BenchmarkWithFakeHost, Plain, LayOutPlain)
    ->Name("Layouts/Plain/FakeHost");
BENCHMARK_CAPTURE(BenchmarkWithFakeHost, Colour, LayOutColour)
    ->Name("Layouts/Colour/FakeHost");
BENCHMARK_CAPTURE(BenchmarkLayoutAlone, Plain, LayOutPlain)
    ->Name("Layouts/Plain/Alone");
BENCHMARK_CAPTURE(BenchmarkLayoutAlone, Colour, LayOutColour)
    ->Name("Layouts/Colour/Alone");

}  // namespace
}  // namespace winglore
