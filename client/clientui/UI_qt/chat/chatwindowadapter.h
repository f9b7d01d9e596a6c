#pragma once
// The main window's chat seam over the real chat tab widget: the window
// builds the widget through it, and its chat line, commands, history and
// search reach the current chat tab through it.

#include <QPointer>

#include <memory>

#include "chatprogramhost.h"
#include "shell/seams/mainwindowseams.h"

class ChatLineEdit;
class ChatServerViewAdapter;
class ChatTab;
class ChatTabWidget;
class CopyAndPaste;
class ChatWindowInputHost;

class ChatWindowAdapter : public ChatTabsSeam {
public:
    // The server views' chat seam gets the widget once it is built.
    explicit ChatWindowAdapter(std::shared_ptr<ChatServerViewAdapter> viewChat);
    ~ChatWindowAdapter() override;

    QTabWidget* createTabWidget(QWidget* window) override;
    void setServerViews(ServerViewManager* views) override;
    void setIgnoreTypingHook(std::function<void(bool)> hook) override;

    bool currentTab(Tab* tab) const override;
    bool findTab(uint64 serverConnectionHandlerID, int mode, uint64 targetID) const override;
    int count() const override;
    void appendHtml(uint64 serverConnectionHandlerID, int mode, uint64 targetID, const QString& html) override;
    void addCurrentInputToHistory() override;
    void clearCurrentTab() override;
    void closeCurrentTab() override;
    void setCurrentInputText(const QString& bbcode) override;
    QString currentInputText() const override;
    QString historyEntry(int direction) override;
    void reloadChatStyles(const QString& styleName) override;
    void setEmoticons(const QStringList& codes, const QStringList& images) override;
    void findText(const QString& text, QTextDocument::FindFlags flags, bool sameText, bool allTabs,
                  bool& found) override;

    QTextEdit* createChatInput(QWidget* window, InputWindow services) override;
    QWidget* createTextFormatBar(QWidget* window) override;
    QWidget* createEmoticonsPopup(QWidget* window, const QStringList& fileNames, const QStringList& codes) override;
    QString chatInputBBCode() const override;
    void setChatInputHtml(const QString& html) override;
    void setChatInputCursorPosition(int position) override;
    void insertChatInputText(const QString& text) override;
    void clearChatInput() override;
    int currentInputCursorPosition() const override;

    ChatTabWidget* widget() const;
    ChatLineEdit* input() const;
    CopyAndPaste* clipboardWatcher() const { return m_copyAndPaste.get(); }
    ChatProgramHost& host() { return m_host; }

private:
    ChatTab* tabOf(uint64 serverConnectionHandlerID, int mode, uint64 targetID) const;

    std::shared_ptr<ChatServerViewAdapter> m_viewChat;
    ChatProgramHost m_host;
    QPointer<ChatTabWidget> m_widget;
    QPointer<ChatLineEdit> m_input;
    // Installed as the input's host while this adapter lives.
    std::unique_ptr<ChatWindowInputHost> m_inputHost;
    // The one clipboard watcher: what the chat's views copy becomes plain
    // text. Built with the first chat area.
    std::unique_ptr<CopyAndPaste> m_copyAndPaste;
};
