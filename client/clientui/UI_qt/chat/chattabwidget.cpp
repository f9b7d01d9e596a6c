/*
 * Keeps the chat pages of several server connections in one tab widget, with a registry beside the
 * tab bar that leads from connection id to target mode to a key of name and target id. A line to
 * print is matched to a page there, a missing channel or private page is made, and the page gets
 * its unread or inactive mark before the text is appended. The registry, not the bar, says which
 * pages exist: a page set aside has no index but is still found, printed to and deleted. So a
 * change of a page's target must move its key as well, and a page leaves the registry before it is
 * deleted. The pages share one settings object owned by the widget.
 */
#include "chattabwidget.h"

#include <QAction>
#include <QMenu>
#include <QStyle>
#include <QTextCursor>
#include <QTimerEvent>

#include "foundation/guardedmodal.h"
#include "bridge/ecbdata.h"
#include "chatpageseam.h"
#include "chattab.h"
#include "chatwidgethost.h"
#include "foundation/iconmanager.h"
#include "foundation/textformat.h"
#include "foundation/uilog.h"
#include "serverview/serverview.h"
#include "foundation/settings/settingsdatabase.h"
#include "widgets/improvedtabbar.h"
#include "widgets/improvedtabbarclosebutton.h"

namespace {
const QString kLogChannel = QStringLiteral("ChatTabWidget");
// Result codes of the notice closeTab sends: the first and the last pass without a log entry, and
// the middle one has its text blanked in onChatNotifyError.
constexpr unsigned int kErrorOk = 0;
constexpr unsigned int kErrorInvalidClientID = 0x0200;
constexpr unsigned int kErrorNotConnected = 0x0702;
// Number of maps in a registry. The mode itself is the index, so 4 gives slots 0 to 3, and slot 0
// stays empty because addNewTab refuses mode 0.
constexpr int kModeCount = 4;

// Built at the first call and shared by all widgets made without a host, so host() can return a
// reference and its callers need no null check.
ChatWidgetHost& standInHost() {
    static ChatWidgetHost host;
    return host;
}

bool isPrivate(const ChatTabSpecifier& s) { return s.mode == TextMessageTarget_CLIENT; }
bool isChannel(const ChatTabSpecifier& s) { return s.mode == TextMessageTarget_CHANNEL; }
bool isServer(const ChatTabSpecifier& s) { return s.mode == TextMessageTarget_SERVER; }

// The widget's failed checks name it by this path.
void assertionFailed(const QString& expression, const uilog::SourceLocation& where = uilog::SourceLocation::current()) {
    uilog::assertionAt(expression, "client/clientui/UI_qt/chattabwidget", static_cast<unsigned>(where.line()));
}
// Lets 1, 2 and 3 through. Check a mode from outside with this before using it as an index, since
// at() and [] on a registry have no answer for one out of range.
bool validMode(int mode) { return mode >= 1 && mode < kModeCount; }
}  // namespace

ChatTabWidget::ChatTabWidget(QWidget* parent, ChatWidgetHost* host)
    : ImprovedTabWidget(parent), m_settings(std::make_unique<ChatSettings>()), m_host(host) {
    // The base sets chat pages aside through the widget kit's seam.
    widgetseams::setChatTabs(&ChatPageSeam::instance());
    // Without an improved bar the widget still works, but the right and middle mouse handlers are
    // not connected.
    if (ImprovedTabBar* bar = improvedTabBar()) {
        connect(bar, &ImprovedTabBar::rightMousePressed, this, &ChatTabWidget::onRightMousePressed);
        connect(bar, &ImprovedTabBar::middleMousePressed, this, &ChatTabWidget::onMiddleMousePressed);
        bar->setObjectName(QStringLiteral("ChatTabBar"));
        bar->setAccessibleName(tr("Chat output tabs"));
    }
    setTabPosition(QTabWidget::South);
    // A page change is passed on as tabsModified and onSelectionChanged listens to that signal, so
    // anything else that emits tabsModified also clears an unread mark and resets the input
    // format.
    connect(this, &QTabWidget::currentChanged, this, &ImprovedTabWidget::tabsModified);
    connect(this, &ImprovedTabWidget::tabsModified, this, &ChatTabWidget::onSelectionChanged);

    // The three actions belong to the widget and are made once. A context menu only borrows them
    // through addAction, so they outlive each menu that is deleted.
    m_clearAction = new QAction(tr("Clear"), this);
    m_closeAction = new QAction(style()->standardIcon(QStyle::SP_TitleBarCloseButton), tr("Close"), this);
    m_closePrivateTabsAction = new QAction(this);
    connect(m_clearAction, &QAction::triggered, this, &ChatTabWidget::onContextClearTab);
    connect(m_closeAction, &QAction::triggered, this, &ChatTabWidget::onContextCloseTab);
    connect(m_closePrivateTabsAction, &QAction::triggered, this, &ChatTabWidget::onCloseAllButThisTab);

    m_settings->load(SettingsDatabase::instance());
    setObjectName(QStringLiteral("ChatTabWidget"));
    // The class name is needed here: the constructor's parameter host hides the member function of
    // the same name.
    ChatTabWidget::host().watchContacts(this);
}

