#pragma once
// The real main window with the chat in it, its seams installed as the
// program's start installs them: the event bridge, the server tabs, the
// server view's window adapter, the offline inboxes and the chat. Used by
// the tests that drive the chat through the window.

#include <memory>

#include "bridgeevtconverterseam.h"
#include "chatprogram.h"
#include "chatwindowadapter.h"
#include "chat/offlinemessages/offlinemessagesprogram.h"
#include "seams/serverviewseams.h"
#include "seams/svmainwindowadapter.h"
#include "servertabs/serverviewmanager.h"
#include "shell/mainwindow.h"
#include "shell/seams/mainwindowseams.h"
#include "shell/vmxapplication.h"

namespace chatwindowsetup {

struct ChatWindow {
    ChatWindowAdapter* chat = nullptr;  // the chat seam the window was built with
    MainWindow* window = nullptr;
};

// Null members when a step failed; the caller checks them.
inline ChatWindow start() {
    MainWindowSeams::current() = MainWindowSeams();
    MainWindowSeams::current().evtConverter = std::make_shared<BridgeEvtConverterSeam>();
    MainWindowSeams::current().warningBox = [](QWidget*, const QString&) {};
    MainWindowSeams::current().makeServerViewManager = [](QWidget* window) -> ServerViewManager* {
        if (auto* mainWindow = qobject_cast<MainWindow*>(window))
            ServerViewSeams::current().mainWindow = std::make_shared<MainWindowServerViewAdapter>(mainWindow);
        return new servertabs::ServerViewManager(window, nullptr);
    };
    offlinemessagesprogram::install(MainWindowSeams::current());
    chatprogram::install();
    ChatWindow result;
    result.chat = dynamic_cast<ChatWindowAdapter*>(MainWindowSeams::current().chatTabs.get());
    if (result.chat == nullptr) return result;

    VMXApplication* app = VMXApplication::instance();
    app->setSingleInstanceEnabled(false);
    app->setMainWindowFactory([](QWidget* parent) -> MainWindowHost* { return new MainWindow(parent); });
    app->init({QStringLiteral("vmxclient")});
    result.window = app->mainWindow() ? qobject_cast<MainWindow*>(app->mainWindow()->widget()) : nullptr;
    return result;
}

}  // namespace chatwindowsetup
