#pragma once
// What the server views ask of their tabs, answered by the real server
// tabs. The info frame and the per-server windows stay with the service
// that was installed before the tabs came (the frame's and the dialogs'
// own, or the stand-in), so the tabs only take over their own members.

#include <QPointer>

#include <memory>

#include "seams/svservertabs.h"

namespace servertabs {

class ServerViewManager;

class ServerTabsSeam : public SvServerTabs {
public:
    ServerTabsSeam(ServerViewManager* tabs, std::shared_ptr<SvServerTabs> next);

    // The tabs' own members.
    void markTab(uint64 scHandlerID) override;
    void resetAwayStatus() override;
    int commonAwayStatus() const override;
    QString commonAwayMessage() const override;
    uint64 currentServerConnectionHandlerID() const override;
    void setCurrentServerTab(uint64 scHandlerID) override;
    bool hasServerTab(uint64 scHandlerID) const override;
    void rebuildHotkeys() override;

    // Passed on.
    SvInfoFrame* makeInfoFrame(uint64 scHandlerID, QWidget* parent) override;
    void focusChatInput() override;
    void refreshServerConnectionInfo(uint64 scHandlerID) override;
    void refreshClientConnectionInfo(uint64 scHandlerID, anyID clientID) override;
    void showClientConnectionInfo(QWidget* view, anyID clientID, const QString& nickname) override;
    void forgetClientConnectionInfo(uint64 scHandlerID) override;
    void closeServerWindows(uint64 scHandlerID) override;
    void showServerConnectionInfo(uint64 scHandlerID) override;
    void showVirtualServerEditDialog(QWidget* view) override;

    const std::shared_ptr<SvServerTabs>& next() const { return m_next; }

private:
    QPointer<ServerViewManager> m_tabs;
    std::shared_ptr<SvServerTabs> m_next;
};

}  // namespace servertabs
