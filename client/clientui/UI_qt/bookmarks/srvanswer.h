#pragma once
// Reading a DNS answer to an SRV question and choosing one of its records.
// Works on the raw message bytes so every check can be fed hostile input.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

struct SrvRecord {
    uint16_t priority = 0;
    uint16_t weight = 0;
    uint16_t port = 0;
    std::string target;
};

class SrvAnswer {
public:
    // Parses `message` as the answer to the SRV question for `owner` (ASCII
    // form). The answer must carry `expectedId` (or any id when negative),
    // rcode NOERROR and exactly the one question (owner, SRV, IN). Records of
    // other types or other owners are skipped. Returns 0, or 0x0706 on any
    // failure; `records` is filled in answer order.
    static unsigned parse(const unsigned char* message, size_t length, int expectedId,
                          const std::string& owner, std::vector<SrvRecord>& records);

    // The weighted choice among the records of the lowest priority: with a
    // weight sum of 0 the first one, else the first whose running share of
    // the weights reaches draw / 32767. When rounding leaves the sum short of
    // 1 the last of them is taken. Returns the index into `records`, or -1
    // for an empty list.
    static int choose(const std::vector<SrvRecord>& records, int draw);

    // Host names compare without letter case and without a trailing dot.
    static bool sameName(const std::string& a, const std::string& b);
};
