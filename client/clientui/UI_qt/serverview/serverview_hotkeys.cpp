// The tab's part in the hotkey dispatch.

#include "serverview.h"

#include <QPointer>
#include <QTimer>

#include "seams/svhotkeys.h"

bool ServerView::holdsHotkeyAction(const Action* action, quint64 serial) const {
    return m_pHotkeySet != nullptr && m_pHotkeySet->holdsAction(action, serial);
}

void ServerView::deactivateInputDelayed() {
    if (!pushToTalkReleaseDelayed()) {
        setInputDeactivated(true);
        return;
    }
    // A press again within the delay keeps the microphone open.
    QPointer<ServerView> self(this);
    QTimer::singleShot(pushToTalkReleaseDelayMs(), this, [self] {
        if (self && !self->isLocalMicrophone()) self->setInputDeactivated(true);
    });
}

// The library holds the own client's state; the view keeps no copy that
// could lag behind a change made elsewhere (the tray, a plug-in).
anyID ServerView::getOwnClientID() const {
    anyID own = 0;
    if (vmxclient_getClientID(m_scHandlerID, &own) != ERROR_ok) return 0;
    return own;
}

bool ServerView::ownFlag(int variable) const {
    int value = 0;
    if (vmxclient_getClientSelfVariableAsInt(m_scHandlerID, static_cast<uint64>(variable), &value) != ERROR_ok)
        return false;
    return value != 0;
}

bool ServerView::isInputMuted() const { return ownFlag(client_input_muted); }

bool ServerView::isOutputMuted() const { return ownFlag(client_output_muted); }
