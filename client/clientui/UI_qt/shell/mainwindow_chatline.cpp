// Chat line and console messages. The chat tabs and the chat input come
// with the chat subsystem and are reached through the window's chat seam;
// without it the chat line is a plain line edit whose text is its BBCode.
// What Return does
// with a line is ChatLineCommands'; the window supplies the tab, the line,
// the plug-in host and the sends of the tab's server view.

#include "shell/mainwindow.h"

#include <QApplication>
#include <QCursor>
#include <QLineEdit>
#include <QPointer>
#include <QTextEdit>

#include "foundation/bbcodetext.h"
#include "foundation/uilog.h"
#include "pluginsupport.h"
#include "shell/chatlinecommands.h"
#include "shell/searchframe.h"
#include "shell/seams/serverviewmanager.h"

namespace {

class WindowChatLine : public ChatLineHost {
public:
    WindowChatLine(ChatTabsSeam& tabs, std::function<void()> clearLine, ServerViewManager* views,
                   std::function<void()> closeWindow)
        : m_tabs(tabs), m_clearLine(std::move(clearLine)), m_views(views), m_closeWindow(std::move(closeWindow)) {
        m_hasTab = m_tabs.currentTab(&m_tab);
    }

    bool hasCurrentTab() const override { return m_hasTab; }
    std::uint64_t currentTabHandlerID() const override { return m_tab.serverConnectionHandlerID; }
    int currentTabMode() const override { return m_tab.mode; }
    std::uint64_t currentTabTargetID() const override { return m_tab.targetID; }
    bool currentTabCutOff() const override { return m_tab.cutOff; }
    void addCurrentInputToHistory() override { m_tabs.addCurrentInputToHistory(); }
    void appendToCurrentTab(const QString& html) override {
        m_tabs.appendHtml(m_tab.serverConnectionHandlerID, m_tab.mode, m_tab.targetID, html);
    }
    void clearCurrentTab() override { m_tabs.clearCurrentTab(); }
    void closeCurrentTab() override { m_tabs.closeCurrentTab(); }
    void closeWindow() override { m_closeWindow(); }
    void clearChatLine() override { m_clearLine(); }
    bool processPluginCommand(std::uint64_t handlerID, const QString& command) override {
        return g_pluginSupport != nullptr && g_pluginSupport->processCommand(handlerID, command);
    }
    void sendToCurrentTab(const QString& bbcode, bool offline) override {
        ServerViewBase* view = m_views != nullptr ? m_views->getServerView(m_tab.serverConnectionHandlerID) : nullptr;
        if (view == nullptr) return;
        if (offline) {
            view->sendOfflineMessageIfOutOfView(m_tab.name, bbcode);
            return;
        }
        switch (m_tab.mode) {
        case kPrivateChat:
            view->sendPrivateTextMessage(m_tab.targetID, m_tab.name, bbcode);
            break;
        case kChannelChat:
            view->sendChannelTextMessage(m_tab.targetID, bbcode);
            break;
        case kServerChat:
            view->sendServerTextMessage(bbcode);
            break;
        default:
            break;
        }
    }

private:
    ChatTabsSeam& m_tabs;
    std::function<void()> m_clearLine;
    ServerViewManager* m_views;
    std::function<void()> m_closeWindow;
    ChatTabsSeam::Tab m_tab;
    bool m_hasTab = false;
};

}  // namespace

QWidget* MainWindow::chatInputWidget() const {
    return m_pChatInput != nullptr ? static_cast<QWidget*>(m_pChatInput) : m_pChatLine;
}

void MainWindow::focusChatInput() {
    activateWindow();
    if (QWidget* input = chatInputWidget()) input->setFocus(Qt::OtherFocusReason);
}

namespace {

// A stored chat text as the rich input shows it: typed, not formatted. It
// is escaped besides turning blanks and line feeds into markup: the stored
// text is BBCode, in which a typed "<" or "&" is plain text, and set as
// HTML unescaped it opened a tag, so the text after it vanished from the
// line when the user came back to the tab or walked the history.
QString plainToInputHtml(const QString& text) { return newlinesToBr(escapeHtml(text, true)); }

}  // namespace

