// Private chat partners coming and going, the typing icon and the typing
// notification, and the unsent chat input of each tab.

#include "chattabwidget.h"

#include <QPointer>
#include <QTimerEvent>

#include "bridge/ecbdata.h"
#include "chattab.h"
#include "chatwidgethost.h"
#include "foundation/iconmanager.h"
#include "foundation/textformat.h"
#include "foundation/uilog.h"

namespace {
const QString kLogChannel = QStringLiteral("ChatTabWidget");
constexpr unsigned int kErrorOk = 0;
constexpr unsigned int kErrorNotConnected = 0x0702;
constexpr int kComposingTickMs = 1000;
// The typing icon stays 5 ticks after the partner's last notification; ours
// go out at most once in 3 seconds per tab.
constexpr quint16 kComposingTicks = 5;
constexpr qint64 kComposingResendMs = 3000;
}  // namespace

// Walks a copy of the private tabs, since a rejoin rewrites the registry. If the same person is
// still known under another client id, the tab moves there instead of going inactive: with ids 5
// and 9 online and 5 leaving, the tab for 5 is handed to 9. Client id 0 names nobody and is
// ignored.
void ChatTabWidget::onClientDisconnected(uint64 h, anyID clientID) {
    if (clientID == 0) return;
    const TabMap privateTabs = getTabsOfMode(h, TextMessageTarget_CLIENT);
    for (ChatTab* tab : privateTabs) {
        const ChatTabSpecifier s = tab->getSpecifier();
        if (s.targetID != clientID) continue;
        ChatWidgetHost& hst = host();
        if (hst.hasView(h)) {
            const anyID own = hst.ownClientID(h);
            const QString ownUid = hst.ownUniqueID(h);
            for (const ChatWidgetHost::Client& c : hst.knownClients(h)) {
                // The own client and own identity are excluded, so a chat with oneself is not
                // taken for a partner who came back.
                if (c.uniqueID == s.name && c.clientID != s.targetID && c.clientID != own && c.uniqueID != ownUid) {
                    clientRejoinedChat(tab, h, c.clientID, c.nickname);
                    return;
                }
            }
        }
        tab->setInactiveFlag();
        tab->appendMessage(tr("Your chat partner has disconnected."), TextMessageType_ClientLeft, QString(), QString());
    }
}

// Moves a private tab to the partner's new client id and re-registers it. The tab passed in only
// supplies the identifier; the one changed is whatever getPrivateTab finds, which may be another
// tab or none.
void ChatTabWidget::clientRejoinedChat(ChatTab* tab, uint64 h, anyID clientID, const QString& nickname) {
    if (!tab) return;
    const ChatTabSpecifier old = tab->getSpecifier();
    if (old.targetID == 0 && old.name.isEmpty()) return;
    ChatTab* found = getPrivateTab(h, clientID, old.name);
    Registry* entry = entryOf(h);
    if (!found || !entry) return;
    const ChatTabSpecifier foundOld = found->getSpecifier();
    found->clearInactiveFlag();
    TabMap& map = (*entry)[TextMessageTarget_CLIENT];
    // The old key has to go while the specifier still yields it. With identifier "abc" moving from
    // client 5 to 9, "abc,5" is removed here and "abc,9" inserted below; otherwise both keys would
    // lead to the same tab.
    map.remove(tabKey(foundOld));
    ChatTabSpecifier moved = foundOld;
    moved.targetID = clientID;
    found->setSpecifier(moved);
    if (ChatTab* replaced = map.value(tabKey(moved), nullptr); replaced && replaced != found) {
        // Two tabs for one key: the older one leaves the registry and the widget.
        const int at = indexOf(replaced);
        if (at >= 0) removeTab(at);
        // The typing hashes hold raw tab pointers, so the entries are dropped before the deferred
        // deletion leaves them dangling.
        forgetComposing(replaced);
        replaced->disconnect(this);
        replaced->deleteLater();
    }
    map.insert(tabKey(moved), found);

    const QString shown = host().displayName(moved.name, nickname);
    found->appendMessage(tr("%1 rejoined chat.").arg(clientLinkBBCode(clientID, shown, moved.name, true, false)),
                         TextMessageType_Connected, QString(), QString());
    found->setTabName(nickname);
    const int index = indexOf(found);
    if (index >= 0) setTabText(index, found->getTabText());
    // The tab being looked at needs no unread mark; a background tab gets one for the rejoin line.
    if (found != currentWidget()) found->setUnreadFlag();
}

// Returns false, with nothing printed, when no tab matches the specifier. The tab stays open and
// registered, merely inactive, so that chatPartnerReenteredView can revive it.
bool ChatTabWidget::chatPartnerLeftView(const ChatTabSpecifier& specifier) {
    ChatTab* tab = getTab(specifier);
    if (!tab) return false;
    tab->appendMessage(tr("Chat partner disconnected out of view."), TextMessageType_Disconnected, QString(),
                       QString());
    tab->setInactiveFlag();
    return true;
}

bool ChatTabWidget::chatPartnerReenteredView(const ChatTabSpecifier& specifier) {
    ChatTab* tab = getTab(specifier);
    if (!tab) return false;
    tab->clearInactiveFlag();
    return true;
}

