#pragma once
// What the view uses of the server tabs, the info frame and the per-server
// windows. Absent: no tab marks, no away status kept, an empty info frame.

#include <QString>
#include <QWidget>

#include <vmxclient/vmxclient_types.h>

class TreeItem;

// The panel beside the tree showing the selected server, channel or client.
class SvInfoFrame : public QWidget {
public:
    using QWidget::QWidget;
    // 0 none, 1 server, 2 channel, 3 client; the id of the item shown.
    virtual int itemType() const { return 0; }
    virtual uint64 itemID() const { return 0; }
    virtual void showServerInfo(uint64 /*scHandlerID*/, int /*refreshDelaySeconds*/) {}
    virtual void showChannelInfo(uint64 /*scHandlerID*/, TreeItem* /*item*/) {}
    virtual void showClientInfo(uint64 /*scHandlerID*/, TreeItem* /*item*/) {}
    virtual void checkImageFileInfo(uint64 /*channelID*/, const QString& /*name*/, uint64 /*size*/,
                                    uint64 /*datetime*/) {}
    virtual void onTreeItemDeleted(TreeItem* /*item*/) {}
    // Empties the shown page's document, with the images it holds.
    virtual void clearDocument() {}
    // Whether animated avatars and other animated images move.
    virtual void setAnimateAvatars(bool /*animate*/) {}
    virtual void setAnimateImages(bool /*animate*/) {}
    // The style sheet of that name (empty: the default one).
    virtual void loadStyle(const QString& /*styleName*/) {}
    // The item's channel page with this description in place of its own,
    // held until called again with an empty text.
    virtual void setChannelDescriptionPreview(TreeItem* /*item*/, const QString& /*description*/) {}
    virtual bool isInPreview() const { return false; }
};

class SvServerTabs {
public:
    virtual ~SvServerTabs() = default;
    virtual SvInfoFrame* makeInfoFrame(uint64 /*scHandlerID*/, QWidget* parent) { return new SvInfoFrame(parent); }
    // Sets the tab's icon and text colour from the view's tab state.
    virtual void markTab(uint64 /*scHandlerID*/) {}
    virtual void resetAwayStatus() {}
    // The away status kept for all connections.
    virtual int commonAwayStatus() const { return 0; }
    virtual QString commonAwayMessage() const { return {}; }
    virtual uint64 currentServerConnectionHandlerID() const { return 0; }
    virtual void setCurrentServerTab(uint64 /*scHandlerID*/) {}
    // Whether the tab widget holds a tab of that connection.
    virtual bool hasServerTab(uint64 /*scHandlerID*/) const { return false; }
    // Activates the main window and focuses its chat input.
    virtual void focusChatInput() {}
    virtual void rebuildHotkeys() {}
    virtual void refreshServerConnectionInfo(uint64 /*scHandlerID*/) {}
    virtual void refreshClientConnectionInfo(uint64 /*scHandlerID*/, anyID /*clientID*/) {}
    virtual void showClientConnectionInfo(QWidget* /*view*/, anyID /*clientID*/, const QString& /*nickname*/) {}
    virtual void forgetClientConnectionInfo(uint64 /*scHandlerID*/) {}
    virtual void closeServerWindows(uint64 /*scHandlerID*/) {}
    virtual void showServerConnectionInfo(uint64 /*scHandlerID*/) {}
    virtual void showVirtualServerEditDialog(QWidget* /*view*/) {}
};
