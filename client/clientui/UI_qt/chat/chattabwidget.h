#pragma once
// The chat area of the main window: one tab widget holding the server,
// channel and private chat tabs of every connection. Only the tabs of the
// shown connection are pages; the base class sets the others aside (index
// -1) and every operation here stays correct for such a tab.
//
// The widget owns the registry that finds a tab by its specifier, routes
// every printed line, keeps a tab's colour and icon in step with its flags,
// offers the tab menu and the close gestures, and follows private chat
// partners (disconnect, rejoin, out of view, typing).

#include <QBasicTimer>
#include <QHash>
#include <QList>
#include <QMap>
#include <QPointer>
#include <QTextDocument>
#include <QVector>

#include <memory>

#include <vmxclient/vmxclient_types.h>

#include "chatsettings.h"
#include "chattab.h"
#include "serverview/serverviewtypes.h"
#include "widgets/improvedtabwidget.h"

class QAction;
class QMenu;
class ChatTab;
class ChatWidgetHost;
class FriendFoeListItem;
class ImprovedTabBar;
class ServerView;
struct ECBData;

// It is also the host its tabs report to (ChatTabHost) once the program
// installs it with ChatTab::setHost.
class ChatTabWidget : public ImprovedTabWidget, public ChatTabHost {
    Q_OBJECT

public:
    // Tab key -> tab, ordered by key: a unique identifier's keys follow it.
    using TabMap = QMap<QString, ChatTab*>;

    // The host reaches views, the library and the main window; null: the
    // stand-in that answers "absent". The widget does not own it.
    explicit ChatTabWidget(QWidget* parent = nullptr, ChatWidgetHost* host = nullptr);
    ~ChatTabWidget() override;

    ChatSettings* settings() const { return m_settings.get(); }
    ChatWidgetHost& host() const;

    ChatTab* addNewTab(const QString& name, const ChatTabSpecifier& specifier, ServerView* view, bool activate);
    void printMessage(ServerView* view, const QString& name, const QString& message,
                      const ChatTabSpecifier& specifier, int type, const QString& senderLink,
                      const QString& senderName);
    // The same for the view of that connection (tabs made here get `view`,
    // which may be null where no view exists, as in tests).
    void printMessageFor(uint64 viewConnection, ServerView* view, const QString& name, const QString& message,
                         const ChatTabSpecifier& specifier, int type, const QString& senderLink,
                         const QString& senderName);

    ChatTab* getTab(const ChatTabSpecifier& specifier) const;
    bool hasTab(const ChatTabSpecifier& specifier) const;
    ChatTab* getServerTab(uint64 scHandlerID) const;
    ChatTab* getChannelTab(uint64 scHandlerID) const;
    ChatTab* getPrivateTab(uint64 scHandlerID, anyID clientID, const QString& uniqueIdentifier) const;
    QList<ChatTab*> getPrivateTabsByUid(uint64 scHandlerID, const QString& uniqueIdentifier) const;
    TabMap getTabsOfMode(uint64 scHandlerID, int mode) const;
    // Every registered tab of the connection (all modes, key order).
    QList<ChatTab*> tabsOf(uint64 scHandlerID) const;
    static QPair<QString, qint64> splitTabKey(const QString& key);
    static QString tabKey(const ChatTabSpecifier& specifier);

    ChatTab* currentChatTab() const;
    ChatTabSpecifier currentTabSpecifier() const;
    ChatTab* chatTabAt(int index) const;

    // ---- ChatTabHost: the connection shown, and the tab operations below
    uint64 currentServerConnectionHandlerID() const override;
    void renameTab(const QString& name, const ChatTabSpecifier& specifier) override;
    void changeTabTarget(const ChatTabSpecifier& oldSpecifier, uint64 newTargetID) override;
    // The icon on the tab's index, when the tab is a page.
    void setTabIcon(ChatTab* tab, const QIcon& icon) override;
    using ImprovedTabWidget::setTabIcon;
    void selectChannelTab(uint64 scHandlerID);
    void closeTab(int index);
    void closeCurrentTab();
    void removeServerTabs(uint64 scHandlerID);
    void setConnectionState(uint64 scHandlerID, bool lost);
    void reloadChatStyles(const QString& styleName);
    void syncShowEmoticons(ChatTab* origin, bool on) override;
    void syncLineMarkers(ChatTab* origin, bool on) override;
    void setMaxLines(unsigned int lines);
    // The settings page changed the font: stores it and tells every tab.
    void setChatFont(const QFont& font);

