/*
 * Implements one chat page: a text browser for a single server, channel or private chat, with its
 * flags, icon, input history and file drops. Changes that concern the tab bar or other tabs are
 * reported through the shared host and the flagsChanged signal. appendHtml and onScrollTimeout
 * work as a pair: a line added while the reader is away from the end raises the line limit and
 * starts a timer, and the timeout returns to the end and restores the limit. The settings record,
 * the server view and the host may each be null.
 */
#include "chattab.h"

#include <QAction>
#include <QContextMenuEvent>
#include <QDragEnterEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QFile>
#include <QFileInfo>
#include <QMenu>
#include <QMimeData>
#include <QRegularExpression>
#include <QResizeEvent>
#include <QScrollBar>
#include <QTextCursor>
#include <QTimerEvent>

#include <vmxclient/vmxclient.h>

#include "chatlimits.h"
#include "chatlog.h"
#include "chattextpatterns.h"
#include "foundation/configlocation.h"
#include "foundation/iconmanager.h"
#include "common/filetransfer/pathconfinement.h"
#include "serverview.h"
#include "seams/serverviewseams.h"
#include "foundation/settings/settingsdatabase.h"
#include "foundation/textformat.h"
#include "foundation/uilog.h"

namespace {
// One host for all tabs, not owned; each use tests it for null, so a tab also works without one.
ChatTabHost* g_host = nullptr;
// This clock and the id source below are empty unless a test sets them; now and ownClientID then
// ask the system and the client library.
std::function<QDateTime()> g_clock;
std::function<anyID(uint64)> g_ownClientId;

SettingsDatabase* settings() { return SettingsDatabase::instance(); }
}  // namespace

// The tab's own QBasicTimer: its timerEvent lands in ChatTab::timerEvent.
class ChatTab::BasicScrollTimer : public ChatTabTimer {
public:
    // The owner receives the timer events and must outlive this object, which holds because the
    // tab owns it through m_scrollTimer.
    explicit BasicScrollTimer(QObject* owner) : m_owner(owner) {}
    void start(int milliseconds) override { m_timer.start(milliseconds, m_owner); }
    void stop() override { m_timer.stop(); }
    bool isActive() const override { return m_timer.isActive(); }
    int timerId() const { return m_timer.timerId(); }

private:
    QObject* m_owner;
    QBasicTimer m_timer;
};

ChatTab::ChatTab(const ChatTabSpecifier& specifier, ChatSettings* chatSettings, ServerView* serverView)
    : TextBrowser(nullptr, 0),
      m_settings(chatSettings),
      m_serverView(serverView),
      m_tabSpecifier(specifier),
      m_scrollTimer(std::make_unique<BasicScrollTimer>(this)) {
    m_clearAction = new QAction(tr("Clear"), this);
    connect(m_clearAction, &QAction::triggered, this, &QTextEdit::clear);
    m_showEmoticonsAction = new QAction(tr("Show Emoticons"), this);
    m_showEmoticonsAction->setCheckable(true);
    m_showEmoticonsAction->setChecked(settings()->getValue(QStringLiteral("Chat"), QStringLiteral("ReplaceSmilies"), true).toBool());
    // triggered comes from activating the action and not from setChecked, so a state set in code
    // neither writes the settings nor calls the host.
    connect(m_showEmoticonsAction, &QAction::triggered, this, &ChatTab::onReplaceSmileysChanged);
    m_showLineMarkersAction = new QAction(tr("Show Line Markers"), this);
    m_showLineMarkersAction->setCheckable(true);
    m_showLineMarkersAction->setChecked(settings()->getValue(QStringLiteral("Chat"), QStringLiteral("AddLineMarkers"), true).toBool());
    connect(m_showLineMarkersAction, &QAction::triggered, this, &ChatTab::onTriggerLineMarkers);

    setObjectName(QStringLiteral("ChatTab"));
    setAcceptDrops(true);
    setFocusPolicy(Qt::ClickFocus);
    if (m_settings) setFont(m_settings->m_font);

    const QString style = settings()->getValue(QStringLiteral("Application"), QStringLiteral("QtStyleSheet"), QString()).toString();
    setChatStyle(style.isEmpty() ? QStringLiteral("default") : style);

    setStyleSheet(QStringLiteral("td { border:1px solid #000; overflow:hidden; }"));
    QPalette pal = palette();
    // Inactive windows get the active selection colours, so selected text looks the same after the
    // window loses the focus.
    pal.setBrush(QPalette::Inactive, QPalette::Highlight, pal.brush(QPalette::Active, QPalette::Highlight));
    pal.setBrush(QPalette::Inactive, QPalette::HighlightedText, pal.brush(QPalette::Active, QPalette::HighlightedText));
    setPalette(pal);

    // The chat style has to be set before this point, because a document's default style sheet
    // affects only HTML inserted after it. Server chats have no reload option and are not reloaded
    // here.
    if (m_settings && ((m_tabSpecifier.mode == TextMessageTarget_CLIENT && m_settings->m_reloadClientChats) ||
                       (m_tabSpecifier.mode == TextMessageTarget_CHANNEL && m_settings->m_reloadChannelChats)))
        reloadHistory();

    if (m_serverView) {
        connect(m_serverView, &ServerView::connected, this, &ChatTab::onConnected);
        connect(m_serverView, &ServerView::connectionLost, this, &ChatTab::onDisconnected);
    }
    m_lastLogDate = now().date();
}

