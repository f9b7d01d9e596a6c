#include "tools/webserverlist/serverlistprotocol.h"

#include "accounting/sockets.h"

namespace Vocamesh3WebList::ServerListProtocol {

IOBuffer::Ptr handshake() {
    auto b = IOBuffer::create();
    b->writeBytes(kHandshakeTag, sizeof kHandshakeTag);
    b->writeUInt32(kProtocolVersion);
    return b;
}

IOBuffer::Ptr newRequest(RequestType type) {
    auto b = IOBuffer::create();
    b->writeUInt32(0);
    b->writeUInt8(type);
    return b;
}

void finishRequest(IOBuffer& request) {
    request.setPosition(0);
    request.writeUInt32(static_cast<uint32_t>(request.size() - 4));
    request.setPosition(static_cast<int32_t>(request.size()));
}

IOBuffer::Ptr endRequest() {
    auto b = newRequest(kRequestEnd);
    finishRequest(*b);
    return b;
}

void writeFindServers(IOBuffer& request, uint32_t timestamp, const FindServerFilter& filter) {
    request.writeUInt32(timestamp);
    request.writeVarUInt32(filter.mask);
    if (filter.mask & FindServerFilter::kMaxClientsMinBit) request.writeVarUInt32(filter.maxClientsMin);
    if (filter.mask & FindServerFilter::kMaxClientsMaxBit) request.writeVarUInt32(filter.maxClientsMax);
    if (filter.mask & FindServerFilter::kClientsMinBit) request.writeVarUInt32(filter.clientsMin);
    if (filter.mask & FindServerFilter::kClientsMaxBit) request.writeVarUInt32(filter.clientsMax);
    if (filter.mask & FindServerFilter::kNameMask) request.writeString(filter.name);
    if (filter.mask & FindServerFilter::kLocationMask) request.writeVarUInt32(filter.locationId);
}

void writeNames(IOBuffer& request, uint32_t timestamp, const std::set<int>& regionIds, const std::set<int>& cityIds,
                uint8_t flags) {
    request.writeUInt32(timestamp);
    request.writeVarUInt32(static_cast<uint32_t>(regionIds.size()));
    request.writeVarUInt32(static_cast<uint32_t>(cityIds.size()));
    request.writeUInt8(flags);
    for (int id : regionIds) request.writeVarUInt32(static_cast<uint32_t>(id));
    for (int id : cityIds) request.writeVarUInt32(static_cast<uint32_t>(id));
}

void writeRegions(IOBuffer& request, uint32_t timestamp, uint32_t countryId) {
    request.writeUInt32(timestamp);
    request.writeVarUInt32(countryId);
}

void writeCities(IOBuffer& request, uint32_t timestamp, uint32_t regionId) {
    request.writeUInt32(timestamp);
    request.writeVarUInt32(regionId);
}

bool answerLengthAcceptable(uint32_t length) { return length >= 1 && length <= kMaxAnswerLength; }

ClientError readAnswerHead(IOBuffer& answer, AnswerHead& head) {
    head = AnswerHead{};
    head.status = answer.readInt8();
    if (head.status < CE_SERVER_DB_OUT_OF_SYNC || head.status > CE_NO_ERROR) return CE_READ_ERROR;
    if (head.status == CE_TOO_MANY_QUERIES) head.pauseSeconds = answer.readVarUInt32();
    if (head.status == CE_NO_ERROR) head.timestamp = answer.readUInt32();
    return static_cast<ClientError>(head.status);
}

void readServerRecords(IOBuffer& answer, std::list<ServerData>& out, std::set<int>& cityIds) {
    int32_t count = static_cast<int32_t>(answer.readUInt32());
    for (int32_t i = 0; i < count; ++i) {
        ServerData d;
        d.cityId = answer.readVarUInt32();
        d.name = answer.readString();
        d.maxClients = static_cast<uint16_t>(answer.readVarUInt32());
        d.currentClients = static_cast<uint16_t>(answer.readVarUInt32());
        d.flags = answer.readVarUInt32();
        bool ipv6 = (d.flags & ServerData::kFlagIPv6) != 0;
        uint8_t address[16];
        size_t addressLength = ipv6 ? 16 : 4;
        answer.readBytes(address, addressLength);
        uint8_t port[2];
        answer.readBytes(port, 2);
        d.port = static_cast<uint16_t>(port[0] | port[1] << 8);
        if (!Vocamesh3Accounting::addressToText(address, addressLength,
                                                ipv6 ? Vocamesh3Accounting::kFamilyIPv6
                                                     : Vocamesh3Accounting::kFamilyIPv4,
                                                d.address, true))
            continue;
        cityIds.insert(static_cast<int>(d.cityId));
        out.push_back(std::move(d));
    }
}

std::set<int> readIdList(IOBuffer& answer) {
    std::set<int> ids;
    int32_t count = static_cast<int32_t>(answer.readUInt32());
    for (int32_t i = 0; i < count; ++i) ids.insert(static_cast<int>(answer.readVarUInt32()));
    return ids;
}

void readNames(IOBuffer& answer, const std::set<int>& ids, bool withParents, std::map<int, std::string>& names,
               std::map<int, int>& parents) {
    for (int id : ids) {
        std::string name = answer.readString();
        if (withParents) parents[id] = static_cast<int>(answer.readVarUInt32());
        names[id] = std::move(name);
    }
}

}  // namespace Vocamesh3WebList::ServerListProtocol