// The static host pointer is cleared only if it still names this widget; one set later by another
// widget must stay.
ChatTabWidget::~ChatTabWidget() {
    if (ChatTab::host() == this) ChatTab::setHost(nullptr);
    m_composingTimer.stop();
    // Pages first, so no tab signal reaches a half-torn widget.
    while (count() > 0) removeTab(0);
    // The registry drives the deletion because removeTab does not delete a page and a page set
    // aside has no place in the bar. Each page is disconnected first, or its destroyed signal
    // would call forgetComposing on a widget being torn down. The settings are a member and go
    // after this body, so the pages can use them to their end.
    for (Registry& maps : m_AllTabList) {
        for (TabMap& map : maps) {
            for (ChatTab* tab : std::as_const(map)) {
                tab->disconnect(this);
                delete tab;
            }
            map.clear();
        }
    }
    m_AllTabList.clear();
}

ChatWidgetHost& ChatTabWidget::host() const { return m_host ? *m_host : standInHost(); }

// ---- registry

QString ChatTabWidget::tabKey(const ChatTabSpecifier& s) {
    // Name "abc" with target 7 gives "abc,7"; an empty name with target 12 gives ",12". The map
    // sorts these keys as text, so "abc,12" comes before "abc,9".
    return s.name + QLatin1Char(',') + QString::number(s.targetID);
}

// The way back from tabKey: "abc,7" gives "abc" and 7, while a missing or unreadable number gives
// 0. It relies on a name without commas, since just the first two parts are looked at.
QPair<QString, qint64> ChatTabWidget::splitTabKey(const QString& key) {
    const QStringList parts = key.split(QLatin1Char(','));
    bool ok = false;
    const qint64 id = parts.size() > 1 ? parts.at(1).toLongLong(&ok) : 0;
    return {parts.value(0), ok ? id : 0};
}

// Null for a connection without an entry. The pointer leads into m_AllTabList, so do not keep it
// across a change of that container.
ChatTabWidget::Registry* ChatTabWidget::entryOf(uint64 h) {
    const auto it = m_AllTabList.find(h);
    return it == m_AllTabList.end() ? nullptr : &it.value();
}

const ChatTabWidget::Registry* ChatTabWidget::entryOf(uint64 h) const {
    const auto it = m_AllTabList.constFind(h);
    return it == m_AllTabList.constEnd() ? nullptr : &it.value();
}

// A new entry gets all its mode maps at once, empty, so later code can index any valid mode
// without testing for the map. The reference has the same short life as the pointer from entryOf.
ChatTabWidget::Registry& ChatTabWidget::ensureEntry(uint64 h) {
    auto it = m_AllTabList.find(h);
    if (it == m_AllTabList.end()) it = m_AllTabList.insert(h, Registry(kModeCount));
    return it.value();
}

// The first page is the only one: addNewTab refuses a second server page for the same connection.
ChatTab* ChatTabWidget::getServerTab(uint64 h) const {
    const Registry* entry = entryOf(h);
    if (!entry || entry->at(TextMessageTarget_SERVER).isEmpty()) return nullptr;
    return entry->at(TextMessageTarget_SERVER).first();
}

// Takes no target id, as a connection has a single channel page that moves along with the channel.
// addNewTab uses this to find the page it has to retarget.
ChatTab* ChatTabWidget::getChannelTab(uint64 h) const {
    const Registry* entry = entryOf(h);
    if (!entry || entry->at(TextMessageTarget_CHANNEL).isEmpty()) return nullptr;
    return entry->at(TextMessageTarget_CHANNEL).first();
}

// Looks for the exact client id first, then for any page of the same identifier, so a partner who
// comes back under a new client id keeps the old page. An empty identifier is refused: its prefix
// would be a lone comma and match every partner without a name.
ChatTab* ChatTabWidget::getPrivateTab(uint64 h, anyID clientID, const QString& uid) const {
    if (uid.isEmpty()) return nullptr;
    const Registry* entry = entryOf(h);
    if (!entry) return nullptr;
    const TabMap& map = entry->at(TextMessageTarget_CLIENT);
    const QString prefix = uid + QLatin1Char(',');
    if (ChatTab* exact = map.value(prefix + QString::number(clientID), nullptr)) return exact;
    // Keys of one identifier are adjacent: the partner under an older
    // client id. The comma belongs to the match, so an identifier that only
    // begins with this one is another person.
    const auto it = map.lowerBound(prefix);
    // With the keys "abc,12" and "abc,9" and client id 15 asked for, this yields "abc,12", the
    // first in text order, not the newest. The test against end() covers a prefix that sorts
    // behind all keys.
    return it != map.end() && it.key().startsWith(prefix) ? it.value() : nullptr;
}

