#pragma once
// One channel of a server: its properties, its sub-channels, the clients in
// it, the clients subscribed to it and the time since which it and
// everything below it has been empty. Created and destroyed by ChanClients.

#include <cstdint>
#include <map>
#include <memory_resource>
#include <vector>

#include "common/chanclients/channelcontainer.h"
#include "common/variables.h"

class Client;

class Channel : public Variables, public ChannelContainer {
public:
    // The properties are copied into `memory` unless they are there already
    // (null: the ordinary heap), which also holds the lists' nodes.
    Channel(uint64_t schandlerId, uint64_t channelId, ChannelContainer* parent, Variables properties,
            std::pmr::memory_resource* memory = nullptr);
    ~Channel() override;

    Channel* asChannel() override { return this; }

    // Applies the permanence rule of a channel parent before the base checks.
    void addSubchannel(Channel* channel, uint32_t& error) override;

    uint64_t getChannelID() const { return m_channelId; }
    uint64_t getSCHandlerID() const { return m_schandlerId; }
    // Null at the top level.
    Channel* getParentChannel() const;
    uint64_t getParentChannelID() const;
    Channel* getNextChannel() const { return m_pNext; }
    Channel* getPreviousChannel() const { return m_pPrev; }

    // 0 or the first failing check's code (0x0604, 0x0605, 0x0606, 0x0306, 0x0307).
    static uint32_t validateProperties(const Variables& properties);

    bool isPermanent() const;
    bool isSemiPermanent() const;

    uint32_t addClient(Client* client);
    uint32_t removeClient(uint16_t clientId);
    // removeClient here and addClient in `target` with this channel's list
    // entry handed over instead of freed and made again (both channels take
    // their lists' memory from the same model). 0 or ERROR_invalid_clientid.
    uint32_t moveClientTo(uint16_t clientId, Channel* target);
    size_t getClientCount() const { return m_ChannelClientList.size(); }
    // Ids of the clients in this channel (not below it), ascending.
    void collectClientIds(std::vector<uint16_t>& ids) const;

    uint32_t subscribeClient(Client* client);
    bool isClientSubscribed(uint16_t clientId) const;
    uint32_t removeSubscriber(uint16_t clientId);
    size_t getSubscriberCount() const { return m_SubscriberList.size(); }

    void setParent(ChannelContainer* newParent);

    // Empty-since times are milliseconds of CustomTime::wideNow(), 0 while
    // a client is in the channel or below it.
    void updateEmptySince(uint64_t tick, bool propagate);
    void setEmptySince(uint64_t tick) { m_emptySince = tick; }
    void clearEmptySince() { m_emptySince = 0; }
    uint64_t getEmptySince() const { return m_emptySince; }
    // False while the empty-since time is 0; else whole seconds since then.
    bool getSecondsEmpty(uint64_t now, uint32_t& seconds) const;
    // The empty-since time of a channel that a server reports empty for
    // `seconds` at the wide clock's reading `now`. Never 0 (that would read
    // as occupied): a span reaching back past the clock's start (only a
    // test clock set near 0 allows one) gives the oldest time, 1.
    static uint64_t emptySinceSecondsBefore(uint64_t now, int32_t seconds);
    // No client in this channel or below it (`skip` and its family ignored).
    bool isFamilyEmpty(const Channel* skip) const;

private:
    friend class ChannelContainer;
    uint64_t m_schandlerId;
    uint64_t m_channelId;
    Channel* m_pPrev = nullptr;
    Channel* m_pNext = nullptr;
    std::pmr::map<uint16_t, Client*> m_ChannelClientList;
    std::pmr::map<uint16_t, Client*> m_SubscriberList;
    // On the wide 64-bit clock rather than the 32-bit process tick: that
    // tick wraps after 49.7 days of uptime, and a server's
    // "empty for" longer than the uptime wrapped below it, so the time read
    // as 0 seconds, or (clamped to 0) as an occupied channel, and the
    // temporary channel's countdown and the question before making a
    // channel temporary named the wrong time.
    uint64_t m_emptySince = 0;
};
