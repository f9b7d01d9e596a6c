/*
 * Ties a client to the channel it is in and to those it subscribes to, and checks changed client
 * properties. Both ties have two sides: the constructor enters through the channel's addClient,
 * and the destructor takes the client off each subscribed channel before leaving its own. Those
 * channels must therefore still exist when the client is destroyed. channelSubscribe and
 * channelUnsubscribe update the client's side alone.
 */
#include "common/chanclients/client.h"

#include <utility>

#include "common/chanclients/channel.h"
#include "common/modelsupport.h"
#include "common/properties.h"

namespace {
const char* const kChannel = "Client";

// 0, 0x0604 when the text is not well-formed UTF-8, 0x0605 when it is set
// and longer than `maxChars` characters (or shorter than `minChars`).
uint32_t checkText(const Variables& changes, uint64_t property, uint64_t minChars, uint64_t maxChars,
                   bool onlyWhenSet) {
    const std::string text = changes.getVariableAsString(property);
    const bool set = changes.isVariableSet(property);
    if (onlyWhenSet && !set) return 0;
    // Runs before the test for a set property, so unless onlyWhenSet is true even an unset text
    // must be well-formed.
    if (!isValidUtf8(text)) return ERROR_convert_error;
    if (!set) return 0;
    // Limits count characters, not bytes: three two-byte letters have length 3 and satisfy a
    // minimum of 3.
    uint64_t length = utf8Length(text);
    if (length < minChars || length > maxChars) return ERROR_invalid_parameter_size;
    return 0;
}
}  // namespace

Client::Client(uint64_t schandlerId, uint16_t clientId, Channel* channel, Variables properties,
               uint32_t& error, std::pmr::memory_resource* memory)
    : Variables(std::move(properties), memory),
      m_clientId(clientId),
      m_schandlerId(schandlerId),
      m_pChannel(channel),
      m_Subscriptions(modelmemory::orHeap(memory)) {
    if (channel != nullptr) {
        // Cleared so that addClient meets a client that is in no channel yet; this constructor
        // does not set it again.
        m_pChannel = nullptr;
        uint32_t r = channel->addClient(this);
        if (r != 0) modelAssert("error == ERROR_ok", __FILE__, __LINE__, kChannel, m_schandlerId);
    }
    error = 0;
}

Client::~Client() {
    // removeSubscriber must not erase from m_Subscriptions, which would invalidate this loop's
    // iterator.
    for (auto& entry : m_Subscriptions) entry.second->removeSubscriber(m_clientId);
    m_Subscriptions.clear();
    if (m_pChannel != nullptr) {
        uint32_t r = m_pChannel->removeClient(m_clientId);
        if (r != 0) modelAssert("error == ERROR_ok", __FILE__, __LINE__, kChannel, m_schandlerId);
    }
}

uint64_t Client::getClientChannelID() const { return m_pChannel ? m_pChannel->getChannelID() : 0; }

void Client::channelSubscribe(Channel* channel) {
    uint64_t id = channel->getChannelID();
    // emplace leaves an existing entry untouched, so a repeated subscription is only logged.
    if (!m_Subscriptions.emplace(id, channel).second) {
        logMessage("channelSubscribe() Already subscribed to the channel", LogLevel_ERROR, kChannel, m_schandlerId);
        return;
    }
}

void Client::channelUnsubscribe(uint64_t channelId) {
    auto it = m_Subscriptions.find(channelId);
    if (it == m_Subscriptions.end()) {
        logMessage("channelUnsubscribe(" + uint64ToString(channelId) + ") Could not find channel in subscription list",
                   LogLevel_ERROR, kChannel, m_schandlerId);
        return;
    }
    m_Subscriptions.erase(it);
}

void Client::set3DPosition(const float* position) {
    if (position == nullptr) return;
    m_position[0] = position[0];
    m_position[1] = position[1];
    m_position[2] = position[2];
}

void Client::get3DPosition(float position[3]) const {
    position[0] = m_position[0];
    position[1] = m_position[1];
    position[2] = m_position[2];
}

uint32_t Client::validateProperties(const Variables& changes) {
    // The first failure ends the chain. An unset nickname passes, but one set to empty text has
    // length 0, below 3, and is refused; an empty away message is accepted.
    uint32_t r = checkText(changes, client_nickname, 3, 30, true);
    if (r == 0) r = checkText(changes, client_nickname_phonetic, 0, 30, false);
    if (r == 0) r = checkText(changes, client_away_message, 0, 80, false);
    if (r == 0) r = checkText(changes, client_talk_request_msg, 0, 50, false);
    if (r == 0) r = checkText(changes, client_description, 0, 200, false);
    if (r != 0) return r;
    // The mere presence of one of these refuses the whole table, whatever its value.
    if (changes.isVariableSet(client_unique_identifier) || changes.isVariableSet(client_flag_talking) ||
        changes.isVariableSet(client_input_deactivated)) {
        return ERROR_invalid_parameter;
    }
    return 0;
}
