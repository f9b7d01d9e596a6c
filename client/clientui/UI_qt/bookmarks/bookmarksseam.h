#pragma once
// The main window's bookmark seam answered by the Bookmarks service: the
// service's menu takes the place of the window's empty Bookmarks menu, its
// connection requests and manager requests go to the window, and the
// window's autoconnect and hotkey requests reach the service.

#include <QPointer>

#include "shell/seams/mainwindowseams.h"

class QMainWindow;

class BookmarksMainWindowSeam : public BookmarksSeam {
public:
    QList<Bookmark> getAutoconnectBookmarks() override;
    void connectBookmark(const Bookmark& bookmark, bool newTab) override;
    void connectToBookmark(const QUuid& uuid, bool newTab) override;
    void connectToBookmark(const QUuid& uuid, bool newTab, ServerViewBase* view) override;
    void rebuildMenu() override;
    QAction* manageBookmarksAction() override;
    void setAddToBookmarksEnabled(bool enabled) override;
    bool runAwayDialog(QWidget* parent, QString* message) override;
    QWidget* createBookmarksManager() override;
    void selectBookmark(QWidget* manager, const QString& uuid) override;
    PluginBookmarkList* getPluginBookmarkList(QWidget* manager) override;
    bool offerBookmark(QWidget* manager, const ConnectInfo& info, int source, const QUuid& folder) override;
    void offerServerTab(QWidget* manager, ServerViewBase* view) override;
    bool completeFromBookmarks(ConnectInfo& info, const QString& serverUid) override;

    // Ties the service to `window` once: signals, and the menu in place of
    // the menu bar's Bookmarks entry (now or once the menu bar has it).
    void attach(QMainWindow* window);

private:
    // Builds the menu on first use and attaches to the program's window.
    void ensureReady();
    void placeMenu();

    bool m_built = false;
    QPointer<QMainWindow> m_window;
    bool m_menuPlaced = false;
};
