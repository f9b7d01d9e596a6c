/*
 * Looks up the state of the running window by walking from the application to its main window, the
 * server view manager and the tabs. Nothing is cached: each lookup repeats the walk, and a missing
 * link on the way gives null, nullopt or an empty list. Channel data is read from the client
 * library by connection handler id, and the buffers it allocates are copied and then freed here.
 */
#include "bookmarksprogramhost.h"

#include "foundation/textformat.h"
#include "serverview/serverview.h"
#include "shell/mainwindow.h"
#include "shell/seams/mainwindowseams.h"
#include "shell/seams/serverviewmanager.h"
#include "shell/vmxapplication.h"

#include <vmxclient/vmxclient.h>

namespace {

QString channelName(uint64 handlerId, uint64 channelId) {
    char* name = nullptr;
    if (vmxclient_getChannelVariableAsString(handlerId, channelId, channel_name, &name) != ERROR_ok || !name)
        return {};
    // Copied before the free, because the buffer belongs to the client library's allocator.
    const QString text = QString::fromUtf8(name);
    vmxclient_freeMemory(name);
    return text;
}

// Every channel of the connection with its names from the top joined by "/".
QList<BookmarksHost::ChannelPath> channelPaths(uint64 handlerId) {
    QList<BookmarksHost::ChannelPath> out;
    uint64* ids = nullptr;
    if (vmxclient_getChannelList(handlerId, &ids) != ERROR_ok || !ids) return out;
    // The id list ends with a 0 entry; in the walk below, 0 as a parent id means the top is
    // reached.
    for (uint64* id = ids; *id != 0; ++id) {
        QStringList names;
        uint64 channel = *id;
        // A parent chain longer than the list would be a loop.
        for (int depth = 0; channel != 0 && depth < 1000; ++depth) {
            // The walk goes upwards, so prepending puts the top first: starting at "Chess" inside
            // "Games" it yields "Games/Chess".
            names.prepend(channelName(handlerId, channel));
            uint64 parent = 0;
            // On failure the names collected so far still form the path.
            if (vmxclient_getParentChannelOfChannel(handlerId, channel, &parent) != ERROR_ok) break;
            channel = parent;
        }
        out << BookmarksHost::ChannelPath{*id, names.join(QLatin1Char('/'))};
    }
    vmxclient_freeMemory(ids);
    return out;
}

}  // namespace

QWidget* BookmarksProgramHost::mainWindow() const {
    VMXApplication* app = VMXApplication::instance();
    MainWindowHost* host = app ? app->mainWindow() : nullptr;
    return host ? host->widget() : nullptr;
}

std::optional<ConnectInfo> BookmarksProgramHost::serverTabConnectInfo(uint64 handlerId) const {
    auto* window = qobject_cast<MainWindow*>(mainWindow());
    ServerViewManager* manager = window ? window->serverViewManager() : nullptr;
    // Handler id 0 stands for no connection and must not match a tab that reports 0 itself.
    if (!manager || handlerId == 0) return std::nullopt;
    for (ServerViewBase* view : manager->serverViews()) {
        auto* tab = qobject_cast<ServerView*>(view);
        if (tab && tab->getServerConnectionHandlerID() == handlerId) return tab->connectInfo();
    }
    return std::nullopt;
}

void BookmarksProgramHost::createDefaultIdentity(const QString& nickname) {
    if (auto identities = MainWindowSeams::current().identities) identities->createDefaultIdentity(nickname);
}

QList<BookmarksHost::ServerTab> BookmarksProgramHost::serverTabs() const {
    QList<ServerTab> out;
    auto* window = qobject_cast<MainWindow*>(mainWindow());
    ServerViewManager* manager = window ? window->serverViewManager() : nullptr;
    if (!manager) return out;
    const ServerViewBase* currentView = manager->getCurrentServerView();
    for (ServerViewBase* view : manager->serverViews()) {
        ServerTab tab;
        tab.handlerId = view->getServerConnectionHandlerID();
        tab.serverUid = view->getServerUniqueIdentifier();
        tab.established = view->getConnectStatus() == ServerViewBase::Established;
        tab.current = view == currentView;
        tab.buildNumber = static_cast<quint64>(getServerBuildNumber(tab.handlerId));
        const anyID own = view->getOwnClientID();
        uint64 channel = 0;
        // Without an own client id, or when the lookup fails, ownChannelId keeps its default.
        if (own != 0 && vmxclient_getChannelOfClient(tab.handlerId, own, &channel) == ERROR_ok)
            tab.ownChannelId = channel;
        if (tab.handlerId != 0) tab.channels = channelPaths(tab.handlerId);
        out << tab;
    }
    return out;
}
