/*
 * Passes the main window's chat requests on to the chat tab widget and the chat line. Both are
 * held through QPointers, so the forwarding calls do nothing, or return a neutral value such as
 * false, 0 or -1, while the widget or line does not exist. Order matters when building:
 * createTabWidget comes first, because setServerViews and createChatInput connect only to a tab
 * widget that is already there, and createTextFormatBar needs the chat line. Emoticons go through
 * one shared table, filled by setEmoticons and read again by createEmoticonsPopup.
 */
#include "chatwindowadapter.h"

#include "chatlineedit.h"
#include "chatserverviewadapter.h"
#include "chattab.h"
#include "chattabwidget.h"
#include "chattextpatterns.h"
#include "copyandpaste.h"
#include "chatwindowinputhost.h"
#include "emoticonsdisplay.h"
#include "foundation/bbcodetext.h"
#include "textoptiondisplay.h"
#include "shell/seams/serverviewmanager.h"

ChatWindowAdapter::ChatWindowAdapter(std::shared_ptr<ChatServerViewAdapter> viewChat)
    : m_viewChat(std::move(viewChat)) {}

ChatWindowAdapter::~ChatWindowAdapter() {
    // Both registrations are undone only while they still name this adapter's own objects; a host
    // or widget installed by someone else since then stays. The input host is destroyed with the
    // members right after this body, so the installed pointer has to go first.
    if (m_inputHost && &ChatInputHost::current() == m_inputHost.get()) ChatInputHost::install(nullptr);
    if (m_viewChat && m_viewChat->chatTabWidget() == m_widget) m_viewChat->setChatTabWidget(nullptr);
}

ChatTabWidget* ChatWindowAdapter::widget() const { return m_widget; }

QTabWidget* ChatWindowAdapter::createTabWidget(QWidget* window) {
    // The clipboard watcher is made once and kept, while each call builds a new tab widget and
    // points m_widget at it.
    if (!m_copyAndPaste) m_copyAndPaste = std::make_unique<CopyAndPaste>();
    m_widget = new ChatTabWidget(window, &m_host);
    if (m_viewChat) m_viewChat->setChatTabWidget(m_widget);
    return m_widget;
}

void ChatWindowAdapter::setServerViews(ServerViewManager* views) {
    m_host.setServerViews(views);
    // Closing a server's chat tab closes its server tab (the manager's slot).
    if (m_widget && views)
        QObject::connect(m_widget.data(), SIGNAL(closeServerView(uint64)), views, SLOT(onCloseServerView(uint64)));
}

void ChatWindowAdapter::setIgnoreTypingHook(std::function<void(bool)> hook) { m_host.ignoreChatTyping = std::move(hook); }

// A null tab is allowed and just asks whether there is a current tab. When the answer is false,
// the caller's structure is left untouched.
bool ChatWindowAdapter::currentTab(Tab* tab) const {
    ChatTab* current = m_widget ? m_widget->currentChatTab() : nullptr;
    if (!current) return false;
    const ChatTabSpecifier s = current->getSpecifier();
    if (tab) {
        tab->serverConnectionHandlerID = s.scHandlerID;
        tab->mode = s.mode;
        tab->targetID = s.targetID;
        tab->name = s.name;
        tab->cutOff = current->flags() & ChatTab::ChatTabFlag_Inactive;
    }
    return true;
}

// The server tab is found by connection alone and targetID is ignored. The channel tab is also
// found by connection but must match the target: if it stands for channel 7, asking for channel 5
// gives null. Other modes are looked up by all three values.
ChatTab* ChatWindowAdapter::tabOf(uint64 h, int mode, uint64 targetID) const {
    if (!m_widget) return nullptr;
    if (mode == TextMessageTarget_SERVER) return m_widget->getServerTab(h);
    if (mode == TextMessageTarget_CHANNEL) {
        ChatTab* channel = m_widget->getChannelTab(h);
        return channel && channel->getSpecifier().targetID == targetID ? channel : nullptr;
    }
    ChatTabSpecifier s;
    s.scHandlerID = h;
    s.mode = mode;
    s.targetID = targetID;
    return m_widget->getTab(s);
}

bool ChatWindowAdapter::findTab(uint64 h, int mode, uint64 targetID) const { return tabOf(h, mode, targetID); }

int ChatWindowAdapter::count() const { return m_widget ? m_widget->count() : 0; }

void ChatWindowAdapter::appendHtml(uint64 h, int mode, uint64 targetID, const QString& html) {
    if (ChatTab* tab = tabOf(h, mode, targetID)) tab->appendHtml(html);
}

void ChatWindowAdapter::addCurrentInputToHistory() {
    if (ChatTab* tab = m_widget ? m_widget->currentChatTab() : nullptr) tab->addToHistory();
}

void ChatWindowAdapter::clearCurrentTab() {
    if (ChatTab* tab = m_widget ? m_widget->currentChatTab() : nullptr) tab->clear();
}

