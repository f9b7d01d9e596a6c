// Hotkey dispatch: each action of the hotkey thread's pass reaches the
// window queued; the routing (owner, current tab, once per pass) is
// HotkeyDispatcher's, the per-type handling is here. Types whose targets
// (microphone, whisper, channel tree, sounds) come with later subsystems do
// nothing yet.

#include "shell/mainwindow.h"

#include <QPointer>
#include <QTimer>

#include "foundation/uilog.h"
#include "pluginsupport.h"
#include "shell/hotkeydispatch.h"
#include "shell/seams/mainwindowseams.h"
#include "shell/seams/serverviewmanager.h"
#include "shell/trayicon.h"

namespace {

// Own-client properties read before any action runs.
constexpr uint64 kClientInputHardware = 8;
constexpr uint64 kClientOutputHardware = 9;

QString textValue(const Action* action, const char* name) {
    return action->getValue(QString::fromLatin1(name)).toString();
}

class WindowDispatchHost : public HotkeyDispatchHost {
public:
    WindowDispatchHost(QList<ServerViewBase*> views, bool destroying,
                       std::function<void(Action*, ServerViewBase*)> run, std::function<ServerViewBase*()> current)
        : m_views(std::move(views)), m_destroying(destroying), m_run(std::move(run)), m_current(std::move(current)) {}

    int viewCount() const override { return m_views.size(); }
    bool viewHoldsAction(int view, const void* action, std::uint64_t serial) const override {
        return m_views.at(view)->holdsHotkeyAction(static_cast<const Action*>(action), serial);
    }
    HotkeyActionFields actionFields(const void* action) const override {
        const Action* a = static_cast<const Action*>(action);
        HotkeyActionFields fields;
        fields.type = a->getType();
        fields.mode = textValue(a, "Mode");
        fields.target = textValue(a, "Target");
        fields.autoFlag = a->getValue(QStringLiteral("Auto")).toBool();
        fields.profile = textValue(a, "Profile");
        return fields;
    }
    QString captureProfile(int view) const override { return m_views.at(view)->getCaptureProfileName(); }
    int transmitMode(int view) const override { return m_views.at(view)->getTransmitMode(); }
    void runOnView(const void* action, int view) override {
        m_run(const_cast<Action*>(static_cast<const Action*>(action)), m_views.at(view));
    }
    void runOnCurrentTab(const void* action) override {
        if (ServerViewBase* current = m_current())
            m_run(const_cast<Action*>(static_cast<const Action*>(action)), current);
    }
    bool destroying() const override { return m_destroying; }

private:
    QList<ServerViewBase*> m_views;
    bool m_destroying;
    std::function<void(Action*, ServerViewBase*)> m_run;
    std::function<ServerViewBase*()> m_current;
};

}  // namespace

void MainWindow::queueHotkeyAction(Action* action, bool firstOfPass) {
    const quint64 serial = action->serial();
    QPointer<MainWindow> self(this);
    QTimer::singleShot(0, this, [self, action, serial, firstOfPass] {
        if (self) self->processAction(action, serial, firstOfPass);
    });
}

void MainWindow::processAction(Action* action, quint64 serial, bool firstOfPass) {
    if (m_pServerViewManager == nullptr) return;
    WindowDispatchHost host(
        m_pServerViewManager->serverViews(), m_destroying,
        [this](Action* a, ServerViewBase* view) { processActionOnServer(a, view); },
        [this] { return m_pServerViewManager->getCurrentServerView(); });
    HotkeyDispatcher dispatcher(host, m_actionConsumed);
    dispatcher.processAction(action, serial, firstOfPass);
}

