/*
 * Keeps one channel's client and subscriber lists in step with the links the clients hold back to
 * it, checks channel properties, and tracks how long the channel has been empty. Entering a
 * channel also subscribes the client, while leaving does not unsubscribe it, so the two lists can
 * differ. Adding, removing and moving clients leave the empty-since time alone; the caller must
 * update it separately. Both lists hold plain pointers, so a client must be taken out of them
 * before it is destroyed.
 */
#include "common/chanclients/channel.h"

#include <string>
#include <string_view>
#include <utility>

#include "common/chanclients/client.h"
#include "common/chanclients/modelconstants.h"
#include "common/modelsupport.h"
#include "common/properties.h"

namespace {
const char* const kChannel = "Channel";

// Length checks read the text once; a text over the limit is refused
// whatever it holds.
bool longerThanChars(std::string_view text, uint64_t limit) { return utf8Length(text) > limit; }

// A text property read in place (a description may be 8 KiB, and every
// listed channel is checked); a property of another type as its text form.
class TextOf {
public:
    // The view points either into the property set or into m_copy, so the set must outlive this
    // object and stay unchanged while the view is in use.
    TextOf(const Variables& p, uint64_t index) {
        if (p.isValidVariable(index) && p.getSlot(index).type == vt_string) {
            m_view = p.getSlot(index).value.s.view();
        } else {
            m_copy = p.getVariableAsString(index);
            m_view = m_copy;
        }
    }
    std::string_view view() const { return m_view; }

private:
    std::string m_copy;
    std::string_view m_view;
};
}  // namespace

Channel::Channel(uint64_t schandlerId, uint64_t channelId, ChannelContainer* parent, Variables properties,
                 std::pmr::memory_resource* memory)
    : Variables(std::move(properties), memory),
      ChannelContainer(parent, memory),
      m_schandlerId(schandlerId),
      m_channelId(channelId),
      m_ChannelClientList(modelmemory::orHeap(memory)),
      m_SubscriberList(modelmemory::orHeap(memory)) {
    m_emptySince = CustomTime::wideNow();
    // Replaces whatever password value came in with the properties, so the model holds only the
    // placeholder.
    setVariableAsString(channel_password, modelconstants::CHANNEL_PASSWORD_PLACEHOLDER);
}

Channel::~Channel() {
    if (!m_ChannelClientList.empty()) {
        modelAssert("m_ChannelClientList.empty()", __FILE__, __LINE__, kChannel, m_schandlerId);
    }
    // Take a copy: the clients do not touch this list, but keep the loop
    // independent of what they do.
    std::pmr::map<uint16_t, Client*> subscribers(m_SubscriberList.get_allocator());
    // Swapping pmr maps is defined only for equal allocators, which is why the local map is built
    // with the member's own allocator.
    subscribers.swap(m_SubscriberList);
    for (auto& entry : subscribers) entry.second->channelUnsubscribe(m_channelId);
    ChannelContainer* parent = getParentContainer();
    if (parent == nullptr) {
        modelAssert("getParentContainer()", __FILE__, __LINE__, kChannel, m_schandlerId);
    } else {
        // The parent is told by id, so it must still be alive here: children have to be destroyed
        // before their container.
        parent->removeSubchannel(m_channelId);
    }
}

bool Channel::isPermanent() const { return getVariableAsBool(channel_flag_permanent); }

bool Channel::isSemiPermanent() const { return getVariableAsBool(channel_flag_semi_permanent); }

void Channel::addSubchannel(Channel* channel, uint32_t& error) {
    bool childPermanent = channel->isPermanent();
    bool childSemi = channel->isSemiPermanent();
    if (!isPermanent()) {
        // A child may not be more lasting than its parent. A semi-permanent parent refuses only a
        // permanent child; a temporary parent refuses permanent and semi-permanent ones. A
        // permanent parent skips this test.
        if (isSemiPermanent() ? childPermanent : (childPermanent || childSemi)) {
            error = ERROR_permanent_channel_can_not_be_child_of_non_permanent_channel;
            return;
        }
    }
    ChannelContainer::addSubchannel(channel, error);
}

