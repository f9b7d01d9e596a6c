#include "channeltreeservice.h"

#include "treeitem.h"
#include "treemodel.h"

ChannelTreeService::ChannelTreeService(std::function<const TreeModel*()> currentModel)
    : m_currentModel(std::move(currentModel)) {}

int ChannelTreeService::itemType(const TreeItem* item) const {
    // The foundation tells channels from everything else.
    return item && item->getType() == Channel ? ChannelItem : NoItem;
}

quint64 ChannelTreeService::itemId(const TreeItem* item) const { return item ? item->getID() : 0; }

QString ChannelTreeService::itemName(const TreeItem* item) const { return item ? item->getName() : QString(); }

QList<const TreeItem*> ChannelTreeService::itemChildren(const TreeItem* item) const {
    QList<const TreeItem*> children;
    if (item)
        for (const TreeItem* c : item->children()) children.append(c);
    return children;
}

const TreeItem* ChannelTreeService::itemFromIndexPointer(const void* internalPointer) const {
    // Callers pass the internal pointer of an index of a channel tree view
    // (checked by its class), whose indexes carry their items.
    return static_cast<const TreeItem*>(internalPointer);
}

QString ChannelTreeService::currentViewChannelPath(quint64 channelId) const {
    const TreeModel* model = m_currentModel ? m_currentModel() : nullptr;
    if (!model || channelId == 0) return {};
    return model->getChannelPath(channelId);
}
