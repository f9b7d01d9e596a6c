/*
 * Keeps a node's direct sub-channels in three views that must agree: a map from id to channel, a
 * map from name to id, and a doubly linked display list threaded through the channels themselves.
 * linkSubchannel checks order and name before it changes a view, so a refused channel leaves them
 * as they were; removeSubchannel takes a channel out of them again. A sibling's channel_order
 * property names the one above it, 0 for the first, and linking or unlinking rewrites it for the
 * neighbour below.
 */
#include "common/chanclients/channelcontainer.h"

#include <iterator>

#include "common/chanclients/channel.h"
#include "common/modelsupport.h"
#include "common/properties.h"

namespace {
const char* const kChannel = "ChanContain";

// A server lists channels by ascending id, each ordered after the one before
// it: the id asked for is mostly the highest of the list, found at its end
// without a search.
template <typename Map>
auto findById(Map& list, uint64_t id) {
    // std::prev needs a non-empty map, so the empty test comes first. An absent id gives end().
    if (!list.empty() && std::prev(list.end())->first == id) return std::prev(list.end());
    return list.find(id);
}
}  // namespace

// A polymorphic allocator must not hold a null pointer, so null is replaced before it reaches the
// maps.
ChannelContainer::ChannelContainer(ChannelContainer* parent, std::pmr::memory_resource* memory)
    : m_SubchannelList(modelmemory::orHeap(memory)),
      m_SubchannelNameList(modelmemory::orHeap(memory)),
      m_pParentContainer(parent) {}

ChannelContainer::~ChannelContainer() {
    // Sub-channels still linked here are reported but not deleted, as the node does not own them.
    if (!m_SubchannelList.empty()) {
        modelAssert("m_SubchannelList.empty()", __FILE__, __LINE__, kChannel, 0);
    }
}

void ChannelContainer::addSubchannel(Channel* channel, uint32_t& error) {
    error = Channel::validateProperties(*channel);
    if (error != 0) return;
    linkSubchannel(channel, error);
}

void ChannelContainer::linkSubchannel(Channel* channel, uint32_t& error) {
    uint64_t order = channel->getVariableAsUInt64(channel_order);
    if (!isValidChannelOrder(order)) {
        error = ERROR_invalid_channel_order;
        return;
    }
    std::string name = channel->getVariableAsString(channel_name);
    // One search finds a sibling of that name or the place of the new one.
    auto place = m_SubchannelNameList.lower_bound(name);
    // Id 0 stands for no channel, so a name stored with it counts as free and its entry is reused
    // below.
    if (place != m_SubchannelNameList.end() && std::string_view(place->first) == name && place->second != 0) {
        error = ERROR_channel_name_is_already_in_use;
        return;
    }
    insertSubchannelAfter(order, channel);
    const uint64_t id = channel->getChannelID();
    // emplace_hint would not replace an existing entry, so it serves only ids above the highest
    // one; the others go through operator[].
    if (m_SubchannelList.empty() || std::prev(m_SubchannelList.end())->first < id) {
        m_SubchannelList.emplace_hint(m_SubchannelList.end(), id, channel);
    } else {
        m_SubchannelList[id] = channel;
    }
    if (place != m_SubchannelNameList.end() && std::string_view(place->first) == name) {
        place->second = id;
    } else {
        m_SubchannelNameList.emplace_hint(place, std::pmr::string(name, m_SubchannelNameList.get_allocator()), id);
    }
    error = 0;
}

uint32_t ChannelContainer::removeSubchannel(uint64_t channelId) {
    auto it = m_SubchannelList.find(channelId);
    if (it == m_SubchannelList.end()) return ERROR_invalid_channelid;
    Channel* channel = it->second;
    // The lookup uses the channel's present name property, so a rename must update that property
    // and this list together. A missing name does not stop the removal.
    auto j = m_SubchannelNameList.find(channel->getVariableAsString(channel_name));
    if (j == m_SubchannelNameList.end()) {
        modelAssert("j != m_SubchannelNameList.end()", __FILE__, __LINE__, kChannel, 0);
    } else {
        m_SubchannelNameList.erase(j);
    }
    unlinkSubchannel(channel);
    m_SubchannelList.erase(it);
    return 0;
}