// Stricter than tabByMode: a named specifier must match its key in full, so a private page under
// an older client id is not found here.
ChatTab* ChatTabWidget::getTab(const ChatTabSpecifier& s) const {
    const Registry* entry = entryOf(s.scHandlerID);
    if (!entry || !validMode(s.mode)) return nullptr;
    const TabMap& map = entry->at(s.mode);
    if (isPrivate(s) && s.name.isEmpty()) {
        // Without a name the key cannot be trusted to match, so the pages are compared by target
        // id alone; a page that does have a name can be returned too.
        for (ChatTab* tab : map) {
            if (tab->getSpecifier().targetID == s.targetID) return tab;
        }
        return nullptr;
    }
    return map.value(tabKey(s), nullptr);
}

// Tests the plain key. For a private specifier without a name this can say no where getTab, which
// goes by the target id, still finds a page.
bool ChatTabWidget::hasTab(const ChatTabSpecifier& s) const {
    const Registry* entry = entryOf(s.scHandlerID);
    return entry && validMode(s.mode) && entry->at(s.mode).contains(tabKey(s));
}

// Compares the specifier each page holds, not the key it is filed under. An empty uid therefore
// collects the pages of all partners without an identifier.
QList<ChatTab*> ChatTabWidget::getPrivateTabsByUid(uint64 h, const QString& uid) const {
    QList<ChatTab*> out;
    const Registry* entry = entryOf(h);
    if (!entry) return out;
    for (ChatTab* tab : entry->at(TextMessageTarget_CLIENT)) {
        if (tab->getSpecifier().name == uid) out.append(tab);
    }
    return out;
}

// Returns a copy, so a caller may close pages while walking it, though the pointers in it can then
// dangle. Mode 0 is accepted and gives an empty map.
ChatTabWidget::TabMap ChatTabWidget::getTabsOfMode(uint64 h, int mode) const {
    const Registry* entry = entryOf(h);
    if (!entry || mode < 0 || mode >= kModeCount) return {};
    return entry->at(mode);
}

QList<ChatTab*> ChatTabWidget::tabsOf(uint64 h) const {
    QList<ChatTab*> out;
    if (const Registry* entry = entryOf(h)) {
        for (const TabMap& map : *entry) out += map.values();
    }
    return out;
}

// The forgiving lookup: server and channel pages are found by connection alone, whatever target id
// the specifier holds, and a private page may be one under another client id.
ChatTab* ChatTabWidget::tabByMode(const ChatTabSpecifier& s) const {
    switch (s.mode) {
    case TextMessageTarget_SERVER:
        return getServerTab(s.scHandlerID);
    case TextMessageTarget_CHANNEL:
        return getChannelTab(s.scHandlerID);
    case TextMessageTarget_CLIENT:
        return getPrivateTab(s.scHandlerID, static_cast<anyID>(s.targetID), s.name);
    default:
        return nullptr;
    }
}

// Null for an index out of range and for a page that is not a chat page, so callers can pass an
// index from a signal, even -1, unchecked.
ChatTab* ChatTabWidget::chatTabAt(int index) const { return qobject_cast<ChatTab*>(widget(index)); }

ChatTab* ChatTabWidget::currentChatTab() const { return qobject_cast<ChatTab*>(currentWidget()); }

ChatTabSpecifier ChatTabWidget::currentTabSpecifier() const {
    if (ChatTab* tab = currentChatTab()) return tab->getSpecifier();
    return ChatTabSpecifier{};
}

// ---- creating and printing

void ChatTabWidget::appendLine(ChatTab* tab, const QString& message, int type) {
    tab->appendMessage(message, type, QString(), QString());
}

