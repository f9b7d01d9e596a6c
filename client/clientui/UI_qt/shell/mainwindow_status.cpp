// Own status: the refresh that keeps the self actions in step with the
// current tab, the status icon of each tab and of the tray (the rules are
// chooseSelfStatusIcon's), away, mute, recording, whisper blocking and the
// microphone mute while the session is locked. Recorder, whispers and the
// away dialog are reached through the window's seams.

#include "shell/mainwindow.h"

#include <QAction>
#include <QDateTime>
#include <QDir>
#include <QPointer>
#include <QFileInfo>
#include <QMenu>

#include "foundation/filehelpers.h"
#include "foundation/iconmanager.h"
#include "foundation/uilog.h"
#include "shell/seams/serverviewmanager.h"
#include "shell/selfstatus.h"
#include "shell/trayicon.h"
#include "foundation/settings/settingsdatabase.h"

#include <vmxclient/vmxclient_properties.h>

namespace {

// Keeps the self actions, the tab icons and the tray icon in step with a tab's state, and changes
// that state on request. A typical slot takes the current tab, changes it or all tabs through the
// manager, then calls activeServerChanged, which reads the state back from the client library.
// From there updateSelfActionIcons gathers the inputs, chooseSelfStatusIcon picks and iconFor
// builds the icon. After a modal dialog the tab is looked up again, since the old pointer may be
// dead. Errors that only mean the connection is gone are kept out of the icon update's log.
bool quietError(unsigned int error) {
    return error == ERROR_not_connected || error == ERROR_invalid_server_connection_handler_id;
}

QIcon iconFor(const SelfStatusIcon& choice, ServerViewBase* view) {
    switch (choice.kind) {
    case SelfStatusIcon::Kind::ServerIcon: {
        // The same fallback as in getCurrentServerIcon: a tab without an icon of its own gets the
        // general one, so this case needs a view that is not null.
        const QIcon own = view->tabIcon();
        return own.isNull() ? IconManager::getInstanceData() : own;
    }
    case SelfStatusIcon::Kind::Named16:
        return IconManager::getIcon(QStringLiteral("16x16_") + choice.name + QStringLiteral(".png"));
    case SelfStatusIcon::Kind::Named:
        break;
    }
    QIcon icon;
    // One icon is put together from three files. For the name "away" these are 16x16_away.png,
    // 24x24_away.png and 32x32_away.png, and Qt later picks the size that suits the place where
    // the icon is drawn.
    for (const char* size : {"16x16_", "24x24_", "32x32_"}) {
        const QIcon part = IconManager::getIcon(QLatin1String(size) + choice.name + QStringLiteral(".png"));
        // An icon that could not be loaded has no available sizes and so adds nothing. If all
        // three are missing, the result is a null icon.
        for (const QSize& available : part.availableSizes()) icon.addPixmap(part.pixmap(available));
    }
    return icon;
}

}  // namespace

