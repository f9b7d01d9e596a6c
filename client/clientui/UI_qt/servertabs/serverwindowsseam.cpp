/*
 * Stands in front of another SvServerTabs service and answers the calls about connection-info
 * windows and the server editor through the dialogs' static functions. Calls for anything else go
 * straight on to m_next, while closeServerWindows does both. install() wraps whatever service the
 * seams hold at that moment, so the service meant to receive the other calls has to be set before
 * it runs.
 */
#include "serverwindowsseam.h"

#include <QApplication>

#include "connectioninfodialog.h"
#include "seams/serverviewseams.h"
#include "serverconnectioninfodialog.h"
#include "serverview.h"
#include "virtualservereditdialog.h"

namespace servertabs {

// A null next becomes a plain SvServerTabs, so the forwarding members need no test before using
// m_next.
ServerWindowsSeam::ServerWindowsSeam(std::shared_ptr<SvServerTabs> next, ViewLookup lookup)
    : m_next(next ? std::move(next) : std::make_shared<SvServerTabs>()), m_lookup(std::move(lookup))
{
}

void ServerWindowsSeam::install()
{
    ServerViewSeams& seams = ServerViewSeams::current();
    // The old service is copied into the new object before the assignment replaces it. A second
    // call would put another layer around the first.
    seams.serverTabs = std::make_shared<ServerWindowsSeam>(seams.serverTabs);
}

ServerView* ServerWindowsSeam::viewOf(uint64 scHandlerID) const
{
    // A given lookup replaces the search entirely, so its null is final. Without one, all widgets
    // of the application are walked, which finds a view in whatever window it sits.
    if (m_lookup) return m_lookup(scHandlerID);
    for (QWidget* widget : QApplication::allWidgets())
        if (auto* view = qobject_cast<ServerView*>(widget); view && view->getServerConnectionHandlerID() == scHandlerID)
            return view;
    return nullptr;
}

void ServerWindowsSeam::refreshServerConnectionInfo(uint64 scHandlerID)
{
    ServerConnectionInfoDialog::refreshInstance(scHandlerID);
}

void ServerWindowsSeam::refreshClientConnectionInfo(uint64 scHandlerID, anyID clientID)
{
    ConnectionInfoDialog::refreshInstance(scHandlerID, clientID);
}

void ServerWindowsSeam::showClientConnectionInfo(QWidget* view, anyID clientID, const QString& nickname)
{
    ConnectionInfoDialog::showInstance(qobject_cast<ServerView*>(view), clientID, nickname);
}

void ServerWindowsSeam::forgetClientConnectionInfo(uint64 scHandlerID)
{
    ConnectionInfoDialog::detachServerView(scHandlerID);
}

void ServerWindowsSeam::closeServerWindows(uint64 scHandlerID)
{
    // The null tests cover a connection with no such window open.
    if (ServerConnectionInfoDialog* window = ServerConnectionInfoDialog::instance(scHandlerID)) window->close();
    if (VirtualServerEditDialog* dialog = VirtualServerEditDialog::instance(scHandlerID)) dialog->close();
    m_next->closeServerWindows(scHandlerID);
}

void ServerWindowsSeam::showServerConnectionInfo(uint64 scHandlerID)
{
    ServerConnectionInfoDialog::showInstance(viewOf(scHandlerID));
}

void ServerWindowsSeam::showVirtualServerEditDialog(QWidget* view)
{
    VirtualServerEditDialog::showInstance(qobject_cast<ServerView*>(view));
}

SvInfoFrame* ServerWindowsSeam::makeInfoFrame(uint64 scHandlerID, QWidget* parent)
{
    return m_next->makeInfoFrame(scHandlerID, parent);
}
void ServerWindowsSeam::markTab(uint64 scHandlerID) { m_next->markTab(scHandlerID); }
void ServerWindowsSeam::resetAwayStatus() { m_next->resetAwayStatus(); }
int ServerWindowsSeam::commonAwayStatus() const { return m_next->commonAwayStatus(); }
QString ServerWindowsSeam::commonAwayMessage() const { return m_next->commonAwayMessage(); }
uint64 ServerWindowsSeam::currentServerConnectionHandlerID() const { return m_next->currentServerConnectionHandlerID(); }
void ServerWindowsSeam::setCurrentServerTab(uint64 scHandlerID) { m_next->setCurrentServerTab(scHandlerID); }
void ServerWindowsSeam::focusChatInput() { m_next->focusChatInput(); }
void ServerWindowsSeam::rebuildHotkeys() { m_next->rebuildHotkeys(); }

}  // namespace servertabs