ChatTab::~ChatTab() {
    closeLogFiles();
    m_scrollTimer->stop();
}

// ---- flags

void ChatTab::setFlags(quint32 flags) {
    m_flags = flags;
    // Emitted on every call, even if the value stays the same, so listeners must cope with
    // repeats. The four setters below change one bit each and keep the others.
    emit flagsChanged(this);
}
void ChatTab::setUnreadFlag() { setFlags(m_flags | ChatTabFlag_Unread); }
void ChatTab::clearUnreadFlag() { setFlags(m_flags & ~quint32(ChatTabFlag_Unread)); }
void ChatTab::setInactiveFlag() { setFlags(m_flags | ChatTabFlag_Inactive); }
void ChatTab::clearInactiveFlag() { setFlags(m_flags & ~quint32(ChatTabFlag_Inactive)); }

// ---- names

void ChatTab::setSpecifier(const ChatTabSpecifier& specifier) { m_tabSpecifier = specifier; }

QString ChatTab::getTargetName() const {
    // uniqueID wins over name. getTabText takes the result as the contact's identifier, so a
    // private tab needs the identifier in one of the two fields to show a custom nickname.
    return m_tabSpecifier.uniqueID.isEmpty() ? m_tabSpecifier.name : m_tabSpecifier.uniqueID;
}

QString ChatTab::getTabName() const { return markTextDirection(m_tabName, 0); }

QString ChatTab::getTabText() const {
    QString text = getTabName();
    const SvIdentities* contacts = ServerViewSeams::current().identities.get();
    const QString uid = getTargetName();
    if (m_tabSpecifier.mode == TextMessageTarget_CLIENT && !uid.isEmpty() && contacts && contacts->hasContact(uid)) {
        // With the custom nickname "Bob" and the tab name "Guest", type 0 shows "Bob Guest" and
        // type 1 shows "Bob"; other values leave "Guest".
        switch (contacts->contactNickShowType(uid)) {
            case 0: text = markTextDirection(contacts->contactCustomNickname(uid), 2) + QLatin1Char(' ') + text; break;
            case 1: text = markTextDirection(contacts->contactCustomNickname(uid), 0); break;
            default: break;
        }
    }
    // Qt reads a single & in a tab label as a shortcut mark, so "R&D" has to become "R&&D". This
    // comes last so that the custom nickname is covered too.
    text.replace(QLatin1Char('&'), QStringLiteral("&&"));
    return text;
}

