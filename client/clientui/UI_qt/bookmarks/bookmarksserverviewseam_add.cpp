#include "bookmarksserverviewseam.h"

#include "bookmarkshost.h"
#include "shell/mainwindow.h"

void BookmarksServerViewSeam::addBookmark(QObject* view) {
    // A tab menu opened on something other than a tab adds the current one.
    if (auto* window = qobject_cast<MainWindow*>(BookmarksHost::current().mainWindow()))
        window->addBookmark(qobject_cast<ServerViewBase*>(view));
}
