// The window's two per-server state files, loaded while it is built and
// saved while it is torn down; the format lives in ServerStateFiles.

#include "shell/mainwindow.h"

#include "shell/serverstatefiles.h"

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