void ChatTab::setTabIcon(const QIcon& icon) {
    if (m_tabSpecifier.mode != TextMessageTarget_SERVER) return;
    m_tabIcon = icon.isNull() ? IconManager::getInstanceData() : icon;
    // The icon is stored in any case, but the host is told only while this tab's server is the
    // current one; otherwise the new icon is available through tabIcon.
    if (g_host && g_host->currentServerConnectionHandlerID() == m_tabSpecifier.scHandlerID)
        g_host->setTabIcon(this, m_tabIcon);
}

QString ChatTab::getChannelName(uint64 channelID) const {
    char* name = nullptr;
    if (vmxclient_getChannelVariableAsString(m_tabSpecifier.scHandlerID, channelID, 0, &name) != 0 || !name) {
        uilog::write(LogLevel_ERROR, QStringLiteral("Error querying channel name"), QString());
        return tr("Invalid channel");
    }
    // fromUtf8 copies the text, so the buffer, which belongs to the library's allocator, can be
    // given back before returning.
    const QString result = QString::fromUtf8(name);
    vmxclient_freeMemory(name);
    return result;
}

void ChatTab::setOwnClientIdForTesting(std::function<anyID(uint64)> source) { g_ownClientId = std::move(source); }

anyID ChatTab::ownClientID() const {
    if (g_ownClientId) return g_ownClientId(m_tabSpecifier.scHandlerID);
    anyID id = 0;
    // 0 tells the caller that the own id is unknown, for instance without a connection.
    if (vmxclient_getClientID(m_tabSpecifier.scHandlerID, &id) != 0) return 0;
    return id;
}

// ---- check states

void ChatTab::setShowEmoticonsChecked(bool checked) {
    // The state comes from outside here, so nothing is stored and the host is not called. The
    // blocker also holds back the action's own toggled and changed signals.
    const QSignalBlocker block(m_showEmoticonsAction);
    m_showEmoticonsAction->setChecked(checked);
}

void ChatTab::setLineMarkersChecked(bool checked) {
    const QSignalBlocker block(m_showLineMarkersAction);
    m_showLineMarkersAction->setChecked(checked);
}

bool ChatTab::showEmoticons() const { return m_showEmoticonsAction->isChecked(); }
bool ChatTab::showLineMarkers() const { return m_showLineMarkersAction->isChecked(); }

void ChatTab::onReplaceSmileysChanged() {
    const bool checked = m_showEmoticonsAction->isChecked();
    // The constructor reads the same key, so tabs opened later start with this state; tabs already
    // open learn of it through the host.
    settings()->setValue(QStringLiteral("Chat"), QStringLiteral("ReplaceSmilies"), checked);
    if (g_host) g_host->syncShowEmoticons(this, checked);
}

void ChatTab::onTriggerLineMarkers() {
    const bool checked = m_showLineMarkersAction->isChecked();
    settings()->setValue(QStringLiteral("Chat"), QStringLiteral("AddLineMarkers"), checked);
    if (g_host) g_host->syncLineMarkers(this, checked);
}

void ChatTab::onFontChanged() {
    if (m_settings) setFont(m_settings->m_font);
}

// ---- style

void ChatTab::setChatStyle(const QString& styleName) {
    // The name comes from the settings: it must stay one file name inside
    // the program's styles folder.
    const auto fileOf = [](const QString& name) {
        return ConfigLocation::applicationPath() + QStringLiteral("styles/") + name + QStringLiteral("_chat.qss");
    };
    QString style = styleName;
    // The name is checked with its suffix, as that is the file name to be opened. "default" skips
    // both tests.
    const bool confined = checkConfinedName((styleName + QStringLiteral("_chat.qss")).toStdString()) == 0;
    // Regular files only: a FIFO of that name would block the open.
    if (style != QLatin1String("default") && (!confined || !QFileInfo(fileOf(style)).isFile()))
        style = QStringLiteral("default");
    QFile file(fileOf(style));
    // The file is tested again because the name may have fallen back to "default", which was not
    // tested above. A new sheet affects lines added later, not those already shown.
    if (QFileInfo(file.fileName()).isFile() && file.open(QIODevice::ReadOnly)) {
        document()->setDefaultStyleSheet(QString::fromLatin1(file.readAll()));
        return;
    }
    uilog::write(LogLevel_WARNING, QStringLiteral("chat style ") + style + QStringLiteral("_chat.qss not found"), QString());
}

