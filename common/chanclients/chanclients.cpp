#include "common/chanclients/chanclients.h"

#include <utility>

#include <utility>

#include <algorithm>
#include <atomic>

#include "common/chanclients/modelconstants.h"
#include "common/modelsupport.h"
#include "common/properties.h"

namespace {
const char* const kChannel = "ChanClients";

// Shared by every connection's model, and those run on different threads:
// atomic so that concurrent id allocations never tear or race on it.
std::atomic<uint64_t> g_lastClockCheckTick{0};
}  // namespace

ChanClients::ChanClients(uint64_t schandlerId)
    : ChannelContainer(nullptr, &m_slabs),
      m_schandlerId(schandlerId),
      m_Channels(&m_slabs),
      m_Nicknames(&m_slabs) {
    // Entering a client walks the nodes of its nickname's bucket, and in a
    // model of thousands of clients each node is a cache miss (the nodes lie
    // between the clients' slots and texts). At a quarter load most buckets
    // hold no node or one, for 32 bytes of buckets per client.
    m_Nicknames.max_load_factor(0.25f);
}

ChanClients::~ChanClients() {
    // Clients first, in ascending id order: each leaves its channel and its
    // subscriptions while every channel still exists.
    for (auto& slot : m_Clients) slot.reset();
    m_Clients.clear();
    m_clientCount = 0;
    m_Nicknames.clear();
    std::vector<uint64_t> channelIds;
    collectSubchannelIDsChildrenFirst(channelIds);
    for (uint64_t id : channelIds) {
        auto it = m_Channels.find(id);
        if (it == m_Channels.end()) continue;
        it->second.reset();
        m_Channels.erase(it);
    }
    m_Channels.clear();
}

uint64_t ChanClients::getLastClockCheckTick() { return g_lastClockCheckTick.load(); }

void ChanClients::setLastClockCheckTick(uint64_t tick) { g_lastClockCheckTick.store(tick); }

Channel* ChanClients::getChannel(uint64_t channelId) const {
    auto it = m_Channels.find(channelId);
    return it == m_Channels.end() ? nullptr : it->second.get();
}

ChannelContainer* ChanClients::containerOf(Channel* channel) const {
    Channel* parent = channel->getParentChannel();
    return parent ? static_cast<ChannelContainer*>(parent) : const_cast<ChanClients*>(this);
}

uint64_t ChanClients::getChannelIDFromPath(const std::string& path) const {
    std::string rest = path;
    std::string segment = popPathSegment(rest);
    Channel* found = getChannel(getSubchannelIDByName(segment));
    if (path.size() >= 2 && path[0] == '/') {
        bool failed = false;
        uint64_t id = stringToUInt64(path.data() + 1, path.size() - 1, failed);
        if (!failed && m_Channels.count(id) != 0) return id;
        return 0;
    }
    while (!rest.empty()) {
        if (found == nullptr) return 0;
        segment = popPathSegment(rest);
        found = getChannel(found->getSubchannelIDByName(segment));
    }
    return found ? found->getChannelID() : 0;
}

void ChanClients::collectChannelIds(std::vector<uint64_t>& ids) const {
    size_t start = ids.size();
    ids.reserve(start + m_Channels.size());
    for (const auto& entry : m_Channels) ids.push_back(entry.first);
    std::sort(ids.begin() + static_cast<std::ptrdiff_t>(start), ids.end());
}

void ChanClients::collectClientIds(std::vector<uint16_t>& ids) const {
    size_t start = ids.size();
    ids.reserve(start + m_clientCount);
    for (size_t id = 0; id < m_Clients.size(); ++id) {
        if (m_Clients[id]) ids.push_back(static_cast<uint16_t>(id));
    }
}

void ChanClients::clearEmptySinceUpwards(Channel* channel) {
    for (Channel* c = channel; c != nullptr; c = c->getParentChannel()) c->clearEmptySince();
}

uint64_t ChanClients::addChannel(uint64_t channelId, uint64_t parentId, Variables properties,
                                 uint32_t& error, uint64_t emptySince) {
    error = 0;
    ChannelContainer* container = this;
    if (parentId != 0) {
        Channel* parent = getChannel(parentId);
        if (parent == nullptr) {
            error = ERROR_invalid_channelid;
            return 0;
        }
        container = parent;
    }
    if (channelId == 0 || m_Channels.count(channelId) != 0) {
        error = ERROR_invalid_channelid;
        return 0;
    }
    const bool isDefault = properties.getVariableAsBool(channel_flag_default);
    auto channel = modelmemory::make<Channel>(&m_slabs, m_schandlerId, channelId, container, std::move(properties),
                                              &m_slabs);
    container->addSubchannel(channel.get(), error);
    if (error != 0) {
        // Never linked: its destructor finds no entry in the parent, which is
        // expected here.
        channel.reset();
        return 0;
    }
    if (isDefault) {
        if (m_defaultChannelId != 0 && m_defaultChannelId != channelId) {
            if (Channel* old = getChannel(m_defaultChannelId)) old->setVariableAsBool(channel_flag_default, false);
        }
        m_defaultChannelId = channelId;
    }
    if (emptySince != 0) channel->updateEmptySince(emptySince, false);
    m_Channels[channelId] = std::move(channel);
    return channelId;
}

