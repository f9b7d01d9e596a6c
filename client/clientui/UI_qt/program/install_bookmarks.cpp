// Bookmarks, their menu, the connect dialog, the lookup's housekeeping and
// the toolbar editor (with the current server tab's actions), the virtual
// server editor's password and banner image fields, and the server tab's
// questions and notices in the program's own dialogs.
#include "program/install.h"

#include "bookmarks/bookmarksprogramhost.h"
#include "bookmarks/bookmarksseam.h"
#include "bookmarks/connectionservices.h"
#include "bookmarks/customizetoolbar.h"
#include "bookmarks/improvedlineedit.h"
#include "bookmarks/improvedlineeditdrop.h"
#include "bookmarks/serverviewprompts.h"
#include "bookmarks/vmdnswrapper.h"
#include "servertabs/virtualserverfieldsseam.h"
#include "serverview/seams/serverviewseams.h"
#include "serverview/serverview.h"
#include "shell/mainwindow.h"
#include "shell/seams/mainwindowseams.h"
#include "shell/seams/serverviewmanager.h"

namespace program {

namespace {

// The virtual server editor's password and banner image fields.
class ImprovedServerFields : public VirtualServerFieldsSeam {
public:
    QLineEdit* makePasswordField(QWidget* parent) override { return new ImprovedLineEdit(parent); }
    QLineEdit* makeBannerImageField(QWidget* parent, quint64 scHandlerID) override {
        auto* field = new ImprovedLineEditDrop(parent);
        field->setServerConnectionHandlerID(scHandlerID);
        return field;
    }
};

}  // namespace

BookmarksProgramHost& bookmarksHost() {
    static BookmarksProgramHost host;
    return host;
}

void installBookmarks() {
    BookmarksHost::setCurrent(&bookmarksHost());
    MainWindowSeams::current().bookmarks = std::make_shared<BookmarksMainWindowSeam>();
    connectionservices::install(MainWindowSeams::current());
    VirtualServerFieldsSeam::install(std::make_shared<ImprovedServerFields>());
    // The toolbar offers and places the current server tab's channel,
    // client and server actions beside the window's own.
    CustomizeToolbar::setServerViewTableSource([](QWidget* window) {
        CustomizeToolbar::ActionTable table;
        auto* mainWindow = qobject_cast<MainWindow*>(window);
        ServerViewManager* tabs = mainWindow != nullptr ? mainWindow->serverViewManager() : nullptr;
        auto* view = tabs != nullptr ? dynamic_cast<ServerView*>(tabs->getCurrentServerView()) : nullptr;
        if (view == nullptr) return table;
        const QHash<int, QAction*> actions = view->getCustomizableActions();
        for (auto it = actions.constBegin(); it != actions.constEnd(); ++it)
            table.insert(static_cast<quint32>(it.key()), it.value());
        return table;
    });
    // The server view's questions and notices in the program's dialogs.
    ServerViewSeams::current().prompts = std::make_shared<ServerViewPrompts>();
}

// Lookups still under way end before the program does.
void shutDownBookmarks() { VMDNSWrapper::destroy(); }

}  // namespace program