void MainWindow::activeServerChanged(ServerViewBase* view) {
    if (view == nullptr) {
        uilog::warning(QStringLiteral("No serverView in activeServerChanged"));
        return;
    }
    const uint64 handler = view->getServerConnectionHandlerID();
    int inputMuted = 0, inputHardware = 0, outputMuted = 0, outputHardware = 0;
    // Each property is paired with the variable it fills. The first failed read ends the whole
    // method before an action has been touched, so the actions never show a mix of new and old
    // values.
    for (const auto& [property, value] :
         {std::pair<uint64, int*>{client_input_muted, &inputMuted}, {client_input_hardware, &inputHardware},
          {client_output_muted, &outputMuted}, {client_output_hardware, &outputHardware}}) {
        const unsigned int error = vmxclient_getClientSelfVariableAsInt(handler, property, value);
        if (error != ERROR_ok) {
            uilog::error(QStringLiteral("Error querying input/output status in activeServerChanged: ") +
                         QString::number(error));
            return;
        }
    }
    if (m_pServerViewManager != nullptr && m_pActionMuteGlobalOutput != nullptr) {
        // This action is about all servers, so it is refreshed for a background tab too, ahead of
        // the test for the current one.
        const bool allMuted = m_pServerViewManager->refreshOutputMuted();
        setToggleActionState(m_pActionMuteGlobalOutput, allMuted, tr("Mute Speakers/Headphones on all servers"),
                             tr("Unmute Speakers/Headphones on all servers"));
    }
    // The actions from here on describe the current tab alone. For a background tab just the
    // global mute action above and the icons below are updated.
    const bool current = m_pServerViewManager != nullptr && view == m_pServerViewManager->getCurrentServerView();
    if (current) {
        const bool away = view->getAwayStatus() == 1;
        if (m_pActionToggleAway != nullptr) m_pActionToggleAway->setChecked(away);
        // The visibility is more than looks: onUpdateSelfMenu reads it back to decide between the
        // away presets and the entry that ends the away status.
        if (m_pActionTakeAway != nullptr) m_pActionTakeAway->setVisible(away);
        // Offered only with two or more tabs that are away together. With a single tab, the plain
        // action above already does the same.
        if (m_pActionTakeAwayGlobally != nullptr)
            m_pActionTakeAwayGlobally->setVisible(m_pServerViewManager->count() >= 2 &&
                                                  m_pServerViewManager->isGlobalAway());
        if (m_pActionToggleServerQueryClients != nullptr)
            m_pActionToggleServerQueryClients->setChecked(view->isShowingServerQueryClients());
    }
    // Comes before the return because a background tab has an icon on its tab as well. The four
    // values already read are passed on to spare a second query.
    updateSelfActionIcons(view, inputMuted, inputHardware, outputMuted, outputHardware);
    // While the window is being torn down, the remaining actions and the services behind m_seams
    // are left alone.
    if (!current || m_destroying) return;

    // The two texts belong to the two states: with the microphone open the action offers to mute
    // it, with the value 1 it offers to unmute it.
    if (m_pActionMuteInput != nullptr)
        setToggleActionState(m_pActionMuteInput, inputMuted == 1, tr("Mute M&icrophone"), tr("Unmute M&icrophone"));
    if (m_pActionMuteOutput != nullptr)
        setToggleActionState(m_pActionMuteOutput, outputMuted == 1, tr("Mute S&peakers/Headphones"),
                             tr("Unmute S&peakers/Headphones"));
    // Only a tab whose device is open but not the transmitting one can be
    // switched to.
    if (m_pActionActivateInput != nullptr)
        m_pActionActivateInput->setEnabled(view->isCaptureActivated() && inputHardware == 0);
    updateTrayToolTip(view);
    m_seams.bookmarks->setAddToBookmarksEnabled(view->getConnectStatus() != ServerViewBase::Disconnected);
    updateHosterButton(handler);
    updateAllActions();
    updateSubscribeModeAction(view);
}

// The -1 values mean not known, so each is read from the library.
void MainWindow::updateSelfActionIcons(ServerViewBase* view) { updateSelfActionIcons(view, -1, -1, -1, -1); }

