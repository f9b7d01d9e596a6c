#pragma once
// One page of the chat area: the server chat, the chat of the own channel or
// a private chat, always of one connection. Each line it is given becomes a
// paragraph with time stamp, sender, converted BBCode, emoticons, a direction
// marker and style classes; the tab keeps the reader's position while lines
// arrive, trims old lines, writes the chat logs and reloads their tail, and
// holds the chat input state of its page.

#include <QBasicTimer>
#include <QDate>
#include <QDateTime>
#include <QHash>
#include <QIcon>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

#include <vmxclient/vmxclient_types.h>

#include "chatdragdropper.h"
#include "chatsettings.h"
#include "chattextpatterns.h"
#include "serverviewtypes.h"
#include "textbrowser.h"

class QAction;
class QMimeData;
class QMenu;
class ServerView;
class ChatLogFile;

// The return-to-end timer of a tab, replaceable so tests drive it.
class ChatTabTimer {
public:
    virtual ~ChatTabTimer() = default;
    virtual void start(int milliseconds) = 0;
    virtual void stop() = 0;
    virtual bool isActive() const = 0;
};

class ChatTab;

// What a tab asks of the chat area that holds it (the chat tab widget of the
// main window). Without a host the tab icon, the renaming on a channel
// change and the syncing of the two check states are skipped.
class ChatTabHost {
public:
    virtual ~ChatTabHost() = default;
    // The connection whose tabs the chat area shows.
    virtual uint64 currentServerConnectionHandlerID() const = 0;
    virtual void renameTab(const QString& name, const ChatTabSpecifier& specifier) = 0;
    // Re-keys the channel tab to the new channel and prints the change line.
    virtual void changeTabTarget(const ChatTabSpecifier& specifier, uint64 newChannelID) = 0;
    virtual void syncShowEmoticons(ChatTab* source, bool checked) = 0;
    virtual void syncLineMarkers(ChatTab* source, bool checked) = 0;
    // Sets the icon on the tab's index, when the tab is in the area.
    virtual void setTabIcon(ChatTab* tab, const QIcon& icon) = 0;
};

class ChatTab : public TextBrowser, public ChatDragDropper {
    Q_OBJECT

public:
    enum Flag : quint32 {
        ChatTabFlag_Inactive = 2,
        ChatTabFlag_Unread = 4,
    };
    enum LineMarker { Marker_Incoming = 1, Marker_Outgoing = 2, Marker_Info = 4 };

    ChatTab(const ChatTabSpecifier& specifier, ChatSettings* settings, ServerView* serverView);
    ~ChatTab() override;

    // One line: message is BBCode whose user text has "&", "<" and ">" as
    // entities; senderLink is the caller's HTML for the sender (may be
    // empty), senderName the plain name. kind is a TextMessageType (others
    // are shown unwrapped and logged).
    void appendMessage(const QString& message, int kind, const QString& senderLink, const QString& senderName);
    // Finished HTML as a new paragraph, keeping the reader's position.
    void appendHtml(const QString& html);

    quint32 flags() const { return m_flags; }
    void setFlags(quint32 flags);
    void setUnreadFlag();
    void clearUnreadFlag();
    void setInactiveFlag();
    void clearInactiveFlag();

    ChatTabSpecifier getSpecifier() const { return m_tabSpecifier; }
    void setSpecifier(const ChatTabSpecifier& specifier);
    // The partner's unique identifier of a private tab.
    QString getTargetName() const;

    void setTabName(const QString& name) { m_tabName = name; }
    QString getTabName() const;
    // The text for the tab bar ("&" doubled).
    QString getTabText() const;
    void setTabIcon(const QIcon& icon);
    QIcon tabIcon() const { return m_tabIcon; }

    void setShowEmoticonsChecked(bool checked);
    void setLineMarkersChecked(bool checked);
    bool showEmoticons() const;
    bool showLineMarkers() const;

    void setChatStyle(const QString& styleName);
    // The chat's one emoticon table (code, image file; in the order of the
    // definitions file), for all tabs and the clipboard conversion.
    static void setEmoticons(const chattextpatterns::EmoticonTable& emoticons);
    static const chattextpatterns::EmoticonTable& emoticons();