// Returns the new page, or null when nothing was made: an empty name, an invalid mode, or a page
// that is already there. Null is thus no sign of an error, and a caller who needs the existing
// page must look it up.
ChatTab* ChatTabWidget::addNewTab(const QString& name, const ChatTabSpecifier& specifier, ServerView* view,
                                  bool activate) {
    if (name.isEmpty()) {
        uilog::write(LogLevel_INFO, QStringLiteral("Prevented to set an empty chattab name in addNewTab"), kLogChannel);
        return nullptr;
    }
    if (!validMode(specifier.mode)) {
        uilog::critical(QStringLiteral("Invalid text message type when adding new tab: %1").arg(specifier.mode),
                        kLogChannel);
        return nullptr;
    }
    Registry& entry = ensureEntry(specifier.scHandlerID);

    if (isChannel(specifier)) {
        if (ChatTab* channel = getChannelTab(specifier.scHandlerID)) {
            const ChatTabSpecifier current = channel->getSpecifier();
            // Same channel and same text: leaving here keeps the "now talking" line from being
            // printed again.
            if (current.targetID == specifier.targetID && channel->getTabText() == name) return nullptr;
            // The order matters. The rename comes first because changeTabTarget prints the page's
            // name in its line; the new specifier comes last because the first two steps work from
            // the old one, whose id is still in the key.
            renameTab(name, current);
            changeTabTarget(current, specifier.targetID);
            channel->setSpecifier(specifier);
            return nullptr;
        }
    } else if (isServer(specifier)) {
        if (getServerTab(specifier.scHandlerID)) return nullptr;
    } else if (getPrivateTab(specifier.scHandlerID, static_cast<anyID>(specifier.targetID), specifier.name)) {
        return nullptr;
    }

    auto* tab = new ChatTab(specifier, m_settings.get(), view);
    connect(this, &ChatTabWidget::fontChanged, tab, &ChatTab::onFontChanged);
    // Catches a page deleted by someone else. The signal comes from the QObject destructor, when
    // the ChatTab part is already gone, so the pointer may serve as a key but not be used as a
    // page.
    connect(tab, &QObject::destroyed, this, [this, tab] { forgetComposing(tab); });
    // Registered before it goes into the bar: inserting can change the current page and run slots,
    // and a page that gets no index can be reached through the registry alone.
    entry[specifier.mode].insert(tabKey(specifier), tab);
    tab->setTabName(name);
    const int index = insertChatTab(-1, tab, tab->getTabText());

    connect(tab, &ChatTab::flagsChanged, this, &ChatTabWidget::updateTabFlags);
    if (isServer(specifier)) connect(tab, &TextBrowser::fireOfflineMessages, this, &ChatTabWidget::offlineMessagesRequested);
    if (view) {
        connect(tab, qOverload<uint64, QWidget*, bool, const QString&, const QString&>(&TextBrowser::fireContextMenu),
                view, &ServerView::onTextBrowserContextMenuRequest);
        if (isChannel(specifier)) connect(view, &ServerView::changedChannel, tab, &ChatTab::onChangedChannel);
    }
    // flagsChanged reports later changes only, so the starting colour and icon are set by hand.
    updateTabFlags(tab);
    // No index means the page is set aside. It is complete as far as the registry goes, but the
    // icon, the close button and a channel's opening line below are left out.
    if (index == -1) return tab;

    if (activate) setCurrentIndex(index);
    switch (specifier.mode) {
    case TextMessageTarget_CLIENT: {
        setTabIcon(index, IconManager::getIcon(QStringLiteral("16x16_player_chat.png")));
        // Only private pages get a close button, which is why onCloseTabButton treats a server
        // page as a failed check.
        auto* button = new ImprovedTabBarCloseButton(tab);
        button->setObjectName(QStringLiteral("ChatTabCloseButton"));
        connect(button, &ImprovedTabBarCloseButton::closeRequestedTab, this, &ChatTabWidget::onCloseTabButton);
        tabBar()->setTabButton(index, QTabBar::RightSide, button);
        break;
    }
    case TextMessageTarget_CHANNEL:
        setTabIcon(index, IconManager::getIcon(QStringLiteral("16x16_channel_chat.png")));
        appendLine(tab,
                   tr("*** You are now talking in channel: %1")
                       .arg(channelLinkBBCode(specifier.targetID, tab->getTabName(), true, false)),
                   TextMessageType_ClientSwitched);
        break;
    default:
        setTabIcon(index, IconManager::getInstanceData());
        break;
    }
    return tab;
}

void ChatTabWidget::printMessage(ServerView* view, const QString& name, const QString& message,
                                 const ChatTabSpecifier& specifier, int type, const QString& senderLink,
                                 const QString& senderName) {
    if (!view) return;
    printMessageFor(view->getServerConnectionHandlerID(), view, name, message, specifier, type, senderLink,
                    senderName);
}

