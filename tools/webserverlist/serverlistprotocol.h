#pragma once
// Frames of the server-list service: the handshake, length-prefixed requests
// and answers, and the decoders of the answer bodies. Everything that comes
// from the network is read through IOBuffer, whose reads never pass the end of
// the frame; no count read from an answer is used to size an allocation.

#include <cstdint>
#include <list>
#include <map>
#include <set>
#include <string>

#include "accounting/iobuffer.h"
#include "tools/webserverlist/clienterror.h"
#include "tools/webserverlist/findserverfilter.h"
#include "tools/webserverlist/serverdata.h"

namespace Vocamesh3WebList::ServerListProtocol {

using Vocamesh3Accounting::IOBuffer;

inline constexpr uint16_t kServicePort = 2010;
inline constexpr uint32_t kProtocolVersion = 1;
inline constexpr char kHandshakeTag[4] = {'V', 'M', 'X', 'W'};
inline constexpr uint32_t kMaxAnswerLength = 8192;

enum RequestType : uint8_t {
    kRequestEnd = 0,
    kRequestFindServers = 1,
    kRequestNames = 2,
    kRequestRegions = 3,
    kRequestCities = 4,
};

// Flags of the names request.
inline constexpr uint8_t kNamesWantRegionParents = 0x1;
inline constexpr uint8_t kNamesWantCityParents = 0x2;

// "VMXW" and the protocol version; not framed.
IOBuffer::Ptr handshake();
// A buffer holding the 4-byte length placeholder and the request type.
IOBuffer::Ptr newRequest(RequestType type);
// Writes the payload length over the placeholder; the cursor ends at the end.
void finishRequest(IOBuffer& request);

IOBuffer::Ptr endRequest();
void writeFindServers(IOBuffer& request, uint32_t timestamp, const FindServerFilter& filter);
void writeNames(IOBuffer& request, uint32_t timestamp, const std::set<int>& regionIds, const std::set<int>& cityIds,
                uint8_t flags);
void writeRegions(IOBuffer& request, uint32_t timestamp, uint32_t countryId);
void writeCities(IOBuffer& request, uint32_t timestamp, uint32_t regionId);

// 1 to kMaxAnswerLength.
bool answerLengthAcceptable(uint32_t length);

struct AnswerHead {
    int8_t status = 0;
    uint32_t timestamp = 0;     // status 0 only
    uint32_t pauseSeconds = 0;  // status CE_TOO_MANY_QUERIES only
};
// Reads the status byte and what belongs to it. CE_READ_ERROR for a status
// byte outside -11..0 (nothing further read); else the status itself. Throws
// VMXAIOBufferException when the payload ends early.
ClientError readAnswerHead(IOBuffer& answer, AnswerHead& head);

// Server records after status and time stamp. Records whose address cannot be
// turned into text are dropped; the city ids of the kept ones are collected.
void readServerRecords(IOBuffer& answer, std::list<ServerData>& out, std::set<int>& cityIds);
// "u32 count; that many var ids" of the regions and cities answers.
std::set<int> readIdList(IOBuffer& answer);
// One name per id in the order sent, each followed by a var parent when asked.
void readNames(IOBuffer& answer, const std::set<int>& ids, bool withParents, std::map<int, std::string>& names,
               std::map<int, int>& parents);

}  // namespace Vocamesh3WebList::ServerListProtocol
