#include "serverviewmanager.h"

#include <QAction>

ServerViewBase* ServerViewManager::getServerView(uint64 serverConnectionHandlerID) const {
    for (ServerViewBase* view : serverViews()) {
        if (view->getServerConnectionHandlerID() == serverConnectionHandlerID) return view;
    }
    return nullptr;
}

QList<ServerViewBase*> ServerViewManager::serverViews() const {
    QList<ServerViewBase*> views;
    for (int i = 0; i < count(); ++i) {
        if (auto* view = qobject_cast<ServerViewBase*>(widget(i))) views.append(view);
    }
    return views;
}

uint64 ServerViewManager::getCurrentServerConnectionHandlerID() const {
    ServerViewBase* view = getCurrentServerView();
    return view != nullptr ? view->getServerConnectionHandlerID() : 0;
}

void ServerViewManager::setAwayForAll(bool away, const QString& message) {
    // Kept apart from the walk, so isGlobalAway() holds the new state even with no tab open.
    m_globalAway = away;
    for (ServerViewBase* view : serverViews()) view->setAway(away, message);
}

void ServerViewManager::setOutputMutedForAll(bool muted) {
    for (ServerViewBase* view : serverViews()) view->setOutputMuted(muted);
}

bool ServerViewManager::refreshOutputMuted() {
    const QList<ServerViewBase*> views = serverViews();
    // Without this check, zero tabs would count as all muted.
    if (views.isEmpty()) return false;
    for (ServerViewBase* view : views)
        if (!view->isOutputMuted()) return false;
    return true;
}

StandInServerViewManager::StandInServerViewManager(QWidget* parent) : ServerViewManager(parent) {
    m_serverTabsAction = new QAction(tr("Server Tabs"), this);
    m_serverTabsAction->setCheckable(true);
    m_serverTabsAction->setChecked(true);
    addTab(new StandInServerView(this), tr("Not connected"));
}

void StandInServerViewManager::removeAllServerViews() {
    while (count() > 0) {
        QWidget* page = widget(0);
        // removeTab() leaves the page alive, hence the fetch before it and the delete after.
        removeTab(0);
        delete page;
    }
}
