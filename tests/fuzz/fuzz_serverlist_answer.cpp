// Feeds arbitrary bytes to the server-list answer decoding: the length field,
// the status head and the body decoder chosen by the first input byte.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <list>
#include <map>
#include <set>
#include <string>

#include "accounting/vmxaexception.h"
#include "tools/webserverlist/serverlistprotocol.h"

using namespace Vocamesh3WebList;
using namespace Vocamesh3WebList::ServerListProtocol;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    uint8_t kind = data[0];
    ++data;
    --size;
    if (size < 4) return 0;
    uint32_t length = static_cast<uint32_t>(data[0]) | static_cast<uint32_t>(data[1]) << 8 |
                      static_cast<uint32_t>(data[2]) << 16 | static_cast<uint32_t>(data[3]) << 24;
    if (!answerLengthAcceptable(length)) return 0;
    data += 4;
    size -= 4;
    // A short payload is what a truncated read would leave: only what arrived.
    size_t have = size < length ? size : length;
    auto answer = IOBuffer::create(length);
    if (have) std::memcpy(answer->data(), data, have);
    try {
        AnswerHead head;
        if (readAnswerHead(*answer, head) != CE_NO_ERROR) return 0;
        switch (kind % 4) {
            case 0: {
                std::list<ServerData> servers;
                std::set<int> cities;
                readServerRecords(*answer, servers, cities);
                break;
            }
            case 1:
                readIdList(*answer);
                break;
            case 2: {
                std::map<int, std::string> names;
                std::map<int, int> parents;
                readNames(*answer, {1, 5, 9, 70000}, true, names, parents);
                readNames(*answer, {2, 3}, false, names, parents);
                break;
            }
            default: {
                // Reads in a mixed order keep the cursor checks honest.
                answer->readVarUInt32();
                answer->readString();
                uint8_t sink[18];
                answer->readBytes(sink, sizeof sink);
                answer->readUInt32();
                break;
            }
        }
    } catch (const Vocamesh3Accounting::VMXAIOBufferException&) {
    }
    return 0;
}
