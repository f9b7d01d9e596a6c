// Decoding one full 8192-byte find-servers answer, against a plain copy of the
// same bytes. Prints records per second and the decode/copy time ratio.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <list>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "tools/webserverlist/serverlistprotocol.h"

using namespace Vocamesh3WebList;
using namespace Vocamesh3WebList::ServerListProtocol;

namespace {

struct Answer {
    std::vector<uint8_t> payload;
    int records = 0;
};

// Status 0, time stamp, count, then alternating IPv4 and IPv6 records until
// the payload is exactly the largest an answer may be.
const Answer& fullAnswer() {
    static const Answer answer = [] {
        Answer a;
        std::vector<IOBuffer::Ptr> records;
        size_t used = 1 + 4 + 4;
        for (int i = 0;; ++i) {
            auto r = IOBuffer::create();
            r->writeVarUInt32(100 + static_cast<uint32_t>(i % 50));
            r->writeString("Server number " + std::to_string(i));
            r->writeVarUInt32(512);
            r->writeVarUInt32(static_cast<uint32_t>(i % 512));
            bool v6 = i % 2;
            r->writeVarUInt32(v6 ? 6 : 1);
            uint8_t addr[16] = {0x20, 0x01, 0x0d, 0xb8, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, static_cast<uint8_t>(i)};
            uint8_t addr4[4] = {192, 0, 2, static_cast<uint8_t>(i)};
            r->writeBytes(v6 ? addr : addr4, v6 ? 16 : 4);
            r->writeUInt8(0x87);
            r->writeUInt8(0x24);
            if (used + r->size() > kMaxAnswerLength) break;
            used += r->size();
            records.push_back(r);
        }
        auto b = IOBuffer::create();
        b->writeUInt8(0);
        b->writeUInt32(7);
        b->writeUInt32(static_cast<uint32_t>(records.size()));
        for (auto& r : records) b->writeBytes(r->data(), static_cast<uint32_t>(r->size()));
        while (b->size() < kMaxAnswerLength) b->writeUInt8(0);  // trailing bytes are never read
        a.payload.assign(b->data(), b->data() + b->size());
        a.records = static_cast<int>(records.size());
        return a;
    }();
    return answer;
}

void BM_DecodeServerAnswer(benchmark::State& state) {
    const Answer& a = fullAnswer();
    for (auto _ : state) {
        auto b = IOBuffer::create(a.payload.size());
        std::memcpy(b->data(), a.payload.data(), a.payload.size());
        AnswerHead head;
        readAnswerHead(*b, head);
        std::list<ServerData> servers;
        std::set<int> cities;
        readServerRecords(*b, servers, cities);
        benchmark::DoNotOptimize(servers);
    }
    state.SetItemsProcessed(state.iterations() * a.records);
    state.counters["records"] = a.records;
}

void BM_CopyAnswerBytes(benchmark::State& state) {
    const Answer& a = fullAnswer();
    for (auto _ : state) {
        auto b = IOBuffer::create(a.payload.size());
        std::memcpy(b->data(), a.payload.data(), a.payload.size());
        benchmark::DoNotOptimize(b->data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(a.payload.size()));
}

BENCHMARK(BM_DecodeServerAnswer);
BENCHMARK(BM_CopyAnswerBytes);

class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& r : runs) {
            double t = r.GetAdjustedRealTime();
            if (r.benchmark_name().find("Decode") != std::string::npos) m_decode = t;
            if (r.benchmark_name().find("Copy") != std::string::npos) m_copy = t;
        }
        ConsoleReporter::ReportRuns(runs);
    }
    double m_decode = 0, m_copy = 0;
};

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const Answer& a = fullAnswer();
    if (reporter.m_decode > 0 && reporter.m_copy > 0) {
        std::printf("8192-byte answer: %d records; decode %.0f ns, copy %.0f ns; decode/copy ratio %.1f; %.0f records/s\n",
                    a.records, reporter.m_decode, reporter.m_copy, reporter.m_decode / reporter.m_copy,
                    a.records * 1e9 / reporter.m_decode);
        std::printf("ratio serverlist_decode_vs_copy %.1f\n", reporter.m_decode / reporter.m_copy);
    }
    return 0;
}
