#pragma once
// The Bookmarks service's host in the program: the application's main
// window and the identities behind the window's seam. The server tabs give
// no connection record to outside code yet, so no tab is found by handler id
// and identity renames reach no tab.

#include "bookmarkshost.h"

class BookmarksProgramHost : public BookmarksHost {
public:
    QWidget* mainWindow() const override;
    void createDefaultIdentity(const QString& nickname) override;
};
