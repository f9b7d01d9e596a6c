// Hotkey dispatch: each action of the hotkey thread's pass reaches the
// window queued; the routing (owner, current tab, once per pass) is
// HotkeyDispatcher's, the per-type handling is here. Targets of later
// subsystems are reached through the tab interface and the window's seams.

#include "shell/mainwindow.h"

#include <QApplication>
#include <QCursor>
#include <QPointer>
#include <QTimer>

#include "foundation/channelpasswordcache.h"
#include "foundation/filehelpers.h"
#include "foundation/uilog.h"
#include "platform/platformhelpers.h"
#include "shell/selfstatus.h"
#include "shell/styles.h"
#include "foundation/settings/settingsdatabase.h"
#include "pluginsupport.h"
#include "shell/hotkeydispatch.h"
#include "shell/seams/mainwindowseams.h"
#include "shell/seams/serverviewmanager.h"
#include "shell/trayicon.h"

namespace {

// Own-client properties read before any action runs.
constexpr uint64 kClientInputHardware = 8;
constexpr uint64 kClientOutputHardware = 9;
// This and the talker property are read only when whisperAction is about to start a whisper.
constexpr uint64 kClientAway = 38;
constexpr uint64 kClientIsTalker = 46;
// Read only by the channel commander action, which asks for it by the own client ID.
constexpr uint64 kClientIsChannelCommander = 57;

// A value that does not convert to text comes back as an empty string, which equals none of the
// mode names tested below.
QString textValue(const Action* action, const char* name) {
    return action->getValue(QString::fromLatin1(name)).toString();
}

// Adapter between the dispatcher, which knows views only by index and actions only as untyped
// pointers, and the window's real types. One is built on the stack for each processAction call and
// must not outlive it, since its callbacks capture the window.
class WindowDispatchHost : public HotkeyDispatchHost {
public:
    // Takes its own list of views, so an index means the same view throughout one dispatch, even
    // if tabs are added or moved meanwhile.
    WindowDispatchHost(QList<ServerViewBase*> views, bool destroying,
                       std::function<void(Action*, ServerViewBase*)> run, std::function<ServerViewBase*()> current)
        : m_views(std::move(views)), m_destroying(destroying), m_run(std::move(run)), m_current(std::move(current)) {}

    int viewCount() const override { return m_views.size(); }
    // Between queueing and dispatch the action may have been deleted and another one created at
    // the same address. The serial read at queueing time lets the view tell the two apart, which
    // the pointer alone cannot.
    bool viewHoldsAction(int view, const void* action, std::uint64_t serial) const override {
        return m_views.at(view)->holdsHotkeyAction(static_cast<const Action*>(action), serial);
    }
    // Reads through the pointer, so the action must still exist. Ask viewHoldsAction first;
    // copying the fields lets the dispatcher decide without knowing the Action type.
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
    // The interface passes actions as const. Casting that away is valid because they enter through
    // queueHotkeyAction as non-const objects.
    void runOnView(const void* action, int view) override {
        m_run(const_cast<Action*>(static_cast<const Action*>(action)), m_views.at(view));
    }
    // Asks for the current tab at the moment of the call and not from the list taken at
    // construction. Without a current tab the action is dropped.
    void runOnCurrentTab(const void* action) override {
        if (ServerViewBase* current = m_current())
            m_run(const_cast<Action*>(static_cast<const Action*>(action)), current);
    }
    // The value as it was when the host was built; a change during the dispatch is not seen.
    bool destroying() const override { return m_destroying; }

private:
    QList<ServerViewBase*> m_views;
    bool m_destroying;
    std::function<void(Action*, ServerViewBase*)> m_run;
    std::function<ServerViewBase*()> m_current;
};

}  // namespace

// Hands the action over to the window's event loop, so nothing of it runs inside the caller's
// pass.
void MainWindow::queueHotkeyAction(Action* action, bool firstOfPass) {
    // The serial has to be read now, while the caller still has a live action. Reading it in the
    // queued call could touch a deleted object and would defeat the comparison it is meant for.
    const quint64 serial = action->serial();
    QPointer<MainWindow> self(this);
    // With the window as context the lambda runs in the window's thread, and it is dropped if the
    // window is destroyed first.
    QTimer::singleShot(0, this, [self, action, serial, firstOfPass] {
        if (self) self->processAction(action, serial, firstOfPass);
    });
}

