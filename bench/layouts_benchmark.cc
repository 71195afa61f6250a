// How long the two bulletin layouts take over a full day: 30 records, event
// lines with their whole 70-character text and continuation lines, some past
// the columns shown.
//
// Each layout runs twice: through the file frame over the test suite's
// FakeHost, which keeps every byte and every hand-over as the tests see
// them, and alone into a sink that only counts the bytes, which leaves the
// cost of laying the lines out.
#include <benchmark/benchmark.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "bulletin/file_frame.h"
#include "bulletin/layouts.h"
#include "events/day_table.h"
#include "support/fake_host.h"

namespace winglore {
namespace {

using test::FakeHost;

constexpr Masthead kMasthead{"(C) 2026 The WINGLORE Authors",
                             "this SPITFIRE BBS"};
constexpr std::string_view kBase = "OUT";

using Render = void (*)(const DayTable&, const Masthead&, ByteSink&);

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

// Takes the bulletin's bytes and drops them: nothing is kept or buffered,
// so what is left to time is the layout.
class CountingSink : public ByteSink {
 public:
  void Write(std::string_view bytes) override { bytes_ += bytes.size(); }
  std::size_t bytes() const { return bytes_; }

 private:
  std::size_t bytes_ = 0;
};

void BenchmarkWithFakeHost(benchmark::State& state, Render render) {
  const DayTable table = FullDay();
  FakeHost host;
  for (auto _ : state) {
    WriteBulletin(host, kBase, {".BBS", "Plain", render}, table, kMasthead);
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

void BenchmarkLayoutAlone(benchmark::State& state, Render render) {
  const DayTable table = FullDay();
  CountingSink sink;
  for (auto _ : state) {
    render(table, kMasthead, sink);
    benchmark::DoNotOptimize(sink.bytes());
  }
  const auto bulletin_bytes =
      static_cast<std::int64_t>(sink.bytes() / state.iterations());
  state.SetBytesProcessed(state.iterations() * bulletin_bytes);
  state.counters["bulletin_bytes"] = static_cast<double>(bulletin_bytes);
}

BENCHMARK_CAPTURE(BenchmarkWithFakeHost, Plain, RenderPlainBulletin)
    ->Name("Layouts/Plain/FakeHost");
BENCHMARK_CAPTURE(BenchmarkWithFakeHost, Colour, RenderColourBulletin)
    ->Name("Layouts/Colour/FakeHost");
BENCHMARK_CAPTURE(BenchmarkLayoutAlone, Plain, RenderPlainBulletin)
    ->Name("Layouts/Plain/Alone");
BENCHMARK_CAPTURE(BenchmarkLayoutAlone, Colour, RenderColourBulletin)
    ->Name("Layouts/Colour/Alone");

}  // namespace
}  // namespace winglore