void MainWindow::onChatTextEntered() {
    ChatTabsSeam* tabs = m_seams.chatTabs.get();
    if (m_pChatInput != nullptr) {
        WindowChatLine host(*tabs, [tabs] { tabs->clearChatInput(); }, m_pServerViewManager, [this] { close(); });
        ChatLineCommands::enter(host, m_pChatInput->toPlainText(), tabs->chatInputBBCode());
        return;
    }
    const QString text = m_pChatLine->text();
    QLineEdit* line = m_pChatLine;
    WindowChatLine host(*tabs, [line] { line->clear(); }, m_pServerViewManager, [this] { close(); });
    // The plain line edit holds no markup: its text is the BBCode.
    ChatLineCommands::enter(host, text, text);
}

void MainWindow::onChatTextTyping() {
    if (m_ignoreChatTextChanges) return;
    if (m_pChatInput == nullptr) {
        m_seams.chatTabs->setCurrentInputText(m_pChatLine->text());
        return;
    }
    // The tab keeps its unsent text as BBCode, so its formatting comes back
    // with the tab and with the history entry it becomes.
    QString text = htmlToBBCode(m_pChatInput->toHtml());
    text.replace(QLatin1String("<br />"), QLatin1String("\n"));
    if (text.isEmpty()) text = m_pChatInput->toPlainText();
    m_seams.chatTabs->setCurrentInputText(text);
}

void MainWindow::onChatHistory(int direction) {
    ChatTabsSeam::Tab tab;
    if (!m_seams.chatTabs->currentTab(&tab)) return;
    const QString entry = m_seams.chatTabs->historyEntry(direction);
    if (m_pChatInput != nullptr) {
        m_seams.chatTabs->setChatInputHtml(plainToInputHtml(entry));
        m_pChatInput->moveCursor(QTextCursor::End);
        return;
    }
    m_pChatLine->setText(entry);
    m_pChatLine->end(false);
}

void MainWindow::onChatTabChanged(int) {
    m_ignoreChatTextChanges = true;
    if (m_pChatInput != nullptr) {
        m_seams.chatTabs->setChatInputHtml(plainToInputHtml(m_seams.chatTabs->currentInputText()));
        m_seams.chatTabs->setChatInputCursorPosition(m_seams.chatTabs->currentInputCursorPosition());
    } else {
        m_pChatLine->setText(m_seams.chatTabs->currentInputText());
    }
    m_ignoreChatTextChanges = false;
    if (m_pSearchFrame->mode() != SearchFrame::TreeMode) {
        m_pSearchFrame->setSearchAllVisible(m_seams.chatTabs->count() >= 2);
        return;
    }
    ServerViewBase* view = m_pServerViewManager->getCurrentServerView();
    if (view == nullptr || view->getServerConnectionHandlerID() == m_searchedHandlerID) return;
    // The mark that goes is the one of the tree searched so far: cleared on
    // the new tab only (which is about to be marked anyway), the tab left
    // behind kept its tree marked as searched for good.
    if (ServerViewBase* old = m_pServerViewManager->getServerView(m_searchedHandlerID)) old->setTreeSearchActive(false);
    connectSearchTo(SearchFrame::TreeMode, view);
    m_pSearchFrame->searchAgain();
}

void MainWindow::connectSearchTo(int mode, ServerViewBase* view) {
    QObject::disconnect(m_pSearchFrame, &SearchFrame::find, nullptr, nullptr);
    if (mode == SearchFrame::TreeMode && view != nullptr) {
        m_pSearchFrame->setSearchAllVisible(false);
        QPointer<ServerViewBase> target(view);
        QObject::connect(m_pSearchFrame, &SearchFrame::find, view,
                         [target](const QString& text, QTextDocument::FindFlags flags, bool same, bool all,
                                  bool& found) {
                             if (target) target->searchItemByName(text, flags, same, all, found);
                         });
        view->setTreeSearchActive(true);
        m_searchedHandlerID = view->getServerConnectionHandlerID();
    } else {
        m_pSearchFrame->setSearchAllVisible(true);
        ChatTabsSeam* tabs = m_seams.chatTabs.get();
        QObject::connect(m_pSearchFrame, &SearchFrame::find, this,
                         [tabs](const QString& text, QTextDocument::FindFlags flags, bool same, bool all,
                                bool& found) { tabs->findText(text, flags, same, all, found); });
        m_searchedHandlerID = 0;
    }
    m_pSearchFrame->setMode(mode);
}