void MainWindow::updateSelfActionIcons(ServerViewBase* view, int inputMuted, int inputHardware, int outputMuted,
                                       int outputHardware) {
    if (view == nullptr) return;
    const uint64 handler = view->getServerConnectionHandlerID();
    SelfStatusInputs in;
    in.connectStatus = view->getConnectStatus();
    const auto failed = [](unsigned int error) {
        if (!quietError(error)) uilog::error(QStringLiteral("Error adjusting tray icon: ") + QString::number(error));
    };
    // Relies on the order of the connection states: those below Connected skip all queries, and
    // the icon is then chosen from the state and the default inputs alone.
    if (in.connectStatus >= ServerViewBase::Connected) {
        // A given value is used as it is and only -1 asks the library. Called from
        // activeServerChanged with inputMuted 1, the 1 is taken over without a query, while away
        // and talking are passed as -1 and so are always read.
        const auto readSelf = [&](uint64 property, int given, int* out) {
            if (given != -1) {
                *out = given;
                return true;
            }
            const unsigned int error = vmxclient_getClientSelfVariableAsInt(handler, property, out);
            if (error != ERROR_ok) failed(error);
            return error == ERROR_ok;
        };
        // The chain stops at the first failure and the method returns, so the tab and the tray
        // keep the icon they had instead of getting one based on half the values.
        if (!readSelf(client_input_muted, inputMuted, &in.inputMuted) ||
            !readSelf(client_input_hardware, inputHardware, &in.inputHardware) ||
            !readSelf(client_output_muted, outputMuted, &in.outputMuted) ||
            !readSelf(client_output_hardware, outputHardware, &in.outputHardware) ||
            !readSelf(client_away, -1, &in.away))
            return;
        if (in.inputMuted == 0) {
            // Talking decides rule 3; a failed read leaves both icons alone.
            if (!readSelf(client_flag_talking, -1, &in.talking)) return;
        }
        // The whisper icon needs talk power: enough of it, or the talker flag.
        in.whispering = view->isOwnClientWhispering();
        // The talker flag is asked for only when the client whispers with too little talk power;
        // otherwise talkPowerSufficient keeps its default. A failed query counts as not being a
        // talker.
        if (in.whispering && view->isTalkPowerTooLow()) {
            int talker = 0;
            in.talkPowerSufficient =
                vmxclient_getClientSelfVariableAsInt(handler, client_is_talker, &talker) == ERROR_ok && talker != 0;
        }
        anyID ownID = 0;
        // The setting counts as on when it has never been stored.
        const bool lamp = SettingsDatabase::instance()
                              ->getValue(QStringLiteral("Application"), QStringLiteral("CommanderIconAsLamp"), true)
                              .toBool();
        // The order of the tests matters: the id query fills ownID, which is then checked for 0.
        // With the setting off or the connection not yet established, the library is not asked at
        // all.
        if (lamp && in.connectStatus == ServerViewBase::Established && vmxclient_getClientID(handler, &ownID) == ERROR_ok &&
            ownID != 0) {
            int commander = 0;
            const unsigned int error =
                vmxclient_getClientVariableAsInt(handler, ownID, client_is_channel_commander, &commander);
            if (error != ERROR_ok && error != ERROR_not_connected)
                uilog::error(QStringLiteral("Error querying channel commander state: ") + QString::number(error));
            // A failed query counts as no commander and does not stop the update, unlike the reads
            // further up.
            in.commander = error == ERROR_ok && commander != 0;
        }
    }
    const QIcon icon = iconFor(chooseSelfStatusIcon(in), view);
    if (m_pServerViewManager == nullptr) return;
    // The tray has one icon for all servers, so only the current connection may change it; the
    // tab's own icon below is set for any connection.
    if (m_pTrayIcon != nullptr && handler == m_pServerViewManager->getCurrentServerConnectionHandlerID())
        m_pTrayIcon->setIcon(icon);
    // A negative index means the view is not among the tabs, and then there is no tab to draw on.
    const int index = m_pServerViewManager->indexOf(view);
    if (index >= 0) m_pServerViewManager->setTabIcon(index, icon);
}

namespace {

// Folds no manager and no tab into one null, so that a slot needs a single test; a view that is
// not null also proves the manager is there.
ServerViewBase* currentView(ServerViewManager* manager) {
    return manager != nullptr ? manager->getCurrentServerView() : nullptr;
}

}  // namespace

void MainWindow::onSessionLockChanged(bool locked) { muteInputOnWorkstationLock(locked); }

void MainWindow::muteInputOnWorkstationLock(bool locked) {
    // An unlock matters only when the lock did the muting. A microphone the user muted by hand
    // before the lock is not opened by unlocking.
    if (!locked && !m_mutedBySessionLock) return;
    ServerViewBase* view = currentView(m_pServerViewManager);
    if (view == nullptr) return;
    const LockMuteStep step = workstationLockMute(locked, m_mutedBySessionLock, view->isInputMuted());
    // The flag is stored even when the mute itself stays as it is: the next call for an unlock
    // decides by it.
    m_mutedBySessionLock = step.lockMuteFlag;
    if (!step.setMuted) return;
    view->setInputMuted(step.mutedValue);
    // Takes the full path with context actions and tool bars, so the changed mute shows
    // everywhere, not just in the icons.
    onActiveServerChanged();
}

void MainWindow::onActivateCurrentInputRequest(uint64 serverConnectionHandlerID) {
    if (m_pServerViewManager == nullptr) return;
    // An id of 0 means the current tab; the slot without arguments uses this. Any other id is
    // looked up and ends quietly when its tab is gone.
    ServerViewBase* view = serverConnectionHandlerID == 0 ? m_pServerViewManager->getCurrentServerView()
                                                      : m_pServerViewManager->getServerView(serverConnectionHandlerID);
    if (view == nullptr) return;
    const unsigned int error = vmxclient_activateCaptureDevice(view->getServerConnectionHandlerID());
    emit captureDeviceActivated(view);
    // The refresh comes before the error is looked at, so the actions show the real state of the
    // device after a failed attempt as well.
    activeServerChanged(view);
    if (error != ERROR_ok && error != 3 && error != ERROR_invalid_server_connection_handler_id)
        uilog::error(QStringLiteral("Error activating microphone: ") + QString::number(error));
}
void MainWindow::onActivateCurrentInputRequest() { onActivateCurrentInputRequest(0); }