// Client ids get reused: once this id belongs to uid, an active tab of someone else under the same
// id has lost its partner and is marked so. Only the first such tab is handled.
void ChatTabWidget::checkClientIdReuse(uint64 h, anyID clientID, const QString& uid) {
    if (uid.isEmpty()) return;
    // The comma makes the whole id match: ",5" fits "abc,5" but not "abc,15".
    const QString suffix = QLatin1Char(',') + QString::number(clientID);
    const TabMap privateTabs = getTabsOfMode(h, TextMessageTarget_CLIENT);
    for (auto it = privateTabs.cbegin(); it != privateTabs.cend(); ++it) {
        // The partner's own keys are skipped with their comma: by the bare
        // prefix, the tab of another person whose identifier only begins with
        // this one would stay active under a client id that is no longer his.
        if (it.key().startsWith(uid + QLatin1Char(','))) continue;
        if (it.key().endsWith(suffix) && !(it.value()->flags() & ChatTab::ChatTabFlag_Inactive)) {
            chatPartnerLeftView(it.value()->getSpecifier());
            return;
        }
    }
}

void ChatTabWidget::setComposing(ChatTab* tab) {
    const int index = tab ? indexOf(tab) : -1;
    if (index < 0) return;
    setTabIcon(index, IconManager::getIcon(QStringLiteral("16x16_edit.png")));
    if (!m_composingTimer.isActive()) m_composingTimer.start(kComposingTickMs, this);
    // Overwrites a running countdown, so a new notification extends the icon. The timer itself is
    // not restarted, so when it already runs the first tick may come early and the icon lasts
    // between 4 and 5 seconds.
    m_composingIcons.insert(tab, kComposingTicks);
}

void ChatTabWidget::timerEvent(QTimerEvent* event) {
    if (event->timerId() != m_composingTimer.timerId()) {
        ImprovedTabWidget::timerEvent(event);
        return;
    }
    composingTick();
}

void ChatTabWidget::composingTick() {
    for (auto it = m_composingIcons.begin(); it != m_composingIcons.end();) {
        // A count of 5 goes to 4, 3, 2, 1 and reaches 0 on the fifth tick, when the icon is
        // restored and the entry erased.
        if (--it.value() > 0) {
            ++it;
            continue;
        }
        ChatTab* tab = it.key();
        const int index = indexOf(tab);
        // A tab that is no page just loses its entry. The unread flag is read now, as messages may
        // have arrived while the typing icon covered it.
        if (index >= 0)
            setTabIcon(index, IconManager::getIcon((tab->flags() & ChatTab::ChatTabFlag_Unread)
                                                       ? QStringLiteral("16x16_new_chat.png")
                                                       : QStringLiteral("16x16_player_chat.png")));
        it = m_composingIcons.erase(it);
    }
    if (m_composingIcons.isEmpty()) m_composingTimer.stop();
}

void ChatTabWidget::forgetComposing(ChatTab* tab) {
    m_composingIcons.remove(tab);
    m_composingSent.remove(tab);
    if (m_composingIcons.isEmpty()) m_composingTimer.stop();
}

// Stores the draft for a tab of any mode first; the checks after that only decide whether a
// private partner is told about the typing.
void ChatTabWidget::onInputTextChanged(const QString& text) {
    const ChatTabSpecifier s = currentTabSpecifier();
    if (s.scHandlerID == 0) return;
    ChatTab* tab = hasTab(s) ? getTab(s) : nullptr;
    if (!tab) return;
    tab->setInputText(text);
    if (s.mode != TextMessageTarget_CLIENT || (tab->flags() & ChatTab::ChatTabFlag_Inactive)) return;
    ChatWidgetHost& hst = host();
    if (text == tr("Enter Chat Message...") || text == tab->lastComposingText() || text == hst.inputHelpText()) return;
    // Remembered before the throttle, so a text held back there is not announced later unless it
    // changes again.
    tab->setLastComposingText(text);
    const qint64 now = hst.monotonicMs();
    const auto sent = m_composingSent.constFind(tab);
    // After a notification at 10000 ms, a change at 12999 is held back and one at 13000 goes out.
    if (sent != m_composingSent.constEnd() && now - sent.value() < kComposingResendMs) return;
    if (hst.currentServerConnectionHandlerID() != s.scHandlerID || !hst.hasView(s.scHandlerID)) return;
    // The answer may arrive after the widget is gone; the guarded pointer is then null and the
    // callback does nothing.
    QPointer<ChatTabWidget> self(this);
    const QString returnCode = hst.registerAnswer(s.scHandlerID, this, [self](const ECBData& answer) {
        if (self) self->onChatNotifyError(answer);
    });
    const unsigned int error = hst.sendChatComposing(s.scHandlerID, static_cast<anyID>(s.targetID), returnCode);
    // Only a successful send starts the 3 second wait, so after a failure the next change tries
    // again at once.
    if (error == kErrorOk) m_composingSent.insert(tab, now);
    else if (error != kErrorNotConnected)
        uilog::write(LogLevel_ERROR, QStringLiteral("Error sending composing notify: %1").arg(error), kLogChannel);
}

void ChatTabWidget::onInputCursorPosChanged(int cursorPos) {
    if (ChatTab* tab = currentChatTab()) tab->setInputCursorPos(cursorPos);
}

QString ChatTabWidget::currentInputText() const {
    const ChatTabSpecifier s = currentTabSpecifier();
    if (s.scHandlerID == 0 || !hasTab(s)) return {};
    ChatTab* tab = getTab(s);
    return tab ? tab->getInputText() : QString();
}
