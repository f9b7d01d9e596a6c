#pragma once
// One client visible on a server connection: its properties, its channel,
// the channels it is subscribed to, and the 3D position and trailing voice
// byte that the connection handler keeps for it.

#include <cstdint>
#include <map>
#include <memory_resource>

#include "common/chanclients/modelmemory.h"

#include "common/variables.h"

class Channel;

class Client : public Variables {
public:
    // Enters `channel` (when given) and subscribes to it; `error` is 0.
    // The properties are copied into `memory` unless they are there already
    // (null: the ordinary heap), which also holds the subscriptions' nodes.
    Client(uint64_t schandlerId, uint16_t clientId, Channel* channel, Variables properties, uint32_t& error,
           std::pmr::memory_resource* memory = nullptr);
    ~Client() override;

    uint16_t getClientID() const { return m_clientId; }
    Channel* getChannel() const { return m_pChannel; }
    void setChannel(Channel* channel) { m_pChannel = channel; }
    // 0 when in no channel.
    uint64_t getClientChannelID() const;

    void channelSubscribe(Channel* channel);
    void channelUnsubscribe(uint64_t channelId);
    bool isSubscribedTo(uint64_t channelId) const { return m_Subscriptions.count(channelId) != 0; }
    size_t getSubscriptionCount() const { return m_Subscriptions.size(); }

    // A null pointer changes nothing.
    void set3DPosition(const float* position);
    void get3DPosition(float position[3]) const;

    void setVoiceTrailingByte(uint8_t value) { m_voiceTrailingByte = value; }
    uint8_t getVoiceTrailingByte() const { return m_voiceTrailingByte; }

    // Check of a table of changed properties: 0, 0x0602, 0x0604 or 0x0605.
    static uint32_t validateProperties(const Variables& changes);

private:
    uint16_t m_clientId;
    uint64_t m_schandlerId;
    Channel* m_pChannel;
    std::pmr::map<uint64_t, Channel*> m_Subscriptions;
    float m_position[3] = {0.0f, 0.0f, 0.0f};
    uint8_t m_voiceTrailingByte = 255;
};
