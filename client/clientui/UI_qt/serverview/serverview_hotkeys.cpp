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
