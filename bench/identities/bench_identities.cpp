// The security level search: counters tried per second by the library's
// improvement over fixed identities, against a bare LibTomCrypt SHA-1 loop
// over a key text of the same size followed by the decimal counter (the
// least any search of this kind does per counter).

#include <tomcrypt.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include <vmxclient/vmxclient.h>

namespace {

using Clock = std::chrono::steady_clock;

double secondsSince(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

uint64_t counterOf(const std::string& identity) {
    const size_t v = identity.find('V');
    return v == std::string::npos ? 0 : std::stoull(identity.substr(0, v));
}

// Counters per second of a bare loop hashing text + counter.
double bareRate(const std::string& text, uint64_t counters) {
    unsigned char digest[20];
    unsigned zeros = 0;
    const auto start = Clock::now();
    for (uint64_t c = 0; c < counters; ++c) {
        const std::string input = text + std::to_string(c);
        hash_state md;
        sha1_init(&md);
        sha1_process(&md, reinterpret_cast<const unsigned char*>(input.data()), static_cast<unsigned long>(input.size()));
        sha1_done(&md, digest);
        zeros += digest[0] == 0;
    }
    const double s = secondsSince(start);
    std::printf("bare sha1: %llu counters in %.3f s (%u)\n", static_cast<unsigned long long>(counters), s, zeros);
    return double(counters) / s;
}

}  // namespace

int main() {
    EventCallbackTable events{};
    if (vmxclient_initClientLib(&events, nullptr, LogType_NONE, nullptr, "./") != 0) return 1;
    constexpr int kIdentities = 4;
    constexpr unsigned kTarget = 18;
    uint64_t tried = 0;
    double seconds = 0;
    size_t keyText = 0;
    for (int i = 0; i < kIdentities; ++i) {
        char* made = nullptr;
        if (vmxclient_createIdentity(&made) != 0) return 1;
        const std::string identity = made;
        vmxclient_freeMemory(made);
        keyText = identity.size() - identity.find('V') - 1;
        char* improved = nullptr;
        const auto start = Clock::now();
        if (vmxclient_improveIdentitySecurityLevel(identity.c_str(), kTarget, &improved) != 0) return 1;
        seconds += secondsSince(start);
        tried += counterOf(improved) - counterOf(identity);
        vmxclient_freeMemory(improved);
    }
    const double improverRate = double(tried) / seconds;
    std::printf("improver: %llu counters in %.3f s\n", static_cast<unsigned long long>(tried), seconds);
    const double bare = bareRate(std::string(keyText, 'A'), tried > 100000 ? tried : 100000);
    vmxclient_destroyClientLib();
    // Above 1: the improver tries fewer counters per second than the bare
    // loop.
    std::printf("ratio identity_improver_vs_bare_sha1 %.3f\n", bare / improverRate);
    return 0;
}