void MainWindow::processAction(Action* action, quint64 serial, bool firstOfPass) {
    if (m_pServerViewManager == nullptr) return;
    // The list, the destroying flag and both callbacks are all the dispatcher gets to see of the
    // window. Actions it routes to a view come back through processActionOnServer.
    WindowDispatchHost host(
        m_pServerViewManager->serverViews(), m_destroying,
        [this](Action* a, ServerViewBase* view) { processActionOnServer(a, view); },
        [this] { return m_pServerViewManager->getCurrentServerView(); });
    // The dispatcher is new for each action, so what must last from one action of a pass to the
    // next is kept in the window's m_actionConsumed.
    HotkeyDispatcher dispatcher(host, m_actionConsumed);
    dispatcher.processAction(action, serial, firstOfPass);
}

// Carries out one action on one view, with the type choosing the case and "Mode" the variant.
// Within most cases a mode that matches no name changes nothing; master volume and 3D sound are
// the exceptions, as their last branch takes whatever is left.
void MainWindow::processActionOnServer(Action* action, ServerViewBase* view) {
    const int type = action->getType();
    // Type 0 is an action without a function, so it ends here before the library is asked for
    // anything.
    if (type == 0 || view == nullptr) return;
    const QString mode = textValue(action, "Mode");
    const QString message = textValue(action, "Message");
    const uint64 handler = view->getServerConnectionHandlerID();
    int inputHardware = 0;
    int outputHardware = 0;
    // Both reads come before the switch, so a failure stops every type, even one that has no use
    // for the values, such as a tab change.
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
        // The two accepted modes differ only in whether the current tab's state matters; any other
        // text ends the action here.
        const bool newTab = mode == QLatin1String("Server (new tab)");
        if (!newTab && mode != QLatin1String("Server (current tab)")) return;
        // A tab is asking for its server password or showing the version
        // notice: a second connect would stack another prompt on it.
        if (ServerViewBase::isModalPromptShown()) return;
        const QString uuid = textValue(action, "Uuid");
        if (!newTab) {
            const int status = view->getConnectStatus();
            // The range test relies on the enum order: each state from Connecting to Establishing
            // counts as an attempt under way, which a repeated key press must not restart.
            if (status >= ServerViewBase::Connecting && status <= ServerViewBase::Establishing) return;
            // Already connected to this very bookmark, so there is nothing to do. A different
            // bookmark goes on and replaces the connection in this tab.
            if (status == ServerViewBase::Established && view->getBookmarkUuid() == uuid) return;
        }
        m_seams.bookmarks->connectToBookmark(QUuid(uuid), newTab, view);
        return;
    }
    case 32: {  // disconnect
        const auto disconnectOne = [this](ServerViewBase* v) {
            // Only a view with a connection (connecting or connected) is
            // marked; one without is cleared. Marking every view, as "All
            // Servers" reads, leaves the mark on a disconnected one: its
            // request ends with no event to take the mark off, and its next
            // ordinary disconnect, long after, closes the tab and its chat.
            const bool connected = v->getConnectStatus() != ServerViewBase::Disconnected;
            // The mark is set before the request, so it is in place when the disconnect event
            // arrives. The tab count is asked again for each view, since earlier requests in the
            // same loop may have changed it.
            v->setCloseAfterDisconnect(connected && closeAfterDisconnect(m_pServerViewManager->count()));
            v->onDisconnectRequest(false);
        };
        if (mode == QLatin1String("Current Server")) {
            disconnectOne(view);
        } else if (mode == QLatin1String("All Servers")) {
            for (ServerViewBase* v : m_pServerViewManager->serverViews()) disconnectOne(v);
        }
        return;
    }
    case 48:  // microphone
        if (mode == QLatin1String("ActivateLocalMute") || mode == QLatin1String("DeactivateLocalMute") ||
            mode == QLatin1String("ToggleLocalMute")) {
            // The three local modes share the push-to-talk path, including its hardware check, and
            // leave the view's mute flag alone. The names are translated because pushToTalk knows
            // only the plain ones.
            pushToTalk(view, mode == QLatin1String("ActivateLocalMute")     ? QStringLiteral("Activate")
                             : mode == QLatin1String("DeactivateLocalMute") ? QStringLiteral("Deactivate")
                                                                            : QStringLiteral("Toggle"),
                       inputHardware);
        } else if (mode == QLatin1String("Toggle")) {
            view->setInputMuted(!view->isInputMuted());
        } else if (mode == QLatin1String("Mute") || mode == QLatin1String("Unmute")) {
            view->setInputMuted(mode == QLatin1String("Mute"));
        } else if (mode == QLatin1String("Activate")) {
            onActivateCurrentInputRequest(0);
        }
        // Runs for each mode, so the window's controls follow the state the hotkey has just set.
        activeServerChanged(view);
        return;
    case 64:  // speaker
        if (mode == QLatin1String("Toggle"))
            view->setOutputMuted(!view->isOutputMuted());
        else if (mode == QLatin1String("Mute") || mode == QLatin1String("Unmute"))
            view->setOutputMuted(mode == QLatin1String("Mute"));
        activeServerChanged(view);
        return;
    case 80: {  // away
        if (mode == QLatin1String("Toggle With Message") || mode == QLatin1String("Toggle")) {
            // The two toggles keep their text under different keys: "Toggle" reads "Message",
            // while "Toggle With Message" reads "AwayMessage". The text matters only on the way to
            // away; coming back sends an empty one.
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
        // As after microphone and speaker: the "Away" toggle and "Take away"
        // show the state the hotkey set.
        activeServerChanged(view);
        return;
    }
    case 256: {  // channel commander
        int commander = 0;
        // The present state has to be known before anything is requested, so a failed read ends
        // the action without a change.
        if (vmxclient_getClientVariableAsInt(handler, view->getOwnClientID(), kClientIsChannelCommander,
                                             &commander) != 0)
            return;
        // Toggle requests the opposite of the present state: 0 asks for true, 1 asks for false.
        // The other two modes send nothing if the state is already right.
        if (mode == QLatin1String("Toggle"))
            view->onChannelCommander(commander == 0);
        else if (mode == QLatin1String("Activate") && commander == 0)
            view->onChannelCommander(true);
        else if (mode == QLatin1String("Deactivate") && commander != 0)
            view->onChannelCommander(false);
        return;
    }
    case 272: {  // capture profile
        // The helper sees the current and the previous profile, so it can choose a way back as
        // well. An empty result means that nothing is to be changed.
        const auto next = profileSwitch(mode, textValue(action, "Profile"), view->getCaptureProfileName(),
                                        view->getPreviousCaptureProfileName());
        if (next) view->setCaptureProfile(*next);
        return;
    }
    case 288: {  // playback profile
        const QString profile = textValue(action, "Profile");
        // Only toggling checks that the profile exists; the other modes go straight to
        // profileSwitch.
        if (mode == QLatin1String("Toggle") && !m_seams.profiles->getProfileNames(QStringLiteral("Playback")).contains(profile)) {
            uilog::info(QStringLiteral("Cannot find playback profile ") + profile);
            return;
        }
        const auto next =
            profileSwitch(mode, profile, view->getPlaybackProfileName(), view->getPreviousPlaybackProfileName());
        if (next) view->setPlaybackProfile(*next);
        return;
    }
    case 304: {  // hotkey profile
        const QString profile = textValue(action, "Profile");
        // Both branches act only on a real change, which spares a needless refresh. Deactivate
        // also leaves the view alone if another profile has been chosen meanwhile: with "B"
        // active, deactivating "A" does nothing.
        if (mode == QLatin1String("Activate") && profile != view->getHotkeyProfileName()) {
            view->setHotkeyProfile(profile);
            // The refresh must follow the change of profile, otherwise the old profile's keys
            // would be read again.
            m_pServerViewManager->refreshHotkeys();
        } else if (mode == QLatin1String("Deactivate") && profile == view->getHotkeyProfileName()) {
            view->setHotkeyProfile(QString());
            m_pServerViewManager->refreshHotkeys();
        }
        return;
    }
    case 320:  // push-to-talk
        pushToTalk(view, mode, inputHardware);
        return;
    case 336:  // switch channel
        switchChannel(action, view, mode);
        return;
    case 352: {  // select server tab
        const int count = m_pServerViewManager->count();
        const int current = m_pServerViewManager->currentIndex();
        // Without tabs there is no index to step from, so the helpers below are not called.
        if (count <= 0) return;
        if (mode == QLatin1String("Next Server")) {
            m_pServerViewManager->setCurrentIndex(nextServerTab(current, count));
        } else if (mode == QLatin1String("Previous Server")) {
            m_pServerViewManager->setCurrentIndex(previousServerTab(current, count));
        } else if (mode == QLatin1String("Strict Server")) {
            // Both sides pass through QUuid, so the same identifier written with or without
            // braces, or in other letter case, still matches.
            const QString uuid = QUuid(textValue(action, "Uuid")).toString();
            const QList<ServerViewBase*> views = m_pServerViewManager->serverViews();
            QList<int> matching;
            for (int i = 0; i < views.size(); ++i)
                if (QUuid(views.at(i)->getBookmarkUuid()).toString() == uuid) matching.append(i);
            // The matches are positions in views, and so is the current one, which is -1 if the
            // current view is not in the list. A negative result means there is no tab to change
            // to.
            const int next = strictServerTab(matching, views.indexOf(m_pServerViewManager->getCurrentServerView()));
            // Selected by widget because next counts within views, which need not be the order of
            // the tabs.
            if (next >= 0) m_pServerViewManager->setCurrentWidget(views.at(next));
        }
        return;
    }
    case 368:  // sounds
        // The sound pack belongs to this view, while muting goes through the notifications seam
        // and is not tied to one tab.
        if (mode == QLatin1String("Activate"))
            view->setSoundPackName(textValue(action, "Soundpack"));
        else if (mode == QLatin1String("Mute") || mode == QLatin1String("Unmute"))
            m_seams.notifications->setSoundsMuted(mode == QLatin1String("Mute"));
        else if (mode == QLatin1String("Toggle"))
            m_seams.notifications->setSoundsMuted(!m_seams.notifications->soundsMuted());
        return;
    case 384:  // whisper
        whisperAction(action, view, mode, inputHardware);
        return;
    case 416:  // change nickname
        view->renameOwnClient(textValue(action, "Target"));
        return;
    case 432:  // talk power
        if (mode == QLatin1String("GrantNextTalkPower"))
            view->grantNextTalkPower();
        else if (mode == QLatin1String("RequestTalkPower"))
            view->onRequestClientTalkPower(true);
        else if (mode == QLatin1String("RevokeAllAndGrantNext"))
            view->revokeAllAndGrantNextTalkPower();
        return;
    case 448:  // recording
        // Recording is started and stopped by the window, so the view the action was routed to
        // plays no part.
        if (mode == QLatin1String("Activate"))
            onStartRecording(true);
        else if (mode == QLatin1String("Deactivate"))
            onStopRecording();
        return;
    case 464: {  // file browser
        const QString target = textValue(action, "Target");
        if (!view->showChannelFileBrowser(target)) uilog::info(QStringLiteral("Can't open filebrowser on: ") + target);
        return;
    }
    case 480:  // master volume
        if (!m_seams.masterVolume->isEnabled()) return;
        // Any mode other than "Increase" lowers the volume, an empty one included.
        if (mode == QLatin1String("Increase"))
            m_seams.masterVolume->increaseVolume();
        else
            m_seams.masterVolume->decreaseVolume();
        return;
    case 496: {  // plug-ins
        if (g_pluginSupport == nullptr) return;
        const QString pluginID = textValue(action, "Plugin");
        if (mode == QLatin1String("Run")) {
            // One hotkey can carry several commands; they run one after the other on this view's
            // connection. The plug-in ID is not used in this mode.
            for (const QString& command : pluginHotkeyCommands(textValue(action, "PluginCommand")))
                g_pluginSupport->processCommand(handler, command);
            return;
        }
        // The event is passed on by ID, so the plug-in does not have to be looked up first.
        if (mode == QLatin1String("Hotkey")) {
            g_pluginSupport->hotkeyEvent(pluginID, textValue(action, "PluginCommand"));
            return;
        }
        // The modes from here on change the plug-in's state and need the object itself. An unknown
        // ID ends the action without a message.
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
            // Nothing has changed, so the menu is not rebuilt.
            return;
        }
        onCreatePluginMenu();
        return;
    }
    case 512:  // disable autoconnect
        // Only sets a flag; connections that already exist are not touched here.
        m_autoconnectCancelled = true;
        return;
    case 528: {  // reload skin
        QString name = SettingsDatabase::instance()
                           ->getValue(QStringLiteral("Application"), QStringLiteral("QtStyleSheet"), QString())
                           .toString();
        // The name becomes part of a path: one that cannot be a single
        // component is ignored (and said so), as at start-up.
        if (!name.isEmpty() && !styles::acceptName(name, QStringLiteral("style sheet"))) name.clear();
        const QString styleName = name.isEmpty() ? QStringLiteral("default") : name;
        loadStyleSheet(styleName);
        m_seams.chatTabs->reloadChatStyles(styleName);
        // The info frame gets the stored name, which may be empty, while the two calls above get
        // "default" in that case.
        view->loadInfoFrameStyle(name);
        return;
    }
    case 544:  // bring to front
        // A program that fills the screen is left undisturbed, even if the window is hidden.
        if (platform::helpers().isForegroundWindowFullscreen()) return;
        // A hidden window has to be shown again first, which bringToTop does; the helper below is
        // used only for one that is already visible.
        if (!isVisible()) {
            bringToTop(true);
            return;
        }
        // The helper sets the stay-on-top hint to what it is given: the
        // window's own hint goes in, so "Always stay on top" survives the
        // hotkey (passing false switched it off).
        platform::helpers().bringWindowToFront(this, windowFlags().testFlag(Qt::WindowStaysOnTopHint), this);
        activateWindow();
        return;
    case 560: {  // send to background
        // The tray icon's own "MinimizeToTray" (default true, false without
        // a tray): reading the setting here with the default false lowered
        // a window that had come from the tray when nothing was stored.
        if (m_sentToTray && m_pTrayIcon != nullptr && m_pTrayIcon->minimizeToTray())
            hideToTray(true);
        else
            lower();
        return;
    }
    case 576:  // style-sheet helper
        if (mode == QLatin1String("Activate")) {
            // While the helper is open, a second press does not move it to another widget.
            if (m_seams.styleSheetHelper->isActive()) return;
            QWidget* under = QApplication::widgetAt(QCursor::pos());
            // No widget is found when the pointer is outside the program's windows. QTipLabel is
            // Qt's own tooltip window: with a tooltip open under the pointer, the helper would
            // show that instead of the widget meant.
            if (under != nullptr && !under->inherits("QTipLabel"))
                m_seams.styleSheetHelper->open(under, textValue(action, "Target"), this);
        } else if (mode == QLatin1String("Deactivate")) {
            m_seams.styleSheetHelper->destroy();
        }
        return;
    case 592:  // 3D sound
        // Modes other than these two, an empty one included, switch 3D sound over.
        if (mode == QLatin1String("Activate") || mode == QLatin1String("Deactivate"))
            m_seams.sound3D->set3DSoundEnabled(mode == QLatin1String("Activate"));
        else
            m_seams.sound3D->toggle3DSound();
        return;
    default:
        return;
    }
}