void MainWindow::onToggleAway() {
    ServerViewBase* view = currentView(m_pServerViewManager);
    if (view == nullptr) return;
    // The first toggle sets every tab away; the next clears every tab when
    // the away was global, else only this one.
    if (m_pServerViewManager->isGlobalAway())
        m_pServerViewManager->setAwayForAll(false, QString());
    else if (m_pActionToggleAway->isChecked())
        m_pServerViewManager->setAwayForAll(true, QString());
    else
        view->setAway(false, QString());
    // Sets the check mark again from the tab's away status, so it ends up right even where the
    // click flipped it to something else.
    activeServerChanged(view);
}

void MainWindow::onSetAway() {
    if (ServerViewBase* view = currentView(m_pServerViewManager)) {
        view->setAway(true, QString());
        activeServerChanged(view);
    }
}

void MainWindow::onSetAwayGlobally() {
    if (ServerViewBase* view = currentView(m_pServerViewManager)) {
        m_pServerViewManager->setAwayForAll(true, QString());
        activeServerChanged(view);
    }
}

void MainWindow::onTakeAway() {
    if (ServerViewBase* view = currentView(m_pServerViewManager)) {
        view->setAway(false, QString());
        activeServerChanged(view);
    }
}

void MainWindow::onTakeAwayGlobally() {
    if (ServerViewBase* view = currentView(m_pServerViewManager)) {
        m_pServerViewManager->setAwayForAll(false, QString());
        activeServerChanged(view);
    }
}

void MainWindow::onSetAwayRequest() {
    ServerViewBase* asked = currentView(m_pServerViewManager);
    if (asked == nullptr) return;
    // The id is taken before the dialog opens because the pointer may be dead afterwards; the id
    // can be looked up, and a lost tab then simply gives null.
    const uint64 handler = asked->getServerConnectionHandlerID();
    QString message;
    // Becomes null by itself when the window is destroyed, and being a local it can still be asked
    // then. No member may be touched between the dialog's return and that test.
    QPointer<MainWindow> self(this);
    const bool accepted = m_seams.bookmarks->runAwayDialog(this, &message);
    // A quit while the dialog ran deleted this window inside its loop.
    if (self.isNull()) return;
    // The dialog ran modally: the tab may have gone meanwhile, and another
    // may have become current (a global hotkey selecting a tab, a plug-in or
    // a second start opening one). Taken as the current tab after the
    // dialog, the answer set that other server's status away; it belongs to
    // the tab it was asked for.
    ServerViewBase* view = m_pServerViewManager->getServerView(handler);
    if (view == nullptr) return;
    if (accepted) view->setAway(true, message);
    // Runs after a cancelled dialog too, so the actions match the tab's status whatever happened
    // while the dialog was open.
    activeServerChanged(view);
}

void MainWindow::onSetAwayRequestGlobally() {
    if (currentView(m_pServerViewManager) == nullptr) return;
    QString message;
    QPointer<MainWindow> self(this);
    const bool accepted = m_seams.bookmarks->runAwayDialog(this, &message);
    // A quit while the dialog ran deleted this window inside its loop.
    if (self.isNull()) return;
    // No id is remembered here, unlike in onSetAwayRequest: the answer is for all tabs, and the
    // current one is needed only for the refresh.
    ServerViewBase* view = currentView(m_pServerViewManager);
    if (view == nullptr) return;
    if (accepted) m_pServerViewManager->setAwayForAll(true, message);
    activeServerChanged(view);
}

