// Raw bytes as the answer to "_vmx._udp.game.test" SRV: parsing must never
// read outside the message, and every record it keeps must be choosable.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "srvanswer.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::string owner = "_vmx._udp.game.test";
    std::vector<SrvRecord> records;
    const unsigned status = SrvAnswer::parse(data, size, -1, owner, records);
    if (status == 0) {
        for (int draw : {0, 8191, 8192, 32767}) {
            const int chosen = SrvAnswer::choose(records, draw);
            if (records.empty() ? chosen != -1 : (chosen < 0 || static_cast<size_t>(chosen) >= records.size()))
                __builtin_trap();
        }
    }
    // The same bytes with the id checked must not behave differently in safety.
    if (size >= 2) SrvAnswer::parse(data, size, (data[0] << 8) | data[1], owner, records);
    return 0;
}