// Shared by the push-to-talk and the local microphone modes. Two things are kept apart: whether
// the input is open, and the local microphone flag, which records what the key asked for.
void MainWindow::pushToTalk(ServerViewBase* view, const QString& mode, int inputHardware) {
    const auto activate = [view] {
        view->setInputDeactivated(false);
        view->setLocalMicrophone(true);
    };
    const auto deactivate = [this, view] {
        // A running whisper keeps the microphone open.
        if (!m_seams.whispers->isWhispering(view->getServerConnectionHandlerID())) view->deactivateInputDelayed();
        // Cleared even while a whisper holds the input open, so the next Toggle starts from what
        // the key last asked for.
        view->setLocalMicrophone(false);
    };
    if (mode == QLatin1String("Activate")) {
        // Opening needs capture hardware, closing does not. A release therefore still closes the
        // input if the hardware went away while the key was held.
        if (inputHardware != 0) activate();
    } else if (mode == QLatin1String("Deactivate")) {
        deactivate();
    } else if (mode == QLatin1String("Toggle")) {
        if (inputHardware == 0) return;
        // Toggle goes by the local flag and not by the input itself, which may be open for a
        // whisper.
        if (view->isLocalMicrophone())
            deactivate();
        else
            activate();
    }
}

// Modes fall into three groups: ending a whisper, starting one, and the block setting. Those that
// run through to the end refresh the own client and the controls there.
void MainWindow::whisperAction(Action* action, ServerViewBase* view, const QString& mode, int inputHardware) {
    const uint64 handler = view->getServerConnectionHandlerID();
    WhisperSeam& whispers = *m_seams.whispers;
    // The hotkey editor offers "Push-To-Reply to a Whisper" as an action of
    // its own: ignoring its two modes left such a hotkey without any effect,
    // so they are the reply's press and release.
    const bool activateReply =
        mode == QLatin1String("ActivateReply") || mode == QLatin1String("ActivateReplyPushToWhisper");
    if (mode == QLatin1String("DeactivateReply") || mode == QLatin1String("DeactivateReplyPushToWhisper")) {
        // The null list stands for the reply, so this ends only what a reply key started.
        whispers.stopWhisper(handler, QUuid());
    } else if (mode == QLatin1String("Deactivate") || mode == QLatin1String("DeactivatePushToWhisper")) {
        // A null list means the reply to the manager: a stored "Uuid" that is
        // no uuid must not end a reply that another key holds.
        const QUuid list(textValue(action, "Uuid"));
        if (list.isNull()) {
            uilog::warning(QStringLiteral("Invalid whisperlist UID when stopping whisper"));
            return;
        }
        whispers.stopWhisper(handler, list);
    } else if (mode == QLatin1String("Activate") || mode == QLatin1String("ActivatePushToWhisper") || activateReply) {
        // Starting needs a working, unmuted microphone and a connection. Returning here also skips
        // the refresh at the end, since nothing has changed.
        if (inputHardware == 0 || view->isInputMuted() || view->getConnectStatus() == ServerViewBase::Disconnected)
            return;
        int away = 0;
        // A failed read counts as not away, so it does not keep the whisper from starting.
        if (vmxclient_getClientSelfVariableAsInt(handler, kClientAway, &away) != 0) away = 0;
        int talker = 0;
        // The talker flag is asked for only if it can change the answer: when not away and short
        // of talk power. A failed read counts as not being a talker.
        if (away == 0 && view->isTalkPowerTooLow() &&
            vmxclient_getClientSelfVariableAsInt(handler, kClientIsTalker, &talker) != 0)
            talker = 0;
        // With away 0, too little talk power and talker 1 the whisper starts; with away 1 it does
        // not, whatever the other values are.
        if (away == 0 && (!view->isTalkPowerTooLow() || talker != 0)) {
            if (activateReply) {
                // Nobody has whispered on this connection yet if the ID is empty, so there is no
                // one to reply to.
                const QString uid = whispers.lastWhispererUid(handler);
                if (!uid.isEmpty()) whispers.startWhisperReply(handler, uid);
            } else {
                whispers.startWhisperList(handler, QUuid(textValue(action, "Uuid")));
            }
        }
    } else if (mode == QLatin1String("ActivateBlock")) {
        // The window offers only a toggle, so the present mode is compared first. Pressing
        // "ActivateBlock" twice leaves blocking on instead of turning it off again.
        if (whispers.allowWhisperMode() != kBlockWhispersMode) onToggleBlockWhisper();
    } else if (mode == QLatin1String("DeactivateBlock")) {
        if (whispers.allowWhisperMode() == kBlockWhispersMode) onToggleBlockWhisper();
    } else if (mode == QLatin1String("ToggleBlock")) {
        onToggleBlockWhisper();
    } else {
        return;
    }
    // Stopping a whisper and changing the block setting also work without a connection, but then
    // there is no own client to refresh.
    if (view->getConnectStatus() != ServerViewBase::Disconnected) {
        view->refreshOwnClient();
        activeServerChanged(view);
    }
}

