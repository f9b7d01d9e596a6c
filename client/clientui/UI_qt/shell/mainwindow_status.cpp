// Own status: the refresh that keeps the self actions in step with the
// current tab, and the status icon of each tab and of the tray. The rules
// of the icon are chooseSelfStatusIcon's. Away presets, recording, whisper
// blocking and the lock mute reach targets that come with later
// subsystems; until then those slots do nothing.

#include "shell/mainwindow.h"

#include <QAction>

#include "foundation/iconmanager.h"
#include "foundation/uilog.h"
#include "shell/seams/serverviewmanager.h"
#include "shell/selfstatus.h"
#include "shell/trayicon.h"
#include "tools/settingsdatabase.h"

#include <vmxclient/vmxclient_properties.h>

namespace {

bool quietError(unsigned int error) {
    return error == ERROR_not_connected || error == ERROR_invalid_server_connection_handler_id;
}

QIcon iconFor(const SelfStatusIcon& choice, ServerViewBase* view) {
    switch (choice.kind) {
    case SelfStatusIcon::Kind::ServerIcon: {
        const QIcon own = view->tabIcon();
        return own.isNull() ? IconManager::getInstanceData() : own;
    }
    case SelfStatusIcon::Kind::Named16:
        return IconManager::getIcon(QStringLiteral("16x16_") + choice.name + QStringLiteral(".png"));
    case SelfStatusIcon::Kind::Named:
        break;
    }
    QIcon icon;
    for (const char* size : {"16x16_", "24x24_", "32x32_"}) {
        const QIcon part = IconManager::getIcon(QLatin1String(size) + choice.name + QStringLiteral(".png"));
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
    const bool current = m_pServerViewManager != nullptr && view == m_pServerViewManager->getCurrentServerView();
    if (current) {
        if (m_pActionToggleAway != nullptr) m_pActionToggleAway->setChecked(view->getAwayStatus() == 1);
        if (m_pActionToggleServerQueryClients != nullptr)
            m_pActionToggleServerQueryClients->setChecked(view->isShowingServerQueryClients());
    }
    updateSelfActionIcons(view, inputMuted, inputHardware, outputMuted, outputHardware);
    if (!current || m_destroying) return;

    if (m_pActionMuteInput != nullptr)
        setToggleActionState(m_pActionMuteInput, inputMuted == 1, tr("Mute M&icrophone"), tr("Unmute M&icrophone"));
    if (m_pActionMuteOutput != nullptr)
        setToggleActionState(m_pActionMuteOutput, outputMuted == 1, tr("Mute S&peakers/Headphones"),
                             tr("Unmute S&peakers/Headphones"));
    // Only a tab whose device is open but not the transmitting one can be
    // switched to.
    if (m_pActionActivateInput != nullptr)
        m_pActionActivateInput->setEnabled(view->isCaptureActivated() && inputHardware == 0);
    updateAllActions();
}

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
    if (in.connectStatus >= ServerViewBase::Connected) {
        const auto readSelf = [&](uint64 property, int given, int* out) {
            if (given != -1) {
                *out = given;
                return true;
            }
            const unsigned int error = vmxclient_getClientSelfVariableAsInt(handler, property, out);
            if (error != ERROR_ok) failed(error);
            return error == ERROR_ok;
        };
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
        // Talk power and the whisper mark come with the server view and the
        // whisper manager: until then talk power counts as sufficient and
        // nobody whispers.
        anyID ownID = 0;
        const bool lamp = SettingsDatabase::instance()
                              ->getValue(QStringLiteral("Application"), QStringLiteral("CommanderIconAsLamp"), true)
                              .toBool();
        if (lamp && in.connectStatus == ServerViewBase::Established && vmxclient_getClientID(handler, &ownID) == ERROR_ok &&
            ownID != 0) {
            int commander = 0;
            const unsigned int error =
                vmxclient_getClientVariableAsInt(handler, ownID, client_is_channel_commander, &commander);
            if (error != ERROR_ok && error != ERROR_not_connected)
                uilog::error(QStringLiteral("Error querying channel commander state: ") + QString::number(error));
            in.commander = error == ERROR_ok && commander != 0;
        }
    }
    const QIcon icon = iconFor(chooseSelfStatusIcon(in), view);
    if (m_pServerViewManager == nullptr) return;
    if (m_pTrayIcon != nullptr && handler == m_pServerViewManager->getCurrentServerConnectionHandlerID())
        m_pTrayIcon->setIcon(icon);
    const int index = m_pServerViewManager->indexOf(view);
    if (index >= 0) m_pServerViewManager->setTabIcon(index, icon);
}

// Targets of later subsystems: away dialogs and presets, the recorder, the
// whisper-receive manager and the input mute of the tabs.
void MainWindow::sessionLockChanged(bool) {}
void MainWindow::onActivateCurrentInputRequest(uint64 serverConnectionHandlerID) {
    if (m_pServerViewManager == nullptr) return;
    ServerViewBase* view = serverConnectionHandlerID == 0 ? m_pServerViewManager->getCurrentServerView()
                                                      : m_pServerViewManager->getServerView(serverConnectionHandlerID);
    if (view == nullptr) return;
    const unsigned int error = vmxclient_activateCaptureDevice(view->getServerConnectionHandlerID());
    emit captureDeviceActivated(view);
    activeServerChanged(view);
    if (error != ERROR_ok && error != 3 && error != ERROR_invalid_server_connection_handler_id)
        uilog::error(QStringLiteral("Error activating microphone: ") + QString::number(error));
}
void MainWindow::onActivateCurrentInputRequest() { onActivateCurrentInputRequest(0); }
void MainWindow::onToggleAway() {}
void MainWindow::onSetAway() {
    if (ServerViewBase* view = m_pServerViewManager != nullptr ? m_pServerViewManager->getCurrentServerView() : nullptr) {
        view->setAway(true, QString());
        activeServerChanged(view);
    }
}
void MainWindow::onSetAwayRequest() {}
void MainWindow::onSetAwayGlobally() {}
void MainWindow::onSetAwayRequestGlobally() {}
void MainWindow::onTakeAway() {
    if (ServerViewBase* view = m_pServerViewManager != nullptr ? m_pServerViewManager->getCurrentServerView() : nullptr) {
        view->setAway(false, QString());
        activeServerChanged(view);
    }
}
void MainWindow::onTakeAwayGlobally() {}
void MainWindow::onAwayMenuTriggered(QAction*) {}
void MainWindow::onMuteCurrentInputRequest() {}
void MainWindow::onMuteCurrentOutputRequest() {}
void MainWindow::onMuteGlobalOutputRequest() {}
void MainWindow::onActiveServerChanged(int index) {
    if (index != -1) onActiveServerChanged();
}
void MainWindow::onStartRecording(bool) {}
void MainWindow::onStartRecording() { onStartRecording(false); }
void MainWindow::onStopRecording() {}
void MainWindow::onUpdateSelfMenu() {}
void MainWindow::onToggleBlockWhisper() {}
void MainWindow::onAllowWhisperModeChanged(int, int) {}
