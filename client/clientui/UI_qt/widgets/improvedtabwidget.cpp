/*
 * Shows the chat tabs of one connection at a time and keeps a record of each other tab until its
 * connection is selected again. A switch first takes out the foreign tabs, noting place, close
 * button and current state, and then puts back those of the new connection through the same insert
 * function that new pages use. The records are owned by the list, the pages are not owned by the
 * records. Pages that are not chat tabs stay in the widget throughout.
 */
#include "widgets/improvedtabwidget.h"

#include "foundation/iconmanager.h"
#include "widgets/improvedtabbar.h"
#include "widgets/improvedtabbarclosebutton.h"
#include "widgets/parkedtab.h"
#include "widgets/widgetseams.h"

#include <QScrollBar>

namespace {
// Fixed places of a connection's restored chat tabs.
constexpr int kServerChatIndex = 0;
constexpr int kChannelChatIndex = 1;
}  // namespace

ImprovedTabWidget::ImprovedTabWidget(QWidget* parent) : QTabWidget(parent) {
    setTabBar(new ImprovedTabBar(this));
    setMovable(true);
    setUsesScrollButtons(true);
}

ImprovedTabWidget::~ImprovedTabWidget() { qDeleteAll(m_parkedTabs); }

ImprovedTabBar* ImprovedTabWidget::improvedTabBar() const { return qobject_cast<ImprovedTabBar*>(tabBar()); }

// Insertion and removal both report the current index that results, not the index of the tab that
// changed.
void ImprovedTabWidget::tabInserted(int /*index*/) { emit tabsModified(currentIndex()); }

void ImprovedTabWidget::tabRemoved(int /*index*/) { emit tabsModified(currentIndex()); }

bool ImprovedTabWidget::isChatTabOf(const QWidget* page, quint64 handlerId) const {
    const ChatTabSeam& chat = widgetseams::chatTabs();
    return page && chat.isChatTab(page) && chat.handlerId(page) == handlerId;
}

int ImprovedTabWidget::insertChatTab(int index, QWidget* page, const QString& label) {
    const ChatTabSeam& chat = widgetseams::chatTabs();
    if (page && chat.isChatTab(page) && chat.handlerId(page) != m_currentServer) {
        auto* record = new ParkedTab;
        // No old place exists for a page that was never shown; insertTab() appends for an index of
        // -1, unless the chat mode sets a fixed place on restoring.
        record->index = -1;
        record->page = page;
        record->hasCloseButton = chat.mode(page) == ChatTabSeam::PrivateChat;
        record->wasCurrent = false;
        m_parkedTabs.append(record);
        // The page cannot be seen yet, so it is marked unread until a switch ends with it as the
        // current tab.
        chat.setFlags(page, chat.flags(page) | ChatTabSeam::UnreadFlag);
        return -1;
    }
    return insertTab(index, page, label);
}

void ImprovedTabWidget::setCurrentServer(quint64 handlerId) {
    const ChatTabSeam& chat = widgetseams::chatTabs();
    // Raised before the first removal, because taking out and inserting tabs changes the current
    // tab without the user having picked one.
    m_switchingServer = true;
    // Has to be set before the restore loop: insertChatTab() compares with it and would otherwise
    // park the tabs again, appending to the list while that loop iterates over it.
    m_currentServer = handlerId;

    // Park the tabs of the other connections; p is the tab's place before
    // any removal of this pass.
    QWidget* current = currentWidget();
    // i walks the shrinking widget while p counts the original places. With tabs A, B, C where A
    // and C are foreign, A is parked with place 0, B stays and moves to i = 0, and C is parked
    // with place 2 although it is then at i = 1.
    int i = 0;
    for (int p = 0; i < count(); ++p) {
        QWidget* page = widget(i);
        if (page && chat.isChatTab(page) && chat.handlerId(page) != handlerId) {
            auto* record = new ParkedTab;
            record->index = p;
            record->page = page;
            record->hasCloseButton = tabBar()->tabButton(i, QTabBar::RightSide) != nullptr;
            // Compared with the page noted before the loop, since removing the current tab makes
            // Qt select another one.
            record->wasCurrent = page == current;
            m_parkedTabs.append(record);
            // Takes the page out of the widget without deleting it. i stays, as the next tab has
            // moved into this place.
            removeTab(i);
        } else {
            ++i;
        }
    }

    // Bring back this connection's tabs, in the order they were parked.
    for (auto it = m_parkedTabs.begin(); it != m_parkedTabs.end();) {
        ParkedTab* record = *it;
        if (!record->page) {
            delete record;
            it = m_parkedTabs.erase(it);
            continue;
        }
        if (!isChatTabOf(record->page, handlerId)) {
            ++it;
            continue;
        }
        restoreParkedTab(*record);
        delete record;
        it = m_parkedTabs.erase(it);
    }

    m_switchingServer = false;
    // Selections during the switch kept their unread marks, so the page that ended up current is
    // marked as read here.
    if (QWidget* page = currentWidget(); page && chat.isChatTab(page))
        chat.clearUnreadFlag(page);
}

void ImprovedTabWidget::restoreParkedTab(const ParkedTab& record) {
    const ChatTabSeam& chat = widgetseams::chatTabs();
    QWidget* page = record.page;
    int index = record.index;
    QIcon icon;
    switch (chat.mode(page)) {
    case ChatTabSeam::ServerChat:
        // Server and channel chat ignore the parked index and go to places 0 and 1; other tabs
        // return to the place they had.
        index = kServerChatIndex;
        icon = chat.tabIcon(page);
        if (icon.isNull())
            icon = IconManager::getInstanceData();
        break;
    case ChatTabSeam::ChannelChat:
        index = kChannelChatIndex;
        icon = IconManager::getIcon(QStringLiteral("16x16_channel_chat.png"));
        break;
    default:
        icon = IconManager::getIcon(QStringLiteral("16x16_player_chat.png"));
        break;
    }
    const int at = insertChatTab(index, page, chat.tabText(page));
    if (at < 0)
        return;
    setTabIcon(at, icon);
    if (QScrollBar* bar = chat.verticalScrollBar(page))
        bar->setValue(bar->maximum());
    if (record.hasCloseButton && chat.isChatTabWidget(this)) {
        // The old button went with the removed tab, so only the fact that there was one is
        // recorded and a new button is made.
        auto* button = new ImprovedTabBarCloseButton(page);
        button->setObjectName(QStringLiteral("ChatTabCloseButton"));
        chat.connectCloseButton(this, button);
        tabBar()->setTabButton(at, QTabBar::RightSide, button);
    }
    if (record.wasCurrent)
        setCurrentIndex(at);
    if (chat.isChatTabWidget(this))
        chat.updateTabFlags(this, page);
}

void ImprovedTabWidget::forgetServerTabs(quint64 handlerId) {
    for (auto it = m_parkedTabs.begin(); it != m_parkedTabs.end();) {
        // A record whose page is null matches no connection; it stays until the next switch or a
        // call with 0.
        if (handlerId == 0 || isChatTabOf((*it)->page, handlerId)) {
            delete *it;
            it = m_parkedTabs.erase(it);
        } else {
            ++it;
        }
    }
}

QWidget* ImprovedTabWidget::parkedCurrentTab(quint64 handlerId) const {
    for (const ParkedTab* record : m_parkedTabs) {
        // Pages parked on arrival have wasCurrent false and are never returned here.
        if (record->wasCurrent && isChatTabOf(record->page, handlerId))
            return record->page;
    }
    return nullptr;
}
