/*
 * Answers what the server views ask of their tabs by splitting the calls between two parties.
 * Questions about tabs, away status and hotkeys go to the view manager, held by a guarded pointer,
 * so once it is gone they do nothing or return 0, false or an empty text. Calls about the
 * connection-info and other per-server windows are passed unchanged to the service installed
 * earlier.
 */
#include "servertabsseam.h"

#include "infoframepanel.h"

#include "serverviewmanager.h"

namespace servertabs {

// A null next is replaced by a plain SvServerTabs, so the forwarding methods below can use m_next
// unchecked.
ServerTabsSeam::ServerTabsSeam(ServerViewManager* tabs, std::shared_ptr<SvServerTabs> next)
    : m_tabs(tabs), m_next(next ? std::move(next) : std::make_shared<SvServerTabs>()) {}

void ServerTabsSeam::markTab(uint64 scHandlerID) {
    if (m_tabs) m_tabs->markTab(scHandlerID);
}

void ServerTabsSeam::resetAwayStatus() {
    if (m_tabs) m_tabs->resetAwayStatus();
}

int ServerTabsSeam::commonAwayStatus() const { return m_tabs ? m_tabs->getAwayStatus() : 0; }

QString ServerTabsSeam::commonAwayMessage() const { return m_tabs ? m_tabs->getAwayMessage() : QString(); }

uint64 ServerTabsSeam::currentServerConnectionHandlerID() const {
    return m_tabs ? m_tabs->getCurrentServerConnectionHandlerID() : 0;
}

void ServerTabsSeam::setCurrentServerTab(uint64 scHandlerID) {
    if (!m_tabs) return;
    if (ServerView* view = m_tabs->getServerView(scHandlerID)) m_tabs->setCurrentWidget(view);
}

bool ServerTabsSeam::hasServerTab(uint64 scHandlerID) const {
    if (!m_tabs) return false;
    ServerView* view = m_tabs->getServerView(scHandlerID);
    // Being registered is not enough: a view whose page is not in the tab widget, such as one just
    // taken out by removeTab, does not count.
    return view != nullptr && m_tabs->indexOf(view) >= 0;
}

void ServerTabsSeam::rebuildHotkeys() {
    if (m_tabs) m_tabs->updateHotkeys();
}

SvInfoFrame* ServerTabsSeam::makeInfoFrame(uint64 scHandlerID, QWidget* parent) {
    // The tabs' own info pane: server, channel and client pages.
    return InfoFramePanel::create(scHandlerID, parent);
}
void ServerTabsSeam::focusChatInput() {
    // The manager returns false when it has no main window; only then, or without a manager, does
    // the earlier service get the call.
    if (m_tabs != nullptr && m_tabs->focusChatInput()) return;
    m_next->focusChatInput();
}
void ServerTabsSeam::refreshServerConnectionInfo(uint64 scHandlerID) { m_next->refreshServerConnectionInfo(scHandlerID); }
void ServerTabsSeam::refreshClientConnectionInfo(uint64 scHandlerID, anyID clientID) {
    m_next->refreshClientConnectionInfo(scHandlerID, clientID);
}
void ServerTabsSeam::showClientConnectionInfo(QWidget* view, anyID clientID, const QString& nickname) {
    m_next->showClientConnectionInfo(view, clientID, nickname);
}
void ServerTabsSeam::forgetClientConnectionInfo(uint64 scHandlerID) { m_next->forgetClientConnectionInfo(scHandlerID); }
void ServerTabsSeam::closeServerWindows(uint64 scHandlerID) { m_next->closeServerWindows(scHandlerID); }
void ServerTabsSeam::showServerConnectionInfo(uint64 scHandlerID) { m_next->showServerConnectionInfo(scHandlerID); }
void ServerTabsSeam::showVirtualServerEditDialog(QWidget* view) { m_next->showVirtualServerEditDialog(view); }

}  // namespace servertabs
