#pragma once
// The real main window with the chat in it, its seams installed as the
// program's start installs them: the event bridge, the server tabs, the
// server view's window adapter, the offline inboxes and the chat. Used by
// the tests that drive the chat, the options or the tabs through the window
// against the loopback server.

#include <QHash>
#include <QString>

#include <functional>
#include <memory>

#include "bridgeevtconverterseam.h"
#include "chatprogram.h"
#include "chatwindowadapter.h"
#include "chat/offlinemessages/offlinemessagesprogram.h"
#include "seams/serverviewseams.h"
#include "seams/svmainwindowadapter.h"
#include "../servertabs/livetabs.h"
#include "servertabs/serverviewmanager.h"
#include "shell/mainwindow.h"
#include "shell/seams/mainwindowseams.h"
#include "shell/vmxapplication.h"

namespace chatwindowsetup {

// Identities by the name a connect asks for, so each tab logs in as a client
// of its own.
class NamedIdentities : public SvIdentities {
public:
    QHash<QString, QString> byName;
    QString getIdentity(const QString& name) override { return byName.value(name); }
    void setIdentity(const QString&, const QString&) override {}
};

struct ChatWindow {
    ChatWindowAdapter* chat = nullptr;  // the chat seam the window was built with
    MainWindow* window = nullptr;
};

// Null members when a step failed; the caller checks them. `more` puts the
// seams a test's own subsystem adds (the options, the presets) in before the
// chat and the offline inboxes are installed.
inline ChatWindow start(const std::function<void(MainWindowSeams&)>& more = {}) {
    MainWindowSeams::current() = MainWindowSeams();
    MainWindowSeams::current().evtConverter = std::make_shared<BridgeEvtConverterSeam>();
    MainWindowSeams::current().warningBox = [](QWidget*, const QString&) {};
    if (more) more(MainWindowSeams::current());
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

using livetabs::connectTab;
using livetabs::disconnectTab;
using livetabs::newIdentity;

}  // namespace chatwindowsetup