void MainWindow::processActionOnServer(Action* action, ServerViewBase* view) {
    const int type = action->getType();
    if (type == 0 || view == nullptr) return;
    const QString mode = textValue(action, "Mode");
    const QString message = textValue(action, "Message");
    const uint64 handler = view->getServerConnectionHandlerID();
    int inputHardware = 0;
    int outputHardware = 0;
    if (vmxclient_getClientSelfVariableAsInt(handler, kClientInputHardware, &inputHardware) != 0) {
        uilog::warning(QStringLiteral("Error getting CLIENT_INPUT_HARDWARE"));
        return;
    }
    if (vmxclient_getClientSelfVariableAsInt(handler, kClientOutputHardware, &outputHardware) != 0) {
        uilog::warning(QStringLiteral("Error getting CLIENT_OUTPUT_HARDWARE"));
        return;
    }

    switch (type) {
    case 16: {  // connect
        const bool newTab = mode == QLatin1String("Server (new tab)");
        if (!newTab && mode != QLatin1String("Server (current tab)")) return;
        const QString uuid = textValue(action, "Uuid");
        if (!newTab) {
            const int status = view->getConnectStatus();
            if (status >= ServerViewBase::Connecting && status <= ServerViewBase::Establishing) return;
            if (status == ServerViewBase::Established && view->getBookmarkUuid() == uuid) return;
        }
        m_seams.bookmarks->connectToBookmark(QUuid(uuid), newTab);
        return;
    }
    case 32: {  // disconnect
        const auto disconnectOne = [this](ServerViewBase* v) {
            v->setCloseAfterDisconnect(closeAfterDisconnect(m_pServerViewManager->count()));
            v->onDisconnectRequest(false);
        };
        if (mode == QLatin1String("Current Server")) {
            disconnectOne(view);
        } else if (mode == QLatin1String("All Servers")) {
            for (ServerViewBase* v : m_pServerViewManager->serverViews()) disconnectOne(v);
        }
        return;
    }
    case 80: {  // away
        if (mode == QLatin1String("Toggle With Message") || mode == QLatin1String("Toggle")) {
            const QString awayMessage =
                mode == QLatin1String("Toggle") ? message : textValue(action, "AwayMessage");
            if (view->getAwayStatus() == 0)
                view->setAway(true, awayMessage);
            else
                view->setAway(false, QString());
        } else if (mode == QLatin1String("SetAway")) {
            view->setAway(true, message);
        } else if (mode == QLatin1String("SetOnline")) {
            view->setAway(false, QString());
        }
        return;
    }
    case 304:  // hotkey profile; the tabs' hotkeys are reloaded by their manager
        if (mode == QLatin1String("Activate") || mode == QLatin1String("Deactivate"))
            view->setHotkeyProfile(mode == QLatin1String("Activate") ? textValue(action, "Profile") : QString());
        return;
    case 352: {  // select server tab
        const int count = m_pServerViewManager->count();
        const int current = m_pServerViewManager->currentIndex();
        if (count <= 0) return;
        if (mode == QLatin1String("Next Server")) {
            m_pServerViewManager->setCurrentIndex(nextServerTab(current, count));
        } else if (mode == QLatin1String("Previous Server")) {
            m_pServerViewManager->setCurrentIndex(previousServerTab(current, count));
        } else if (mode == QLatin1String("Strict Server")) {
            const QString uuid = QUuid(textValue(action, "Uuid")).toString();
            const QList<ServerViewBase*> views = m_pServerViewManager->serverViews();
            QList<int> matching;
            for (int i = 0; i < views.size(); ++i)
                if (QUuid(views.at(i)->getBookmarkUuid()).toString() == uuid) matching.append(i);
            const int next = strictServerTab(matching, views.indexOf(m_pServerViewManager->getCurrentServerView()));
            if (next >= 0) m_pServerViewManager->setCurrentWidget(views.at(next));
        }
        return;
    }
    case 496: {  // plug-ins
        if (g_pluginSupport == nullptr) return;
        const QString pluginID = textValue(action, "Plugin");
        if (mode == QLatin1String("Run")) {
            for (const QString& command : pluginHotkeyCommands(textValue(action, "PluginCommand")))
                g_pluginSupport->processCommand(handler, command);
            return;
        }
        if (mode == QLatin1String("Hotkey")) {
            g_pluginSupport->hotkeyEvent(pluginID, textValue(action, "PluginCommand"));
            return;
        }
        PluginInfo* plugin = g_pluginSupport->findPluginByPluginID(pluginID);
        if (plugin == nullptr) return;
        if (mode == QLatin1String("Toggle")) {
            if (plugin->m_activated)
                plugin->deactivate();
            else
                plugin->activate();
        } else if (mode == QLatin1String("Activate")) {
            if (!plugin->m_activated) plugin->activate();
        } else if (mode == QLatin1String("Deactivate")) {
            plugin->deactivate();
        } else {
            return;
        }
        onCreatePluginMenu();
        return;
    }
    case 512:  // disable autoconnect
        m_autoconnectCancelled = true;
        return;
    case 544:  // bring to front
        bringToTop(true);
        return;
    case 560: {  // send to background
        // Without a tray hideToTray minimises, so the window stays reachable.
        if (m_pTrayIcon != nullptr && m_pTrayIcon->minimizeToTray() && m_sentToTray)
            hideToTray(true);
        else
            lower();
        return;
    }
    default:
        // Microphone, speaker, push-to-talk, whisper, channels, sounds,
        // recording, talk power and the tool types arrive with the
        // subsystems they act on.
        return;
    }
}