void ChatTab::setEmoticons(const chattextpatterns::EmoticonTable& table) { chattextpatterns::setEmoticons(table); }
const chattextpatterns::EmoticonTable& ChatTab::emoticons() { return chattextpatterns::emoticons(); }

// ---- input history

void ChatTab::addToHistory() {
    while (m_history.size() > chatlimits::kHistoryTrimAbove) m_history.removeFirst();
    // Sending the same text twice in a row stores it once. Trimming happens before the append, so
    // the list can hold one entry more than kHistoryTrimAbove.
    if (m_history.isEmpty() || m_history.last() != m_inputText) m_history.append(m_inputText);
    // One past the newest entry is the place of the line being typed, so the next step back gives
    // the newest entry.
    m_historyIndex = int(m_history.size());
    m_inputText.clear();
    m_editedText.clear();
}

QString ChatTab::browseHistory(int direction) {
    // Direction 0 goes to older entries and 1 to newer ones. With the history a, b and the typed
    // text x, two steps back give b and a, and two steps forward give b and then x again. The
    // method only returns the text; m_inputText must be updated by the caller between steps for
    // this to work.
    const int size = int(m_history.size());
    if (direction == 0) {
        if (size == 0 || m_historyIndex <= 0) return m_inputText;
        const int at = qMin(m_historyIndex, size - 1);
        // Text that differs from the entry at the current place was typed or edited, so it is kept
        // for the step past the newest entry.
        if (m_inputText != m_history.at(at)) m_editedText = m_inputText;
        --m_historyIndex;
        return m_history.at(qMin(m_historyIndex, size - 1));
    }
    if (direction == 1) {
        if (size == 0) return m_inputText;
        if (m_historyIndex >= size - 1) {
            // Past the newest entry the index returns to the typing place and the saved text comes
            // back.
            m_historyIndex = size;
            return m_editedText;
        }
        ++m_historyIndex;
        return m_history.at(m_historyIndex);
    }
    return m_inputText;
}

// ---- connection

void ChatTab::onChangedChannel(uint64 scHandlerID, uint64 oldChannelID, uint64 newChannelID) {
    if (m_tabSpecifier.mode != TextMessageTarget_CHANNEL || m_tabSpecifier.scHandlerID != scHandlerID ||
        m_tabSpecifier.targetID != oldChannelID)
        return;
    if (!g_host) return;
    // Both host calls receive the specifier with the old channel id, by which the tab is still
    // known; the tab's own copy is updated last.
    g_host->renameTab(getChannelName(newChannelID), m_tabSpecifier);
    g_host->changeTabTarget(m_tabSpecifier, newChannelID);
    m_tabSpecifier.targetID = newChannelID;
}

void ChatTab::onConnected(uint64 scHandlerID) {
    if (scHandlerID != m_tabSpecifier.scHandlerID || m_tabSpecifier.mode != TextMessageTarget_CHANNEL) return;
    if (!m_settings || !m_settings->m_reloadChannelChats) return;
    closeLogFiles();
    // Without clearing, lines still on display would appear a second time when the history is
    // loaded again.
    clear();
    reloadHistory();
}

void ChatTab::onDisconnected(uint64) { closeLogFiles(); }

// ---- host and tests

void ChatTab::setHost(ChatTabHost* host) { g_host = host; }
ChatTabHost* ChatTab::host() { return g_host; }

void ChatTab::setClockForTesting(std::function<QDateTime()> clock) { g_clock = std::move(clock); }
QDateTime ChatTab::now() { return g_clock ? g_clock() : QDateTime::currentDateTime(); }

