// The view's three timers: the talking-while-muted warning, the check of
// private chat partners out of view, and the push-to-talk release delay.

#include "serverview.h"

#include <QPointer>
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
    if (id != 0 && m_mutedWarningTimer && id == m_mutedWarningTimer->timerId()) {
        onMutedWarningTick();
        return;
    }
    if (id != 0 && id == m_privateChatLookupTimer.timerId()) {
        if (m_connectStatus == STATUS_CONNECTION_ESTABLISHED) checkPrivateChatPartners(false);
        return;
    }
    if (id != 0 && id == m_pushToTalkReleaseTimer.timerId()) {
        m_pushToTalkReleaseTimer.stop();
        if (!isPushToTalkHeld() && !isOwnClientWhispering()) setInputDeactivated(true);
        return;
    }
    ServerViewBase::timerEvent(event);
}

namespace {

// The view's own timer: its ticks come as the view's timer events.
class ViewTimer : public SvTimer {
public:
    explicit ViewTimer(QObject* owner) : m_owner(owner) {}
    void start(int ms) override { m_timer.start(ms, m_owner); }
    void stop() override { m_timer.stop(); }
    bool isActive() const override { return m_timer.isActive(); }
    int timerId() const override { return m_timer.timerId(); }

private:
    QObject* m_owner;
    QBasicTimer m_timer;
};

}  // namespace

SvTimer& ServerView::mutedWarningTimer()
{
    if (!m_mutedWarningTimer) {
        const SvTimerFactory& make = ServerViewSeams::current().mutedWarningTimer;
        if (make) {
            QPointer<ServerView> self(this);
            m_mutedWarningTimer = make([self] {
                if (self) self->onMutedWarningTick();
            });
        }
        if (!m_mutedWarningTimer) m_mutedWarningTimer = std::make_unique<ViewTimer>(this);
    }
    return *m_mutedWarningTimer;
}

// Each tick while the own client talks muted repeats the warning; once it
// stopped talking or the warning was switched off the timer ends.
void ServerView::onMutedWarningTick()
{
    ServerViewSeams& seams = ServerViewSeams::current();
    seams.fillStandIns();
    if (m_talkState == 2 && seams.options->warnWhenMuted()) {
        seams.notifications->showWarnWhenMutedHint(m_pMainWindow);
        if (!seams.notifications->playNotification(m_scHandlerID, getSoundPackName(),
                                                   NOTIFY_SPECIAL_TALKING_WHILE_MUTED))
            svlog::info(m_scHandlerID, "Error playing muted warning sound");
        mutedWarningTimer().start(kMutedWarningRepeatMs);
    } else {
        mutedWarningTimer().stop();
    }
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
        // The tab owns the lookup: closed before the answer, its answer is
        // dropped, and never marks a tab opened again for the same partner.
        QObject* owner = seams.chat->tabOwner(tab.specifier);
        if (back) {
            m_pClientIDCallbacks->request(
                m_scHandlerID, tab.specifier.uniqueID,
                [this, clientID](const ClientIDCallbackData& data) { onChatPartnerBackTask(data, clientID); }, false,
                owner);
        } else {
            m_pClientIDCallbacks->request(
                m_scHandlerID, tab.specifier.uniqueID,
                [this, clientID](const ClientIDCallbackData& data) { onChatPartnerGoneTask(data, clientID); }, false,
                owner);
        }
    }
}
