#pragma once
// What the Bookmarks service needs of the program around it: the main
// window and its server tabs, the identities' one write. The default answers
// "no main window"; start-up installs the real one, tests a double.
// Identities, profiles and sound packs are read through
// ConnectDialogSources, like the connect dialog does.

#include <QList>
#include <QString>

#include <optional>

#include "pluginsupport_connectinfo.h"

#include <vmxclient/vmxclient_types.h>

class QWidget;

class BookmarksHost {
public:
    virtual ~BookmarksHost() = default;

    // The main window (parent of the notice); null before it exists.
    virtual QWidget* mainWindow() const { return nullptr; }
    // The connection record of the server tab with that handler id.
    virtual std::optional<ConnectInfo> serverTabConnectInfo(uint64 /*handlerId*/) const { return std::nullopt; }
    // Every server tab connected under the identity `oldName` takes `newName`.
    virtual void renameIdentityInTabs(const QString& /*oldName*/, const QString& /*newName*/) {}
    // Only called when no identity exists at all.
    virtual void createDefaultIdentity(const QString& /*nickname*/) {}
    // The main window's "add the current server as a bookmark".
    virtual void addCurrentServerAsBookmark() {}

    // What the bookmark manager asks of the open server tabs.
    struct ChannelPath {
        quint64 id = 0;
        QString path;  // channel names from the top joined with "/"
    };
    struct ServerTab {
        uint64 handlerId = 0;
        QString serverUid;
        bool established = false;
        bool current = false;  // the main window's current tab
        quint64 ownChannelId = 0;
        // getServerBuildNumber: -1, as unsigned, when it is not known.
        quint64 buildNumber = 0;
        QList<ChannelPath> channels;  // tree order
    };
    // The server tabs, in the server view manager's order.
    virtual QList<ServerTab> serverTabs() const { return {}; }
    // Hotkeys naming the bookmark `uuid` take its new label.
    virtual void renameBookmarkInHotkeys(const QString& /*uuid*/, const QString& /*label*/) {}

    // The installed host; installing null puts the default back. The caller
    // keeps ownership.
    static BookmarksHost& current();
    static void setCurrent(BookmarksHost* host);
};