void ChatTab::setScrollTimerForTesting(std::unique_ptr<ChatTabTimer> timer) {
    if (m_scrollTimer) m_scrollTimer->stop();
    m_scrollTimer = std::move(timer);
}
bool ChatTab::scrollTimerActive() const { return m_scrollTimer && m_scrollTimer->isActive(); }

// ---- view position

void ChatTab::appendHtml(const QString& html) {
    QTextCursor cursor = textCursor();
    const bool hadSelection = cursor.hasSelection();
    const int anchor = cursor.anchor();
    const int position = cursor.position();
    QScrollBar* bar = verticalScrollBar();
    // A selection or a scroll position above the end counts as being away. This must be worked out
    // before the append, which changes the scroll range.
    const bool away = hadSelection || bar->value() < bar->maximum();
    const int maxLines = m_settings ? int(m_settings->m_maxLines) : chatlimits::kDefaultMaxLines;
    // Setting the limit also switches undo off and walks the document: only
    // when it changes.
    const int limit = maxLines + (away ? chatlimits::kExtraLinesWhileAway : 0);
    if (document()->maximumBlockCount() != limit) document()->setMaximumBlockCount(limit);
    append(html);
    if (hadSelection) {
        const QTextCursor after = textCursor();
        if (after.anchor() != anchor || after.position() != position) {
            QTextCursor restored(document());
            // characterCount includes the final paragraph separator, so the last valid position is
            // one less. The bounds matter when the append has removed old lines and the saved
            // positions lie beyond the end.
            const int end = document()->characterCount() - 1;
            // Setting the anchor first and then moving with KeepAnchor preserves the direction in
            // which the text was selected.
            restored.setPosition(qBound(0, anchor, end));
            restored.setPosition(qBound(0, position, end), QTextCursor::KeepAnchor);
            setTextCursor(restored);
        }
    }
    // A running timer is not restarted, so a busy chat does not put off the return: it comes
    // kReturnToEndMs after the line that started it. A line added with the reader back at the end
    // cancels it.
    if (away && !m_scrollTimer->isActive())
        m_scrollTimer->start(chatlimits::kReturnToEndMs);
    else if (!away && m_scrollTimer->isActive())
        m_scrollTimer->stop();
}

void ChatTab::onScrollTimeout() {
    QTextCursor cursor = textCursor();
    // The selection has to go as well, since appendHtml would otherwise still take the reader to
    // be away.
    cursor.clearSelection();
    cursor.movePosition(QTextCursor::End);
    setTextCursor(cursor);
    // Lowering the limit removes the surplus oldest lines at once and so changes the scroll range,
    // which is why scrolling to the maximum follows it.
    document()->setMaximumBlockCount(m_settings ? int(m_settings->m_maxLines) : chatlimits::kDefaultMaxLines);
    verticalScrollBar()->setValue(verticalScrollBar()->maximum());
    // The timer repeats until it is stopped.
    m_scrollTimer->stop();
}

void ChatTab::timerEvent(QTimerEvent* event) {
    // The cast gives null when a test has installed another timer; timer events then all go to the
    // base class.
    auto* basic = dynamic_cast<BasicScrollTimer*>(m_scrollTimer.get());
    if (basic && event->timerId() == basic->timerId()) {
        onScrollTimeout();
        return;
    }
    TextBrowser::timerEvent(event);
}

void ChatTab::resizeEvent(QResizeEvent* event) {
    QScrollBar* bar = verticalScrollBar();
    // Measured before the base class lays the text out for the new size. The margin of 10 forgives
    // small offsets: with a maximum of 100, a value of 95 counts as the end and 80 does not.
    const bool atEnd = bar->value() + 10 >= bar->maximum();
    TextBrowser::resizeEvent(event);
    if (atEnd) bar->setValue(bar->maximum());
}

// ---- drops of server files