    // Fills the tab menu of that index into the given menu; false (menu
    // untouched) when the page is no chat tab.
    bool fillContextMenu(int index, QMenu* menu);

    // ---- private partners and typing
    void clientRejoinedChat(ChatTab* tab, uint64 scHandlerID, anyID clientID, const QString& nickname);
    bool chatPartnerLeftView(const ChatTabSpecifier& specifier);
    bool chatPartnerReenteredView(const ChatTabSpecifier& specifier);
    void checkClientIdReuse(uint64 scHandlerID, anyID clientID, const QString& uniqueIdentifier);
    void setComposing(ChatTab* tab);
    void onInputTextChanged(const QString& text);
    QString currentInputText() const;
    // One tick of the typing-icon timer (the timer calls it every second).
    void composingTick();
    bool isComposingTimerActive() const { return m_composingTimer.isActive(); }
    bool hasComposingIcon(ChatTab* tab) const { return m_composingIcons.contains(tab); }

    // Answer of a chat-closed or typing notification: an already gone
    // partner (invalid client id) is not reported.
    void onChatNotifyError(const ECBData& answer);

signals:
    void closeServerView(uint64 scHandlerID);
    void fontChanged();
    // A server tab's offline-messages link was clicked: the id it carries
    // (the connection whose inbox opens).
    void offlineMessagesRequested(uint64 id);

public slots:
    void onSelectionChanged(int index);
    void onRightMousePressed(int index, const QPoint& pos);
    void onMiddleMousePressed(int index);
    void onCloseAllButThisTab();
    void onContextCloseTab();
    void onContextClearTab();
    void onInputCursorPosChanged(int cursorPos);
    void findText(const QString& text, QTextDocument::FindFlags flags, bool isRepeat, bool searchAlltabs,
                  bool& found);
    void onClientDisconnected(uint64 scHandlerID, anyID clientID);
    void updateTabFlags(ChatTab* chatTab);
    // A contact was added, removed or renamed: the private tabs of its
    // identities show its name anew.
    void onFriendFoeChanged(FriendFoeListItem* ffItem);
    // A contact property changed (the contact list's FriendFoeListItem::Property
    // as an int): only the status and the nickname display mode matter.
    void onFriendFoeChanged(int prop, FriendFoeListItem* ffItem);
    // Identities were added to a contact: its whole list counts, not only
    // the added ones.
    void onFriendFoeChanged(FriendFoeListItem* ffItem, const QStringList& idsAdded);
    void onCloseTabButton(QWidget* widget);

protected:
    void timerEvent(QTimerEvent* event) override;

private:
    using Registry = QVector<TabMap>;
    Registry* entryOf(uint64 scHandlerID);
    const Registry* entryOf(uint64 scHandlerID) const;
    Registry& ensureEntry(uint64 scHandlerID);
    ChatTab* tabByMode(const ChatTabSpecifier& specifier) const;
    void appendLine(ChatTab* tab, const QString& message, int type);
    void forgetComposing(ChatTab* tab);
    void setPrivateTabIcon(ChatTab* tab);
    bool findStep(ChatTab* tab, const QString& text, QTextDocument::FindFlags flags, bool isRepeat, bool restart,
                  bool& found);

    std::unique_ptr<ChatSettings> m_settings;
    // The tab the context menu was opened on: tabs may close while it
    // runs, which moves the indexes of the others.
    QPointer<ChatTab> m_contextTab;
    QHash<uint64, Registry> m_AllTabList;
    QAction* m_clearAction = nullptr;
    QAction* m_closeAction = nullptr;
    QAction* m_closePrivateTabsAction = nullptr;
    QBasicTimer m_composingTimer;
    // Keyed by tab, not by index: an index may hold another page after a
    // close or a move. Entries go with their tab.
    QHash<ChatTab*, quint16> m_composingIcons;
    QHash<ChatTab*, qint64> m_composingSent;
    ChatWidgetHost* m_host = nullptr;
};