void ChannelContainer::renameSubchannel(const std::string& oldName, const std::string& newName) {
    auto iter = m_SubchannelNameList.find(oldName);
    if (iter == m_SubchannelNameList.end()) {
        modelAssert("iter != m_SubchannelNameList.end()", __FILE__, __LINE__, kChannel, 0);
        return;
    }
    // Copied out first, because the erase invalidates the iterator.
    uint64_t id = iter->second;
    m_SubchannelNameList.erase(iter);
    m_SubchannelNameList.insert_or_assign(std::pmr::string(newName, m_SubchannelNameList.get_allocator()), id);
}

uint64_t ChannelContainer::getSubchannelIDByName(const std::string& name) const {
    auto it = m_SubchannelNameList.find(name);
    return it == m_SubchannelNameList.end() ? 0 : it->second;
}

bool ChannelContainer::isValidChannelOrder(uint64_t order) const {
    return order == 0 || findById(m_SubchannelList, order) != m_SubchannelList.end();
}

bool ChannelContainer::hasPermanentSubchannel() const {
    for (const auto& entry : m_SubchannelList) {
        if (entry.second->isPermanent()) return true;
    }
    return false;
}

bool ChannelContainer::hasPermanentOrSemiPermanentSubchannel() const {
    for (const auto& entry : m_SubchannelList) {
        if (entry.second->isPermanent() || entry.second->isSemiPermanent()) return true;
    }
    return false;
}

void ChannelContainer::insertSubchannelAfter(uint64_t order, Channel* channel) {
    auto it = order == 0 ? m_SubchannelList.end() : findById(m_SubchannelList, order);
    Channel* above = it == m_SubchannelList.end() ? nullptr : it->second;
    Channel* below = above ? above->m_pNext : m_pFirstSubchannel;
    channel->m_pPrev = above;
    channel->m_pNext = below;
    if (above) {
        above->m_pNext = channel;
    } else {
        m_pFirstSubchannel = channel;
    }
    if (below) {
        below->m_pPrev = channel;
        // With 5 above 8, inserting 9 after 5 gives 5, 9, 8, and the order of 8 changes from 5 to
        // 9. The inserted channel's own order property is not written here.
        below->setVariableAsUInt64(channel_order, channel->getChannelID());
    }
}

void ChannelContainer::unlinkSubchannel(Channel* channel) {
    Channel* above = channel->m_pPrev;
    Channel* below = channel->m_pNext;
    if (above) above->m_pNext = below;
    if (below) {
        below->m_pPrev = above;
        // The reverse step: taking 9 out of 5, 9, 8 sets the order of 8 back to 5, or to 0 if
        // nothing is left above it.
        below->setVariableAsUInt64(channel_order, above ? above->getChannelID() : 0);
    }
    if (m_pFirstSubchannel == channel) m_pFirstSubchannel = below;
}

void ChannelContainer::setParentContainer(ChannelContainer* newParent) {
    if (newParent == m_pParentContainer) {
        modelAssert("newParent != m_pParentContainer", __FILE__, __LINE__, kChannel, 0);
    }
    // Changes only the back pointer; the lists of the old and new parent are left to the caller.
    m_pParentContainer = newParent;
}

void ChannelContainer::collectSubchannelIDsChildrenFirst(std::vector<uint64_t>& ids) const {
    for (const auto& entry : m_SubchannelList) {
        // Descending before the push puts children first: channels 1 and 2, with 3 below 1, give
        // 3, 1, 2.
        entry.second->collectSubchannelIDsChildrenFirst(ids);
        ids.push_back(entry.first);
    }
}

void ChannelContainer::collectSubchannelIDsInTreeOrder(std::vector<uint64_t>& ids) const {
    for (const Channel* c = m_pFirstSubchannel; c != nullptr; c = c->m_pNext) {
        ids.push_back(c->getChannelID());
        c->collectSubchannelIDsInTreeOrder(ids);
    }
}
