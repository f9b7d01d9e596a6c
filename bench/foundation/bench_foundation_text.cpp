// Escaping and unescaping cost relative to copying the same bytes. Prints the
// ratios after the runs; the text mixes plain runs with escaped characters as
// command values do.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <string_view>

#include "common/commandtext.h"

namespace {

std::string makeText(size_t size, size_t specialEvery) {
    std::string t;
    t.reserve(size);
    const char specials[] = " /|\\\n\t";
    for (size_t i = 0; i < size; ++i) {
        if (specialEvery && i % specialEvery == specialEvery - 1)
            t.push_back(specials[(i / specialEvery) % (sizeof specials - 1)]);
        else
            t.push_back(static_cast<char>('a' + i % 26));
    }
    return t;
}

const std::string& plainText() {
    static const std::string t = makeText(4096, 0);
    return t;
}
const std::string& mixedText() {
    static const std::string t = makeText(4096, 16);
    return t;
}
const std::string& escapedMixed() {
    static const std::string t = escapeCommandText(mixedText());
    return t;
}
// Sparse: one member per 128 bytes, as in most chat and description texts.
const std::string& sparseText() {
    static const std::string t = makeText(4096, 128);
    return t;
}
const std::string& escapedSparse() {
    static const std::string t = escapeCommandText(sparseText());
    return t;
}

void BM_CopyMixed(benchmark::State& s) {
    for (auto _ : s) {
        std::string copy(mixedText());
        benchmark::DoNotOptimize(copy.data());
    }
    s.SetBytesProcessed(static_cast<int64_t>(s.iterations() * mixedText().size()));
}
void BM_EscapeMixed(benchmark::State& s) {
    for (auto _ : s) {
        std::string out = escapeCommandText(mixedText());
        benchmark::DoNotOptimize(out.data());
    }
    s.SetBytesProcessed(static_cast<int64_t>(s.iterations() * mixedText().size()));
}
void BM_EscapeIntoPlain(benchmark::State& s) {
    for (auto _ : s) {
        std::string scratch;
        const std::string& out = escapeCommandTextInto(plainText(), scratch);
        benchmark::DoNotOptimize(out.data());
    }
    s.SetBytesProcessed(static_cast<int64_t>(s.iterations() * plainText().size()));
}
void BM_CopyPlain(benchmark::State& s) {
    for (auto _ : s) {
        std::string copy(plainText());
        benchmark::DoNotOptimize(copy.data());
    }
    s.SetBytesProcessed(static_cast<int64_t>(s.iterations() * plainText().size()));
}
void BM_UnescapeMixed(benchmark::State& s) {
    for (auto _ : s) {
        std::string out = unescapeCommandText(escapedMixed());
        benchmark::DoNotOptimize(out.data());
    }
    s.SetBytesProcessed(static_cast<int64_t>(s.iterations() * escapedMixed().size()));
}
void BM_CopyEscapedMixed(benchmark::State& s) {
    for (auto _ : s) {
        std::string copy(escapedMixed());
        benchmark::DoNotOptimize(copy.data());
    }
    s.SetBytesProcessed(static_cast<int64_t>(s.iterations() * escapedMixed().size()));
}

void BM_CopySparse(benchmark::State& s) {
    for (auto _ : s) {
        std::string copy(sparseText());
        benchmark::DoNotOptimize(copy.data());
    }
    s.SetBytesProcessed(static_cast<int64_t>(s.iterations() * sparseText().size()));
}
void BM_EscapeSparse(benchmark::State& s) {
    for (auto _ : s) {
        std::string out = escapeCommandText(sparseText());
        benchmark::DoNotOptimize(out.data());
    }
    s.SetBytesProcessed(static_cast<int64_t>(s.iterations() * sparseText().size()));
}
void BM_CopyEscapedSparse(benchmark::State& s) {
    for (auto _ : s) {
        std::string copy(escapedSparse());
        benchmark::DoNotOptimize(copy.data());
    }
    s.SetBytesProcessed(static_cast<int64_t>(s.iterations() * escapedSparse().size()));
}
void BM_UnescapeSparse(benchmark::State& s) {
    for (auto _ : s) {
        std::string out = unescapeCommandText(escapedSparse());
        benchmark::DoNotOptimize(out.data());
    }
    s.SetBytesProcessed(static_cast<int64_t>(s.iterations() * escapedSparse().size()));
}

// Buffer rows: measured path and baseline both read the text from one
// fixed page-aligned place and write into one reused buffer at a fixed
// distance from it, so neither pays for an allocation and neither swings
// with where the heap put a string. The distance matters on its own: when
// the output sits a little past the input modulo 4 KiB, loads of the input
// are taken for reads of the output stored just before (the processor
// compares only the low twelve address bits), which slows a copy or an
// escaper by several times at some distances and not at others. Half a page
// apart neither side meets that; VMX_TEXT_OUT_OFFSET=<bytes> measures
// another distance (modulo the page).
constexpr size_t kPage = 4096;
alignas(kPage) char g_area[6 * kPage];
char* g_in = g_area;
char* g_out = g_area + 2 * kPage + kPage / 2;

std::string_view placeInput(const std::string& text) {
    std::memcpy(g_in, text.data(), text.size());
    return {g_in, text.size()};
}

void copyInto(benchmark::State& s, const std::string& original) {
    const std::string_view text = placeInput(original);
    for (auto _ : s) {
        std::memcpy(g_out, text.data(), text.size());
        benchmark::DoNotOptimize(g_out);
        benchmark::ClobberMemory();
    }
    s.SetBytesProcessed(static_cast<int64_t>(s.iterations() * text.size()));
}
void escapeInto(benchmark::State& s, const std::string& original) {
    const std::string_view text = placeInput(original);
    for (auto _ : s) {
        benchmark::DoNotOptimize(escapeCommandTextTo(text, g_out));
        benchmark::ClobberMemory();
    }
    s.SetBytesProcessed(static_cast<int64_t>(s.iterations() * text.size()));
}
void unescapeInto(benchmark::State& s, const std::string& original) {
    const std::string_view text = placeInput(original);
    for (auto _ : s) {
        benchmark::DoNotOptimize(unescapeCommandTextTo(text, g_out));
        benchmark::ClobberMemory();
    }
    s.SetBytesProcessed(static_cast<int64_t>(s.iterations() * text.size()));
}
void BM_BufferCopyMixed(benchmark::State& s) { copyInto(s, mixedText()); }
void BM_BufferEscapeMixed(benchmark::State& s) { escapeInto(s, mixedText()); }
void BM_BufferCopyEscapedMixed(benchmark::State& s) { copyInto(s, escapedMixed()); }
void BM_BufferUnescapeMixed(benchmark::State& s) { unescapeInto(s, escapedMixed()); }
void BM_BufferCopySparse(benchmark::State& s) { copyInto(s, sparseText()); }
void BM_BufferEscapeSparse(benchmark::State& s) { escapeInto(s, sparseText()); }
void BM_BufferCopyEscapedSparse(benchmark::State& s) { copyInto(s, escapedSparse()); }
void BM_BufferUnescapeSparse(benchmark::State& s) { unescapeInto(s, escapedSparse()); }

BENCHMARK(BM_CopyMixed);
BENCHMARK(BM_EscapeMixed);
BENCHMARK(BM_CopyPlain);
BENCHMARK(BM_EscapeIntoPlain);
BENCHMARK(BM_CopyEscapedMixed);
BENCHMARK(BM_UnescapeMixed);
BENCHMARK(BM_CopySparse);
BENCHMARK(BM_EscapeSparse);
BENCHMARK(BM_CopyEscapedSparse);
BENCHMARK(BM_UnescapeSparse);
BENCHMARK(BM_BufferCopyMixed);
BENCHMARK(BM_BufferEscapeMixed);
BENCHMARK(BM_BufferCopyEscapedMixed);
BENCHMARK(BM_BufferUnescapeMixed);
BENCHMARK(BM_BufferCopySparse);
BENCHMARK(BM_BufferEscapeSparse);
BENCHMARK(BM_BufferCopyEscapedSparse);
BENCHMARK(BM_BufferUnescapeSparse);

// Steady rows: the measured path and its copy take turns in short trials of
// a few calls each, and each side keeps its fastest trial. Other work on a
// shared machine only ever makes a trial slower, so the fastest of many
// trials stays put where the means of the rows above move by half between
// runs; taking turns gives both sides the same conditions.
template <typename F>
double fastestTrialNs(F&& f, double& best) {
    constexpr int kCallsPerTrial = 4;
    const auto begin = std::chrono::steady_clock::now();
    for (int i = 0; i < kCallsPerTrial; ++i) {
        f();
        benchmark::ClobberMemory();
    }
    const double ns = std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - begin).count() /
                      kCallsPerTrial;
    best = std::min(best, ns);
    return best;
}