// Drops a line without text, without a connection, or whose view belongs to another connection
// than the specifier, so a message cannot end up among another server's pages.
void ChatTabWidget::printMessageFor(uint64 viewConnection, ServerView* view, const QString& name,
                                    const QString& message, const ChatTabSpecifier& specifier, int type,
                                    const QString& senderLink, const QString& senderName) {
    if (message.isEmpty() || viewConnection == 0 || viewConnection != specifier.scHandlerID) return;
    // Made even if no page follows, so that removeServerTabs finds an entry for this connection.
    ensureEntry(specifier.scHandlerID);
    ChatTab* tab = tabByMode(specifier);
    // A partner without identifier is known by client id alone: matched by
    // its empty name, a second such partner's line landed in the first
    // one's tab and took it over.
    if (!tab && isPrivate(specifier) && specifier.name.isEmpty()) tab = getTab(specifier);
    // A line that arrives must not move the user to another page. The index is restored below if
    // making the page changed it; -1 means there was no page before, and the new one may stay
    // current.
    const int before = currentIndex();
    if (!tab) {
        // Server pages are not made from here. The text goes to the log as a warning and is not
        // shown.
        if (isServer(specifier)) {
            if (specifier.targetID != 0) assertionFailed(QStringLiteral("targetID == 0"));
            uilog::write(LogLevel_WARNING,
                         QStringLiteral("printMessage() called to log a server message even though no server tab "
                                        "yet. Message was: ") +
                             message,
                         kLogChannel);
            return;
        }
        // Only a private line looks for a tab of the same identifier. A
        // channel specifier carries an empty name, and so does a private tab
        // whose partner had no identifier: matched by name, a channel line
        // that finds no channel tab would land in that private tab (marked
        // unread) instead of opening the channel tab.
        const QList<ChatTab*> ofUid = getPrivateTabsByUid(specifier.scHandlerID, specifier.name);
        if (isPrivate(specifier) && !specifier.name.isEmpty() && !ofUid.isEmpty()) {
            tab = ofUid.first();
            clientRejoinedChat(tab, specifier.scHandlerID, static_cast<anyID>(specifier.targetID), name);
        } else {
            tab = addNewTab(name, specifier, view, false);
        }
    }
    if (currentIndex() != before && before >= 0) setCurrentIndex(before);
    // Reached, for example, when the name is empty and addNewTab refused to make a page.
    if (!tab) {
        assertionFailed(QStringLiteral("chatTab"));
        return;
    }
    if (tab != currentWidget()) tab->setUnreadFlag();
    // With neither target id nor name there is nobody to answer, so the page is marked inactive.
    // The next test sees that mark too and calls clientRejoinedChat before the message is
    // appended.
    if (specifier.targetID == 0 && specifier.name.isEmpty() && !isServer(specifier)) tab->setInactiveFlag();
    if (tab->flags() & ChatTab::ChatTabFlag_Inactive)
        clientRejoinedChat(tab, specifier.scHandlerID, static_cast<anyID>(specifier.targetID), name);
    tab->appendMessage(message, type, senderLink, senderName);
    if (isPrivate(specifier)) {
        // A message that has arrived ends the composing display: the page gets its normal icon
        // back and leaves the list. The timer is shared by all pages, so it stops only when the
        // list is empty.
        setPrivateTabIcon(tab);
        m_composingIcons.remove(tab);
        if (m_composingIcons.isEmpty()) m_composingTimer.stop();
    }
}

void ChatTabWidget::setPrivateTabIcon(ChatTab* tab) {
    const int index = indexOf(tab);
    if (index < 0) return;
    setTabIcon(index, IconManager::getIcon((tab->flags() & ChatTab::ChatTabFlag_Unread)
                                               ? QStringLiteral("16x16_new_chat.png")
                                               : QStringLiteral("16x16_player_chat.png")));
}

uint64 ChatTabWidget::currentServerConnectionHandlerID() const { return host().currentServerConnectionHandlerID(); }

void ChatTabWidget::setTabIcon(ChatTab* tab, const QIcon& icon) {
    const int index = tab ? indexOf(tab) : -1;
    if (index >= 0) setTabIcon(index, icon);
}

// The page takes the name even while set aside; the bar is updated only if the page has an index.
// The bar shows getTabText(), so the name has to be set before it is read.
void ChatTabWidget::renameTab(const QString& name, const ChatTabSpecifier& specifier) {
    ChatTab* tab = tabByMode(specifier);
    if (!tab) return;
    tab->setTabName(name);
    const int index = indexOf(tab);
    if (index >= 0) setTabText(index, tab->getTabText());
}

// Moves the page from its old key to one with the new id, for example from ",12" to ",15". The
// name part is taken from the old specifier, and the page's own specifier is not touched: the
// caller must set one with the same name and the new id, or lookups by key will miss the page.
void ChatTabWidget::changeTabTarget(const ChatTabSpecifier& oldSpecifier, uint64 newTargetID) {
    ChatTab* tab = tabByMode(oldSpecifier);
    Registry* entry = entryOf(oldSpecifier.scHandlerID);
    if (!tab || !entry) return;
    TabMap& map = (*entry)[oldSpecifier.mode];
    map.remove(tabKey(oldSpecifier));
    map.insert(oldSpecifier.name + QLatin1Char(',') + QString::number(newTargetID), tab);
    if (isChannel(oldSpecifier))
        appendLine(tab,
                   tr("*** You are now talking in channel: %1")
                       .arg(channelLinkBBCode(newTargetID, tab->getTabName(), true, false)),
                   TextMessageType_ClientSwitched);
}