uint32_t ChanClients::editChannel(uint64_t channelId, const Variables& changes) {
    Channel* x = getChannel(channelId);
    if (x == nullptr) return ERROR_invalid_channelid;
    Variables merged(*x);
    merged.applyUpdate(changes, PROPERTY_MASK_ALL);
    uint32_t r = Channel::validateProperties(merged);
    if (r != 0) return r;
    ChannelContainer* container = containerOf(x);

    const std::string oldName = x->getVariableAsString(channel_name);
    const std::string newName = merged.getVariableAsString(channel_name);
    // A notification may repeat the unchanged name next to real changes;
    // counting the channel's own name as taken would refuse the whole edit and
    // lose those changes (a new topic, flags, order). Only a name held by
    // another sibling is a conflict.
    const bool renames = changes.isVariableSet(channel_name) && newName != oldName;
    if (renames && container->getSubchannelIDByName(newName) != 0) return ERROR_channel_name_is_already_in_use;

    const bool xPermanent = x->isPermanent();
    const bool xSemi = x->isSemiPermanent();
    const bool mPermanent = merged.getVariableAsBool(channel_flag_permanent);
    const bool mSemi = merged.getVariableAsBool(channel_flag_semi_permanent);
    if (xPermanent && mSemi && x->hasPermanentSubchannel()) return ERROR_permanent_channel_can_not_be_child_of_non_permanent_channel;
    if ((xPermanent || xSemi) && !mPermanent && !mSemi && x->hasPermanentOrSemiPermanentSubchannel()) {
        return ERROR_permanent_channel_can_not_be_child_of_non_permanent_channel;
    }
    if (!xPermanent && mPermanent) {
        Channel* parent = x->getParentChannel();
        if (parent != nullptr && !parent->isPermanent()) return ERROR_permanent_channel_can_not_be_child_of_non_permanent_channel;
    }
    const bool mDefault = merged.getVariableAsBool(channel_flag_default);
    if (m_defaultChannelId == channelId && !mDefault) return ERROR_invalid_channel_flags;
    const uint64_t newOrder = merged.getVariableAsUInt64(channel_order);
    if (!container->isValidChannelOrder(newOrder) || newOrder == channelId) return ERROR_invalid_channel_order;

    const uint64_t oldOrder = x->getVariableAsUInt64(channel_order);
    if (m_defaultChannelId != channelId && mDefault) {
        if (m_defaultChannelId != 0) {
            if (Channel* old = getChannel(m_defaultChannelId)) old->setVariableAsBool(channel_flag_default, false);
        }
        m_defaultChannelId = channelId;
    }
    x->applyUpdate(changes, PROPERTY_MASK_ALL);
    if (renames) container->renameSubchannel(oldName, newName);
    if (newOrder != oldOrder) {
        container->unlinkSubchannel(x);
        container->insertSubchannelAfter(newOrder, x);
    }
    return 0;
}

