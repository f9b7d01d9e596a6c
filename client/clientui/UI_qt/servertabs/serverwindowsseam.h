#pragma once
// The per-server windows behind the view's seam: the server and client
// connection-info windows and the virtual server editor. Every other member
// of the seam is passed on to the service installed before (the info
// frame's or the stand-in), so the server tabs can put theirs in front.

#include <functional>
#include <memory>

#include "seams/svservertabs.h"

class ServerView;

namespace servertabs {

class ServerWindowsSeam : public SvServerTabs {
public:
    // Finds the view of a connection; the default looks among the
    // application's widgets.
    using ViewLookup = std::function<ServerView*(uint64 scHandlerID)>;

    explicit ServerWindowsSeam(std::shared_ptr<SvServerTabs> next, ViewLookup lookup = {});

    // The windows.
    void refreshServerConnectionInfo(uint64 scHandlerID) override;
    void refreshClientConnectionInfo(uint64 scHandlerID, anyID clientID) override;
    void showClientConnectionInfo(QWidget* view, anyID clientID, const QString& nickname) override;
    void forgetClientConnectionInfo(uint64 scHandlerID) override;
    void closeServerWindows(uint64 scHandlerID) override;
    void showServerConnectionInfo(uint64 scHandlerID) override;
    void showVirtualServerEditDialog(QWidget* view) override;

    // Passed on.
    SvInfoFrame* makeInfoFrame(uint64 scHandlerID, QWidget* parent) override;
    void markTab(uint64 scHandlerID) override;
    void resetAwayStatus() override;
    int commonAwayStatus() const override;
    QString commonAwayMessage() const override;
    uint64 currentServerConnectionHandlerID() const override;
    void setCurrentServerTab(uint64 scHandlerID) override;
    void focusChatInput() override;
    void rebuildHotkeys() override;

    // The process's seam gets the windows in front of what it had.
    static void install();

private:
    ServerView* viewOf(uint64 scHandlerID) const;

    std::shared_ptr<SvServerTabs> m_next;
    ViewLookup m_lookup;
};

}  // namespace servertabs
