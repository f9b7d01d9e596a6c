#pragma once
// The foundation's view of the channel tree (what its helpers and widgets
// ask of tree items), answered from the real items. Start-up installs one
// with foundationseams::setChannelTree, giving it the model of the current
// server tab.

#include <functional>

#include "foundation/seams.h"

class TreeModel;

class ChannelTreeService : public ChannelTreeSeam {
public:
    // `currentModel` gives the current server tab's model, or null.
    explicit ChannelTreeService(std::function<const TreeModel*()> currentModel = {});

    int itemType(const TreeItem* item) const override;
    quint64 itemId(const TreeItem* item) const override;
    QString itemName(const TreeItem* item) const override;
    QList<const TreeItem*> itemChildren(const TreeItem* item) const override;
    const TreeItem* itemFromIndexPointer(const void* internalPointer) const override;
    QString currentViewChannelPath(quint64 channelId) const override;

private:
    std::function<const TreeModel*()> m_currentModel;
};
