#pragma once
// The Bookmarks service's host in the program: the application's main
// window, the identities behind the window's seam and the window's server
// tabs with their channels as the library knows them. The server tabs give
// no connection record to outside code yet, so no tab is found by handler id
// and identity renames reach no tab; hotkeys are built after this target, so
// bookmark renames do not reach them from here.

#include "bookmarkshost.h"

class BookmarksProgramHost : public BookmarksHost {
public:
    QWidget* mainWindow() const override;
    void createDefaultIdentity(const QString& nickname) override;
    QList<ServerTab> serverTabs() const override;
};
