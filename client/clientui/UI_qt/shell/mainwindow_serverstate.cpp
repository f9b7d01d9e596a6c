// The window's two per-server state files, loaded while it is built and
// saved while it is torn down; the format lives in ServerStateFiles.

#include "shell/mainwindow.h"

#include "shell/serverstatefiles.h"
#include "shell/statusofflinemessagesdisplay.h"

namespace {

SubscribeModeTable toTable(const QHash<QString, QPair<QString, int>>& modes) {
    SubscribeModeTable table;
    for (auto it = modes.cbegin(); it != modes.cend(); ++it)
        table.insert(it.key(), SubscribeModeEntry{it->first, std::int16_t(it->second)});
    return table;
}

}  // namespace

void MainWindow::loadSubscribeModes() {
    SubscribeModeTable table;
    ServerStateFiles::loadSubscribeModes(ServerStateFiles::subscribeModesPath(), table);
    m_subscribeModes.clear();
    for (auto it = table.cbegin(); it != table.cend(); ++it)
        m_subscribeModes.insert(it.key(), qMakePair(it->name, int(it->mode)));
}

void MainWindow::saveSubscribeModes() {
    ServerStateFiles::saveSubscribeModes(ServerStateFiles::subscribeModesPath(), toTable(m_subscribeModes));
}

void MainWindow::loadResolvedAddresses() {
    ServerStateFiles::loadResolvedAddresses(ServerStateFiles::resolvedAddressesPath(), m_resolvedAddresses);
}

void MainWindow::saveResolvedAddresses() {
    ServerStateFiles::saveResolvedAddresses(ServerStateFiles::resolvedAddressesPath(), m_resolvedAddresses);
}

void MainWindow::setServerName(uint64 serverConnectionHandlerID, const QString& serverUniqueIdentifier,
                               const QString& name) {
    if (!serverUniqueIdentifier.isEmpty()) {
        auto it = m_subscribeModes.find(serverUniqueIdentifier);
        if (it != m_subscribeModes.end() && it->first != name) it->first = name;
    }
    emit serverNameChanged(serverConnectionHandlerID, name);
}

void MainWindow::setResolvedAddress(const QString& address, bool resolved) {
    if (resolved)
        m_resolvedAddresses.insert(address);
    else
        m_resolvedAddresses.remove(address);
}

int MainWindow::storedSubscribeMode(const QString& serverUniqueIdentifier) const {
    const auto it = m_subscribeModes.constFind(serverUniqueIdentifier);
    return it == m_subscribeModes.constEnd() ? -1 : it->second;
}

void MainWindow::storeSubscribeMode(const QString& serverUniqueIdentifier, const QString& serverName, int mode) {
    // A tab that has not yet learned its server's identifier has nothing to
    // file the mode under: stored under the empty text, it would be handed
    // to every other such server as if it were theirs.
    if (serverUniqueIdentifier.isEmpty()) return;
    m_subscribeModes.insert(serverUniqueIdentifier, qMakePair(serverName, mode));
}

void MainWindow::setUnreadOfflineMessages(int count) {
    if (m_pStatusOfflineMessagesDisplay == nullptr) return;
    if (count > 0) {
        m_pStatusOfflineMessagesDisplay->show();
        m_pStatusOfflineMessagesDisplay->setUnreadCount(count);
    } else {
        m_pStatusOfflineMessagesDisplay->hide();
    }
}