QStringList ChatTab::packFileLinks(const QString& linkText) {
    // The inverted greediness makes each + stop at the first possible end, so two links in a row
    // give two matches and not one long one. Line breaks inside a link are accepted.
    static const QRegularExpression link(QStringLiteral("(\\[URL=.+\\].+\\[/URL\\])"),
                                         QRegularExpression::InvertedGreedinessOption |
                                             QRegularExpression::DotMatchesEverythingOption);
    QStringList messages;
    QString current;
    for (auto it = link.globalMatch(linkText); it.hasNext();) {
        const QString one = it.next().captured(1);
        // Sizes are counted in UTF-8 bytes, not characters. The sum leaves out the joining space,
        // but the strict comparison makes up for it: parts of one byte less than the limit plus
        // the space reach exactly the limit.
        if (current.toUtf8().size() + one.toUtf8().size() < chatlimits::kMaxChatMessageBytes) {
            if (!current.isEmpty()) current += QLatin1Char(' ');
            current += one;
        } else {
            // A link is not split: one that no longer fits closes the current message and begins
            // the next.
            if (!current.isEmpty()) messages << current;
            current = one;
        }
    }
    if (!current.isEmpty()) messages << current;
    return messages;
}

QStringList ChatTab::dropMessages(const QMimeData* data) const {
    if (!data || !data->hasFormat(QStringLiteral("vmx/files"))) return {};
    // A function given to setFileLinksText takes the place of the built-in text; an empty text
    // means there is nothing to send.
    const QString text = s_fileLinksText ? s_fileLinksText(data) : fileLinksText(data);
    if (text.isEmpty()) return {};
    return packFileLinks(text);
}

void ChatTab::setFileLinksText(std::function<QString(const QMimeData*)> make) { s_fileLinksText = std::move(make); }

void ChatTab::dragEnterEvent(QDragEnterEvent* event) {
    // Only the format is looked at here; whether the files give messages that can be sent is
    // decided on each move and again on the drop. Raising the window brings the target in front of
    // the one the drag came from.
    if (event->mimeData()->hasFormat(QStringLiteral("vmx/files"))) {
        window()->raise();
        event->setDropAction(Qt::CopyAction);
        event->accept();
    } else {
        event->ignore();
    }
}

void ChatTab::dragMoveEvent(QDragMoveEvent* event) {
    const QStringList messages = dropMessages(event->mimeData());
    // The number of messages must stay below kMaxDropMessages. dropEvent applies the same test, so
    // the cursor shows beforehand whether the size of the drop is accepted.
    if (messages.isEmpty() || messages.size() >= chatlimits::kMaxDropMessages) {
        event->ignore();
        return;
    }
    event->setDropAction(Qt::CopyAction);
    event->accept();
}

void ChatTab::dropEvent(QDropEvent* event) {
    const QStringList messages = dropMessages(event->mimeData());
    // A tab without a server view has nothing to send through, so the drop is refused even though
    // the move was accepted.
    if (messages.isEmpty() || messages.size() >= chatlimits::kMaxDropMessages || !m_serverView) {
        event->ignore();
        return;
    }
    for (const QString& message : messages) {
        // The mode decides the target: a private chat needs the whole specifier, a channel its id,
        // and the server no target at all.
        switch (m_tabSpecifier.mode) {
            case TextMessageTarget_CLIENT: m_serverView->sendPrivateTextMessage(m_tabSpecifier, message); break;
            case TextMessageTarget_CHANNEL: m_serverView->sendChannelTextMessage(m_tabSpecifier.targetID, message); break;
            case TextMessageTarget_SERVER: m_serverView->sendServerTextMessage(message); break;
            default: break;
        }
    }
    event->accept();
}

// ---- context menu

void ChatTab::addChatActions(QMenu* menu) {
    // addAction with an existing action does not take ownership, so the actions and their check
    // states outlive the menu.
    menu->addAction(m_showEmoticonsAction);
    menu->addAction(m_showLineMarkersAction);
    menu->addSeparator();
    menu->addAction(m_clearAction);
}

QMenu* ChatTab::createContextMenu(const QPoint& pos) {
    QMenu* menu = TextBrowser::createContextMenu(pos);
    // Null from the base class is passed on to the caller.
    if (menu) addChatActions(menu);
    return menu;
}