void MainWindow::onAwayMenuTriggered(QAction* action) {
    if (action == nullptr) return;
    // An entry without an "exec" value reads as 0 and is ignored here. With 1 the message goes to
    // all tabs; other values, such as the 2 that onUpdateSelfMenu stores with each preset, set
    // only the current tab.
    const int exec = actionDataValue(action, QStringLiteral("exec"), 0).toInt();
    if (exec == 0) return;
    ServerViewBase* view = currentView(m_pServerViewManager);
    if (view == nullptr) return;
    // The message is found by the entry's visible text, so the menu text has to be the preset's
    // name as awayPresets() lists it.
    const QString message = m_seams.statusModel->awayPresetMessage(action->text());
    if (exec == 1)
        m_pServerViewManager->setAwayForAll(true, message);
    else
        view->setAway(true, message);
    activeServerChanged(view);
}

void MainWindow::onMuteCurrentInputRequest() {
    if (ServerViewBase* view = currentView(m_pServerViewManager)) {
        // The click has already flipped the check mark, so isChecked() is the state the user
        // wants, not the one the tab is in. The refresh that follows reads the library's own value
        // back.
        view->setInputMuted(m_pActionMuteInput->isChecked());
        activeServerChanged(view);
    }
}

void MainWindow::onMuteCurrentOutputRequest() {
    if (ServerViewBase* view = currentView(m_pServerViewManager)) {
        view->setOutputMuted(m_pActionMuteOutput->isChecked());
        activeServerChanged(view);
    }
}

void MainWindow::onMuteGlobalOutputRequest() {
    if (m_pServerViewManager == nullptr) return;
    // Applies even when no tab is current; only the refresh below needs one.
    m_pServerViewManager->setOutputMutedForAll(m_pActionMuteGlobalOutput->isChecked());
    if (ServerViewBase* view = currentView(m_pServerViewManager)) {
        view->updateContextActions();
        createToolBars();
        activeServerChanged(view);
    }
}

void MainWindow::onActiveServerChanged(int index) {
    // An index of -1 names no tab, so there is nothing to refresh.
    if (index != -1) onActiveServerChanged();
}

void MainWindow::onStartRecording(bool noDialog) {
    ServerViewBase* view = currentView(m_pServerViewManager);
    if (view == nullptr || view->getConnectStatus() == ServerViewBase::Disconnected) return;
    const uint64 handler = view->getServerConnectionHandlerID();
    // One recording for each connection: a second start while one is running does nothing, and
    // opens no dialog.
    if (m_seams.recorder->isRecording(handler)) return;

    SettingsDatabase* db = SettingsDatabase::instance();
    QString folder = db->getValue(QStringLiteral("Misc"), QStringLiteral("LastRecorderDir"), QString()).toString();
    if (!checkDirectory(folder, true, false)) uilog::warning(QStringLiteral("Failed to find last recorder dir"));
    // Two tabs started by one hotkey within the same second would write the
    // same file: a name already taken, on disk or by this run, gets a number.
    QString file = recordingFileName(QDir::toNativeSeparators(folder), QDateTime::currentDateTime(),
                                     [this](const QString& name) {
                                         // The disk alone is not enough: the recorder may not have
                                         // created its file yet when the next tab asks for a name,
                                         // but the name is in m_recordingFiles by then.
                                         return QFileInfo::exists(name) || m_recordingFiles.contains(name);
                                     });
    if (!noDialog) {
        // The generated name is only a suggestion here, and an empty answer means the dialog was
        // cancelled. With noDialog set, the suggestion is used directly and the stored folder is
        // not changed.
        file = m_seams.saveFileDialog(this, tr("Select File"), file, tr("Wave files (*.wav)"));
        if (file.isEmpty()) return;
        db->setValue(QStringLiteral("Misc"), QStringLiteral("LastRecorderDir"), QFileInfo(file).absolutePath());
        // The dialog was modal: look the tab up again.
        view = m_pServerViewManager->getServerView(handler);
        if (view == nullptr) return;
    }
    // Entered only once the recording is certain to be requested, so a cancelled dialog does not
    // use a name up. It must come before the start, so that the name already counts as taken.
    m_recordingFiles.insert(file);
    m_seams.recorder->startVoiceRecording(handler, file);
}
void MainWindow::onStartRecording() { onStartRecording(false); }

void MainWindow::onStopRecording() {
    ServerViewBase* view = currentView(m_pServerViewManager);
    if (view == nullptr) return;
    const uint64 handler = view->getServerConnectionHandlerID();
    if (m_seams.recorder->isRecording(handler)) m_seams.recorder->stopVoiceRecording(handler);
}