Channel* Channel::getParentChannel() const {
    ChannelContainer* parent = getParentContainer();
    return parent != nullptr ? parent->asChannel() : nullptr;
}

uint64_t Channel::getParentChannelID() const {
    Channel* parent = getParentChannel();
    return parent ? parent->getChannelID() : 0;
}

// The order of the checks decides which code is reported when several things are wrong.
// Description and topic are limited in bytes, name and phonetic name in characters: a name of 40
// two-byte characters takes 80 bytes and still passes.
uint32_t Channel::validateProperties(const Variables& p) {
    const TextOf nameText(p, channel_name);
    const std::string_view name = nameText.view();
    if (!isValidUtf8(name)) return ERROR_convert_error;
    if (TextOf(p, channel_description).view().size() > 8192) return ERROR_invalid_parameter_size;
    if (TextOf(p, channel_topic).view().size() > 255) return ERROR_invalid_parameter_size;
    if (name.empty()) return ERROR_missing_required_parameter;
    if (longerThanChars(name, 40)) return ERROR_invalid_parameter_size;
    const TextOf phoneticText(p, channel_name_phonetic);
    const std::string_view phonetic = phoneticText.view();
    if (!isValidUtf8(phonetic)) return ERROR_convert_error;
    if (longerThanChars(phonetic, 40)) return ERROR_invalid_parameter_size;
    const bool permanent = p.getVariableAsBool(channel_flag_permanent);
    const bool semiPermanent = p.getVariableAsBool(channel_flag_semi_permanent);
    const bool isDefault = p.getVariableAsBool(channel_flag_default);
    if (isDefault && !permanent) return ERROR_default_channel_requires_permanent;
    if (permanent && semiPermanent) return ERROR_invalid_channel_flags;
    if (p.getVariableAsBool(channel_flag_password) && isDefault) return ERROR_invalid_channel_flags;
    if (p.getVariableAsUInt(channel_codec_quality) > 10 || p.getVariableAsUInt(channel_codec) > 5) {
        return ERROR_invalid_channel_flags;
    }
    // Only an explicit limit of 0 on a temporary channel is refused; an unset limit passes.
    if (!permanent && !semiPermanent && p.isVariableSet(channel_maxclients) &&
        p.getVariableAsInt(channel_maxclients) == 0) {
        return ERROR_invalid_channel_flags;
    }
    return 0;
}

namespace {
// A server lists clients by ascending id, so an entering client's id is
// mostly above every id of the list: it goes to the end without a search.
bool insertById(std::pmr::map<uint16_t, Client*>& list, uint16_t id, Client* client) {
    // With ids 3 and 7 listed, 9 is appended, 5 takes the ordinary insert, and 7 also goes there,
    // which returns false and keeps the existing entry.
    if (list.empty() || list.rbegin()->first < id) {
        list.emplace_hint(list.end(), id, client);
        return true;
    }
    return list.emplace(id, client).second;
}

bool aboveAll(const std::pmr::map<uint16_t, Client*>& list, uint16_t id) {
    return list.empty() || list.rbegin()->first < id;
}
}  // namespace

uint32_t Channel::addClient(Client* client) {
    uint16_t id = client->getClientID();
    // A duplicate id returns before the client's channel link is touched.
    if (!insertById(m_ChannelClientList, id, client)) return ERROR_invalid_clientid;
    client->setChannel(this);
    // The client may have subscribed before entering. The cheap comparison with the highest id
    // avoids a lookup when it cannot be listed yet.
    if (aboveAll(m_SubscriberList, id) || !isClientSubscribed(id)) subscribeClient(client);
    return 0;
}

uint32_t Channel::removeClient(uint16_t clientId) {
    auto it = m_ChannelClientList.find(clientId);
    if (it == m_ChannelClientList.end()) return ERROR_invalid_clientid;
    // Must come before the erase, which invalidates the iterator.
    it->second->setChannel(nullptr);
    m_ChannelClientList.erase(it);
    return 0;
}