void MainWindow::onSearchFrameActivated() {
    QWidget* focused = QApplication::focusWidget();
    ServerViewBase* view = m_pServerViewManager->getCurrentServerView();
    if (focused == nullptr || view == nullptr) return;
    const QString name = focused->objectName();
    if (name.startsWith(QLatin1String("SearchFrame"))) {
        if (name != QLatin1String("SearchFrameLineEdit")) m_pSearchFrame->focusSearchText();
        return;
    }
    const int wanted = (name == QLatin1String("ChatTab") || name == QLatin1String("ChatLineEdit") ||
                        name == QLatin1String("ChatTabBar"))
                           ? SearchFrame::ChatMode
                           : SearchFrame::TreeMode;
    if (m_pSearchFrame->isVisible()) {
        m_pSearchFrame->focusSearchText();
        if (m_pSearchFrame->mode() == wanted) return;
    }
    connectSearchTo(wanted, view);
    m_pSearchFrame->searchAgain();
    m_pSearchFrame->showFrame();
}

void MainWindow::onSearchFrameDeactivated() {
    QObject::disconnect(m_pSearchFrame, &SearchFrame::find, nullptr, nullptr);
    if (m_pSearchFrame->mode() == SearchFrame::TreeMode) {
        if (ServerViewBase* view = m_pServerViewManager != nullptr ? m_pServerViewManager->getCurrentServerView()
                                                                   : nullptr)
            view->setTreeSearchActive(false);
    }
    m_searchedHandlerID = 0;
    m_pSearchFrame->setMode(SearchFrame::GeneralMode);
}

// The emoticon and text-format popups come with the chat subsystem.
void MainWindow::onEmoticonsButtonClicked() {
    if (m_pEmoticonsPopup == nullptr) return;
    // Above and left of the pointer: its size is known once it is shown.
    m_pEmoticonsPopup->show();
    m_pEmoticonsPopup->move(QCursor::pos() - QPoint(m_pEmoticonsPopup->width(), m_pEmoticonsPopup->height()));
}

void MainWindow::onEmoticonClicked(const QString& code) {
    if (m_pEmoticonsPopup != nullptr) m_pEmoticonsPopup->hide();
    const QString text = QLatin1Char(' ') + code + QLatin1Char(' ');
    if (m_pChatInput != nullptr)
        m_seams.chatTabs->insertChatInputText(text);
    else
        m_pChatLine->insert(text);
}

void MainWindow::onTextFormatButtonClicked() {
    if (m_pTextFormatBar == nullptr) return;
    // The bar's lower edge at the pointer: its size is known once it is shown.
    m_pTextFormatBar->show();
    const QPoint pointer = QCursor::pos();
    m_pTextFormatBar->move(pointer.x(), pointer.y() - m_pTextFormatBar->height());
}

void MainWindow::onPrintConsoleMessage(uint64 serverConnectionHandlerID, const QString& message, int target) {
    if (target != kChannelChat && target != kServerChat) {
        uilog::warning(QStringLiteral("Invalid target mode in printConsoleMessage: ") + QString::number(target));
        return;
    }
    uint64 targetID = 0;
    if (target == kChannelChat) {
        ServerViewBase* view =
            m_pServerViewManager != nullptr ? m_pServerViewManager->getServerView(serverConnectionHandlerID) : nullptr;
        targetID = view != nullptr ? view->getCurrentChannelID() : 0;
    }
    if (!m_seams.chatTabs->findTab(serverConnectionHandlerID, target, targetID)) {
        uilog::warning(QStringLiteral("Failed to find chat tab in printConsoleMessage"));
        return;
    }
    m_seams.chatTabs->appendHtml(serverConnectionHandlerID, target, targetID,
                                 ChatLineCommands::consoleMessageHtml(message));
}

void MainWindow::onPrintConsoleMessageToCurrentTab(const QString& message) {
    ChatTabsSeam::Tab tab;
    if (!m_seams.chatTabs->currentTab(&tab) || tab.serverConnectionHandlerID == 0 ||
        !m_seams.chatTabs->findTab(tab.serverConnectionHandlerID, tab.mode, tab.targetID)) {
        uilog::warning(QStringLiteral("Failed to find current chat tab in printConsoleMessageToCurrentTab"));
        return;
    }
    m_seams.chatTabs->appendHtml(tab.serverConnectionHandlerID, tab.mode, tab.targetID,
                                 ChatLineCommands::consoleMessageHtml(message));
}
