#include "chat/offlinemessages/offlinemessagesprogram.h"

#include <QApplication>
#include <QPointer>

#include "chat/offlinemessages/offlinemessagesdialogmanager.h"
#include "serverview/serverview.h"
#include "shell/mainwindow.h"
#include "shell/seams/mainwindowseams.h"
#include "shell/seams/serverviewmanager.h"

namespace offlinemessagesprogram {

namespace {

class Seam : public OfflineMessagesSeam {
public:
    void showOfflineMessages(ServerViewManager* tabs, uint64 scHandlerID) override {
        if (tabs == nullptr) return;
        OfflineMessagesDialogManager* manager = OfflineMessagesDialogManager::instance();
        // A given connection's own tab, not the current one: the status bar
        // and the tab's link name the connection they belong to.
        ServerView* view = scHandlerID != 0 ? manager->serverView(scHandlerID) : nullptr;
        if (view == nullptr) view = qobject_cast<ServerView*>(tabs->getCurrentServerView());
        manager->showOfflineMessages(view);
    }
};

MainWindow* mainWindow() {
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (auto* window = qobject_cast<MainWindow*>(widget)) return window;
    return nullptr;
}

// The tab of a connection in the main window's tab manager.
ServerView* serverViewOf(uint64 scHandlerID) {
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        auto* window = qobject_cast<MainWindow*>(widget);
        ServerViewManager* tabs = window != nullptr ? window->serverViewManager() : nullptr;
        if (tabs != nullptr) return qobject_cast<ServerView*>(tabs->getServerView(scHandlerID));
    }
    return nullptr;
}

OfflineMessagesDialogManager::Missing missingOf(uint64 scHandlerID) {
    using Missing = OfflineMessagesDialogManager::Missing;
    MainWindow* window = mainWindow();
    if (window == nullptr) return Missing::MainWindow;
    if (window->serverViewManager() == nullptr) return Missing::ServerViewManager;
    return serverViewOf(scHandlerID) != nullptr ? Missing::Nothing : Missing::ServerView;
}

}  // namespace

void install(MainWindowSeams& seams) {
    seams.offlineMessages = std::make_shared<Seam>();
    OfflineMessagesDialogManager* manager = OfflineMessagesDialogManager::instance();
    if (!manager->serverViewOf) manager->serverViewOf = &serverViewOf;
    if (!manager->missingOf) manager->missingOf = &missingOf;
}

}  // namespace offlinemessagesprogram
