#pragma once
// The channel and client model of one server connection. Owns every channel
// and client. Holds no lock: the connection handler serialises every call and
// every use of the objects it returns.

#include <cstdint>
#include <memory>
#include <memory_resource>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "common/chanclients/channel.h"
#include "common/chanclients/channelcontainer.h"
#include "common/chanclients/client.h"
#include "common/chanclients/modelmemory.h"
#include "common/modelslabs.h"

// Holds the model's memory; a base before ChannelContainer, so that it is
// made before and destroyed after everything that takes memory from it.
struct ChanClientsMemory {
    ModelSlabs m_slabs;
};

class ChanClients : private ChanClientsMemory, public ChannelContainer {
public:
    explicit ChanClients(uint64_t schandlerId);
    ~ChanClients() override;

    // Null when unknown. Constant time.
    Channel* getChannel(uint64_t channelId) const;
    // Inline: every public client getter starts with it.
    Client* findClient(uint16_t clientId) const {
        return clientId < m_Clients.size() ? m_Clients[clientId].get() : nullptr;
    }

    // The memory of the model's tables, objects and lists. A table built in
    // it is taken over by addClient/addChannel without a copy; any other is
    // copied into it there.
    std::pmr::memory_resource* getMemory() { return &m_slabs; }
    const ModelSlabs& getSlabs() const { return m_slabs; }

    // Path of escaped names joined by "/" from the top level down, or "/id".
    uint64_t getChannelIDFromPath(const std::string& path) const;
    void collectChannelIds(std::vector<uint64_t>& ids) const;  // ascending
    void collectClientIds(std::vector<uint16_t>& ids) const;   // ascending

    // Result the channel id, or 0 with `error` set. `emptySince` 0 keeps the
    // creation tick.
    uint64_t addChannel(uint64_t channelId, uint64_t parentId, Variables properties, uint32_t& error,
                        uint64_t emptySince = 0);
    uint32_t editChannel(uint64_t channelId, const Variables& changes);
    uint32_t moveChannel(uint64_t channelId, uint64_t newParentId, uint64_t order);
    uint32_t delChannel(uint64_t channelId);

    // `clientId` 0 allocates one. Result the client id, or 0 with `error`.
    uint16_t addClient(uint16_t clientId, uint64_t channelId, Variables properties, uint32_t& error);
    uint32_t editClient(uint16_t clientId, const Variables& changes);
    uint32_t moveClient(uint16_t clientId, uint64_t targetChannelId);
    void delClient(uint16_t clientId);

    // A free client id, 0 when none.
    uint16_t getNewClientID();

    uint64_t getDefaultChannelID() const { return m_defaultChannelId; }
    uint64_t getSCHandlerID() const { return m_schandlerId; }
    size_t getChannelCount() const { return m_Channels.size(); }
    size_t getClientCount() const { return m_clientCount; }
    uint16_t getClientIDSeq() const { return m_iClientIDSeq; }
    // For tests of the id allocation.
    void setClientIDSeq(uint16_t seq) { m_iClientIDSeq = seq; }

    void updateEmptySinceAfterLeave(Channel* channel, bool setSelf, bool propagate);

    // Process-wide tick of the last clock check (shared by all connections).
    static uint64_t getLastClockCheckTick();
    static void setLastClockCheckTick(uint64_t tick);

private:
    void clearEmptySinceUpwards(Channel* channel);
    // The client made, stored and counted; its nickname is the caller's.
    uint16_t enterClient(uint16_t clientId, Channel* channel, Variables properties, uint32_t& error);
    ChannelContainer* containerOf(Channel* channel) const;

    uint64_t m_schandlerId;
    uint64_t m_defaultChannelId = 0;
    uint16_t m_iClientIDSeq = 0;
    uint32_t m_clientIdLimit = 1;
    std::pmr::unordered_map<uint64_t, modelmemory::Owned<Channel>> m_Channels;
    // Client ids are 16-bit, so the table is indexed by the id itself: one
    // memory access per lookup however many clients there are. It grows to
    // the highest id seen.
    std::vector<modelmemory::Owned<Client>> m_Clients;
    size_t m_clientCount = 0;
    std::pmr::unordered_map<std::pmr::string, uint16_t, modelmemory::NameHash, modelmemory::NameEqual> m_Nicknames;
};
