// The view's three timers: the talking-while-muted warning, the check of
// private chat partners out of view, and the push-to-talk release delay.

#include "serverview.h"

#include <QTimerEvent>

#include "clientidcallbacks.h"
#include "seams/serverviewseams.h"
#include "serverviewsupport.h"
#include "treemodel.h"

void ServerView::timerEvent(QTimerEvent* event)
{
    ServerViewSeams& seams = ServerViewSeams::current();
    seams.fillStandIns();
    const int id = event->timerId();
    if (id != 0 && id == m_mutedWarningTimer.timerId()) {
        if (m_talkState == 2 && seams.options->warnWhenMuted()) {
            seams.notifications->showWarnWhenMutedHint(m_pMainWindow);
            if (!seams.notifications->playNotification(m_scHandlerID, getSoundPackName(),
                                                       NOTIFY_SPECIAL_TALKING_WHILE_MUTED))
                svlog::info(m_scHandlerID, "Error playing muted warning sound");
            m_mutedWarningTimer.start(kMutedWarningRepeatMs, this);
        } else {
            m_mutedWarningTimer.stop();
        }
        return;
    }
    if (id != 0 && id == m_privateChatLookupTimer.timerId()) {
        if (m_connectStatus == STATUS_CONNECTION_ESTABLISHED) checkPrivateChatPartners(false);
        return;
    }
    if (id != 0 && id == m_pushToTalkReleaseTimer.timerId()) {
        m_pushToTalkReleaseTimer.stop();
        if (!m_pushToTalkHeld) setInputDeactivated(true);
        return;
    }
    ServerViewBase::timerEvent(event);
}

void ServerView::checkPrivateChatPartners(bool back)
{
    ServerViewSeams& seams = ServerViewSeams::current();
    seams.fillStandIns();
    if (m_pClientIDCallbacks == nullptr) return;
    for (const SvChat::PrivateTab& tab : seams.chat->privateTabs(m_scHandlerID)) {
        if (tab.partnerLeft != back) continue;
        const anyID clientID = static_cast<anyID>(tab.specifier.targetID);
        if (m_pTreeModel->getClientItem(clientID) != nullptr || tab.specifier.uniqueID.isEmpty()) continue;
        if (back) {
            m_pClientIDCallbacks->request(
                m_scHandlerID, tab.specifier.uniqueID,
                [this, clientID](const ClientIDCallbackData& data) { onChatPartnerBackTask(data, clientID); }, false, this);
        } else {
            m_pClientIDCallbacks->request(
                m_scHandlerID, tab.specifier.uniqueID,
                [this, clientID](const ClientIDCallbackData& data) { onChatPartnerGoneTask(data, clientID); }, false, this);
        }
    }
}
