// The script parser on the scripts that once took minutes and gigabytes: a
// line typing 5 MB of text (mixed case, so half the characters need Shift),
// the same typing as 100000 lines of one character each, and 200000 taps at
// one frame, whose releases all wait for the next. In bytes per character
// and per event of the parsed timeline, and seconds.
#include <benchmark/benchmark.h>

#include <string>

#include "script/script.h"

namespace {

constexpr size_t TYPED = 5u << 20;
constexpr size_t TYPED_LINES = 100000;
constexpr size_t TAPS = 200000;

std::string typing_script()
{
    std::string text(TYPED, 'a');
    for (size_t i = 0; i < TYPED; i += 2) text[i] = 'B';
    return "wait 1\ntype " + text + "\nwait 1\n";
}

std::string typing_lines_script()
{
    std::string script = "wait 1\n";
    for (size_t i = 0; i < TYPED_LINES; ++i) script += i % 2 == 0 ? "type B\n" : "type a\n";
    return script + "wait 1\n";
}

std::string tapping_script()
{
    std::string script;
    for (size_t i = 0; i < TAPS; ++i) script += "key tap a\n";
    return script + "wait 2\n";
}

void report(benchmark::State& state, const Script& script, size_t units)
{
    const double bytes = double(script.inputs.capacity() * sizeof(InputEvent));
    state.counters["events"] = double(script.inputs.size());
    state.counters["bytes_per_event"] = bytes / double(script.inputs.size());
    state.counters["bytes_per_unit"] = bytes / double(units);
}

void BM_Parse(benchmark::State& state, std::string (*make)(), size_t units)
{
    const std::string text = make();
    Script script;
    for (auto _ : state) {
        ScriptError error;
        if (!script_parse(text, script, error)) state.SkipWithError(error.message.c_str());
        benchmark::DoNotOptimize(script.inputs.data());
    }
    report(state, script, units);
}

BENCHMARK_CAPTURE(BM_Parse, type_5MB, typing_script, TYPED)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Parse, type_100000_lines, typing_lines_script, TYPED_LINES)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Parse, taps_200000, tapping_script, TAPS)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
