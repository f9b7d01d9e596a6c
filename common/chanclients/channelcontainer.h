#pragma once
// A node of the channel tree: its direct sub-channels (by id, by name and in
// display order) and its parent node. Does not own the sub-channels.

#include <cstdint>
#include <map>
#include <memory_resource>
#include <string>
#include <vector>

#include "common/chanclients/modelmemory.h"

class Channel;

class ChannelContainer {
public:
    // The lists' nodes come from `memory` (null: the ordinary heap).
    explicit ChannelContainer(ChannelContainer* parent, std::pmr::memory_resource* memory = nullptr);
    virtual ~ChannelContainer();
    ChannelContainer(const ChannelContainer&) = delete;
    ChannelContainer& operator=(const ChannelContainer&) = delete;

    // Checks the channel's properties, its order and its name among the
    // siblings, then links it in; `error` 0 on success, the list unchanged
    // otherwise.
    virtual void addSubchannel(Channel* channel, uint32_t& error);
    // 0, or 0x0300 when the id is not a direct sub-channel. Does not destroy.
    uint32_t removeSubchannel(uint64_t channelId);
    void renameSubchannel(const std::string& oldName, const std::string& newName);
    // 0 when no direct sub-channel has that name.
    uint64_t getSubchannelIDByName(const std::string& name) const;
    // True for 0 or the id of a direct sub-channel.
    bool isValidChannelOrder(uint64_t order) const;
    bool hasPermanentSubchannel() const;
    bool hasPermanentOrSemiPermanentSubchannel() const;
    bool hasSubchannels() const { return !m_SubchannelList.empty(); }
    size_t getSubchannelCount() const { return m_SubchannelList.size(); }

    // Display order: links `channel` after the sibling `order` (first when
    // the order names no sibling), keeping the order property of the channel
    // below in step.
    void insertSubchannelAfter(uint64_t order, Channel* channel);
    void unlinkSubchannel(Channel* channel);
    Channel* getFirstSubchannel() const { return m_pFirstSubchannel; }

    ChannelContainer* getParentContainer() const { return m_pParentContainer; }
    // The channel this node is, null for the model's top level (a virtual
    // call instead of a cast: every client that enters walks its parents).
    virtual Channel* asChannel() { return nullptr; }
    bool hasParentContainer() const { return m_pParentContainer != nullptr; }
    void setParentContainer(ChannelContainer* newParent);

    // Every channel below, each after its own descendants; siblings by id.
    void collectSubchannelIDsChildrenFirst(std::vector<uint64_t>& ids) const;
    // Every channel below in display order, each before its descendants.
    void collectSubchannelIDsInTreeOrder(std::vector<uint64_t>& ids) const;

protected:
    // Links without the property check (used by moves, whose checks ran
    // before the channel left its old place). `error` as addSubchannel.
    void linkSubchannel(Channel* channel, uint32_t& error);
    friend class ChanClients;

private:
    Channel* m_pFirstSubchannel = nullptr;
    std::pmr::map<uint64_t, Channel*> m_SubchannelList;
    std::pmr::map<std::pmr::string, uint64_t, modelmemory::NameLess> m_SubchannelNameList;
    ChannelContainer* m_pParentContainer;
};