uint32_t ChanClients::moveChannel(uint64_t channelId, uint64_t newParentId, uint64_t order) {
    Channel* x = getChannel(channelId);
    if (x == nullptr) return ERROR_invalid_channelid;
    // A move never reorders within the parent the channel already has: the
    // order among siblings changes through an edit of channel_order, and the
    // server refuses such a move in the same way.
    if (x->getParentChannelID() == newParentId) return ERROR_already_member_of_channel;
    Channel* p = nullptr;
    ChannelContainer* target = this;
    if (newParentId != 0) {
        p = getChannel(newParentId);
        if (p == nullptr) return ERROR_invalid_channelid;
        target = p;
    }
    if (target->getSubchannelIDByName(x->getVariableAsString(channel_name)) != 0) return ERROR_channel_name_is_already_in_use;
    if (p != nullptr && !p->isPermanent()) {
        if (p->isSemiPermanent() ? x->isPermanent() : (x->isPermanent() || x->isSemiPermanent())) {
            return ERROR_permanent_channel_can_not_be_child_of_non_permanent_channel;
        }
    }
    if (!target->isValidChannelOrder(order)) return ERROR_invalid_channel_order;
    for (Channel* c = p; c != nullptr; c = c->getParentChannel()) {
        if (c == x) return ERROR_invalid_channelid;
    }

    Channel* oldParent = x->getParentChannel();
    ChannelContainer* oldContainer = containerOf(x);
    oldContainer->removeSubchannel(channelId);
    x->setVariableAsUInt64(channel_order, order);
    // Every condition of the link was checked above; the channel's own
    // properties are not re-checked (texts set outside the edit path, such as
    // a long description, must not make a move of the server fail).
    uint32_t error = 0;
    target->linkSubchannel(x, error);
    if (error != 0) modelAssert("error == ERROR_ok", __FILE__, __LINE__, kChannel, 0);
    x->setParent(target);

    if (!x->isFamilyEmpty(nullptr)) {
        if (oldParent != nullptr) updateEmptySinceAfterLeave(oldParent, true, true);
        clearEmptySinceUpwards(p);
    }
    return 0;
}

uint32_t ChanClients::delChannel(uint64_t channelId) {
    auto it = m_Channels.find(channelId);
    if (it == m_Channels.end()) return ERROR_invalid_channelid;
    Channel* x = it->second.get();
    if (x->getClientCount() != 0 || x->hasSubchannels()) return ERROR_channel_not_empty;
    if (x->getVariableAsBool(channel_flag_default)) return ERROR_can_not_delete_default_channel;
    it->second.reset();
    m_Channels.erase(it);
    return 0;
}

uint16_t ChanClients::addClient(uint16_t clientId, uint64_t channelId, Variables properties,
                                uint32_t& error) {
    error = 0;
    std::string nickname = properties.getVariableAsString(client_nickname);
    Channel* channel = nullptr;
    if (clientId != 0 && findClient(clientId) == nullptr && (channel = getChannel(channelId)) != nullptr) {
        // A listed client entering with a free id into a known channel: only
        // its nickname can refuse it, and the name's place in the map is
        // found once, for the check and for the entry (every step through
        // the map's nodes is a cache miss in a big model).
        auto placed = m_Nicknames.try_emplace(std::pmr::string(nickname, m_Nicknames.get_allocator()), clientId);
        if (!placed.second) {
            error = ERROR_nickname_is_already_in_use;
            return 0;
        }
        try {
            return enterClient(clientId, channel, std::move(properties), error);
        } catch (...) {
            m_Nicknames.erase(placed.first);
            throw;
        }
    }
    if (m_Nicknames.find(nickname) != m_Nicknames.end()) {
        error = ERROR_nickname_is_already_in_use;
        return 0;
    }
    if (clientId == 0) {
        clientId = getNewClientID();
        if (clientId == 0) {
            error = ERROR_max_clients_protocol_limit_reached;
            return 0;
        }
    } else if (findClient(clientId) != nullptr) {
        // A server that announces a present id again must not replace (and
        // leak) the client that holds it.
        error = ERROR_invalid_clientid;
        return 0;
    }
    channel = getChannel(channelId);
    if (channel == nullptr) {
        error = ERROR_invalid_channelid;
        return 0;
    }
    const uint16_t entered = enterClient(clientId, channel, std::move(properties), error);
    m_Nicknames.emplace(std::pmr::string(nickname, m_Nicknames.get_allocator()), clientId);
    return entered;
}

uint16_t ChanClients::enterClient(uint16_t clientId, Channel* channel, Variables properties, uint32_t& error) {
    uint32_t createError = 0;
    auto client = modelmemory::make<Client>(&m_slabs, m_schandlerId, clientId, channel, std::move(properties),
                                            createError, &m_slabs);
    if (m_Clients.size() <= clientId) m_Clients.resize(static_cast<size_t>(clientId) + 1);
    m_Clients[clientId] = std::move(client);
    ++m_clientCount;
    clearEmptySinceUpwards(channel);
    error = createError;
    return clientId;
}

