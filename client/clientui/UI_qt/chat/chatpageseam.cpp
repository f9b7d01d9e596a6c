/*
 * Turns questions about a plain QWidget page into calls on the ChatTab behind it, and requests
 * about a tab widget into calls on ChatTabWidget. The page and widget queries cast first and
 * answer with a neutral value when the cast fails, so the tab widget base needs no knowledge of
 * the chat classes. The object holds no state, which is why one const instance can be shared.
 */
#include "chatpageseam.h"

#include <QScrollBar>

#include "chattab.h"
#include "chattabwidget.h"
#include "widgets/improvedtabbarclosebutton.h"

namespace {
// qobject_cast yields null for a null page as well as for a page of another class, so one check
// covers both cases.
const ChatTab* tabOf(const QWidget* page) { return qobject_cast<const ChatTab*>(page); }
ChatTab* tabOf(QWidget* page) { return qobject_cast<ChatTab*>(page); }
}  // namespace

const ChatPageSeam& ChatPageSeam::instance() {
    static const ChatPageSeam seam;
    return seam;
}

bool ChatPageSeam::isChatTab(const QWidget* page) const { return tabOf(page) != nullptr; }

quint64 ChatPageSeam::handlerId(const QWidget* page) const {
    const ChatTab* tab = tabOf(page);
    return tab ? tab->getSpecifier().scHandlerID : 0;
}

int ChatPageSeam::mode(const QWidget* page) const {
    const ChatTab* tab = tabOf(page);
    return tab ? tab->getSpecifier().mode : NoChat;
}

QString ChatPageSeam::tabText(const QWidget* page) const {
    const ChatTab* tab = tabOf(page);
    return tab ? tab->getTabText() : QString();
}

QIcon ChatPageSeam::tabIcon(const QWidget* page) const {
    const ChatTab* tab = tabOf(page);
    return tab ? tab->tabIcon() : QIcon();
}

QScrollBar* ChatPageSeam::verticalScrollBar(QWidget* page) const {
    ChatTab* tab = tabOf(page);
    return tab ? tab->verticalScrollBar() : nullptr;
}

int ChatPageSeam::flags(const QWidget* page) const {
    const ChatTab* tab = tabOf(page);
    // 0 stands for a foreign page and also for a tab with no flags set; isChatTab tells the two
    // apart.
    return tab ? static_cast<int>(tab->flags()) : 0;
}

void ChatPageSeam::setFlags(QWidget* page, int flags) const {
    if (ChatTab* tab = tabOf(page)) tab->setFlags(static_cast<quint32>(flags));
}

void ChatPageSeam::clearUnreadFlag(QWidget* page) const {
    if (ChatTab* tab = tabOf(page)) tab->clearUnreadFlag();
}

bool ChatPageSeam::isChatTabWidget(const ImprovedTabWidget* widget) const {
    return qobject_cast<const ChatTabWidget*>(widget) != nullptr;
}

void ChatPageSeam::connectCloseButton(ImprovedTabWidget* widget, ImprovedTabBarCloseButton* button) const {
    auto* chat = qobject_cast<ChatTabWidget*>(widget);
    if (chat && button)
        QObject::connect(button, &ImprovedTabBarCloseButton::closeRequestedTab, chat, &ChatTabWidget::onCloseTabButton);
}

void ChatPageSeam::updateTabFlags(ImprovedTabWidget* widget, QWidget* page) const {
    auto* chat = qobject_cast<ChatTabWidget*>(widget);
    // The cast result is passed on as it is, so the widget receives null for a page that is no
    // chat tab.
    if (chat) chat->updateTabFlags(tabOf(page));
}