// The steady rows read and write the same places as the buffer rows.
void steadyRatio(const char* name, const std::string& original, bool unescape) {
    constexpr int kTrials = 3000;
    const std::string_view text = placeInput(original);
    double copyBest = 1e30;
    double pathBest = 1e30;
    for (int t = 0; t < kTrials; ++t) {
        fastestTrialNs([&] { std::memcpy(g_out, text.data(), text.size()); }, copyBest);
        fastestTrialNs(
            [&] {
                benchmark::DoNotOptimize(unescape ? unescapeCommandTextTo(text, g_out)
                                                  : escapeCommandTextTo(text, g_out));
            },
            pathBest);
    }
    std::printf("%s: %.0f ns, copy %.0f ns (fastest of %d trials each)\n", name, pathBest, copyBest, kTrials);
    std::printf("ratio %s %.2f\n", name, pathBest / copyBest);
}

class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const auto& r : runs) times[r.benchmark_name()] = r.GetAdjustedCPUTime();
        ConsoleReporter::ReportRuns(runs);
    }
    std::map<std::string, double> times;
};

}  // namespace

int main(int argc, char** argv) {
    // VMX_TEXT_PATH=scalar|sse2|avx2 measures one form of the code instead
    // of the best one this processor runs.
    if (const char* path = std::getenv("VMX_TEXT_PATH")) {
        const std::string p = path;
        const CommandTextPath forced = p == "scalar" ? CommandTextPath::Scalar
                                       : p == "sse2" ? CommandTextPath::SSE2
                                       : p == "avx2" ? CommandTextPath::AVX2
                                                     : CommandTextPath::Best;
        if (!forceCommandTextPathForTesting(forced)) std::printf("this processor cannot run %s\n", path);
    }
    if (const char* offset = std::getenv("VMX_TEXT_OUT_OFFSET"))
        g_out = g_area + 2 * kPage + std::strtoul(offset, nullptr, 10) % kPage;
    std::printf("output %zu bytes past a page boundary from the input\n",
                static_cast<size_t>(g_out - g_in) % kPage);
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    auto ratio = [&](const char* name, const char* a, const char* b) {
        const auto ia = reporter.times.find(a), ib = reporter.times.find(b);
        if (ia == reporter.times.end() || ib == reporter.times.end() || ib->second <= 0) return;
        std::printf("ratio %s %.2f\n", name, ia->second / ib->second);
    };
    // The console reporter leaves a colour reset at the start of the line.
    std::printf("\n");
    ratio("escape_mixed_vs_copy", "BM_EscapeMixed", "BM_CopyMixed");
    ratio("escape_plain_vs_copy", "BM_EscapeIntoPlain", "BM_CopyPlain");
    ratio("unescape_mixed_vs_copy", "BM_UnescapeMixed", "BM_CopyEscapedMixed");
    ratio("escape_sparse_vs_copy", "BM_EscapeSparse", "BM_CopySparse");
    ratio("unescape_sparse_vs_copy", "BM_UnescapeSparse", "BM_CopyEscapedSparse");
    ratio("escape_mixed_buffer_vs_copy", "BM_BufferEscapeMixed", "BM_BufferCopyMixed");
    ratio("unescape_mixed_buffer_vs_copy", "BM_BufferUnescapeMixed", "BM_BufferCopyEscapedMixed");
    ratio("escape_sparse_buffer_vs_copy", "BM_BufferEscapeSparse", "BM_BufferCopySparse");
    ratio("unescape_sparse_buffer_vs_copy", "BM_BufferUnescapeSparse", "BM_BufferCopyEscapedSparse");
    steadyRatio("escape_mixed_buffer_fastest_vs_copy", mixedText(), false);
    steadyRatio("unescape_mixed_buffer_fastest_vs_copy", escapedMixed(), true);
    steadyRatio("escape_sparse_buffer_fastest_vs_copy", sparseText(), false);
    steadyRatio("unescape_sparse_buffer_fastest_vs_copy", escapedSparse(), true);
    return 0;
}