uint32_t Channel::moveClientTo(uint16_t clientId, Channel* target) {
    // A map node can be handed over only between maps with equal allocators; otherwise the entry
    // is freed here and made again in the target.
    if (m_ChannelClientList.get_allocator() != target->m_ChannelClientList.get_allocator()) {
        auto it = m_ChannelClientList.find(clientId);
        if (it == m_ChannelClientList.end()) return ERROR_invalid_clientid;
        // Fetched first, because removeClient erases the entry it is read from.
        Client* client = it->second;
        removeClient(clientId);
        return target->addClient(client);
    }
    // An unknown id gives an empty node handle, and nothing has changed at that point.
    auto entry = m_ChannelClientList.extract(clientId);
    if (entry.empty()) return ERROR_invalid_clientid;
    Client* client = entry.mapped();
    client->setChannel(nullptr);
    if (!target->m_ChannelClientList.insert(std::move(entry)).inserted) return ERROR_invalid_clientid;
    client->setChannel(target);
    if (!target->isClientSubscribed(clientId)) target->subscribeClient(client);
    return 0;
}

void Channel::collectClientIds(std::vector<uint16_t>& ids) const {
    for (const auto& entry : m_ChannelClientList) ids.push_back(entry.first);
}

uint32_t Channel::subscribeClient(Client* client) {
    uint16_t id = client->getClientID();
    // The client is told only about a new entry, so a repeated call does not notify it twice.
    if (!insertById(m_SubscriberList, id, client)) return ERROR_already_subscribed;
    client->channelSubscribe(this);
    return 0;
}

bool Channel::isClientSubscribed(uint16_t clientId) const { return m_SubscriberList.count(clientId) != 0; }

// Drops only this channel's side; the client is not told.
uint32_t Channel::removeSubscriber(uint16_t clientId) {
    auto it = m_SubscriberList.find(clientId);
    if (it == m_SubscriberList.end()) return ERROR_invalid_clientid;
    m_SubscriberList.erase(it);
    return 0;
}

void Channel::setParent(ChannelContainer* newParent) { setParentContainer(newParent); }

// Does nothing while clients are directly in this channel. Sub-channels are not checked here, so
// the caller must know they are empty, for example from isFamilyEmpty.
void Channel::updateEmptySince(uint64_t tick, bool propagate) {
    if (!m_ChannelClientList.empty()) return;
    m_emptySince = tick;
    if (!propagate) return;
    for (Channel* parent = getParentChannel(); parent != nullptr; parent = parent->getParentChannel()) {
        // A time of 0 marks an occupied ancestor. Everything above it is then occupied too, so the
        // walk can stop.
        if (parent->m_emptySince == 0) break;
        parent->m_emptySince = tick;
    }
}

// When false is returned, `seconds` is left unwritten. Empty since 5000 and now 7999 gives 2; a
// time later than now gives 0 instead of wrapping.
bool Channel::getSecondsEmpty(uint64_t now, uint32_t& seconds) const {
    if (m_emptySince == 0) return false;
    uint64_t elapsed = now > m_emptySince ? now - m_emptySince : 0;
    uint64_t secs = elapsed / 1000;
    seconds = secs > UINT32_MAX ? UINT32_MAX : static_cast<uint32_t>(secs);
    return true;
}

uint64_t Channel::emptySinceSecondsBefore(uint64_t now, int32_t seconds) {
    // A negative count (a server clock behind ours) gives a time after now,
    // which reads as 0 seconds.
    const int64_t span = static_cast<int64_t>(seconds) * 1000;
    // At now 10000, 3 seconds gives 7000, while 10 seconds would give 0 and so returns 1.
    if (span >= 0 && static_cast<uint64_t>(span) >= now) return 1;
    // A negative span becomes a huge unsigned value and the subtraction wraps to the right sum:
    // now 10000 and -2 seconds gives 12000.
    return now - static_cast<uint64_t>(span);
}

// `skip` is compared with direct sub-channels only, since the recursion passes null. This answers
// whether the channel would be empty without that child.
bool Channel::isFamilyEmpty(const Channel* skip) const {
    if (!m_ChannelClientList.empty()) return false;
    for (const Channel* c = getFirstSubchannel(); c != nullptr; c = c->m_pNext) {
        if (c == skip) continue;
        if (!c->isFamilyEmpty(nullptr)) return false;
    }
    return true;
}