    // Input state kept per tab (written by the chat tab widget).
    QString getInputText() const { return m_inputText; }
    void setInputText(const QString& text) { m_inputText = text; }
    int inputCursorPos() const { return m_inputCursorPos; }
    void setInputCursorPos(int pos) { m_inputCursorPos = pos; }
    QString lastComposingText() const { return m_lastComposingText; }
    void setLastComposingText(const QString& text) { m_lastComposingText = text; }
    // 0 older, 1 newer: the text for the chat input.
    QString browseHistory(int direction);
    void addToHistory();
    QStringList history() const { return m_history; }

    QString getChannelName(uint64 channelID) const;

    // ---- chat logs
    // Full path of the HTML (true) or text log, its folder created; empty
    // when the tab has none.
    QString logFilePath(bool html);
    void writeHtmlLog(const QString& line);
    void writeTextLog(const QString& line);
    void closeLogFiles();
    void reloadHistory();

    // The line's paragraph and its direction marker, as appendMessage makes them.
    static QString wrapParagraph(const QString& line, const QString& cssClass);
    QString addLineMarker(const QString& line, int direction) const;

    // The chat area the tabs report to (not owned; null: none).
    static void setHost(ChatTabHost* host);
    static ChatTabHost* host();

    // Dropped server files: the chat link text of a drag's data (by default
    // the chat input's file-link maker).
    static void setFileLinksText(std::function<QString(const QMimeData*)> make);
    // The links of linkText packed into messages below the chat message size.
    static QStringList packFileLinks(const QString& linkText);
    // Appends "Show Emoticons", "Show Line Markers", a separator and "Clear".
    void addChatActions(QMenu* menu);

    // ---- tests
    // Local date and time used for stamps, log days and the reload's
    // today/yesterday; an empty function restores the system clock.
    static void setClockForTesting(std::function<QDateTime()> clock);
    static QDateTime now();
    // Replaces the return-to-end timer; it calls onScrollTimeout() when it fires.
    void setScrollTimerForTesting(std::unique_ptr<ChatTabTimer> timer);
    bool scrollTimerActive() const;
    // The server's unique identifier as the logs name their folder (the
    // library's value by default); an empty function restores it.
    static void setServerIdentifierForTesting(std::function<QByteArray(uint64)> source);
    // The own client id of a connection (the library's by default).
    static void setOwnClientIdForTesting(std::function<anyID(uint64)> source);
    // Set when another instance of the program runs: no tab writes logs.
    static void setOtherInstanceRunning(bool running);

signals:
    void flagsChanged(ChatTab* tab);

public slots:
    void onChangedChannel(uint64 scHandlerID, uint64 oldChannelID, uint64 newChannelID);
    void onConnected(uint64 scHandlerID);
    void onDisconnected(uint64 scHandlerID);
    void onReplaceSmileysChanged();
    void onTriggerLineMarkers();
    void onFontChanged();
    // The return timer fired: back to the newest line.
    void onScrollTimeout();

protected:
    void timerEvent(QTimerEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    QMenu* createContextMenu(const QPoint& pos) override;

private:
    class BasicScrollTimer;

    QString replaceEmoticons(const QString& stretch) const;
    QString parseNoParseAndEmoticons(const QString& html) const;
    void catchUrls(const QString& message, const QString& senderName) const;
    void logLine(const QString& line, int kind, const QString& time, const QString& message,
                 const QString& senderName);
    bool writeLog(std::unique_ptr<ChatLogFile>& file, bool html, const QString& line);
    QStringList dropMessages(const QMimeData* data) const;
    anyID ownClientID() const;

    static inline std::function<QString(const QMimeData*)> s_fileLinksText;

    ChatSettings* m_settings = nullptr;
    // Not owned: the tab may outlive its connection's view, and reads as
    // null once the view has gone.
    QPointer<ServerView> m_serverView;
    QString m_inputText;
    QStringList m_history;
    int m_historyIndex = 0;
    QString m_editedText;
    ChatTabSpecifier m_tabSpecifier;
    quint32 m_flags = 0;
    std::unique_ptr<ChatLogFile> m_htmlLogFile;
    std::unique_ptr<ChatLogFile> m_textLogFile;
    QAction* m_clearAction = nullptr;
    QAction* m_showEmoticonsAction = nullptr;
    QAction* m_showLineMarkersAction = nullptr;
    QString m_tabName;
    int m_inputCursorPos = 0;
    bool m_beginLineWritten = false;
    QDate m_lastLogDate;
    QIcon m_tabIcon;
    QString m_lastComposingText;
    std::unique_ptr<ChatTabTimer> m_scrollTimer;
};
