/*
 * Holds one tab with one server view and routes connect requests to it. ensureView() creates and
 * wires the view whenever m_view is null: in the constructor, and on the next connect after
 * removeAllServerViews() deleted it, since the QPointer clears itself. Status changes return
 * through onViewStatusChanged(), which passes them on and announces the end of the connections if
 * the view was set to close after disconnecting.
 */
#include "standinserverviewmanager.h"

#include <QAction>

#include "serverview.h"

namespace serverview {

StandInServerViewManager::StandInServerViewManager(QWidget* mainWindow, QWidget* parent)
    : ServerViewManager(parent), m_mainWindow(mainWindow)
{
    m_serverTabsAction = new QAction(tr("Server Tabs"), this);
    m_serverTabsAction->setCheckable(true);
    m_serverTabsAction->setChecked(true);
    ensureView();
}

// Deletes the view while m_view and the slots still exist, before the base class tears down its
// children.
StandInServerViewManager::~StandInServerViewManager() { removeAllServerViews(); }

ServerView* StandInServerViewManager::ensureView()
{
    if (m_view) return m_view;
    m_view = new ServerView(m_mainWindow, nullptr, ConnectInfo());
    connect(m_view, &ServerView::statusChanged, this, &StandInServerViewManager::onViewStatusChanged);
    connect(m_view, &ServerView::serverNameChanged, this, [this](uint64, const QString& name) {
        // The signal is connected before addTab(), so a name arriving that early finds no tab and
        // index is -1.
        const int index = indexOf(m_view);
        if (index >= 0) setTabText(index, name);
    });
    addTab(m_view, m_view->getServerNameCached());
    return m_view;
}

void StandInServerViewManager::onViewStatusChanged(uint64 scHandlerID, int status)
{
    emit serverStatusChanged(scHandlerID, status);
    if (status == ServerViewBase::Disconnected && m_view && m_view->closeWhenDisconnected()) {
        // Cleared before the signal, so a later disconnect does not announce the end again.
        m_view->setCloseAfterDisconnect(false);
        emit allConnectionsTerminated();
    }
}

void StandInServerViewManager::connectInView(const ConnectInfo& info, ServerViewBase* view)
{
    auto* target = qobject_cast<ServerView*>(view);
    // A null view, or one that is not a ServerView, falls back to the single tab.
    if (target == nullptr) target = ensureView();
    target->onConnectToServer(info, false);
}

void StandInServerViewManager::addServerView(const ConnectInfo& info)
{
    // One tab only: a new tab request connects in it.
    ensureView()->onConnectToServer(info, false);
}

void StandInServerViewManager::disconnectAll(bool standby)
{
    if (m_view && m_view->getConnectStatus() != ServerViewBase::Disconnected) m_view->onDisconnectRequest(standby);
}

void StandInServerViewManager::removeAllServerViews()
{
    while (count() > 0) {
        // Fetched before removeTab(), which only detaches the page and shifts the next one to
        // index 0.
        QWidget* page = widget(0);
        removeTab(0);
        delete page;
    }
}

}  // namespace serverview