// Finds a target channel in one of three ways, by stored names, by the last visit or by stepping
// through the tree, and hands it to moveTo.
void MainWindow::switchChannel(Action* action, ServerViewBase* view, const QString& mode) {
    const uint64 own = view->getCurrentChannelID();
    const uint64 handler = view->getServerConnectionHandlerID();
    // 0 means that no target was found, and the own channel needs no move. Testing both here lets
    // callers pass a result on unchecked.
    const auto moveTo = [view, own](uint64 target) {
        if (target != 0 && target != own) view->onMoveClientRequest(view->getOwnClientID(), target, false);
    };

    if (mode == QLatin1String("Strict Channel")) {
        const QString uuid = textValue(action, "Uuid");
        // An action that names a bookmark works only on a tab opened from it; one without a "Uuid"
        // works on whichever view it was routed to.
        if (!uuid.isEmpty() && QUuid(uuid) != QUuid(view->getBookmarkUuid())) return;
        if (view->getConnectStatus() == ServerViewBase::Disconnected) return;
        std::vector<QByteArray> names;
        for (const QString& name : splitChannelPath(textValue(action, "Flag"))) names.push_back(name.toUtf8());
        // These are bare pointers into the byte arrays in names, which must stay unchanged and
        // alive until the library call has returned.
        std::vector<char*> array;
        for (QByteArray& name : names) array.push_back(name.data());
        // The list ends with an empty string and not with a null pointer. The names Lobby and Team
        // are passed as "Lobby", "Team", "".
        char empty[1] = {0};
        array.push_back(empty);
        uint64 target = 0;
        const unsigned int error = vmxclient_getChannelIDFromChannelNames(handler, array.data(), &target);
        if (error == ERROR_ok) {
            moveTo(target);
        } else if (error != ERROR_not_connected) {
            // A connection lost since the test above is an ordinary event and is not logged; other
            // errors are.
            uilog::error(QStringLiteral("Error getting channel from channel names in Action-SwitchTo: ") +
                         QString::number(error));
        }
        return;
    }
    if (mode == QLatin1String("Last Visited Channel")) {
        const uint64 last = view->getLastVisitedChannelID();
        if (last != 0 && last != own) moveTo(last);
        return;
    }

    const bool backwards = mode.startsWith(QLatin1String("Previous"));
    // "Previous Channel Family" loses 9 characters and "Next Channel" loses 5, leaving "Channel
    // Family" and "Channel". A mode too short for the cut gives an empty scope and ends at the
    // next test.
    const QString scope = mode.mid(backwards ? 9 : 5);  // after "Previous " / "Next "
    if (scope != QLatin1String("Channel") && scope != QLatin1String("Channel Family") &&
        scope != QLatin1String("Channel Level"))
        return;
    const QList<ServerViewBase::ChannelEntry> tree = view->channelsInTreeOrder();
    QList<QPair<std::uint64_t, std::uint64_t>> pairs;
    // The helper needs only IDs and parents, in tree order; the order of this list decides what
    // comes next.
    for (const ServerViewBase::ChannelEntry& entry : tree) pairs.append({entry.id, entry.parentID});
    const QList<std::uint64_t> list = channelSwitchList(pairs, own, scope);
    if (list.isEmpty()) return;  // the own channel has no tree item

    // Both permissions are read once up front, as the test below may run for many channels.
    const bool ignorePassword = view->getNeededPermission(QStringLiteral("b_channel_join_ignore_password")) != 0;
    const bool ignoreMaxClients = view->getNeededPermission(QStringLiteral("b_channel_join_ignore_maxclients")) != 0;
    ChannelPasswordCache* passwords = ChannelPasswordCache::forServer(handler);
    // A channel qualifies if its password is no obstacle and it has room. A protected channel
    // without a cached password is skipped unless the permission covers it; a full one passes only
    // with ignoreMaxClients. An ID not in the tree never qualifies. The lambda refers to locals
    // and is valid only during this call.
    const auto eligible = [&](std::uint64_t id) {
        for (const ServerViewBase::ChannelEntry& entry : tree) {
            if (entry.id != id) continue;
            const bool passwordOk = !entry.passwordProtected || passwords->contains(id) || ignorePassword;
            return passwordOk && (!entry.full || ignoreMaxClients);
        }
        return false;
    };
    // If stepping finds no eligible channel and gives 0 or the own channel, moveTo sends no
    // request.
    moveTo(channelSwitchTarget(list, own, backwards, eligible));
}