void ChatTabWidget::selectChannelTab(uint64 h) {
    ChatTab* tab = getChannelTab(h);
    const int index = tab ? indexOf(tab) : -1;
    if (index >= 0) setCurrentIndex(index);
}

// ---- look

void ChatTabWidget::updateTabFlags(ChatTab* chatTab) {
    if (!chatTab) return;
    const int index = indexOf(chatTab);
    if (index < 0) return;
    const quint32 flags = chatTab->flags();
    const bool unread = flags & ChatTab::ChatTabFlag_Unread;
    // Unread outranks inactive: a page with both flags gets the unread colour and shows the
    // inactive one once it has been read. Server pages change colour only and keep their icon.
    QColor colour = Qt::black;
    if (unread) colour = QColor(QStringLiteral("#0075C4"));
    else if (flags & ChatTab::ChatTabFlag_Inactive) colour = Qt::lightGray;
    tabBar()->setTabTextColor(index, colour);
    switch (chatTab->getSpecifier().mode) {
    case TextMessageTarget_CLIENT:
        setTabIcon(index, IconManager::getIcon(unread ? QStringLiteral("16x16_new_chat.png")
                                                      : QStringLiteral("16x16_player_chat.png")));
        break;
    case TextMessageTarget_CHANNEL:
        setTabIcon(index, IconManager::getIcon(unread ? QStringLiteral("16x16_new_chat.png")
                                                      : QStringLiteral("16x16_channel_chat.png")));
        break;
    default:
        break;
    }
}

void ChatTabWidget::onSelectionChanged(int index) {
    // While the server is being switched a page becomes current without the user having chosen it,
    // so its unread mark stays.
    if (ChatTab* tab = chatTabAt(index); tab && !isSwitchingServer()) tab->clearUnreadFlag();
    // The flag is held around the reset so that the change of format is not taken for typing. This
    // runs even if the index names no chat page.
    host().setIgnoreChatTyping(true);
    host().resetInputCharFormat();
    host().setIgnoreChatTyping(false);
}

void ChatTabWidget::reloadChatStyles(const QString& styleName) {
    for (const Registry& entry : std::as_const(m_AllTabList)) {
        for (const TabMap& map : entry) {
            for (ChatTab* tab : map) tab->setChatStyle(styleName);
        }
    }
}

// Reaches the pages of all connections, including those set aside. The page where the switch was
// made is passed over, since it already has the new state.
void ChatTabWidget::syncShowEmoticons(ChatTab* origin, bool on) {
    for (const Registry& entry : std::as_const(m_AllTabList)) {
        for (const TabMap& map : entry) {
            for (ChatTab* tab : map) {
                if (tab != origin) tab->setShowEmoticonsChecked(on);
            }
        }
    }
}

void ChatTabWidget::syncLineMarkers(ChatTab* origin, bool on) {
    for (const Registry& entry : std::as_const(m_AllTabList)) {
        for (const TabMap& map : entry) {
            for (ChatTab* tab : map) {
                if (tab != origin) tab->setLineMarkersChecked(on);
            }
        }
    }
}

// Stored in the shared settings without a signal, unlike the font.
void ChatTabWidget::setMaxLines(unsigned int lines) { m_settings->m_maxLines = lines; }

void ChatTabWidget::setChatFont(const QFont& font) {
    if (font == m_settings->m_font) return;
    // Stored before the signal goes out, so a page that reads the shared settings in its slot sees
    // the new font.
    m_settings->m_font = font;
    emit fontChanged();
}

// ---- closing

