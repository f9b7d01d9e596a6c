// BBCode conversion of hostile texts a server may send (channel descriptions
// reach 8192 bytes): unclosed tags, deep nesting, values missing their "]",
// unclosed and nested lists. Each shape is run at 2 KiB against the literal
// regular-expression form (printed as a ratio) and at 8 KiB and 64 KiB with
// the conversion alone (the literal form takes seconds to minutes there).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "bbcode_reference.h"
#include "common/bbcode.h"

namespace {

// Appends whole copies only, so the result never exceeds size but may fall short: "[B]" at 2048
// gives 682 copies, 2046 bytes. A piece longer than size gives an empty string, and piece itself
// must not be empty or the loop would never end.
std::string repeated(const std::string& piece, size_t size) {
    std::string out;
    while (out.size() + piece.size() <= size) out += piece;
    return out;
}

struct Shape {
    const char* name;
    std::string (*make)(size_t size);
};

// The nested shapes split n in proportion to the tag lengths so that openers and closers match in
// number. For NestedBold at 2048, 3/7 is 877 bytes or 292 "[B]", and 4/7 is 1170 bytes or 292
// "[/B]". A new nested shape needs its own fractions.
const std::vector<Shape>& shapes() {
    static const std::vector<Shape> s = {
        {"UnclosedBold", [](size_t n) { return repeated("[B]", n); }},
        {"UnclosedMixed", [](size_t n) { return repeated("[B][I][U][URL][COLOR=x]", n); }},
        {"ValueWithoutBracket", [](size_t n) { return repeated("[URL=", n); }},
        {"NestedBold", [](size_t n) { return repeated("[B]", n * 3 / 7) + repeated("[/B]", n * 4 / 7); }},
        {"NestedLayout", [](size_t n) { return repeated("[LEFT]", n * 6 / 13) + repeated("[/LEFT]", n * 7 / 13); }},
        {"InvalidLists", [](size_t n) { return repeated("[LIST=x]", n); }},
        {"NestedLists", [](size_t n) { return repeated("[LIST]", n * 6 / 13) + repeated("[/LIST]", n * 7 / 13); }},
    };
    return s;
}

void run(benchmark::State& state, std::string (*convert)(const std::string&), const std::string& text) {
    for (auto _ : state) {
        std::string out = convert(text);
        benchmark::DoNotOptimize(out.data());
    }
    // Throughput counts input bytes, whatever the length of the converted output.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}

void registerAll() {
    for (const Shape& shape : shapes()) {
        const std::string small = shape.make(2048);
        // The lambda captures the text by value because the benchmark runs long after this loop's
        // locals are gone. main rebuilds the same name to find the result, so both places must
        // change together.
        benchmark::RegisterBenchmark((std::string("Literal/") + shape.name + "/2048").c_str(),
                                     [small](benchmark::State& s) { run(s, &bbcode_reference::extended, small); })
            ->Unit(benchmark::kMillisecond);
        for (size_t size : {size_t(2048), size_t(8192), size_t(65536)}) {
            const std::string text = shape.make(size);
            benchmark::RegisterBenchmark((std::string("Fast/") + shape.name + "/" + std::to_string(size)).c_str(),
                                         [text](benchmark::State& s) { run(s, &convertBBCodeExtended, text); })
                ->Unit(benchmark::kMillisecond);
        }
    }
}

class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        // Runs sharing a name overwrite each other, so with repetitions the last one is kept.
        for (const auto& r : runs) times[r.benchmark_name()] = r.GetAdjustedRealTime();
        ConsoleReporter::ReportRuns(runs);
    }
    std::map<std::string, double> times;
};

}  // namespace

int main(int argc, char** argv) {
    registerAll();
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    for (const Shape& shape : shapes()) {
        const std::string literal = std::string("Literal/") + shape.name + "/2048";
        const std::string fast = std::string("Fast/") + shape.name + "/2048";
        const auto il = reporter.times.find(literal), iff = reporter.times.find(fast);
        // A command-line filter can leave either side out; that shape then prints no ratio. The
        // last test avoids dividing by zero.
        if (il == reporter.times.end() || iff == reporter.times.end() || iff->second <= 0) continue;
        std::string key = shape.name;
        for (char& c : key)
            if (c == ' ' || c == '/') c = '_';
        // Both times are in milliseconds, so the units cancel: 50 ms literal against 0.5 ms fast
        // prints 100.0.
        std::printf("ratio bbcode_literal_vs_fast_%s_2048 %.1f\n", key.c_str(), il->second / iff->second);
    }
    return 0;
}