uint32_t ChanClients::editClient(uint16_t clientId, const Variables& changes) {
    uint32_t r = Client::validateProperties(changes);
    if (r != 0) return r;
    Client* k = findClient(clientId);
    if (k == nullptr) return ERROR_invalid_clientid;
    if (changes.isVariableSet(client_key_offset) || changes.isVariableSet(client_type) ||
        changes.isVariableSet(client_default_channel) || changes.isVariableSet(client_default_channel_password) ||
        changes.isVariableSet(client_last_var_request) || changes.isVariableSet(client_unique_identifier)) {
        return ERROR_invalid_parameter;
    }
    if (changes.isVariableSet(client_nickname)) {
        const std::string newName = changes.getVariableAsString(client_nickname);
        auto holder = m_Nicknames.find(newName);
        // The unchanged nickname repeated in an update is no conflict:
        // counting the client's own name as taken would refuse the whole
        // update and lose the other values it carries.
        if (holder != m_Nicknames.end() && holder->second != clientId) return ERROR_nickname_is_already_in_use;
        if (holder == m_Nicknames.end()) {
            auto old = m_Nicknames.find(k->getVariableAsString(client_nickname));
            if (old == m_Nicknames.end()) {
                logMessage("editClient() couldn't find old nickname in list", LogLevel_ERROR, kChannel, 0);
            } else {
                m_Nicknames.erase(old);
            }
            k->setVariableAsString(client_nickname, newName);
            m_Nicknames.insert_or_assign(std::pmr::string(newName, m_Nicknames.get_allocator()), clientId);
        }
    }
    k->applyUpdate(changes, PROPERTY_MASK_ALL);
    return 0;
}

uint32_t ChanClients::moveClient(uint16_t clientId, uint64_t targetChannelId) {
    Client* k = findClient(clientId);
    if (k == nullptr) return ERROR_invalid_clientid;
    Channel* target = getChannel(targetChannelId);
    if (target == nullptr) return ERROR_invalid_channelid;
    Channel* old = getChannel(k->getClientChannelID());
    if (old == nullptr) return ERROR_invalid_channelid;
    if (old == target) return ERROR_already_member_of_channel;
    if (old->moveClientTo(clientId, target) != 0) modelAssert("error == ERROR_ok", __FILE__, __LINE__, kChannel, 0);
    clearEmptySinceUpwards(target);
    updateEmptySinceAfterLeave(old, true, true);
    return 0;
}

void ChanClients::delClient(uint16_t clientId) {
    Client* k = findClient(clientId);
    if (k == nullptr) {
        logMessage("delClient() client does not exist", LogLevel_ERROR, kChannel, 0);
        return;
    }
    Channel* channel = getChannel(k->getClientChannelID());
    if (channel == nullptr) {
        logMessage("delClient() Unknown channel the client claims to be in", LogLevel_ERROR, kChannel, 0);
        return;
    }
    auto name = m_Nicknames.find(k->getVariableAsString(client_nickname));
    if (name == m_Nicknames.end()) {
        logMessage("delClient() client name not in name list", LogLevel_ERROR, kChannel, 0);
    } else {
        m_Nicknames.erase(name);
    }
    m_Clients[clientId].reset();
    updateEmptySinceAfterLeave(channel, true, true);
    --m_clientCount;
}

void ChanClients::updateEmptySinceAfterLeave(Channel* channel, bool setSelf, bool propagate) {
    if (!channel->isFamilyEmpty(nullptr)) return;
    const uint64_t now = CustomTime::wideNow();
    if (setSelf) channel->setEmptySince(now);
    if (!propagate) return;
    const Channel* child = channel;
    for (Channel* parent = channel->getParentChannel(); parent != nullptr; parent = parent->getParentChannel()) {
        if (!parent->isFamilyEmpty(child)) break;
        parent->setEmptySince(now);
        child = parent;
    }
}

uint16_t ChanClients::getNewClientID() {
    const uint64_t now = CustomTime::now();
    uint64_t last = g_lastClockCheckTick.load();
    if (now < last) {
        logMessage("Your system time is broken, Vocamesh might behave unexpectedly", LogLevel_WARNING, kChannel, 0);
        g_lastClockCheckTick.store(now);
    } else if (now - last > modelconstants::CLOCK_CHECK_REFRESH_MS) {
        g_lastClockCheckTick.store(now);
    }

    const uint64_t count = m_clientCount;
    m_clientIdLimit = static_cast<uint32_t>(2 * count + 1);
    if (count >= modelconstants::MAX_CLIENTS_FOR_NEW_ID) return 0;
    if (m_iClientIDSeq >= m_clientIdLimit) {
        m_iClientIDSeq = 1;
    } else {
        ++m_iClientIDSeq;
    }
    while (findClient(m_iClientIDSeq) != nullptr) {
        if (m_iClientIDSeq == m_clientIdLimit) {
            m_iClientIDSeq = 1;
        } else {
            ++m_iClientIDSeq;
        }
    }
    if (m_iClientIDSeq == 0) modelAssert("m_iClientIDSeq != 0", __FILE__, __LINE__, kChannel, 0);
    return m_iClientIDSeq;
}