void ChatTabWidget::closeTab(int index) {
    ChatTab* tab = chatTabAt(index);
    if (!tab) return;
    // Read now because the page is gone by the time the partner is told.
    const bool wasInactive = tab->flags() & ChatTab::ChatTabFlag_Inactive;
    removeTab(index);
    // The tab is deleted below: everything the close needs is copied first.
    const ChatTabSpecifier specifier = tab->getSpecifier();
    if (specifier.scHandlerID == 0) assertionFailed(QStringLiteral("specifier.isSet()"));
    // A server page is taken from the bar but neither deleted nor unregistered here; closing the
    // connection is left to whoever receives the signal.
    if (isServer(specifier)) {
        emit closeServerView(specifier.scHandlerID);
        return;
    }
    Registry* entry = entryOf(specifier.scHandlerID);
    if (!entry) {
        assertionFailed(QStringLiteral("serverIter != m_AllTabList.end()"));
        return;
    }
    // The page must be filed under its own key, and the key must lead to this very page. Otherwise
    // the code below would unregister one page and delete another.
    if (!validMode(specifier.mode) || !(*entry)[specifier.mode].contains(tabKey(specifier)) ||
        (*entry)[specifier.mode].value(tabKey(specifier)) != tab) {
        assertionFailed(QStringLiteral("tabIter != serverIter.value()[mode].end()"));
        return;
    }
    (*entry)[specifier.mode].remove(tabKey(specifier));
    // Composing state is dropped by hand, because the disconnect below also cuts the destroyed
    // signal that would have done it.
    forgetComposing(tab);
    tab->disconnect(this);
    delete tab;

    // Only a private partner is told, and not one whose page was inactive already.
    if (isPrivate(specifier) && !wasInactive) {
        ChatWidgetHost& h = host();
        QString returnCode;
        if (h.hasView(specifier.scHandlerID)) {
            // The answer can come after the widget is gone, so the callback holds a guarded
            // pointer instead of this. Without a view no answer is registered and the return code
            // stays empty.
            QPointer<ChatTabWidget> self(this);
            returnCode = h.registerAnswer(specifier.scHandlerID, this, [self](const ECBData& answer) {
                if (self) self->onChatNotifyError(answer);
            });
        }
        const unsigned int error = h.sendChatClosed(specifier.scHandlerID, specifier.name,
                                                    static_cast<anyID>(specifier.targetID), returnCode);
        if (error != kErrorOk && error != kErrorNotConnected)
            uilog::write(LogLevel_ERROR, QStringLiteral("Error sending client chat closed"), kLogChannel);
    }
}

void ChatTabWidget::closeCurrentTab() {
    if (currentIndex() >= 0) closeTab(currentIndex());
}

void ChatTabWidget::onChatNotifyError(const ECBData& answer) {
    // The partner may have left before the notice got there, which is no news to the user who
    // closed the page. Only the text is emptied; other errors keep theirs.
    if (answer.error == kErrorInvalidClientID) answer.errorMessage.clear();
}

void ChatTabWidget::onContextCloseTab() {
    // The index is looked up now, as pages can have moved or gone while the menu was open.
    if (m_contextTab && indexOf(m_contextTab) >= 0) closeTab(indexOf(m_contextTab));
}

void ChatTabWidget::onMiddleMousePressed(int index) {
    ChatTab* tab = chatTabAt(index);
    // A middle click closes private pages only; on a channel or server page it does nothing.
    if (tab && isPrivate(tab->getSpecifier())) closeTab(index);
}

void ChatTabWidget::onCloseTabButton(QWidget* widget) {
    const int index = indexOf(widget);
    if (index < 0) return;
    if (ChatTab* tab = chatTabAt(index); tab && isServer(tab->getSpecifier()))
        assertionFailed(QStringLiteral(
            "qobject_cast<ChatTab*>(widget)->getSpecifier().m_mode != TextMessageTarget_SERVER"));
    closeTab(index);
}

void ChatTabWidget::onCloseAllButThisTab() {
    ChatTab* keep = m_contextTab;
    if (!keep) return;
    const Registry* entry = entryOf(keep->getSpecifier().scHandlerID);
    if (!entry) return;
    // Collected first because closeTab changes the map being walked, and guarded because closing
    // one page can run slots that delete another. If the menu was opened on a channel or server
    // page, nothing matches keep and all private pages are listed.
    QList<QPointer<ChatTab>> others;
    for (ChatTab* tab : entry->at(TextMessageTarget_CLIENT)) {
        if (tab != keep) others.append(tab);
    }
    for (const QPointer<ChatTab>& tab : others) {
        // A tab that is set aside has no index and stays.
        if (tab && indexOf(tab) >= 0) closeTab(indexOf(tab));
    }
}

void ChatTabWidget::onContextClearTab() {
    if (m_contextTab) m_contextTab->clear();
}

bool ChatTabWidget::fillContextMenu(int index, QMenu* menu) {
    ChatTab* tab = chatTabAt(index);
    // Set even when there is no page at the index, so an action triggered later cannot act on the
    // page of an earlier menu.
    m_contextTab = tab;
    if (!tab || !menu) return false;
    const ChatTabSpecifier s = tab->getSpecifier();
    const Registry* entry = entryOf(s.scHandlerID);
    const int privateTabs = entry ? entry->at(TextMessageTarget_CLIENT).size() : 0;
    menu->addAction(m_clearAction);
    if (isPrivate(s)) {
        m_closePrivateTabsAction->setText(tr("Close Private Tabs but this"));
        // The clicked page counts itself, so there must be two before "but this" has something to
        // close. On a channel or server page one is enough.
        m_closePrivateTabsAction->setEnabled(privateTabs >= 2);
        menu->addAction(m_closeAction);
        menu->addAction(m_closePrivateTabsAction);
    } else if (isChannel(s) || isServer(s)) {
        m_closePrivateTabsAction->setText(tr("Close Private Tabs"));
        m_closePrivateTabsAction->setEnabled(privateTabs >= 1);
        menu->addAction(m_closePrivateTabsAction);
    }
    return true;
}

