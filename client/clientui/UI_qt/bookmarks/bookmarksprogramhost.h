#pragma once
// The Bookmarks service's host in the program: the application's main
// window, the identities behind the window's seam and the window's server
// tabs with their channels and connection records, identity renames and
// the window's adding of the current server. Hotkeys are built after this
// target: bookmark renames reach them through the hook the program sets.

#include <functional>

#include "bookmarkshost.h"

class BookmarksProgramHost : public BookmarksHost {
public:
    QWidget* mainWindow() const override;
    // What a tab learns about its server is matched to bookmarks by the
    // tab's address and requested port.
    std::optional<ConnectInfo> serverTabConnectInfo(uint64 handlerId) const override;
    void createDefaultIdentity(const QString& nickname) override;
    QList<ServerTab> serverTabs() const override;

    // bookmarksprogramhost_tabs.cpp
    void renameIdentityInTabs(const QString& oldName, const QString& newName) override;
    void addCurrentServerAsBookmark() override;
    void renameBookmarkInHotkeys(const QString& uuid, const QString& label) override;

    // Where bookmark label renames go (uuid, label); none: nowhere.
    using HotkeyRenamer = std::function<void(const QString& uuid, const QString& label)>;
    void setHotkeyRenamer(HotkeyRenamer renamer) { m_hotkeyRenamer = std::move(renamer); }

private:
    HotkeyRenamer m_hotkeyRenamer;
};
