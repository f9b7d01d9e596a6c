#pragma once
// Server tabs until the server tabs subsystem lands: one tab holding one
// real server view. A connect request goes to that view (which queues it
// behind a running connection), so the program connects and shows the live
// tree.

#include <QPointer>

#include "serverview.h"
#include "shell/seams/serverviewmanager.h"

namespace serverview {

class StandInServerViewManager : public ServerViewManager {
    Q_OBJECT

public:
    // `mainWindow` is the window the views report to; may be null.
    explicit StandInServerViewManager(QWidget* mainWindow, QWidget* parent = nullptr);
    ~StandInServerViewManager() override;

    void connectInView(const ConnectInfo& info, ServerViewBase* view) override;
    void addServerView(const ConnectInfo& info) override;
    void disconnectAll(bool standby) override;
    void removeAllServerViews() override;
    QAction* serverTabsAction() const override { return m_serverTabsAction; }

    ServerView* view() const { return m_view; }

private:
    ServerView* ensureView();
    void onViewStatusChanged(uint64 scHandlerID, int status);

    QWidget* m_mainWindow = nullptr;
    QPointer<ServerView> m_view;
    QAction* m_serverTabsAction = nullptr;
};

}  // namespace serverview