void ChatTabWidget::onRightMousePressed(int index, const QPoint& pos) {
    // On the heap, watched: the window may be deleted while the menu runs
    // (a lost connection, a closed tab or the quit closing it), taking the
    // menu along.
    GuardedModal<QMenu> menu(this);
    if (!fillContextMenu(index, menu.get())) return;
    menu.exec(pos);
}

// ---- connections

void ChatTabWidget::setConnectionState(uint64 h, bool lost) {
    for (ChatTab* tab : tabsOf(h)) {
        const ChatTabSpecifier s = tab->getSpecifier();
        const bool withoutTarget = s.targetID == 0 && s.name.isEmpty() && !isServer(s);
        // A lost connection marks all its pages inactive. A restored one clears the mark for
        // server and channel pages with a target, but not for private ones: that the server is
        // back does not tell whether the partner is.
        if (lost || withoutTarget) tab->setInactiveFlag();
        else if (!isPrivate(s)) tab->clearInactiveFlag();
    }
}

void ChatTabWidget::removeServerTabs(uint64 h) {
    forgetServerTabs(h);
    Registry* entry = entryOf(h);
    if (!entry) {
        assertionFailed(QStringLiteral("i != m_AllTabList.end()"));
        return;
    }
    for (TabMap& map : *entry) {
        // The map is emptied before the first page goes, because removeTab can change the current
        // page and run slots, which must not find a page about to be deleted. The entry itself
        // stays, with empty maps.
        const TabMap tabs = map;
        map.clear();
        for (ChatTab* tab : tabs) {
            forgetComposing(tab);
            tab->disconnect(this);
            const int index = indexOf(tab);
            if (index >= 0) removeTab(index);
            delete tab;
        }
    }
}

// ---- search

bool ChatTabWidget::findStep(ChatTab* tab, const QString& text, QTextDocument::FindFlags flags, bool isRepeat,
                             bool restart, bool& found) {
    // One search in one page. With restart it begins at the document's start, or at its end when
    // searching backward; as a repeat it goes on from the cursor. A miss puts the old cursor and
    // selection back. found is only ever set to true, so the caller must start it as false.
    const QTextCursor remembered = tab->textCursor();
    QTextCursor cursor = remembered;
    if (restart) {
        cursor.movePosition((flags & QTextDocument::FindBackward) ? QTextCursor::End : QTextCursor::Start);
        tab->setTextCursor(cursor);
    } else if (!isRepeat) {
        // Going back to the start of the selection lets a growing search text keep its place:
        // after "ab" was found, "abc" is tried at the same spot first instead of behind it.
        cursor.setPosition(cursor.selectionStart());
        tab->setTextCursor(cursor);
    }
    if (tab->find(text, flags)) {
        found = true;
        return true;
    }
    tab->setTextCursor(remembered);
    return false;
}

void ChatTabWidget::findText(const QString& text, QTextDocument::FindFlags flags, bool isRepeat,
                             bool searchAlltabs, bool& found) {
    ChatTab* start = getTab(currentTabSpecifier());
    if (!start) return;
    if (findStep(start, text, flags, isRepeat, false, found)) return;
    if (!searchAlltabs) {
        // Nothing was found from the cursor on, so the same page is searched once more from its
        // edge, which makes the search wrap around.
        findStep(start, text, flags, isRepeat, true, found);
        return;
    }
    const int startIndex = indexOf(start);
    if (startIndex < 0 || count() == 0) return;
    const bool backward = flags & QTextDocument::FindBackward;
    int index = startIndex;
    // Visits the other pages in turn and the start page last, to cover the part before its cursor.
    // With three pages and start 1, forward gives 2, 0, 1 and backward 0, 2, 1.
    for (int steps = 0; steps < count(); ++steps) {
        index = backward ? (index - 1 < 0 ? count() - 1 : index - 1) : (index + 1 >= count() ? 0 : index + 1);
        // Disabled pages are skipped, but not the start page, as reaching it again is what ends
        // the walk.
        if (index != startIndex && !isTabEnabled(index)) continue;
        ChatTab* tab = chatTabAt(index);
        if (tab && findStep(tab, text, flags, isRepeat, true, found)) {
            // Only a hit changes the page, so a search without result leaves the user where he
            // was.
            setCurrentIndex(index);
            return;
        }
        if (index == startIndex) return;
    }
}