void MainWindow::onUpdateSelfMenu() {
    if (m_pSelfMenu == nullptr) return;
    // Filled anew on each call, since the entries depend on the current tab; with no tab the menu
    // stays empty. Actions owned elsewhere are only taken out by clear() and can be added again.
    m_pSelfMenu->clear();
    ServerViewBase* view = currentView(m_pServerViewManager);
    if (view == nullptr) return;
    for (QMenu* menu : m_pServerViewManager->profileMenus(view)) m_pSelfMenu->addMenu(menu);
    m_pSelfMenu->addSeparator();

    m_pAwayOnActiveServerMenu->setTitle(tr("Set Away"));
    // The preset entries belong to this menu, so clear() deletes those of the last call and they
    // don't pile up.
    m_pAwayOnActiveServerMenu->clear();
    m_pAwayOnActiveServerMenu->addAction(m_pActionSetAway);
    m_pAwayOnActiveServerMenu->addAction(m_pActionSetAwayRequest);
    const QStringList presets = m_seams.statusModel->awayPresets();
    if (!presets.isEmpty()) m_pAwayOnActiveServerMenu->addSeparator();
    // activeServerChanged shows this action only while the current tab is away. So a present user
    // gets the presets, and an away user gets the one entry that ends it.
    if (!m_pActionTakeAway->isVisible()) {
        for (const QString& preset : presets)
            setActionDataValue(m_pAwayOnActiveServerMenu->addAction(preset), QStringLiteral("exec"), 2);
    } else {
        m_pAwayOnActiveServerMenu->addAction(m_pActionTakeAway);
    }
    m_pSelfMenu->addMenu(m_pAwayOnActiveServerMenu);
    m_pSelfMenu->addAction(m_pActionActivateInput);
    m_pSelfMenu->addAction(m_pActionMuteInput);
    m_pSelfMenu->addAction(m_pActionMuteOutput);
    m_pSelfMenu->addSeparator();

    QList<QAction*> own = view->getSelfActions();
    // The position is held within the list, as inserting past the end is not allowed. With five
    // actions the phonetic nickname becomes the third entry, with one it becomes the second, and
    // in an empty list it is the only one.
    own.insert(qMin(2, int(own.size())), m_pActionPhoneticNickname);
    m_pSelfMenu->addActions(own);
    m_pSelfMenu->addSeparator();
    m_pSelfMenu->addAction(m_pActionConnectionInfo);
    // A shared action, so its enabled state is set again for each tab: details exist only for an
    // established connection.
    m_pActionConnectionInfo->setEnabled(view->getConnectStatus() == ServerViewBase::Established);
}

void MainWindow::onToggleBlockWhisper() {
    WhisperSeam& whispers = *m_seams.whispers;
    // The rule works on the present mode and the remembered one and changes nothing itself. An
    // unset newMode in its answer means the mode stays as it is.
    const BlockWhisperStep step = toggleBlockWhisper(whispers.allowWhisperMode(), m_previousAllowedWhisperMode);
    m_previousAllowedWhisperMode = step.previousMode;
    if (step.newMode) whispers.setAllowWhisperMode(*step.newMode);
    SettingsDatabase* db = SettingsDatabase::instance();
    db->setValue(QStringLiteral("WhisperReceive"), QStringLiteral("PreviousAllowedWhisperMode"),
                 m_previousAllowedWhisperMode);
    // Asked from the whisper service again instead of taken from the step, so the saved value is
    // the mode now in force, also when the step changed nothing.
    db->setValue(QStringLiteral("WhisperReceive"), QStringLiteral("AllowWhisperMode"), whispers.allowWhisperMode());
}

void MainWindow::onAllowWhisperModeChanged(int newMode, int oldMode) {
    // The check mark follows the mode itself, so it is also right when the mode was changed
    // elsewhere than by this action.
    if (m_pActionToggleBlockWhisper != nullptr) m_pActionToggleBlockWhisper->setChecked(newMode == kBlockWhispersMode);
    // The mode just left is remembered: after a change from some mode to blocking, that mode is
    // what onToggleBlockWhisper passes as the previous one. Saving it at once keeps it for the
    // next start.
    m_previousAllowedWhisperMode = oldMode;
    SettingsDatabase::instance()->setValue(QStringLiteral("WhisperReceive"),
                                           QStringLiteral("PreviousAllowedWhisperMode"), oldMode);
}
