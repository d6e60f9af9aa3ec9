// Loading a form file is linear in its size: a bag of many property lines,
// and a form of many picture controls (loaded, then closed).
#include <benchmark/benchmark.h>

#include <string>

#include "xpPicture/platform/framework/FormFile.h"
#include "xpPicture/platform/framework/Framework.h"
#include "xpPicture/platform/headless/HeadlessDesktop.h"

using namespace xp::platform;

namespace {

// Generates form texts in memory and times turning them into live forms. One generator grows the
// property lines of a single control, the other the number of controls; both feed a shared loop
// that parses, builds and drops the form. The header made here leaves the form open, so whoever
// appends to it must also write End Form.
std::string Head() { return "OmbrixForm 1\r\nBegin Form \"F\"\r\n  Caption \"x\"\r\n  Place 0 0 640 480\r\n"; }

std::string PropertyLines(int64_t n) {
  std::string t = Head() + "  Begin Control \"xpPicture\" \"P1\" -1\r\n    Place 0 0 32 32\r\n";
  for (int64_t i = 0; i < n; ++i) t += "    Property \"K" + std::to_string(i) + "\" L " + std::to_string(i) + "\r\n";
  return t + "  End Control\r\nEnd Form\r\n";
}

std::string Controls(int64_t n) {
  std::string t = Head();
  for (int64_t i = 0; i < n; ++i)
    t += "  Begin Control \"xpPicture\" \"P" + std::to_string(i) +
         "\" -1\r\n    Place 0 0 32 32\r\n    Property \"BackColor\" L 255\r\n  End Control\r\n";
  return t + "End Form\r\n";
}

// The load alone, or the load and the closing of the form.
void Load(benchmark::State& state, const std::string& text, bool close) {
  headless::ResetDesktop();
  for (auto _ : state) {
    FormRef form = BuildForm(ParseFormText(text));
    benchmark::DoNotOptimize(form.get());
    // With close false the clock stops while the form is destroyed, so only parsing and building
    // are timed.
    if (!close) state.PauseTiming();
    form.reset();
    if (!close) state.ResumeTiming();
  }
  // The growth curve is fitted over n, the count of property lines or controls, not over bytes.
  state.SetComplexityN(state.range(0));
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(text.size()));
}

void BM_LoadPropertyLines(benchmark::State& state) { Load(state, PropertyLines(state.range(0)), false); }
void BM_LoadControls(benchmark::State& state) { Load(state, Controls(state.range(0)), false); }
void BM_LoadAndCloseControls(benchmark::State& state) { Load(state, Controls(state.range(0)), true); }

}  // namespace

// Range gives both ends and the powers of two between them: 12500, 16384, 32768, 65536, 100000.
BENCHMARK(BM_LoadPropertyLines)->RangeMultiplier(2)->Range(12500, 100000)->Unit(benchmark::kMillisecond)->Complexity();
BENCHMARK(BM_LoadControls)->RangeMultiplier(2)->Range(1250, 10000)->Unit(benchmark::kMillisecond)->Complexity();
BENCHMARK(BM_LoadAndCloseControls)->RangeMultiplier(2)->Range(1250, 10000)->Unit(benchmark::kMillisecond)->Complexity();