void ChatWindowAdapter::closeCurrentTab() {
    if (m_widget) m_widget->closeCurrentTab();
}

void ChatWindowAdapter::setCurrentInputText(const QString& bbcode) {
    if (m_widget) m_widget->onInputTextChanged(bbcode);
}

QString ChatWindowAdapter::currentInputText() const { return m_widget ? m_widget->currentInputText() : QString(); }

QString ChatWindowAdapter::historyEntry(int direction) {
    ChatTab* tab = m_widget ? m_widget->currentChatTab() : nullptr;
    return tab ? tab->browseHistory(direction) : QString();
}

void ChatWindowAdapter::reloadChatStyles(const QString& styleName) {
    if (m_widget) m_widget->reloadChatStyles(styleName);
}

void ChatWindowAdapter::setEmoticons(const QStringList& codes, const QStringList& images) {
    // One table, in the order given (the definitions file's), for the tabs,
    // the clipboard conversion and the popup alike.
    chattextpatterns::EmoticonTable table;
    // Stops at the end of the shorter list: with three codes and two images, the third code is
    // dropped.
    for (qsizetype i = 0; i < codes.size() && i < images.size(); ++i) table.append({codes.at(i), images.at(i)});
    chattextpatterns::setEmoticons(table);
}

void ChatWindowAdapter::findText(const QString& text, QTextDocument::FindFlags flags, bool sameText, bool allTabs,
                                 bool& found) {
    // Reset first, so the caller reads false even when there is no tab widget to search.
    found = false;
    if (m_widget) m_widget->findText(text, flags, sameText, allTabs, found);
}

QTextEdit* ChatWindowAdapter::createChatInput(QWidget* window, InputWindow services) {
    m_input = new ChatLineEdit(window);
    // The host keeps the tab widget it is given here; built before createTabWidget, it would go on
    // reporting -1 as the cursor position.
    m_inputHost = std::make_unique<ChatWindowInputHost>(std::move(services), m_widget);
    ChatInputHost::install(m_inputHost.get());
    // The callbacks stored in m_host can outlive the chat line, which belongs to the window. They
    // therefore capture a watched pointer and do nothing, or return empty text, once the line is
    // deleted.
    QPointer<ChatLineEdit> input = m_input;
    m_host.resetCharFormat = [input] {
        if (input) input->resetCharFormat();
    };
    m_host.helpText = [input] { return input ? input->helpText() : QString(); };
    if (m_widget)
        QObject::connect(m_input.data(), &ChatLineEdit::cursorPosChanged, m_widget.data(),
                         &ChatTabWidget::onInputCursorPosChanged);
    return m_input;
}

QWidget* ChatWindowAdapter::createTextFormatBar(QWidget* window) {
    return m_input ? new TextOptionDisplay(m_input, window) : nullptr;
}

QWidget* ChatWindowAdapter::createEmoticonsPopup(QWidget* window, const QStringList& /*fileNames*/,
                                                 const QStringList& /*codes*/) {
    // The window installed these same lists with setEmoticons just before;
    // the popup shows the one table so it can never differ from the tabs'.
    QStringList fileNames;
    QStringList codes;
    for (const chattextpatterns::EmoticonEntry& entry : chattextpatterns::emoticons()) {
        fileNames.append(entry.imageFile);
        codes.append(entry.code);
    }
    return new EmoticonsDisplay(fileNames, codes, window);
}

ChatLineEdit* ChatWindowAdapter::input() const { return m_input; }

QString ChatWindowAdapter::chatInputBBCode() const {
    if (!m_input) return {};
    // A line break inside a paragraph (a text brought back from the history
    // or from another tab, where each line feed became "<br>") is written
    // as "<br />" by the rich text; it goes to the server as a line feed.
    QString html = m_input->toHtml();
    // Has to happen before the conversion, which then sees "a<br />b" as two pieces of text parted
    // by a line feed.
    html.replace(QLatin1String("<br>"), QLatin1String("\n"));
    html.replace(QLatin1String("<br />"), QLatin1String("\n"));
    const QString bbcode = htmlToBBCode(html);
    // If the conversion yields nothing, the plain text is returned instead, so what was typed
    // still reaches the caller.
    return bbcode.isEmpty() ? m_input->toPlainText() : bbcode;
}

void ChatWindowAdapter::setChatInputHtml(const QString& html) {
    if (m_input) m_input->setHtml(html);
}

void ChatWindowAdapter::setChatInputCursorPosition(int position) {
    if (m_input) m_input->setCursorPosition(position);
}

void ChatWindowAdapter::insertChatInputText(const QString& text) {
    if (m_input) m_input->insertPlainText(text);
}

void ChatWindowAdapter::clearChatInput() {
    if (m_input) m_input->clear();
}

// Gives -1 when there is no current tab, the same answer ChatWindowInputHost gives the chat line.
int ChatWindowAdapter::currentInputCursorPosition() const {
    ChatTab* tab = m_widget ? m_widget->currentChatTab() : nullptr;
    return tab ? tab->inputCursorPos() : -1;
}
