#pragma once
// The Bookmarks service's host in the program: the application's main
// window, the identities behind the window's seam and the window's server
// tabs with their channels and connection records. Identity renames reach
// no tab yet; hotkeys are built after this target, so bookmark renames do
// not reach them from here.

#include "bookmarkshost.h"

class BookmarksProgramHost : public BookmarksHost {
public:
    QWidget* mainWindow() const override;
    // What a tab learns about its server is matched to bookmarks by the
    // tab's address and requested port.
    std::optional<ConnectInfo> serverTabConnectInfo(uint64 handlerId) const override;
    void createDefaultIdentity(const QString& nickname) override;
    QList<ServerTab> serverTabs() const override;
};
